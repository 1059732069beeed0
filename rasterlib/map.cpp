// Lookup mapping through the curves of a map image, and the stencil
// transitions.
#include <algorithm>
#include <cstdint>

#include "frame_p.h"

namespace tolvo {
namespace {

// How the map row of a pixel is chosen.
enum class RowBy { kFirst, kAlpha, kBrightness, kColumn, kRow };

// Which pixel is mapped and what is kept.
enum class Target {
  kSource,        // every channel of the Src pixel
  kDest,          // every channel of the Dst pixel, in place
  kSourceColour,  // B, G, R of Src; Dst alpha kept
  kDestColour,    // B, G, R of Dst; Dst alpha kept
};

// k255 and k765: the floats nearest 1/255 and 1/765.
constexpr float kK255 = 1.0f / 255.0f;
constexpr float kK765 = 1.0f / 765.0f;

// Row trunc(v x F), the product taken in double, kept inside the map.
inline int32_t MapRow(double v, float f, int32_t last) {
  const double r = v * static_cast<double>(f);
  // The negated test sends 0, negative values and NaN to row 0. The upper test holds products that
  // float rounding lifts past the last row.
  if (!(r > 0.0)) return 0;
  if (r >= static_cast<double>(last)) return last;
  return static_cast<int32_t>(r);
}

// Every channel of p through map row `row` (the first 256 pixels).
inline uint32_t MapPixel(const uint32_t* row, uint32_t p) {
  // Each channel value is a column of the map row, and just that channel is taken from the pixel
  // there: blue 0x40 becomes the blue byte of pixel 64.
  return (row[p & 0xFF] & 0xFFu) | (row[(p >> 8) & 0xFF] & 0xFF00u) |
         (row[(p >> 16) & 0xFF] & 0xFF0000u) | (row[p >> 24] & 0xFF000000u);
}

int32_t Map(void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy, int32_t w,
            int32_t h, int32_t sx, int32_t sy, RowBy by, Target target) {
  Bbi dst, src, cmp;
  if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src) || !ReadBbi(Cmp, cmp)) return 1;
  // Clipping comes before the factors, so kColumn and kRow spread the map over the visible part,
  // not over the rectangle asked for.
  if (ClipPair(dst, src, dx, dy, w, h, sx, sy)) return 1;
  if (cmp.width < 256 || cmp.height < 1) return 1;
  const int32_t last = cmp.height - 1;
  const float hm = static_cast<float>(last);
  float f = 0.0f;
  switch (by) {
    case RowBy::kFirst: break;
    case RowBy::kAlpha: f = hm * kK255; break;
    case RowBy::kBrightness: f = hm * kK765; break;
    // The lookup passes 4 * i, so the 4 cancels and the last column reaches the last map row. With
    // w = 5 and 101 map rows the factor is 100 / 16 = 6.25, and column 2 takes row 8 x 6.25 = 50.
    // A width of 1 would divide by zero; its one column takes row 0.
    case RowBy::kColumn: f = w > 1 ? hm / static_cast<float>(4 * (w - 1)) : hm; break;
    case RowBy::kRow: f = h > 1 ? hm / static_cast<float>(h - 1) : hm; break;
  }
  const bool from_dst = target == Target::kDest || target == Target::kDestColour;
  const bool keep_alpha = target == Target::kSourceColour || target == Target::kDestColour;
  // Row 0 as one table per channel, already in place in the word.
  uint32_t lut[4][256];
  // kFirst gives every pixel the same row, so it is split by channel once. Other choices leave the
  // tables unfilled and must not read them.
  if (by == RowBy::kFirst) {
    const uint32_t* row = cmp.Row(0);
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < 256; ++v) lut[k][v] = row[v] & (0xFFu << (8 * k));
  }
  for (int32_t j = 0; j < h; ++j) {
    uint32_t* d = dst.Row(dy + j) + dx;
    const uint32_t* s = src.Row(sy + j) + sx;
    const uint32_t* yrow = cmp.Row(by == RowBy::kRow ? MapRow(j, f, last) : 0);
    if (by == RowBy::kFirst && !from_dst && !keep_alpha) {
      for (int32_t i = 0; i < w; ++i) {
        const uint32_t p = s[i];
        d[i] = lut[0][p & 0xFF] | lut[1][(p >> 8) & 0xFF] | lut[2][(p >> 16) & 0xFF] | lut[3][p >> 24];
      }
      continue;
    }
    for (int32_t i = 0; i < w; ++i) {
      // The source pixel picks the row even when the destination pixel is the one mapped. Both are
      // read before the write.
      const uint32_t sp = s[i], dp = d[i];
      const uint32_t* row = yrow;
      switch (by) {
        case RowBy::kAlpha: row = cmp.Row(MapRow(sp >> 24, f, last)); break;
        case RowBy::kBrightness:
          row = cmp.Row(MapRow((sp & 0xFF) + ((sp >> 8) & 0xFF) + ((sp >> 16) & 0xFF), f, last));
          break;
        case RowBy::kColumn: row = cmp.Row(MapRow(4.0 * i, f, last)); break;
        default: break;
      }
      const uint32_t m = MapPixel(row, from_dst ? dp : sp);
      d[i] = keep_alpha ? ((m & 0x00FFFFFFu) | (dp & 0xFF000000u)) : m;
    }
  }
  return 0;
}

// Stencil weights: w(a) for a stencil alpha a.
struct StencilWeights {
  bool hard = false;
  int32_t t = 0;  // hard cut: the low image where alpha < t
  int32_t w[256];

  void Init(float reality, float areas) {
    reality = ClampWeight(reality);
    if (!(areas > 0.0f)) {
      hard = true;
      // At t = 0 no alpha is below it and the high image shows everywhere; at 256 the low image
      // does. w stays unfilled here, so operator() must test hard first.
      t = static_cast<int32_t>(reality * 256.0f);
      return;
    }
    if (areas >= 1000.0f) {
      // So wide a transition becomes an even cross-fade that ignores the stencil: reality 0.25
      // gives weight 192 for every alpha.
      const int32_t u = static_cast<int32_t>((1.0f - reality) * 256.0f);
      std::fill(w, w + 256, u);
      return;
    }
    const float half = areas * 0.5f;
    // The window from lo to hi is areas wide and slides up as reality grows, from just below the
    // alpha range at 0, where every weight is 256, to the top of it at 1. With areas 1 and reality
    // 0.5 it spans 0 to 1, and alpha 128 gets 0.502 x 256, cut to 128.
    const float n = (areas + 1.0f) * reality - half;
    const float lo = n - half;
    const float hi = n + half;
    for (int a = 0; a < 256; ++a) {
      const float v = static_cast<float>(a) * kK255;
      if (v <= lo) {
        w[a] = 0;
      } else if (v >= hi) {
        w[a] = 256;
      } else {
        w[a] = static_cast<int32_t>((v - lo) / areas * 256.0f);
      }
    }
  }

  // The high image is hi, the low one lo, a the gating alpha.
  uint32_t operator()(uint32_t hi, uint32_t lo, uint32_t a) const {
    if (hard) return static_cast<int32_t>(a) < t ? lo : hi;
    return MixPixel(hi, lo, static_cast<uint32_t>(w[a]));
  }
};

int32_t StencilFlip(void* Dst, const void* Src, const void* Cmp, const void* Alp, int32_t dx,
                    int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy, float reality,
                    float areas) {
  Bbi dst, src, cmp, alp;
  if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src) || !ReadBbi(Cmp, cmp) || !ReadBbi(Alp, alp)) return 1;
  // Src, Cmp and Alp share one origin (sx, sy), so each clip narrows what the one before left and
  // moves both origins together. The images stay in step, and nothing is written unless all three
  // leave some area.
  if (ClipPair(dst, src, dx, dy, w, h, sx, sy)) return 1;
  if (ClipPair(dst, cmp, dx, dy, w, h, sx, sy)) return 1;
  if (ClipPair(dst, alp, dx, dy, w, h, sx, sy)) return 1;
  StencilWeights sw;
  sw.Init(reality, areas);
  for (int32_t j = 0; j < h; ++j) {
    uint32_t* d = dst.Row(dy + j) + dx;
    const uint32_t* s = src.Row(sy + j) + sx;
    const uint32_t* c = cmp.Row(sy + j) + sx;
    const uint32_t* g = alp.Row(sy + j) + sx;
    for (int32_t i = 0; i < w; ++i) d[i] = sw(s[i], c[i], g[i] >> 24);
  }
  return 0;
}

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

#define TOLVO_MAP_EXPORT(name, by, target)                                                      \
  int32_t name(void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy,            \
               int32_t Width, int32_t Height, int32_t sx, int32_t sy) {                         \
    return Map(Dst, Src, Cmp, dx, dy, Width, Height, sx, sy, RowBy::by, Target::target);        \
  }

TOLVO_MAP_EXPORT(BBIMapUC, kFirst, kSource)
TOLVO_MAP_EXPORT(BBIMapUCVA, kAlpha, kSource)
TOLVO_MAP_EXPORT(BBIMapUDVA, kAlpha, kDest)
TOLVO_MAP_EXPORT(BBIMapMCUCVA, kAlpha, kSourceColour)
TOLVO_MAP_EXPORT(BBIMapMCUDVA, kAlpha, kDestColour)
TOLVO_MAP_EXPORT(BBIMapUCVC, kBrightness, kSource)
TOLVO_MAP_EXPORT(BBIMapUDVC, kBrightness, kDest)
TOLVO_MAP_EXPORT(BBIMapUCVX, kColumn, kSource)
TOLVO_MAP_EXPORT(BBIMapUCVY, kRow, kSource)

#undef TOLVO_MAP_EXPORT

int32_t BBIStencilFlip(void* Dst, const void* Src, const void* Cmp, int32_t dx, int32_t dy,
                       int32_t Width, int32_t Height, int32_t sx, int32_t sy, float Reality,
                       float Areas, int32_t /*UseMMX: both paths give the same bytes*/) {
  // Cmp serves twice: as the low image and, through its own alpha, as the gate.
  return StencilFlip(Dst, Src, Cmp, Cmp, dx, dy, Width, Height, sx, sy, Reality, Areas);
}

int32_t BBIStencilFlipLE(void* Dst, const void* Src, const void* Cmp, const void* Alp, int32_t dx,
                         int32_t dy, int32_t Width, int32_t Height, int32_t sx, int32_t sy,
                         float Reality, float Areas) {
  return StencilFlip(Dst, Src, Cmp, Alp, dx, dy, Width, Height, sx, sy, Reality, Areas);
}

int32_t BBIStencilAddsigned(void* Dst, const void* Cmp, int32_t dx, int32_t dy, int32_t Width,
                            int32_t Height, int32_t sx, int32_t sy, float Reality, uint32_t color) {
  Bbi dst, cmp;
  if (!ReadBbi(Dst, dst) || !ReadBbi(Cmp, cmp)) return 1;
  if (ClipPair(dst, cmp, dx, dy, Width, Height, sx, sy)) return 1;
  int32_t table[256];
  // ClampWeight meets the table's demand for a checked opacity, so a negative or NaN Reality
  // counts as 0 instead of returning 1. Entries stay within MixPixel's 0..256.
  AlphaWeightTable(ClampWeight(Reality), table);
  // Spreads each colour channel to an offset from -255 to 255: 0xC0 gives 384 - 255 = 129, so a
  // pixel channel of 100 becomes 229 and one of 200 is clamped to 255.
  const int32_t add[3] = {2 * static_cast<int32_t>(color & 0xFF) - 255,
                          2 * static_cast<int32_t>((color >> 8) & 0xFF) - 255,
                          2 * static_cast<int32_t>((color >> 16) & 0xFF) - 255};
  for (int32_t j = 0; j < Height; ++j) {
    uint32_t* d = dst.Row(dy + j) + dx;
    const uint32_t* c = cmp.Row(sy + j) + sx;
    for (int32_t i = 0; i < Width; ++i) {
      const uint32_t p = d[i];
      const uint32_t t = (ClampByte(static_cast<int32_t>((p >> 16) & 0xFF) + add[2]) << 16) |
                         (ClampByte(static_cast<int32_t>((p >> 8) & 0xFF) + add[1]) << 8) |
                         ClampByte(static_cast<int32_t>(p & 0xFF) + add[0]);
      // t has no alpha byte, so the mix also lowers the pixel's alpha: 255 at weight 128 becomes
      // 127.
      d[i] = MixPixel(t, p, static_cast<uint32_t>(table[c[i] >> 24]));
    }
  }
  return 0;
}

}  // extern "C"
