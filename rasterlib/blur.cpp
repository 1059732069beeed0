// Box blurs, one-axis area scales, the half-size copy and the automatic
// levels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blit_p.h"
#include "blur_p.h"
#include "cpu_p.h"
#include "frame_p.h"
#include "scale_p.h"

namespace tolvo {
namespace {

// floor(s / c) for c in 1..256 and s <= 255 c: (s x ceil(2^24 / c)) >> 24.
struct Divider {
  uint32_t m[257];
  Divider() {
    m[0] = 0;
    for (uint32_t c = 1; c <= 256; ++c) m[c] = ((1u << 24) + c - 1) / c;
  }
  uint32_t operator()(uint32_t s, uint32_t c) const { return (s * m[c]) >> 24; }
};
const Divider kDiv;

// The four bytes of a pixel as 16-bit fields of a 64-bit word.
inline uint64_t Spread(uint32_t p) {
  uint64_t v = p;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  return v;
}

// Per field floor(sum / c), packed back into a pixel.
inline uint32_t DividePacked(uint64_t s, uint32_t c) {
  const uint32_t m = kDiv.m[c];
  const uint32_t b0 = static_cast<uint32_t>(s & 0xFFFF), b1 = static_cast<uint32_t>((s >> 16) & 0xFFFF);
  const uint32_t b2 = static_cast<uint32_t>((s >> 32) & 0xFFFF), b3 = static_cast<uint32_t>(s >> 48);
  return ((b0 * m) >> 24) | (((b1 * m) >> 24) << 8) | (((b2 * m) >> 24) << 16) | (((b3 * m) >> 24) << 24);
}

// A two-buffer rectangle after the clip, with the source rows as the
// pixel loops read them.
struct Frame {
  Bbi dst, src;
  int32_t dx = 0, dy = 0, w = 0, h = 0, sx = 0, sy = 0;
  bool in_place = false;        // the same pixels: rows need a copy first
  uint32_t* snapshot = nullptr;  // a copy of the source rectangle, if taken

  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() { std::free(snapshot); }

  uint32_t* DstRow(int32_t j) const { return dst.Row(dy + j) + dx; }
  const uint32_t* SrcRow(int32_t j) const {
    return snapshot ? snapshot + static_cast<size_t>(j) * static_cast<size_t>(w) : src.Row(sy + j) + sx;
  }

  // Rectangles that share memory in any other way than being the same
  // pixels are read from a copy. False when memory runs out.
  bool Prepare() {
    const uint8_t* d0 = reinterpret_cast<const uint8_t*>(dst.Row(dy) + dx);
    const uint8_t* d1 = reinterpret_cast<const uint8_t*>(dst.Row(dy + h - 1) + dx + w);
    const uint8_t* s0 = reinterpret_cast<const uint8_t*>(src.Row(sy) + sx);
    const uint8_t* s1 = reinterpret_cast<const uint8_t*>(src.Row(sy + h - 1) + sx + w);
    if (!(d0 < s1 && s0 < d1)) return true;
    if (d0 == s0 && dst.xlen == src.xlen) {
      in_place = true;
      return true;
    }
    snapshot = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(w) * static_cast<size_t>(h)));
    if (snapshot == nullptr) return false;
    for (int32_t j = 0; j < h; ++j) {
      std::memcpy(snapshot + static_cast<size_t>(j) * static_cast<size_t>(w), src.Row(sy + j) + sx,
                  static_cast<size_t>(w) * 4);
    }
    return true;
  }
};

bool ClipFrame(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
               int32_t sx, int32_t sy, Frame& f) {
  if (!ReadBbi(Dst, f.dst) || !ReadBbi(Src, f.src)) return false;
  if (ClipPair(f.dst, f.src, dx, dy, w, h, sx, sy)) return false;
  f.dx = dx, f.dy = dy, f.w = w, f.h = h, f.sx = sx, f.sy = sy;
  return true;
}

// A scratch row; null when memory runs out.
uint32_t* ScratchRow(int32_t n) {
  return static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(std::max(n, 1))));
}

// Horizontal box blur of one row of n pixels with radius r (1..127,
// r <= n / 2 - 1). in and out do not overlap.
void BlurRow(uint32_t* out, const uint32_t* in, int32_t n, int32_t r) {
  uint64_t sum = 0;
  for (int32_t x = 0; x < r; ++x) sum += Spread(in[x]);
  int32_t x = 0;
  for (; x <= r; ++x) {  // window grows on the right
    sum += Spread(in[x + r]);
    out[x] = DividePacked(sum, static_cast<uint32_t>(x + r + 1));
  }
  if (x + r < n) {  // the full window
    sum = ActiveBlurRows().box_run(out, in, x, n - r, r, sum);
    x = n - r;
  }
  for (; x < n; ++x) {  // window shrinks on the left
    sum -= Spread(in[x - r - 1]);
    out[x] = DividePacked(sum, static_cast<uint32_t>(n - x + r));
  }
}

// Bytes of a row of n pixels into 16-bit sums: acc[k] += k-th byte x mul
// (add) or -= (sub); then the sums divided by a count into a row.
void AddBytesScalar(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
  for (int32_t k = 0; k < 4 * n; ++k) acc[k] = static_cast<uint16_t>(acc[k] + b[k] * mul);
}
void SubBytesScalar(uint16_t* acc, const uint32_t* row, int32_t n) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(row);
  for (int32_t k = 0; k < 4 * n; ++k) acc[k] = static_cast<uint16_t>(acc[k] - b[k]);
}
void DivideBytesScalar(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c) {
  uint8_t* b = reinterpret_cast<uint8_t*>(row);
  const uint32_t m = kDiv.m[c];
  for (int32_t k = 0; k < 4 * n; ++k) b[k] = static_cast<uint8_t>((acc[k] * m) >> 24);
}
uint64_t BoxRunScalar(uint32_t* out, const uint32_t* in, int32_t x0, int32_t x1, int32_t r,
                      uint64_t sum) {
  const uint32_t full = static_cast<uint32_t>(2 * r + 1);
  for (int32_t x = x0; x < x1; ++x) {
    sum += Spread(in[x + r]);
    sum -= Spread(in[x - r - 1]);
    out[x] = DividePacked(sum, full);
  }
  return sum;
}

void HalfRowScalar(uint32_t* d, const uint32_t* a, const uint32_t* b, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], s = b[2 * x + 1];
    const uint32_t lo = (p & 0x00FF00FFu) + (q & 0x00FF00FFu) + (r & 0x00FF00FFu) + (s & 0x00FF00FFu);
    const uint32_t hi = ((p >> 8) & 0x00FF00FFu) + ((q >> 8) & 0x00FF00FFu) + ((r >> 8) & 0x00FF00FFu) +
                        ((s >> 8) & 0x00FF00FFu);
    d[x] = ((lo >> 2) & 0x00FF00FFu) | ((hi << 6) & 0xFF00FF00u);
  }
}

void AddBytes(uint16_t* acc, const uint32_t* row, int32_t n, uint16_t mul) {
  ActiveBlurRows().add_bytes(acc, row, n, mul);
}
void DivideBytes(uint32_t* row, const uint16_t* acc, int32_t n, uint32_t c) {
  ActiveBlurRows().divide_bytes(row, acc, n, c);
}

// Radius of a blur over n pixels: limited to n / 2 - 1 and 127.
int32_t BlurRadius(int32_t length, int32_t n) {
  int32_t r = length;
  if (r > n / 2 - 1) r = n / 2 - 1;
  if (r > 127) r = 127;
  return r;
}

int32_t UBlur(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
              int32_t sx, int32_t sy, int32_t length) {
  Frame f;
  if (!ClipFrame(Dst, Src, dx, dy, w, h, sx, sy, f)) return 1;
  const int32_t r = BlurRadius(length, f.w);
  if (r < 1) return Blit(kBlitCopy, Dst, Src, f.dx, f.dy, f.w, f.h, f.sx, f.sy);
  if (!f.Prepare()) return 1;
  uint32_t* tmp = ScratchRow(f.w);
  if (tmp == nullptr) return 1;
  for (int32_t j = 0; j < f.h; ++j) {
    const uint32_t* in = f.SrcRow(j);
    if (f.in_place) {
      std::memcpy(tmp, in, static_cast<size_t>(f.w) * 4);
      in = tmp;
    }
    BlurRow(f.DstRow(j), in, f.w, r);
  }
  std::free(tmp);
  return 0;
}

int32_t VBlur(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
              int32_t sx, int32_t sy, int32_t length) {
  Frame f;
  if (!ClipFrame(Dst, Src, dx, dy, w, h, sx, sy, f)) return 1;
  const int32_t r = BlurRadius(length, f.h);
  if (r < 1) return Blit(kBlitCopy, Dst, Src, f.dx, f.dy, f.w, f.h, f.sx, f.sy);
  if (!f.Prepare()) return 1;
  const size_t n = static_cast<size_t>(f.w);
  // Sums, and for a pass in place the last r + 1 source rows as they were.
  const size_t ring_rows = f.in_place ? static_cast<size_t>(r) + 1 : 0;
  uint16_t* acc = static_cast<uint16_t*>(std::calloc(4 * n, sizeof(uint16_t)));
  uint32_t* ring = ring_rows ? static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n * ring_rows)) : nullptr;
  if (acc == nullptr || (ring_rows && ring == nullptr)) {
    std::free(acc);
    std::free(ring);
    return 1;
  }
  auto old_row = [&](int32_t j) -> const uint32_t* {
    return f.in_place ? ring + (static_cast<size_t>(j) % ring_rows) * n : f.SrcRow(j);
  };
  for (int32_t j = 0; j < r; ++j) AddBytes(acc, f.SrcRow(j), f.w, 1);
  const VStepFn step = ActiveBlurRows().v_step;
  for (int32_t y = 0; y < f.h; ++y) {
    const int32_t count = std::min(f.h - 1, y + r) - std::max(0, y - r) + 1;
    if (f.in_place) std::memcpy(ring + (static_cast<size_t>(y) % ring_rows) * n, f.SrcRow(y), n * 4);
    step(f.DstRow(y), acc, y + r < f.h ? f.SrcRow(y + r) : nullptr, y >= r ? old_row(y - r) : nullptr,
         f.w, static_cast<uint32_t>(count));
  }
  std::free(acc);
  std::free(ring);
  return 0;
}

// The sub-sample runs of one output of an area scale: source index and
// how many sub-samples it gives. Outputs read D sub-samples; sub-sample
// k of the stream is source pixel first + dir x floor(k / A), kept
// inside 0..n - 1.
struct ScaleStream {
  int32_t A, D, n, first, dir;

  template <class F>
  void Output(int32_t m, F take) const {
    int64_t k = int64_t{m} * D;
    const int64_t end = k + D;
    while (k < end) {
      const int64_t p = k / A;
      const int64_t stop = std::min(end, (p + 1) * A);
      int64_t idx = first + dir * p;
      idx = std::clamp<int64_t>(idx, 0, n - 1);
      take(static_cast<int32_t>(idx), static_cast<uint32_t>(stop - k));
      k = stop;
    }
  }
  // Destination index of output m.
  int32_t Target(int32_t m) const { return dir > 0 ? m : n - 1 - m; }
};

bool ScaleFactors(int32_t add, int32_t div, ScaleStream& s, int32_t n) {
  s.A = std::min(add, 128);
  s.D = std::min(div, 128);
  if (s.A < 1 || s.D < 1) return false;
  s.n = n;
  if (s.A < s.D) {
    s.first = 0;
    s.dir = 1;
  } else {
    s.first = static_cast<int32_t>(int64_t{s.D} * n / s.A) - 1;
    s.dir = -1;
  }
  return true;
}

// The stream of one call laid out once: the runs of output m are
// idx/cnt[start[m] .. start[m + 1]) (sums are the same however a pixel's
// sub-samples are grouped); whole[m] is the source index when all
// D sub-samples of output m come from one pixel (the output is that pixel
// unchanged), else -1.
struct ScalePlan {
  int32_t* start = nullptr;
  int32_t* idx = nullptr;
  uint32_t* cnt = nullptr;
  int32_t* whole = nullptr;
  bool all_whole = true;

  ScalePlan() = default;
  ScalePlan(const ScalePlan&) = delete;
  ScalePlan& operator=(const ScalePlan&) = delete;
  ~ScalePlan() {
    std::free(start);
    std::free(idx);
    std::free(cnt);
    std::free(whole);
  }

  // False when memory runs out.
  bool Make(const ScaleStream& s) {
    const size_t n = static_cast<size_t>(s.n);
    // Runs of one output from the same (clamped) pixel are merged.
    size_t runs = 0;
    for (int32_t m = 0; m < s.n; ++m) {
      int32_t last = -1;
      s.Output(m, [&](int32_t i, uint32_t) {
        if (i != last) ++runs;
        last = i;
      });
    }
    start = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
    whole = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    idx = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * std::max<size_t>(runs, 1)));
    cnt = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * std::max<size_t>(runs, 1)));
    if (start == nullptr || whole == nullptr || idx == nullptr || cnt == nullptr) return false;
    int32_t r = 0;
    for (int32_t m = 0; m < s.n; ++m) {
      start[m] = r;
      s.Output(m, [&](int32_t i, uint32_t c) {
        if (r > start[m] && idx[r - 1] == i) {
          cnt[r - 1] += c;
          return;
        }
        idx[r] = i;
        cnt[r] = c;
        ++r;
      });
      const bool one = r - start[m] == 1 && cnt[start[m]] == static_cast<uint32_t>(s.D);
      whole[m] = one ? idx[start[m]] : -1;
      all_whole = all_whole && one;
    }
    start[s.n] = r;
    return true;
  }
};

int32_t UScale(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
               int32_t sx, int32_t sy, int32_t add, int32_t div) {
  Frame f;
  if (!ClipFrame(Dst, Src, dx, dy, w, h, sx, sy, f)) return 1;
  ScaleStream s;
  if (!ScaleFactors(add, div, s, f.w)) return 1;
  if (!f.Prepare()) return 1;
  ScalePlan plan;
  if (!plan.Make(s)) return 1;
  // Source index per destination pixel, when every output is one pixel.
  int32_t* from = nullptr;
  if (plan.all_whole) {
    from = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(f.w)));
    if (from == nullptr) return 1;
    for (int32_t m = 0; m < f.w; ++m) from[s.Target(m)] = plan.whole[m];
  }
  uint32_t* tmp = ScratchRow(f.w);
  if (tmp == nullptr) {
    std::free(from);
    return 1;
  }
  const uint32_t d = static_cast<uint32_t>(s.D);
  for (int32_t j = 0; j < f.h; ++j) {
    const uint32_t* in = f.SrcRow(j);
    if (f.in_place) {
      std::memcpy(tmp, in, static_cast<size_t>(f.w) * 4);
      in = tmp;
    }
    uint32_t* out = f.DstRow(j);
    if (from != nullptr) {
      for (int32_t x = 0; x < f.w; ++x) out[x] = in[from[x]];
      continue;
    }
    for (int32_t m = 0; m < f.w; ++m) {
      if (plan.whole[m] >= 0) {
        out[s.Target(m)] = in[plan.whole[m]];
        continue;
      }
      uint64_t sum = 0;
      for (int32_t r = plan.start[m]; r < plan.start[m + 1]; ++r) sum += Spread(in[plan.idx[r]]) * plan.cnt[r];
      out[s.Target(m)] = DividePacked(sum, d);
    }
  }
  std::free(tmp);
  std::free(from);
  return 0;
}

int32_t VScale(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t w, int32_t h,
               int32_t sx, int32_t sy, int32_t add, int32_t div) {
  Frame f;
  if (!ClipFrame(Dst, Src, dx, dy, w, h, sx, sy, f)) return 1;
  ScaleStream s;
  if (!ScaleFactors(add, div, s, f.h)) return 1;
  if (!f.Prepare()) return 1;
  ScalePlan plan;
  if (!plan.Make(s)) return 1;
  uint16_t* acc = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * 4 * static_cast<size_t>(f.w)));
  if (acc == nullptr) return 1;
  const size_t bytes = static_cast<size_t>(f.w) * 4;
  // Rows in the stream's order: every output row is summed from source
  // rows that no earlier output has overwritten (same pixels included).
  for (int32_t m = 0; m < f.h; ++m) {
    uint32_t* out = f.DstRow(s.Target(m));
    if (plan.whole[m] >= 0) {
      const uint32_t* in = f.SrcRow(plan.whole[m]);
      if (in != out) std::memcpy(out, in, bytes);
      continue;
    }
    std::memset(acc, 0, sizeof(uint16_t) * 4 * static_cast<size_t>(f.w));
    for (int32_t r = plan.start[m]; r < plan.start[m + 1]; ++r)
      AddBytes(acc, f.SrcRow(plan.idx[r]), f.w, static_cast<uint16_t>(plan.cnt[r]));
    DivideBytes(out, acc, f.w, static_cast<uint32_t>(s.D));
  }
  std::free(acc);
  return 0;
}

// Low and high cut of a histogram: the first value from each end whose
// cumulative count exceeds n.
void Cuts(const int64_t hist[256], int32_t n, int32_t& low, int32_t& high) {
  low = 0;
  high = 255;
  int64_t c = 0;
  for (int32_t v = 0; v < 256; ++v) {
    c += hist[v];
    if (c > n) {
      low = v;
      break;
    }
  }
  c = 0;
  for (int32_t v = 255; v >= 0; --v) {
    c += hist[v];
    if (c > n) {
      high = v;
      break;
    }
  }
  // A channel whose cuts meet or cross has no range to stretch: it stays.
  if (low >= high) low = 0, high = 255;
}

int32_t AutoLevel(void* Dst, int32_t n, bool together) {
  Bbi b;
  if (!ReadBbi(Dst, b)) return 1;
  if (b.width <= 0 || b.height <= 0) return 1;
  int64_t hist[3][256] = {};
  for (int32_t y = 0; y < b.height; ++y) {
    const uint32_t* row = b.Row(y);
    for (int32_t x = 0; x < b.width; ++x) {
      const uint32_t p = row[x];
      ++hist[0][p & 0xFF];
      ++hist[together ? 0 : 1][(p >> 8) & 0xFF];
      ++hist[together ? 0 : 2][(p >> 16) & 0xFF];
    }
  }
  uint32_t black = 0, white = 0;
  for (int c = 0; c < 3; ++c) {
    int32_t low, high;
    Cuts(hist[together ? 0 : c], n, low, high);
    black |= static_cast<uint32_t>(low) << (8 * c);
    white |= static_cast<uint32_t>(high) << (8 * c);
  }
  if (black == 0 && white == 0xFFFFFFu) return 0;  // every table is the identity
  ChooseOptions o;
  o.black = black;
  o.white = white;
  ExpandChooseBlt(Dst, Dst, 0, 0, b.width, b.height, 0, 0, b.width, b.height, o);
  return 0;
}

const BlurRowTable* g_forced_rows = nullptr;

}  // namespace

namespace {

ExactDivisor MakeDivisor(uint32_t c) {
  ExactDivisor d{0, 1, 0xFFFF, 0};
  while ((c & 1) == 0) c >>= 1, ++d.shift;
  if (c == 1) return d;  // (t + 1) x (2^16 - 1) >> 16 is t for t < 2^16 - 1
  while ((2u << d.post) < c) ++d.post;
  const uint32_t L = 16 + d.post;  // 2^post < c < 2^(post + 1)
  const uint32_t down = (1u << L) / c, up = down + 1;
  const uint32_t tmax = 255 * c;
  // Rounded up: exact when tmax x (up c - 2^L) < 2^L; rounded down with
  // the added one: exact when (tmax + 1) x (2^L - down c) <= 2^L. One of
  // the two always holds for c < 257.
  if (uint64_t{tmax} * (up * c - (1u << L)) < (uint64_t{1} << L)) {
    d.add = 0;
    d.mul = static_cast<uint16_t>(up);
  } else {
    d.mul = static_cast<uint16_t>(down);
  }
  return d;
}

}  // namespace

// Rows ask for a divisor at every call: the forms are worked out once.
ExactDivisor DivisorFor(uint32_t c) {
  static const struct Forms {
    ExactDivisor d[257];
    Forms() {
      d[0] = ExactDivisor{0, 0, 0, 0};
      for (uint32_t k = 1; k <= 256; ++k) d[k] = MakeDivisor(k);
    }
  } forms;
  return forms.d[c];
}

void VStepScalar(uint32_t* out, uint16_t* acc, const uint32_t* add, const uint32_t* sub, int32_t n,
                 uint32_t c) {
  if (add != nullptr) AddBytesScalar(acc, add, n, 1);
  DivideBytesScalar(out, acc, n, c);
  if (sub != nullptr) SubBytesScalar(acc, sub, n);
}

const BlurRowTable kBlurScalarRows = {"scalar", AddBytesScalar, SubBytesScalar, DivideBytesScalar,
                                      HalfRowScalar, BoxRunScalar, VStepScalar};

const BlurRowTable* BlurAvx2Rows() {
#if TOLVO_X86_64
  static const BlurRowTable* const rows = []() -> const BlurRowTable* {
    if (CpuSimd() < Simd::kAvx2) return nullptr;
    static BlurRowTable merged;
    const BlurRowTable& a = kBlurAvx2Rows;
    const BlurRowTable& b = kBlurSse2Rows;
    merged = {a.name,
              a.add_bytes ? a.add_bytes : b.add_bytes,
              a.sub_bytes ? a.sub_bytes : b.sub_bytes,
              a.divide_bytes ? a.divide_bytes : b.divide_bytes,
              a.half_row ? a.half_row : b.half_row,
              a.box_run ? a.box_run : b.box_run,
              a.v_step ? a.v_step : b.v_step};
    return &merged;
  }();
  return rows;
#else
  return nullptr;
#endif
}

const BlurRowTable& ActiveBlurRows() {
  if (g_forced_rows != nullptr) return *g_forced_rows;
#if TOLVO_X86_64
  static const BlurRowTable* const rows = BlurAvx2Rows() != nullptr         ? BlurAvx2Rows()
                                          : CpuSimd() >= Simd::kSse2 ? &kBlurSse2Rows
                                                                     : &kBlurScalarRows;
  return *rows;
#else
  return kBlurScalarRows;
#endif
}

void SetActiveBlurRows(const BlurRowTable* table) { g_forced_rows = table; }

}  // namespace tolvo

using namespace tolvo;

extern "C" {

int32_t BBIBltUBlur(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                    int32_t Height, int32_t sx, int32_t sy, int32_t length) {
  return UBlur(Dst, Src, dx, dy, Width, Height, sx, sy, length);
}

int32_t BBIBltVBlur(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                    int32_t Height, int32_t sx, int32_t sy, int32_t length) {
  return VBlur(Dst, Src, dx, dy, Width, Height, sx, sy, length);
}

int32_t BBIBltUScale(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy, int32_t AddLength, int32_t DivLength) {
  return UScale(Dst, Src, dx, dy, Width, Height, sx, sy, AddLength, DivLength);
}

int32_t BBIBltVScale(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                     int32_t Height, int32_t sx, int32_t sy, int32_t AddLength, int32_t DivLength) {
  return VScale(Dst, Src, dx, dy, Width, Height, sx, sy, AddLength, DivLength);
}

int32_t BBIBltHalfSize(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t Width,
                       int32_t Height, int32_t sx, int32_t sy) {
  Bbi dst, src;
  if (!ReadBbi(Dst, dst) || !ReadBbi(Src, src)) return 1;
  if (dx < 0 || dy < 0 || sx < 0 || sy < 0) return 1;
  if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return 1;
  if (Width <= 0 || Height <= 0) return 1;
  if (int64_t{dx} + Width > dst.width || int64_t{dy} + Height > dst.height) return 1;
  if (int64_t{sx} + 2 * int64_t{Width} > src.width || int64_t{sy} + 2 * int64_t{Height} > src.height) return 1;
  // A source that shares memory with the destination is read from a copy.
  const uint8_t* d0 = reinterpret_cast<const uint8_t*>(dst.Row(dy) + dx);
  const uint8_t* d1 = reinterpret_cast<const uint8_t*>(dst.Row(dy + Height - 1) + dx + Width);
  const uint8_t* s0 = reinterpret_cast<const uint8_t*>(src.Row(sy) + sx);
  const uint8_t* s1 = reinterpret_cast<const uint8_t*>(src.Row(sy + 2 * Height - 1) + sx + 2 * Width);
  const int32_t sw = 2 * Width;
  uint32_t* copy = nullptr;
  if (d0 < s1 && s0 < d1) {
    copy = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(sw) * 2 * static_cast<size_t>(Height)));
    if (copy == nullptr) return 1;
    for (int32_t j = 0; j < 2 * Height; ++j)
      std::memcpy(copy + static_cast<size_t>(j) * sw, src.Row(sy + j) + sx, static_cast<size_t>(sw) * 4);
  }
  const HalfRowFn half_row = ActiveBlurRows().half_row;
  for (int32_t y = 0; y < Height; ++y) {
    const uint32_t* a = copy ? copy + static_cast<size_t>(2 * y) * sw : src.Row(sy + 2 * y) + sx;
    const uint32_t* b = copy ? a + sw : src.Row(sy + 2 * y + 1) + sx;
    uint32_t* d = dst.Row(dy + y) + dx;
    half_row(d, a, b, Width);
  }
  std::free(copy);
  return 0;
}

int32_t BBIAutoLevelRGB(void* Dst, int32_t n) { return AutoLevel(Dst, n, false); }

int32_t BBIAutoLevelWB(void* Dst, int32_t n) { return AutoLevel(Dst, n, true); }

}  // extern "C"
