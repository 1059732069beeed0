// Flood fill, colour edits and keying on one BBI block.
#include "fill_p.h"

#include <algorithm>

#include "cpu_p.h"

#if TOLVO_X86_64
#include <emmintrin.h>
#endif

namespace tolvo {

int32_t RunEnd(const uint32_t* row, int32_t x, int32_t end, uint32_t v) {
#if TOLVO_X86_64
  const __m128i key = _mm_set1_epi32(static_cast<int32_t>(v));
  while (x + 4 <= end) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(p, key))) ^ 0xF;
    if (m) return x + __builtin_ctz(static_cast<unsigned>(m));
    x += 4;
  }
#endif
  while (x < end && row[x] == v) ++x;
  return x;
}

int32_t RunEnd(const uint8_t* row, int32_t x, int32_t end, uint8_t v) {
  while (x < end && row[x] == v) ++x;
  return x;
}

namespace {

// Parent span on row y; the walk scans row y + dir over x0..x1.
struct Seed {
  int32_t y, x0, x1, dir;
};

// Fills the 4-connected region of pixels equal to `from` around (x, y)
// with `to` (which must differ from `from`), span by span. Each filled
// span goes to `out` when it is given. Returns false when memory runs out.
template <class Px>
bool SpanFill(const Plane<Px>& b, int32_t x, int32_t y, Px from, Px to, int64_t* count,
              int32_t box[4], PodStack<Span>* out) {
  const int32_t W = b.width, H = b.height;
  PodStack<Seed> stack;
  Px* row = b.Row(y);
  int32_t l = x;
  while (l > 0 && row[l - 1] == from) --l;
  int32_t r = RunEnd(row, x, W, from) - 1;
  std::fill(row + l, row + r + 1, to);
  int64_t n = r - l + 1;
  int32_t bx0 = l, bx1 = r, by0 = y, by1 = y;
  if (out && !out->Push({y, l, r})) return false;
  if (!stack.Push({y, l, r, 1}) || !stack.Push({y, l, r, -1})) return false;
  while (!stack.Empty()) {
    const Seed s = stack.Pop();
    const int32_t ny = s.y + s.dir;
    if (ny < 0 || ny >= H) continue;
    row = b.Row(ny);
    int32_t cx = s.x0;
    while (cx <= s.x1) {
      if (row[cx] != from) {
        ++cx;
        continue;
      }
      int32_t a = cx;
      if (cx == s.x0) {
        while (a > 0 && row[a - 1] == from) --a;
      }
      const int32_t e = RunEnd(row, cx, W, from);  // one past the run
      std::fill(row + a, row + e, to);
      n += e - a;
      bx0 = std::min(bx0, a);
      bx1 = std::max(bx1, e - 1);
      by0 = std::min(by0, ny);
      by1 = std::max(by1, ny);
      if (out && !out->Push({ny, a, e - 1})) return false;
      if (!stack.Push({ny, a, e - 1, s.dir})) return false;
      // Parts of the new span beyond its parent look back the other way.
      if (a < s.x0 - 1 && !stack.Push({ny, a, s.x0 - 2, -s.dir})) return false;
      if (e - 1 > s.x1 + 1 && !stack.Push({ny, s.x1 + 2, e - 1, -s.dir})) return false;
      cx = e + 1;
    }
  }
  if (count) *count = n;
  if (box) box[0] = bx0, box[1] = by0, box[2] = bx1, box[3] = by1;
  return true;
}

// Outline markings (op 2 to 4). Every pixel is decided from the values
// before the call of itself and its 4-neighbours inside the image.
int32_t MarkOutline(const Bbi& b, int op, uint32_t pc, uint32_t mc, uint32_t sc1, uint32_t sc2) {
  const int32_t W = b.width, H = b.height;
  if (W <= 0 || H <= 0) return 0;
  // The previous row and the current row as they were before the call.
  uint32_t* keep = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 2 * static_cast<size_t>(W)));
  if (keep == nullptr) return 1;
  uint32_t* prev = keep;
  uint32_t* cur = keep + W;
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = b.Row(y);
    std::copy(row, row + W, cur);
    const uint32_t* below = y + 1 < H ? b.Row(y + 1) : nullptr;
    for (int32_t x = 0; x < W; ++x) {
      const bool is_mc = cur[x] == mc;
      // Whether a neighbour inside the image has the other kind.
      bool other = false;
      if (x > 0) other |= (cur[x - 1] == mc) != is_mc;
      if (x + 1 < W) other |= (cur[x + 1] == mc) != is_mc;
      if (y > 0) other |= (prev[x] == mc) != is_mc;
      if (below) other |= (below[x] == mc) != is_mc;
      switch (op) {
        case 3:
          if (is_mc && other) row[x] = pc;
          break;
        case 4:
          if (!is_mc && other) row[x] = pc;
          break;
        default:  // 2
          if (is_mc) {
            if (other) row[x] = sc2;
          } else {
            row[x] = other ? sc1 : pc;
          }
          break;
      }
    }
    std::swap(prev, cur);
  }
  std::free(keep);
  return 0;
}

// Island recolouring (op 5): regions of mc of at most `limit` pixels
// become pc. Returns the number of regions painted.
int32_t RecolorSmallIslands(const Bbi& b, uint32_t pc, uint32_t mc, int32_t limit) {
  const int32_t W = b.width, H = b.height;
  if (W <= 0 || H <= 0) return 0;
  // A region is found by filling it in a byte mask where pixels of mc
  // are 1 and every other pixel 0; found pixels become 2.
  const size_t npx = static_cast<size_t>(W) * static_cast<size_t>(H);
  uint8_t* mark = static_cast<uint8_t*>(std::malloc(npx));
  if (mark == nullptr) return 0;
  const Plane<uint8_t> m{mark, W, H, W};
  for (int32_t y = 0; y < H; ++y) {
    const uint32_t* row = b.Row(y);
    uint8_t* mr = m.Row(y);
    for (int32_t x = 0; x < W; ++x) mr[x] = row[x] == mc ? 1 : 0;
  }
  PodStack<Span> spans;
  int32_t islands = 0;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      if (m.Row(y)[x] != 1) continue;
      spans.Clear();
      int64_t count = 0;
      if (!SpanFill<uint8_t>(m, x, y, 1, 2, &count, nullptr, &spans)) {
        std::free(mark);
        return islands;
      }
      if (count > limit) continue;
      for (size_t i = 0; i < spans.Size(); ++i) {
        uint32_t* row = b.Row(spans[i].y);
        std::fill(row + spans[i].x0, row + spans[i].x1 + 1, pc);
      }
      ++islands;
    }
  }
  std::free(mark);
  return islands;
}

bool ReadWhole(const void* block, Bbi& b) {
  if (!ReadBbi(block, b)) return false;
  int32_t x = 0, y = 0, w = b.width, h = b.height, ox = 0, oy = 0;
  return ClipRect(b.width, b.height, x, y, w, h, ox, oy) == 0;
}

// Colour bytes of up to four neighbours: per-channel average rounded down,
// alpha 0. n is the number of pixels summed (at least 1).
uint32_t AverageColour(const uint32_t* px, int n) {
  uint32_t sb = 0, sg = 0, sr = 0;
  for (int i = 0; i < n; ++i) {
    sb += px[i] & 0xFF;
    sg += (px[i] >> 8) & 0xFF;
    sr += (px[i] >> 16) & 0xFF;
  }
  const uint32_t u = static_cast<uint32_t>(n);
  return ((sr / u) << 16) | ((sg / u) << 8) | (sb / u);
}

// Average colour of the neighbours of (x, y) with alpha 128 or more in the
// work image, alpha 0; 0 with none or on the work image's border.
uint32_t AverageOpaqueNeighbors(const Bbi& wrk, int32_t x, int32_t y, int32_t ww, int32_t wh) {
  if (x <= 0 || y <= 0 || x >= ww - 1 || y >= wh - 1) return 0;
  const uint32_t nb[4] = {wrk.At(x - 1, y), wrk.At(x + 1, y), wrk.At(x, y - 1), wrk.At(x, y + 1)};
  uint32_t pick[4];
  int n = 0;
  for (uint32_t p : nb)
    if ((p >> 24) >= 128) pick[n++] = p;
  return n ? AverageColour(pick, n) : 0u;
}

struct KeyEdges {
  const Bbi* dst;
  const Bbi* wrk;
  int32_t ww, wh;  // the part of Wrk in use: Width + 2 by Height + 2
  const uint8_t* table;
  bool in_edge, out_edge;
  int32_t max_edge;

  bool Opaque(int32_t x, int32_t y) const { return (wrk->At(x, y) >> 24) != 0; }
  bool Inside(int32_t x, int32_t y) const { return x > 0 && y > 0 && x < ww - 1 && y < wh - 1; }

  // Lowers the alpha of an opaque pixel (Wrk coordinates).
  void Close(int32_t x, int32_t y, uint32_t a) const {
    uint32_t& p = dst->At(x - 1, y - 1);
    if ((p >> 24) > a) p = (p & 0x00FFFFFFu) | (a << 24);
  }

  // Raises a transparent pixel beside the edge to alpha a (Wrk coordinates).
  void Open(int32_t x, int32_t y, uint32_t a) const {
    if (!Inside(x, y)) return;  // outside Dst
    uint32_t& p = dst->At(x - 1, y - 1);
    if ((p >> 24) < a) p = AverageOpaqueNeighbors(*wrk, x, y, ww, wh) | (a << 24);
  }

  bool AllNeighboursOpaque(int32_t x, int32_t y) const {
    if (!Inside(x, y)) return false;
    return Opaque(x - 1, y) && Opaque(x + 1, y) && Opaque(x, y - 1) && Opaque(x, y + 1);
  }

  // One line of a pass. (x0, y0) is the first scanned pixel, (sx, sy) the
  // scan step, len the number of pixels, (fx, fy) the facing direction.
  void Line(int32_t x0, int32_t y0, int32_t sx, int32_t sy, int32_t len, int32_t fx,
            int32_t fy) const {
    auto edge = [&](int32_t k) {
      const int32_t x = x0 + k * sx, y = y0 + k * sy;
      return Opaque(x, y) && !Opaque(x + fx, y + fy);
    };
    // Whether the pixel at scan index k has a transparent neighbour in the
    // facing direction.
    auto faces_clear = [&](int32_t k) {
      const int32_t x = x0 + k * sx, y = y0 + k * sy;
      return !Opaque(x + fx, y + fy);
    };
    int32_t k = 0;
    while (k < len) {
      if (!edge(k)) {
        ++k;
        continue;
      }
      const int32_t start = k;
      while (k < len && edge(k)) ++k;
      const int32_t end = k - 1;  // last pixel of the run; k breaks it
      const int32_t L = end - start + 1;
      const int32_t n = std::min(L - 1, max_edge);
      const uint8_t* ramp = table + 256 * n;
      // The end where the scan left the run, then the one where it entered.
      const struct {
        int32_t last, step, beyond;
      } ends[2] = {{end, -1, k}, {start, 1, start - 1}};
      for (const auto& e : ends) {
        const bool closed = e.beyond >= 0 && e.beyond < len && faces_clear(e.beyond);
        for (int32_t i = 0; i <= n; ++i) {
          const int32_t idx = e.last + i * e.step;
          const int32_t x = x0 + idx * sx, y = y0 + idx * sy;
          if (closed) {
            if (in_edge) Close(x, y, 255u - ramp[i]);
          } else if (out_edge) {
            uint32_t a = ramp[i];
            if (n == 0) a = AllNeighboursOpaque(x + fx, y + fy) ? 96u : 32u;
            Open(x + fx, y + fy, a);
          }
        }
      }
    }
  }
};

}  // namespace
}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBIPaint(void* Dst, int32_t x, int32_t y, uint32_t color, int32_t* x1, int32_t* y1,
                 int32_t* x2, int32_t* y2) {
  Bbi b;
  if (!ReadBbi(Dst, b)) return 1;
  if (x < 0 || y < 0 || x >= b.width || y >= b.height) return 1;
  const uint32_t from = b.At(x, y);
  if (from == color) return 1;
  int32_t box[4];
  const Plane<uint32_t> p{reinterpret_cast<uint32_t*>(b.pict), b.width, b.height, b.xlen / 4};
  if (!SpanFill<uint32_t>(p, x, y, from, color, nullptr, box, nullptr)) return 1;
  if (x1) *x1 = box[0];
  if (y1) *y1 = box[1];
  if (x2) *x2 = box[2];
  if (y2) *y2 = box[3];
  return 0;
}

int32_t BBIPaintChoose(void* Dst, int32_t op, uint32_t pc, uint32_t mc, uint32_t sc1,
                       uint32_t sc2) {
  Bbi b;
  if (!ReadBbi(Dst, b)) return 0;
  switch (op) {
    case 0:
    case 1:
      for (int32_t y = 0; y < b.height; ++y) {
        uint32_t* row = b.Row(y);
        for (int32_t x = 0; x < b.width; ++x)
          if ((row[x] == mc) == (op == 0)) row[x] = pc;
      }
      return 0;
    case 2:
    case 3:
    case 4:
      return MarkOutline(b, op, pc, mc, sc1, sc2);
    case 5:
      return RecolorSmallIslands(b, pc, mc, static_cast<int32_t>(sc1));
    default:
      return 0;
  }
}

int32_t BBIKeying(void* Dst, uint32_t colorkey) {
  Bbi b;
  if (!ReadWhole(Dst, b)) return 1;
  const uint32_t key = colorkey & 0x00FFFFFFu;
  for (int32_t y = 0; y < b.height; ++y) {
    uint32_t* row = b.Row(y);
    for (int32_t x = 0; x < b.width; ++x) {
      const uint32_t c = row[x] & 0x00FFFFFFu;
      row[x] = c == key ? c : (c | 0xFF000000u);
    }
  }
  return 0;
}

int32_t BBIKeyingFilter(void* Dst) {
  Bbi b;
  if (!ReadWhole(Dst, b)) return 1;
  const int32_t W = b.width, H = b.height;
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = b.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      if ((row[x] >> 24) != 0) continue;
      uint32_t pick[4];
      int n = 0;
      auto take = [&](uint32_t p) {
        if ((p >> 24) != 0) pick[n++] = p;
      };
      if (x > 0) take(row[x - 1]);
      if (x + 1 < W) take(row[x + 1]);
      if (y > 0) take(b.At(x, y - 1));
      if (y + 1 < H) take(b.At(x, y + 1));
      if (n) row[x] = AverageColour(pick, n);
    }
  }
  return 0;
}

int32_t BBIKeyingEfect(void* Dst, void* Wrk, const void* table, uint32_t colorkey, int32_t InEdge,
                       int32_t OutEdge, int32_t MaxEdge) {
  Bbi d, w;
  if (!ReadBbi(Dst, d) || !ReadBbi(Wrk, w)) return 1;
  const int32_t W = d.width, H = d.height;
  if (w.width < W + 2 || w.height < H + 2) return 1;
  if (W <= 0 || H <= 0) return 1;
  if (table == nullptr && (InEdge || OutEdge)) return 1;
  const uint32_t key = colorkey & 0x00FFFFFFu;
  for (int32_t y = 0; y < H + 2; ++y) {
    uint32_t* wr = w.Row(y);
    if (y == 0 || y == H + 1) {
      std::fill(wr, wr + W + 2, key);
      continue;
    }
    uint32_t* dr = d.Row(y - 1);
    wr[0] = key;
    wr[W + 1] = key;
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t c = dr[x] & 0x00FFFFFFu;
      dr[x] = c == key ? c : (c | 0xFF000000u);
      wr[x + 1] = dr[x];
    }
  }
  if (!InEdge && !OutEdge) return 0;
  KeyEdges k;
  k.dst = &d;
  k.wrk = &w;
  k.ww = W + 2;
  k.wh = H + 2;
  k.table = static_cast<const uint8_t*>(table);
  k.in_edge = InEdge != 0;
  k.out_edge = OutEdge != 0;
  k.max_edge = std::clamp(MaxEdge, 0, 63);
  for (int32_t y = 1; y <= H; ++y) k.Line(0, y, 1, 0, W + 2, 0, -1);  // up
  for (int32_t y = 1; y <= H; ++y) k.Line(0, y, 1, 0, W + 2, 0, 1);   // down
  for (int32_t x = 1; x <= W; ++x) k.Line(x, 0, 0, 1, H + 2, -1, 0);  // left
  for (int32_t x = 1; x <= W; ++x) k.Line(x, 0, 0, 1, H + 2, 1, 0);   // right
  return 0;
}

int32_t BBIAntiAreas(int32_t, int32_t, int32_t) { return 0; }

}  // extern "C"
