// Surface rows to and from 32-bit 0xAARRGGBB pixels, for the device
// contexts of the surfaces. A format's plan (the shift and width of each
// channel) is worked out once; rows then convert without looking at the
// masks again. The RGB 888 rows of 24-bit surfaces have a scalar form and,
// on x86-64 processors with SSSE3, a shuffle form; both follow the same
// per-pixel rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/draw_surface.h"

namespace tw::platform {

struct ChannelPlan {
  uint32_t mask = 0;
  int shift = 0;  // lowest bit of the mask
  int width = 0;  // bits set in the mask
};

struct PixelPlan {
  enum class Kind { Copy32, Rgb24, Gray8, General };
  Kind kind = Kind::General;
  int bytes = 4;
  ChannelPlan alpha, red, green, blue;
};

PixelPlan PlanFor(const PixelFormat& f);

// The per-pixel rule: a surface pixel to 0xAARRGGBB and back. A channel
// moves its field to the byte's top (narrower fields are not replicated;
// wider ones lose their low bits); a format without a channel reads 0.
inline uint32_t UnpackChannel(uint32_t v, const ChannelPlan& c) {
  if (c.mask == 0) return 0;
  const uint32_t field = (v & c.mask) >> c.shift;
  return c.width >= 8 ? field >> (c.width - 8) : field << (8 - c.width);
}

inline uint32_t PackChannel(uint32_t byte, const ChannelPlan& c) {
  if (c.mask == 0) return 0;
  const uint32_t field = c.width >= 8 ? byte << (c.width - 8) : byte >> (8 - c.width);
  return (field << c.shift) & c.mask;
}

inline uint32_t PlanToArgb(uint32_t v, const PixelPlan& p) {
  switch (p.kind) {
    case PixelPlan::Kind::Copy32: return v;
    case PixelPlan::Kind::Rgb24: return v & 0xFFFFFFu;
    case PixelPlan::Kind::Gray8: return (v & 0xFFu) * 0x010101u;
    case PixelPlan::Kind::General: break;
  }
  return UnpackChannel(v, p.alpha) << 24 | UnpackChannel(v, p.red) << 16 |
         UnpackChannel(v, p.green) << 8 | UnpackChannel(v, p.blue);
}

inline uint32_t PlanFromArgb(uint32_t c, const PixelPlan& p) {
  switch (p.kind) {
    case PixelPlan::Kind::Copy32: return c;
    case PixelPlan::Kind::Rgb24: return c & 0xFFFFFFu;
    case PixelPlan::Kind::Gray8: return c & 0xFFu;
    case PixelPlan::Kind::General: break;
  }
  return PackChannel(c >> 24, p.alpha) | PackChannel((c >> 16) & 0xFF, p.red) |
         PackChannel((c >> 8) & 0xFF, p.green) | PackChannel(c & 0xFF, p.blue);
}

// The RGB 888 rows: n packed blue-green-red pixels to n words (alpha 0)
// and back (the fourth byte dropped). Buffers do not overlap.
struct Rgb24RowSet {
  const char* name;
  void (*read)(const uint8_t* in, uint32_t* out, size_t n);
  void (*write)(const uint32_t* in, uint8_t* out, size_t n);
};
// The sets this processor runs, scalar first.
std::vector<const Rgb24RowSet*> Rgb24RowSets();
// The widest of them.
const Rgb24RowSet& ActiveRgb24Rows();

// n surface pixels of a format's plan to 0xAARRGGBB words and back.
void ReadSurfaceRow(const PixelPlan& p, const uint8_t* in, uint32_t* out, size_t n);
void WriteSurfaceRow(const PixelPlan& p, const uint32_t* in, uint8_t* out, size_t n);

}  // namespace tw::platform
