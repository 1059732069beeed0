// Channel choice: destination pixels rebuilt from channels of the
// destination itself and a source, over the area both have in common.
#include <cstdint>

#include "frame_p.h"

namespace tolvo {
namespace {

// The common area starting at (0, 0); false when it is empty.
bool CommonArea(void* Dst, const void* Src, Bbi& dst, Bbi& src, int32_t& w, int32_t& h) {
  if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src)) return false;
  int32_t x = 0, y = 0, ox = 0, oy = 0;
  w = src.width;
  h = src.height;
  if (ClipRect(dst.width, dst.height, x, y, w, h, ox, oy)) return false;
  if (ClipRect(src.width, src.height, ox, oy, w, h, x, y)) return false;
  return true;
}

// grey(s) of BBIChooseCA: (R + G + B) / 3.
inline uint32_t GreyMean(uint32_t s) {
  return (((s >> 16) & 0xFF) + ((s >> 8) & 0xFF) + (s & 0xFF)) / 3;
}

// grey(s) of BBIChooseCATR: trunc(0.7154 G + 0.0721 B + 0.2125 R) in double.
struct WeightedGrey {
  double g[256], b[256], r[256];
  WeightedGrey() {
    for (int i = 0; i < 256; ++i) {
      g[i] = 0.7154 * i;
      b[i] = 0.0721 * i;
      r[i] = 0.2125 * i;
    }
  }
  uint32_t operator()(uint32_t s) const {
    const double v = g[(s >> 8) & 0xFF] + b[s & 0xFF] + r[(s >> 16) & 0xFF];
    return static_cast<uint32_t>(v);
  }
};

template <class Grey>
int32_t ChooseCA(void* Dst, const void* Src, int32_t rgb, int32_t alpha, const Grey& grey) {
  Bbi dst, src;
  int32_t w, h;
  if (!CommonArea(Dst, Src, dst, src, w, h)) return 1;
  const bool c_dst = (rgb & 2) != 0, s_dst = (alpha & 2) != 0;
  const bool c_from_alpha = (rgb & 1) != 0, a_from_alpha = (alpha & 1) != 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = dst.Row(y);
    const uint32_t* s = src.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = c_dst ? d[x] : s[x];
      const uint32_t a = s_dst ? d[x] : s[x];
      const uint32_t colour = c_from_alpha ? (c >> 24) * 0x010101u : (c & 0x00FFFFFFu);
      const uint32_t na = a_from_alpha ? (a >> 24) : grey(a);
      d[x] = colour | (na << 24);
    }
  }
  return 0;
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBIChooseCA(void* Dst, const void* Src, int32_t RGB, int32_t alpha) {
  return ChooseCA(Dst, Src, RGB, alpha, GreyMean);
}

int32_t BBIChooseCATR(void* Dst, const void* Src, int32_t RGB, int32_t alpha) {
  static const WeightedGrey grey;
  return ChooseCA(Dst, Src, RGB, alpha, grey);
}

int32_t BBIChooseRGBA(void* Dst, const void* Src, int32_t r, int32_t g, int32_t b, int32_t a) {
  Bbi dst, src;
  int32_t w, h;
  if (!CommonArea(Dst, Src, dst, src, w, h)) return 1;
  // Byte k of the pixel (B 0, G 1, R 2, A 3) for selector values 0 R, 1 G,
  // 2 B, 3 A.
  static const int kByte[4] = {2, 1, 0, 3};
  const int32_t sel[4] = {b, g, r, a};  // for bytes B, G, R, A
  bool from_dst[4];
  int shift[4];
  for (int k = 0; k < 4; ++k) {
    from_dst[k] = (sel[k] & 4) != 0;
    shift[k] = 8 * kByte[sel[k] & 3];
  }
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = dst.Row(y);
    const uint32_t* s = src.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t dp = d[x], sp = s[x];
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= (((from_dst[k] ? dp : sp) >> shift[k]) & 0xFF) << (8 * k);
      d[x] = v;
    }
  }
  return 0;
}

}  // extern "C"
