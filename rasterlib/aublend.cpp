// Surface blends of 32-bit images with alpha onto 16-bit or 32-bit
// surfaces, the alpha run lists that let whole runs skip the per-pixel
// test, and two image preparations (alpha to grey, bottom-up 24-bit
// bitmap to top-down 32-bit image).
#include <algorithm>

#include "surface_p.h"

namespace tolvo {
namespace {

// Copies or alpha-mixes 32-bit source pixels onto 16-bit or 32-bit rows, and prepares images for
// that. AuFormatMap splits each row into stretches of clear, opaque or partial alpha and stores
// them as codes in the last RunBytes of the row's pitch. AuDDSBrend reads the codes from the
// source row, picks one routine per stretch, and tests singly the pixels they leave over. The
// codes are a snapshot, so AuFormatMap must run again after the image's alpha changes. The enum
// values are stored in them, with 0 left free as the end mark.
enum RunKind : uint32_t { kRunClear = 1, kRunOpaque = 2, kRunPartial = 3 };

inline uint32_t KindOf(uint32_t px) {
  const uint32_t a = px >> 24;
  return a == 0 ? kRunClear : (a == 255 ? kRunOpaque : kRunPartial);
}

// Writes source pixels onto one destination row, by pixel size.
class RowWriter {
 public:
  // Keeps a reference to d, so the descriptor must outlive the writer.
  explicit RowWriter(const SurfaceDesc& d) : d_(d), wide_(d.BytesPerPixel == 4) {}

  void Opaque(uint8_t* row, uint64_t x, uint32_t s) const {
    if (wide_) {
      Put32(row + 4 * x, s);
    } else {
      Put16(row + 2 * x, OpaqueTo16(s, d_.RMask, d_.GMask, d_.BMask));
    }
  }

  // Partial alpha: 32-bit colour bytes floor((s a + d (255 - a)) / 256)
  // with alpha 0; 16-bit fields in unsigned 32-bit arithmetic.
  void Partial(uint8_t* row, uint64_t x, uint32_t s) const {
    const uint32_t a = s >> 24;
    if (wide_) {
      const uint32_t d = Get32(row + 4 * x);
      uint32_t out = 0;
      for (int k = 0; k < 24; k += 8) {
        // The weights add to 255 but the sum is divided by 256, so equal colours come out lower: s
        // = d = 200 at a = 128 gives 51000 >> 8 = 199.
        out |= ((((s >> k) & 0xFFu) * a + ((d >> k) & 0xFFu) * (255 - a)) >> 8) << k;
      }
      Put32(row + 4 * x, out);
      return;
    }
    const uint32_t d = Get16(row + 2 * x);
    const uint32_t masks[3] = {d_.RMask, d_.GMask, d_.BMask};
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      // Stretches the byte so that 255 becomes 256; white over white then stays white at any
      // partial alpha.
      const uint32_t scaled = ((s >> (16 - 8 * c)) & 0xFFu) * 256u / 255u;
      // The two weights total at most 65536, so with a 16-bit mask the sum stays below 2^32. The
      // last mask drops fraction bits that would spill into the field below.
      out |= ((scaled * a * masks[c] + (d & masks[c]) * (256 - a) * 256u) >> 16) & masks[c];
    }
    Put16(row + 2 * x, out);
  }

  // The per-pixel tests.
  void Blend(uint8_t* row, uint64_t x, uint32_t s) const {
    switch (KindOf(s)) {
      case kRunClear: break;
      case kRunOpaque: Opaque(row, x, s); break;
      default: Partial(row, x, s); break;
    }
  }

 private:
  const SurfaceDesc& d_;
  bool wide_;
};

bool Drawable(const SurfaceDesc& d) { return d.BytesPerPixel == 2 || d.BytesPerPixel == 4; }

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

TOLVO_API int32_t AuDDSWrite(void* dst, const SurfaceDesc* dst_desc, const void* src,
                             const SurfaceDesc* src_desc, int32_t rows, int32_t width) {
  const SurfaceDesc& dd = *dst_desc;
  if (!Drawable(dd)) return 0;
  const RowWriter out(dd);
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* d = SurfRow(dst, dd.Pitch, static_cast<uint64_t>(r));
    const uint8_t* s = SurfRow(src, src_desc->Pitch, static_cast<uint64_t>(r));
    for (int64_t x = 0; x < width; ++x) out.Opaque(d, static_cast<uint64_t>(x), Get32(s + 4 * x));
  }
  return 0;
}

TOLVO_API int32_t AuDDSBrend(void* dst, const SurfaceDesc* dst_desc, const void* src,
                             const SurfaceDesc* src_desc, int32_t rows, int32_t width) {
  const SurfaceDesc& dd = *dst_desc;
  const SurfaceDesc& sd = *src_desc;
  // A negative width must stop here, because the cast to uint64_t below would turn it into a huge
  // count.
  if (!Drawable(dd) || width <= 0) return 0;
  const RowWriter out(dd);
  const auto w = static_cast<uint64_t>(width);
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* d = SurfRow(dst, dd.Pitch, static_cast<uint64_t>(r));
    const uint8_t* s = SurfRow(src, sd.Pitch, static_cast<uint64_t>(r));
    uint64_t x = 0;
    if (sd.RunBytes >= 4) {
      const uint8_t* codes = s + (static_cast<int64_t>(sd.Pitch) - sd.RunBytes);
      const int32_t count = sd.RunBytes / 4;
      for (int32_t i = 0; i < count && x < w; ++i) {
        const uint32_t code = Get32(codes + 4 * static_cast<int64_t>(i));
        const uint32_t kind = code >> 16;
        // The 0 end mark, or an unknown kind, hands the pixels from x on to the per-pixel loop.
        if (kind < kRunClear || kind > kRunPartial) break;
        // A run never reaches past the row, whatever list it comes from.
        const uint64_t end = std::min<uint64_t>(w, x + (code & 0xFFFFu));
        if (kind == kRunOpaque) {
          for (; x < end; ++x) out.Opaque(d, x, Get32(s + 4 * x));
        } else if (kind == kRunPartial) {
          for (; x < end; ++x) out.Partial(d, x, Get32(s + 4 * x));
        }
        // Clear runs write nothing and only move x: code 0x0001000A at x = 5 goes on at 15.
        x = end;
      }
    }
    for (; x < w; ++x) out.Blend(d, x, Get32(s + 4 * x));
  }
  return 0;
}

TOLVO_API int32_t AuFormatMap(void* pixels, const SurfaceDesc* desc) {
  const SurfaceDesc& d = *desc;
  // One code and the end mark need 8 bytes.
  if (d.RunBytes < 8) return 1;
  // The list lies beyond the pixels: a shorter pitch would write it over them.
  if (int64_t{d.Pitch} < 4 * int64_t{d.Width} + d.RunBytes) return 1;
  const int32_t slots = d.RunBytes / 4;
  for (uint64_t r = 0; r < d.Height; ++r) {
    const uint8_t* row = SurfRow(pixels, d.Pitch, r);
    uint8_t* list = SurfRow(pixels, d.Pitch, r) + (d.Pitch - d.RunBytes);
    int32_t slot = 0;
    uint64_t x = 0;
    while (x < d.Width) {
      const uint32_t kind = KindOf(Get32(row + 4 * x));
      uint64_t end = x + 1;
      while (end < d.Width && KindOf(Get32(row + 4 * end)) == kind) ++end;
      // The last slot is kept for the end mark: 16 bytes hold three runs, and the blend tests the
      // pixels after them one by one.
      if (slot == slots - 1) break;  // no room: the list ends here
      Put32(list + 4 * slot++, (kind << 16) | static_cast<uint32_t>((end - x) & 0xFFFFu));
      x = end;
    }
    Put32(list + 4 * slot, 0);
  }
  return 0;
}

TOLVO_API int32_t AuFormatPixel(void* dst, const SurfaceDesc* dst_desc, const void* src,
                                const SurfaceDesc* src_desc, int32_t, int32_t mode) {
  const SurfaceDesc& dd = *dst_desc;
  const SurfaceDesc& sd = *src_desc;
  if (dd.BytesPerPixel != 4 || sd.BytesPerPixel != 4) return 1;
  for (uint64_t r = 0; r < dd.Height; ++r) {
    uint8_t* d = SurfRow(dst, dd.Pitch, r);
    const uint8_t* s = SurfRow(src, sd.Pitch, r);
    for (uint64_t x = 0; x < dd.Width; ++x) {
      // Bit 0 of mode takes the destination's own alpha instead of the source's. The
      // multiplication repeats it in all four bytes: 0x80 becomes 0x80808080.
      const uint32_t a = ((mode & 1) ? Get32(d + 4 * x) : Get32(s + 4 * x)) >> 24;
      Put32(d + 4 * x, a * 0x01010101u);
    }
  }
  return 0;
}

TOLVO_API int32_t AuFormatFromDIB(void* dst, const SurfaceDesc* dst_desc, const void* bitmap,
                                  const SurfaceDesc* bitmap_desc) {
  const SurfaceDesc& dd = *dst_desc;
  if (dd.BytesPerPixel != 4 || bitmap_desc->BytesPerPixel != 3) return 1;
  for (uint64_t r = 0; r < dd.Height; ++r) {
    uint8_t* d = SurfRow(dst, dd.Pitch, r);
    // At height 4, row 0 reads bitmap row 3. Three bytes are written per pixel, so the fourth
    // keeps its old value.
    const uint8_t* s = SurfRow(bitmap, bitmap_desc->Pitch, dd.Height - 1 - r);
    for (uint64_t x = 0; x < dd.Width; ++x) std::memmove(d + 4 * x, s + 3 * x, 3);
  }
  return 0;
}

}  // extern "C"
