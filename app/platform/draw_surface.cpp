/*
 * Implements DirectDraw surfaces in ordinary memory, with the display object that creates them.
 * DirectDraw settles a request's size, format and memory pool, then makes a zeroed surface and
 * charges its bytes to the pool until the surface goes. Copies and fills work directly on the
 * rows, limited by the clipper's window. Device contexts and shapes need 32-bit pixels, so other
 * formats are converted into dcPixels_ and written back afterwards. Operations that touch pixels
 * first refuse a lost surface, then a busy one.
 */
#include "platform/draw_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#include <unistd.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/clock.h"
#include "platform/direct3d.h"
#include "platform/draw_surface_rows.h"
#include "platform/pixel_memory.h"

namespace tw::platform {
namespace {

// The lowest byte comes first, so the bytes 12 34 56 (hex) read as 0x563412. Blt uses it for pixel
// sizes that have no typed row loop.
uint32_t ReadPixel(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  for (int32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// The inverse of ReadPixel; bits of v above the pixel's size are dropped.
void WritePixel(uint8_t* p, int32_t bytes, uint32_t v) {
  for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Empty(const BltRect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Inside(const BltRect& r, int32_t w, int32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

BltRect Intersect(const BltRect& a, const BltRect& b) {
  // Rectangles that do not meet give a reversed result, which Empty reports as empty. Callers have
  // to test that before turning its width into an unsigned count.
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Nearest source index of each destination step: the source pixel under
// the destination pixel's centre.
void NearestMap(std::vector<int32_t>& map, int32_t from, int32_t to, int64_t dstStart,
                int64_t dstLen, int64_t srcStart, int64_t srcLen) {
  map.resize(static_cast<size_t>(to - from));
  for (int32_t v = from; v < to; ++v) {
    // Doubling both sides puts the sample at the pixel centre without fractions. Stretching 2
    // pixels to 4 gives 0, 0, 1, 1, and shrinking 4 to 2 gives 1, 3. The step counts from dstStart
    // rather than from the clipped start, so clipping does not move the picture.
    const int64_t k = (2 * (v - dstStart) + 1) * srcLen / (2 * dstLen);
    map[static_cast<size_t>(v - from)] = static_cast<int32_t>(srcStart + k);
  }
}

// The restrict pointers promise that the rows do not overlap. Blt keeps that promise by reading
// from a copy when a surface is blitted onto itself.
template <typename T>
void StretchRow(T* __restrict out, const T* __restrict in, const int32_t* __restrict xmap, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const T a = in[xmap[i]], b = in[xmap[i + 1]], c = in[xmap[i + 2]], d = in[xmap[i + 3]];
    out[i] = a;
    out[i + 1] = b;
    out[i + 2] = c;
    out[i + 3] = d;
  }
  for (; i < n; ++i) out[i] = in[xmap[i]];
}

// Pixels whose whole value lies in lo..hi, both ends included, leave the destination as it was.
// With lo above hi nothing matches and the row is copied entire.
template <typename T>
void KeyRow(T* out, const T* in, const int32_t* xmap, size_t n, uint32_t lo, uint32_t hi) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = in[xmap[i]];
    if (v < lo || v > hi) out[i] = in[xmap[i]];
  }
}

template <typename T>
void FillRow(T* out, size_t n, T v) {
  std::fill(out, out + n, v);
}

// Fills above this many bytes bypass the cache, as memset does.
constexpr size_t kStreamFillBytes = size_t{16} << 20;

// 32-bit pixels. On x86-64 a string store (fast in the processors' string
// engine, as memset's is) and, for fills larger than the cache, 16-byte
// streaming stores.
void Fill32(uint32_t* out, size_t n, uint32_t v) {
#if defined(__x86_64__)
  // The instruction counts in 32-bit units, so n is passed as pixels. It advances both registers,
  // hence the read-write constraints, and the memory clobber tells the compiler that the pixels
  // changed.
  if (n * 4 < kStreamFillBytes) {
    asm volatile("rep stosl" : "+D"(out), "+c"(n) : "a"(v) : "memory");
    return;
  }
  // Streaming stores need 16-byte alignment, so up to three single pixels are written first.
  size_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) out[i++] = v;
  const __m128i q = _mm_set1_epi32(static_cast<int>(v));
  // The end of the last full group of 16 pixels, which is four stores. With i = 3 and n = 100 the
  // body ends at 99 and one pixel is left for the tail.
  const size_t body = i + (n - i) / 16 * 16;
  for (; i < body; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), q);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 4), q);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 8), q);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 12), q);
  }
  // Streaming stores are weakly ordered; the fence makes them visible before any store that
  // follows.
  _mm_sfence();
  for (; i < n; ++i) out[i] = v;
#else
  FillRow(out, n, v);
#endif
}

SurfacePainter g_headlessPainter;
// Never null: SetSurfacePainter turns nullptr into the headless painter, so Painter can
// dereference it unchecked.
SurfacePainter* g_painter = &g_headlessPainter;

// System memory for surfaces: the machine's memory, as far as it is known.
int64_t SystemMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // An unknown page count or size is taken as 2 GiB, so the system pool still has a usable limit.
  if (pages <= 0 || page <= 0) return int64_t{2} << 30;
  return static_cast<int64_t>(pages) * page;
}

// The context buffer of the last surface that went, for the next surface
// that needs one: a picture saved or read makes a surface and its context
// each time. Buffers above kSpareBytes are not kept.
constexpr size_t kSpareBytes = size_t{256} << 20;
struct Spare {
  std::mutex lock;
  std::vector<uint32_t> buffer;
};
// Never destroyed: surfaces held by other static objects may go after it.
Spare& TheSpare() {
  static Spare* spare = new Spare;
  return *spare;
}

void GiveSpare(std::vector<uint32_t>& buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() * 4 > kSpareBytes) return;
  Spare& s = TheSpare();
  std::lock_guard<std::mutex> hold(s.lock);
  // Only a larger buffer replaces the spare. The smaller one of the two ends up with the caller
  // and goes with it.
  if (buffer.capacity() > s.buffer.capacity()) s.buffer.swap(buffer);
}

// Allocates nothing itself: without a fitting spare the buffer stays as it was and the caller's
// resize does the work. A buffer taken over still holds old pixels, so the caller must overwrite
// them.
void TakeSpare(std::vector<uint32_t>& buffer, size_t pixels) {
  if (buffer.capacity() >= pixels) return;
  Spare& s = TheSpare();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.buffer.capacity() >= pixels) buffer.swap(s.buffer);
}

}  // namespace

SurfacePainter& Painter() { return *g_painter; }
void SetSurfacePainter(SurfacePainter* painter) {
  // Only the address is kept, so a painter has to outlive its use or be replaced first.
  g_painter = painter != nullptr ? painter : &g_headlessPainter;
}

// ---- Clipper ----

int32_t DirectDrawClipper::SetWindow(const Window* window) {
  // The window is not owned. It has to outlive the clipper's use of it, or be cleared with
  // nullptr.
  window_ = window;
  return kDDOk;
}

bool DirectDrawClipper::ClipRect(BltRect& out) const {
  // Without a window there is no clip, and the blits then demand a destination wholly inside the
  // surface.
  if (window_ == nullptr) return false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  window_->ClientToScreen(x, y);
  window_->ClientSize(w, h);
  // The far edges are added in 64 bits and clamped, so a window placed near the integer limit
  // cannot wrap. A negative client size counts as 0 and clips everything away.
  out = {x, y, static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + std::max(w, 0), INT32_MIN, INT32_MAX)),
         static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + std::max(h, 0), INT32_MIN, INT32_MAX))};
  return true;
}

// ---- Surface ----

SurfaceMemory::SurfaceMemory(size_t bytes) {
  if (bytes == 0) return;
  // The deleter carries the byte count because FreePixelMemory needs the size as well as the
  // pointer.
  data_ = std::unique_ptr<uint8_t[], Free>(static_cast<uint8_t*>(AllocateZeroedPixelMemory(bytes, 0)),
                                          Free{bytes});
  size_ = bytes;
}

void SurfaceMemory::Free::operator()(uint8_t* p) const { FreePixelMemory(p, bytes, 0); }

DrawSurface::DrawSurface(const SurfaceDesc& desc, std::vector<uint8_t> memory)
    : desc_(desc), memory_(memory.size()) {
  // The block is exactly as large as the given vector and is not checked against the description.
  // The caller has to supply at least pitch times height bytes.
  if (!memory.empty()) std::memcpy(memory_.data(), memory.data(), memory.size());
}

DrawSurface::DrawSurface(const SurfaceDesc& desc, size_t bytes) : desc_(desc), memory_(bytes) {}

DrawSurface::~DrawSurface() {
  // The shared pointer keeps the pool alive until here, even when the DirectDraw object went
  // before its surfaces.
  if (pool_ != nullptr) pool_->used -= poolBytes_;
  GiveSpare(dcPixels_);
}

void DrawSurface::Charge(std::shared_ptr<MemoryPool> pool, int64_t bytes) {
  // An earlier charge is returned first, so charging again does not count the surface twice. Room
  // is not tested here; CreateSurface does that beforehand.
  if (pool_ != nullptr) pool_->used -= poolBytes_;
  pool_ = std::move(pool);
  poolBytes_ = bytes;
  if (pool_ != nullptr) pool_->used += bytes;
}

int32_t DrawSurface::GetSurfaceDesc(SurfaceDesc& out) const {
  out = desc_;
  return kDDOk;
}

int32_t DrawSurface::Lock(uint8_t*& memory, int32_t& pitch) {
  if (lost_) return kDDErrSurfaceLost;
  if (Busy()) return kDDErrSurfaceBusy;
  locked_ = true;
  memory = memory_.data();
  // Callers must step rows by this pitch, which can be larger than the width in bytes because rows
  // are padded.
  pitch = desc_.pitch;
  return kDDOk;
}

int32_t DrawSurface::Unlock() {
  if (!locked_) return kDDErrNotLocked;
  locked_ = false;
  return kDDOk;
}

int32_t DrawSurface::GetDC(DeviceContext*& dc) {
  if (lost_) return kDDErrSurfaceLost;
  if (Busy()) return kDDErrSurfaceBusy;
  const PixelPlan plan = PlanFor(desc_.format);
  if (plan.kind == PixelPlan::Kind::Copy32) {
    // The context's own pixel format: it works on the surface's memory.
    dc_ = std::make_unique<DeviceContext>(reinterpret_cast<uint32_t*>(memory_.data()), desc_.width,
                                          desc_.height, desc_.pitch / 4);
    dc = dc_.get();
    return kDDOk;
  }
  // Here the context draws on a converted copy, and the surface sees the changes only once
  // ReleaseDC has written them back.
  if (!ToContextPixels(plan)) return kDDErrOutOfMemory;
  dc_ = std::make_unique<DeviceContext>(dcPixels_.data(), desc_.width, desc_.height, desc_.width);
  dc = dc_.get();
  return kDDOk;
}

int32_t DrawSurface::ReleaseDC(DeviceContext* dc) {
  // Only the context GetDC handed out is accepted. The null test comes first so that a null dc
  // with no context open is refused too.
  if (dc_ == nullptr || dc != dc_.get()) return kDDErrNoDC;
  const PixelPlan plan = PlanFor(desc_.format);
  if (plan.kind != PixelPlan::Kind::Copy32) FromContextPixels(plan);
  dc_.reset();
  return kDDOk;
}

// The surface as 32-bit pixels in dcPixels_ (kept from call to call) and
// back.
bool DrawSurface::ToContextPixels(const PixelPlan& plan) {
  const size_t w = static_cast<size_t>(desc_.width);
  try {
    // Taking the spare first usually saves the resize an allocation. Whatever it held is
    // overwritten by the rows read below.
    TakeSpare(dcPixels_, w * static_cast<size_t>(desc_.height));
    dcPixels_.resize(w * static_cast<size_t>(desc_.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < desc_.height; ++y)
    ReadSurfaceRow(plan, memory_.data() + static_cast<size_t>(y) * desc_.pitch,
                   dcPixels_.data() + static_cast<size_t>(y) * w, w);
  return true;
}

void DrawSurface::FromContextPixels(const PixelPlan& plan) {
  const size_t w = static_cast<size_t>(desc_.width);
  const size_t rowBytes = w * static_cast<size_t>(plan.bytes);
  // Rows go through a small buffer and are stored only where they
  // differ: a context that was only read (a picture being saved) leaves
  // the surface's memory untouched, which costs half the traffic.
  constexpr size_t kStackRow = 16384;
  // Holds a row of up to 8192 pixels at 16 bits or 5461 at 24 bits; wider rows use the heap.
  uint8_t stackRow[kStackRow];
  std::vector<uint8_t> heapRow;
  uint8_t* row = stackRow;
  if (rowBytes > kStackRow) {
    try {
      heapRow.resize(rowBytes);
      row = heapRow.data();
    } catch (const std::bad_alloc&) {
      // Without memory for the row buffer, rows are written straight to the surface. The pixels
      // come out the same and only the saving is lost.
      row = nullptr;
    }
  }
  for (int32_t y = 0; y < desc_.height; ++y) {
    const uint32_t* in = dcPixels_.data() + static_cast<size_t>(y) * w;
    uint8_t* out = memory_.data() + static_cast<size_t>(y) * desc_.pitch;
    if (row == nullptr) {
      WriteSurfaceRow(plan, in, out, w);
      continue;
    }
    WriteSurfaceRow(plan, in, row, w);
    // Only the pixel bytes are compared and copied, so the padding at the end of a row is left
    // alone.
    if (std::memcmp(row, out, rowBytes) != 0) std::memcpy(out, row, rowBytes);
  }
}

int32_t DrawSurface::SetColorKey(int32_t flags, uint32_t low, uint32_t high) {
  // Source keys are the only kind kept. The key is a raw pixel value range in this surface's own
  // format.
  if (flags != kDDCKeySrcBlt) return kDDErrInvalidParams;
  desc_.colorKeyLow = low;
  desc_.colorKeyHigh = high;
  desc_.flags |= kDDSDCKSrcBlt;
  hasKey_ = true;
  return kDDOk;
}

int32_t DrawSurface::GetColorKey(int32_t flags, uint32_t& low, uint32_t& high) const {
  if (flags != kDDCKeySrcBlt || !hasKey_) return kDDErrInvalidParams;
  low = desc_.colorKeyLow;
  high = desc_.colorKeyHigh;
  return kDDOk;
}

int32_t DrawSurface::SetClipper(std::shared_ptr<DirectDrawClipper> clipper) {
  clipper_ = std::move(clipper);
  return kDDOk;
}

int32_t DrawSurface::AddAttachedSurface(std::shared_ptr<DrawSurface> surface) {
  if (surface == nullptr || surface.get() == this) return kDDErrInvalidParams;
  // An attached surface, such as a z-buffer, must match this one pixel for pixel. The list holds a
  // shared reference that keeps it alive.
  if (surface->desc_.width != desc_.width || surface->desc_.height != desc_.height)
    return kDDErrInvalidParams;
  attached_.push_back(std::move(surface));
  return kDDOk;
}

// Copies a rectangle, stretching or keying on the way. After the checks, an unkeyed copy of equal
// size goes through memcpy, and the rest goes through tables giving the source column and row of
// each visible destination pixel. A null rectangle means the whole surface.
int32_t DrawSurface::Blt(const BltRect* dst, DrawSurface* src, const BltRect* srcRect,
                         int32_t flags) {
  if (src == nullptr) return kDDErrInvalidParams;
  if (lost_ || src->lost_) return kDDErrSurfaceLost;
  if (Busy() || src->Busy()) return kDDErrSurfaceBusy;
  const int32_t bytes = BytesPerPixel();
  // Only the pixel size has to agree. Pixel bits are copied as they are, without conversion
  // between formats.
  if (src->BytesPerPixel() != bytes) return kDDErrInvalidPixelFormat;
  const BltRect s = srcRect != nullptr ? *srcRect : BltRect{0, 0, src->desc_.width, src->desc_.height};
  const BltRect d = dst != nullptr ? *dst : BltRect{0, 0, desc_.width, desc_.height};
  // The source must lie fully inside its surface. The destination may hang over the edge, but only
  // when a clipper supplies a rectangle.
  if (Empty(s) || Empty(d) || !Inside(s, src->desc_.width, src->desc_.height))
    return kDDErrInvalidRect;
  BltRect vis = Intersect(d, {0, 0, desc_.width, desc_.height});
  BltRect clip;
  if (clipper_ != nullptr && clipper_->ClipRect(clip)) {
    // Only vis shrinks; d keeps the full destination. A picture placed at -10..90 is therefore cut
    // to 0..90 and not squeezed into it.
    vis = Intersect(vis, clip);
  } else if (!Inside(d, desc_.width, desc_.height)) {
    return kDDErrInvalidRect;
  }
  const bool keyed = (flags & kDDBltKeySrc) != 0;
  // Tested before the empty-area return, so a missing key is reported even when everything is
  // clipped away.
  if (keyed && !src->hasKey_) return kDDErrNoColorKey;
  if (Empty(vis)) return kDDOk;

  // Taken in 64 bits because a clipped destination may have extents wider than int32_t can hold.
  const int64_t sw = int64_t{s.right} - s.left, sh = int64_t{s.bottom} - s.top;
  const int64_t dw = int64_t{d.right} - d.left, dh = int64_t{d.bottom} - d.top;
  const size_t n = static_cast<size_t>(vis.right - vis.left);
  const int32_t spitch = src->desc_.pitch;
  const uint8_t* sbase = src->memory_.data();
  std::vector<uint8_t> copy;
  if (src == this) {
    // Overlapping rows, keys and stretches read from a copy of the source.
    copy.assign(memory_.data(), memory_.data() + memory_.size());
    sbase = copy.data();
  }
  if (sw == dw && sh == dh && !keyed) {
    // The source start moves by as much as clipping removed: with d.left = -10, s.left = 5 and
    // vis.left = 0, copying begins at source column 15.
    const int32_t sx = s.left + (vis.left - d.left);
    const int32_t sy = s.top + (vis.top - d.top);
    const size_t rowBytes = n * bytes;
    // Full-width rows without padding and with equal pitches lie end to end in both surfaces, so
    // one copy covers them.
    if (vis.left == 0 && sx == 0 && static_cast<int32_t>(rowBytes) == desc_.pitch &&
        desc_.pitch == spitch) {
      std::memcpy(memory_.data() + static_cast<size_t>(vis.top) * desc_.pitch,
                  sbase + static_cast<size_t>(sy) * spitch,
                  rowBytes * static_cast<size_t>(vis.bottom - vis.top));
      return kDDOk;
    }
    for (int32_t y = vis.top; y < vis.bottom; ++y)
      std::memcpy(memory_.data() + static_cast<size_t>(y) * desc_.pitch + static_cast<size_t>(vis.left) * bytes,
                  sbase + static_cast<size_t>(sy + (y - vis.top)) * spitch + static_cast<size_t>(sx) * bytes,
                  rowBytes);
    return kDDOk;
  }
  std::vector<int32_t> xmap, ymap;
  try {
    NearestMap(xmap, vis.left, vis.right, d.left, dw, s.left, sw);
    NearestMap(ymap, vis.top, vis.bottom, d.top, dh, s.top, sh);
  } catch (const std::bad_alloc&) {
    return kDDErrOutOfMemory;
  }
  const uint32_t lo = src->desc_.colorKeyLow, hi = src->desc_.colorKeyHigh;
  for (int32_t y = vis.top; y < vis.bottom; ++y) {
    uint8_t* out = memory_.data() + static_cast<size_t>(y) * desc_.pitch + static_cast<size_t>(vis.left) * bytes;
    const size_t row = static_cast<size_t>(y - vis.top);
    // Works for unkeyed copies only: in a keyed one the row above also holds destination pixels
    // that showed through. The test for row > 0 keeps the read within the rows written by this
    // call.
    if (!keyed && row > 0 && ymap[row] == ymap[row - 1]) {
      // An enlarged row repeats the one above.
      std::memcpy(out, out - desc_.pitch, n * bytes);
      continue;
    }
    const uint8_t* in = sbase + static_cast<size_t>(ymap[row]) * spitch;
    switch (bytes) {
      case 4:
        if (keyed) KeyRow(reinterpret_cast<uint32_t*>(out), reinterpret_cast<const uint32_t*>(in), xmap.data(), n, lo, hi);
        else StretchRow(reinterpret_cast<uint32_t*>(out), reinterpret_cast<const uint32_t*>(in), xmap.data(), n);
        break;
      case 2:
        if (keyed) KeyRow(reinterpret_cast<uint16_t*>(out), reinterpret_cast<const uint16_t*>(in), xmap.data(), n, lo, hi);
        else StretchRow(reinterpret_cast<uint16_t*>(out), reinterpret_cast<const uint16_t*>(in), xmap.data(), n);
        break;
      // Pixels of one or three bytes go through here, one at a time.
      default:
        for (size_t i = 0; i < n; ++i) {
          const uint8_t* p = in + static_cast<size_t>(xmap[i]) * bytes;
          const uint32_t v = ReadPixel(p, bytes);
          if (!keyed || v < lo || v > hi) std::memcpy(out + i * bytes, p, static_cast<size_t>(bytes));
        }
    }
  }
  return kDDOk;
}

// Fills with a raw pixel value, using the low bytes of color that fit the pixel size. Clipping
// follows the same rules as Blt.
int32_t DrawSurface::BltColorFill(const BltRect* rect, uint32_t color) {
  if (lost_) return kDDErrSurfaceLost;
  if (Busy()) return kDDErrSurfaceBusy;
  const BltRect r = rect != nullptr ? *rect : BltRect{0, 0, desc_.width, desc_.height};
  if (Empty(r)) return kDDErrInvalidRect;
  BltRect vis = Intersect(r, {0, 0, desc_.width, desc_.height});
  BltRect clip;
  if (clipper_ != nullptr && clipper_->ClipRect(clip)) {
    vis = Intersect(vis, clip);
  } else if (!Inside(r, desc_.width, desc_.height)) {
    return kDDErrInvalidRect;
  }
  if (Empty(vis)) return kDDOk;
  const int32_t bytes = BytesPerPixel();
  const size_t n = static_cast<size_t>(vis.right - vis.left);
  const size_t rows = static_cast<size_t>(vis.bottom - vis.top);
  uint8_t* base = memory_.data() + static_cast<size_t>(vis.top) * desc_.pitch + static_cast<size_t>(vis.left) * bytes;
  // When the bytes of the pixel are equal, as in 0x8484 at 16 bits, memset can do the fill. A
  // one-byte pixel qualifies without the loop running.
  bool sameBytes = true;
  for (int32_t i = 1; i < bytes; ++i) sameBytes = sameBytes && ((color >> (8 * i)) & 0xFF) == (color & 0xFF);
  // True only for full-width rows without padding, so the filled area is one unbroken block.
  const bool contiguous = n * bytes == static_cast<size_t>(desc_.pitch);
  if (sameBytes && contiguous) {
    std::memset(base, static_cast<int>(color & 0xFF), n * bytes * rows);
    return kDDOk;
  }
  if (bytes == 4 && contiguous) {
    // Passing the block as one run lets a large fill reach the streaming stores: 2048 by 2048
    // pixels are exactly 16 MiB, where they begin.
    Fill32(reinterpret_cast<uint32_t*>(base), n * rows, color);
    return kDDOk;
  }
  for (size_t y = 0; y < rows; ++y) {
    // Going row by row leaves the padding and the pixels beside the rectangle untouched.
    uint8_t* out = base + y * desc_.pitch;
    switch (bytes) {
      case 4: Fill32(reinterpret_cast<uint32_t*>(out), n, color); break;
      case 2: FillRow(reinterpret_cast<uint16_t*>(out), n, static_cast<uint16_t>(color)); break;
      default:
        for (size_t i = 0; i < n; ++i) WritePixel(out + i * bytes, bytes, color);
    }
  }
  return kDDOk;
}

// Hands a shape and the current drawing state to the installed painter. The named shape methods
// below only pack their arguments for it.
int32_t DrawSurface::Paint(const SurfaceShape& shape) {
  if (lost_) return kDDErrSurfaceLost;
  if (Busy()) return kDDErrSurfaceBusy;
  const int32_t w = desc_.width, h = desc_.height;
  // Compares the colour masks and ignores alpha; such a surface is painted in place.
  const bool direct = desc_.format.bits == 32 && desc_.format.red == 0xFF0000 &&
                      desc_.format.green == 0xFF00 && desc_.format.blue == 0xFF;
  if (direct) {
    if (!Painter().Paint(shape, draw_, reinterpret_cast<uint32_t*>(memory_.data()), w, h, desc_.pitch / 4))
      return kDDErrUnsupported;
    return kDDOk;
  }
  // Other depths draw on a 32-bit copy, turned back afterwards.
  const PixelPlan plan = PlanFor(desc_.format);
  if (!ToContextPixels(plan)) return kDDErrOutOfMemory;
  // When the painter refuses, the copy is not written back, so the surface keeps its old pixels.
  if (!Painter().Paint(shape, draw_, dcPixels_.data(), w, h, w)) return kDDErrUnsupported;
  FromContextPixels(plan);
  return kDDOk;
}

int32_t DrawSurface::DrawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Paint({ShapeKind::Box, x1, y1, x2, y2, 0, 0, {}});
}

int32_t DrawSurface::DrawRoundedBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rw,
                                    int32_t rh) {
  return Paint({ShapeKind::RoundedBox, x1, y1, x2, y2, rw, rh, {}});
}

int32_t DrawSurface::DrawEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Paint({ShapeKind::Ellipse, x1, y1, x2, y2, 0, 0, {}});
}

int32_t DrawSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Paint({ShapeKind::Line, x1, y1, x2, y2, 0, 0, {}});
}

int32_t DrawSurface::DrawText(int32_t x, int32_t y, const std::u16string& text) {
  // Text has only a position, so both corners carry the same point.
  return Paint({ShapeKind::Text, x, y, x, y, 0, 0, text});
}

// ---- DirectDraw ----

PixelFormat DisplayFormatFor(int32_t bits) {
  // A depth without a case of its own gets the 32-bit format.
  switch (bits) {
    case 16: return {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0};
    case 24: return {kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    case 8: return {kDDPFRGB | 0x20, 8, 0, 0, 0, 0};
    default: return {kDDPFRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
  }
}

// Sets up 32 MiB of local and 64 MiB of non-local video memory, a system pool sized from the
// machine, and a mode list headed by the desktop.
DirectDraw::DirectDraw()
    : localVideo(std::make_shared<MemoryPool>(MemoryPool{int64_t{32} << 20, 0})),
      nonLocalVideo(std::make_shared<MemoryPool>(MemoryPool{int64_t{64} << 20, 0})),
      systemMemory(std::make_shared<MemoryPool>(MemoryPool{SystemMemoryBytes(), 0})),
      direct3d(std::make_shared<Direct3D>()) {
  Desktop& screen = Screen();
  const double tx = screen.TwipsPerPixelX(), ty = screen.TwipsPerPixelY();
  // Twips divided by twips per pixel give pixels: 28800 / 15 = 1920. A zero scale gives 0, which
  // the test below replaces with 1024 by 768, as it does a size beyond the surface limit.
  int32_t w = tx > 0 ? static_cast<int32_t>(screen.ScreenWidthTwips() / tx) : 0;
  int32_t h = ty > 0 ? static_cast<int32_t>(screen.ScreenHeightTwips() / ty) : 0;
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) w = 1024, h = 768;
  desktop = {w, h, 32, 0};
  modes.push_back(desktop);
  for (const DisplayMode& m : {DisplayMode{640, 480, 16, 0}, DisplayMode{640, 480, 32, 0},
                               DisplayMode{800, 600, 16, 0}, DisplayMode{800, 600, 32, 0}})
    if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
  UseMode(desktop);
}

DirectDraw::~DirectDraw() = default;

void DirectDraw::UseMode(const DisplayMode& mode) {
  // Mode and display format change together, because CreateSurface takes the size of a primary
  // surface from one and its pixel format from the other.
  current = mode;
  displayFormat = DisplayFormatFor(mode.bits);
}

// Completes a copy of the request, picks a pool, and only then allocates. On failure out is
// untouched and nothing is charged.
int32_t DirectDraw::CreateSurface(const SurfaceDesc& request, SurfaceRef& out) {
  if ((request.flags & kDDSDCaps) == 0) return kDDErrInvalidParams;
  SurfaceDesc desc = request;
  const bool primary = (request.caps & kDDSCapsPrimarySurface) != 0;
  // The primary surface takes the current mode's size, and further down its format, whatever the
  // request says.
  if (primary) {
    desc.width = current.width;
    desc.height = current.height;
    desc.flags |= kDDSDWidth | kDDSDHeight;
  } else {
    constexpr int32_t kNeeded = kDDSDWidth | kDDSDHeight;
    if ((request.flags & kNeeded) != kNeeded) return kDDErrInvalidParams;
  }
  if (desc.width < 1 || desc.height < 1 || desc.width > 32767 || desc.height > 32767)
    return kDDErrInvalidParams;
  if ((request.flags & kDDSDPixelFormat) == 0 || primary) {
    desc.format = displayFormat;
    desc.flags |= kDDSDPixelFormat;
  }
  const int32_t bits = desc.format.bits;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return kDDErrInvalidParams;
  // Rows padded to 4 bytes.
  const int64_t pitch = (int64_t{desc.width} * (bits / 8) + 3) / 4 * 4;
  // The largest surface, 32767 square at 32 bits, needs 4294705156 bytes, more than int32_t can
  // hold.
  const int64_t total = pitch * desc.height;
  desc.pitch = static_cast<int32_t>(pitch);

  // Which memory: the primary surface is the display's own; a request
  // naming none takes video memory when there is room.
  std::shared_ptr<MemoryPool> pool;
  const int32_t memCaps = kDDSCapsVideoMemory | kDDSCapsSystemMemory | kDDSCapsLocalVidMem |
                          kDDSCapsNonLocalVidMem;
  auto fits = [total](const std::shared_ptr<MemoryPool>& p) {
    return p != nullptr && p->total - p->used >= total;
  };
  if (primary) {
    // The pool stays null here, so the primary surface uses up none of the memory that
    // GetAvailableVidMem reports.
    desc.caps = (desc.caps & ~memCaps) | kDDSCapsVideoMemory | kDDSCapsLocalVidMem;
  } else if ((desc.caps & kDDSCapsSystemMemory) != 0) {
    // System memory together with any kind of video memory contradicts itself and is refused.
    if ((desc.caps & (kDDSCapsVideoMemory | kDDSCapsLocalVidMem | kDDSCapsNonLocalVidMem)) != 0)
      return kDDErrInvalidParams;
    pool = systemMemory;
  } else if ((desc.caps & kDDSCapsNonLocalVidMem) != 0) {
    // Non-local is tested before the general video case, so a request naming both video and
    // non-local memory draws on the non-local pool.
    desc.caps |= kDDSCapsVideoMemory;
    pool = nonLocalVideo;
  } else if ((desc.caps & (kDDSCapsVideoMemory | kDDSCapsLocalVidMem)) != 0) {
    desc.caps |= kDDSCapsVideoMemory | kDDSCapsLocalVidMem;
    pool = localVideo;
  } else if (fits(localVideo)) {
    desc.caps |= kDDSCapsVideoMemory | kDDSCapsLocalVidMem;
    pool = localVideo;
  } else {
    // Only a request that names no memory falls back like this; one that asks for video memory
    // fails when its pool is full.
    desc.caps |= kDDSCapsSystemMemory;
    pool = systemMemory;
  }
  if (!primary && !fits(pool)) return kDDErrOutOfMemory;
  try {
    auto made = std::make_shared<DrawSurface>(desc, static_cast<size_t>(total));
    // Charged only after the allocation succeeded, so a failed one leaves the pool's count as it
    // was.
    if (!primary) made->Charge(pool, total);
    out = std::move(made);
  } catch (const std::bad_alloc&) {
    return kDDErrOutOfMemory;
  } catch (const std::length_error&) {
    return kDDErrOutOfMemory;
  }
  return kDDOk;
}

int32_t DirectDraw::CreateClipper(int32_t flags, std::shared_ptr<DirectDrawClipper>& out) {
  if (flags != 0) return kDDErrInvalidParams;
  out = std::make_shared<DirectDrawClipper>();
  return kDDOk;
}

void DirectDraw::SetCooperativeLevel(WindowHandle, int32_t flags) {
  levelCalls.push_back(flags);
  cooperativeLevel = flags;
  // Returning to the normal level restores the desktop mode; other levels leave the mode as it is.
  // Surfaces already made keep their size and format.
  if (flags == kDDSCLNormal && !(current == desktop)) UseMode(desktop);
}

int32_t DirectDraw::GetDisplayMode(DisplayMode& out) const {
  out = current;
  return kDDOk;
}

int32_t DirectDraw::EnumDisplayModes(int32_t /*flags*/, std::vector<DisplayMode>& out) const {
  if (failEnumModes) return kDDErrUnsupported;
  out = modes;
  return kDDOk;
}

int32_t DirectDraw::SetDisplayMode(int32_t width, int32_t height, int32_t bits,
                                   int32_t refreshRate, int32_t /*flags*/) {
  // Recorded before any check, so refused requests show up too.
  modeRequests.push_back({width, height, bits, refreshRate});
  if (cooperativeLevel != kDDSCLFullscreenExclusive) return kDDErrNoExclusiveMode;
  // A rate of 0 is accepted with any listed mode. Other rates have to be in refreshRates, since
  // the mode search below ignores the rate.
  if (refreshRate != 0 &&
      std::find(refreshRates.begin(), refreshRates.end(), refreshRate) == refreshRates.end())
    return kDDErrInvalidMode;
  for (const DisplayMode& m : modes) {
    if (m.width == width && m.height == height && m.bits == bits) {
      UseMode({width, height, bits, refreshRate});
      return kDDOk;
    }
  }
  return kDDErrInvalidMode;
}

int32_t DirectDraw::GetAvailableVidMem(int32_t caps, int64_t& total, int64_t& free) const {
  const MemoryPool* p = nullptr;
  if ((caps & kDDSCapsNonLocalVidMem) != 0) p = nonLocalVideo.get();
  else if ((caps & (kDDSCapsVideoMemory | kDDSCapsLocalVidMem)) != 0) p = localVideo.get();
  if (p == nullptr) return kDDErrInvalidParams;
  total = p->total;
  // Floored at 0 in case the pool holds more than its total.
  free = std::max<int64_t>(0, p->total - p->used);
  return kDDOk;
}

int32_t DirectDraw::GetScanLine(uint32_t& line) const {
  if (scanLineHook) return scanLineHook(line);
  const int64_t lines = std::max(current.height, 1);
  // Adds a blanking period of a sixteenth of the height: 768 lines get 48 more, making 816.
  const int64_t all = lines + std::max<int64_t>(1, lines / 16);
  const int64_t periodUs = 1000000 / 60;
  const int64_t at = int64_t{SystemClock().Milliseconds()} * 1000 % periodUs;
  const int64_t l = at * all / periodUs;
  line = static_cast<uint32_t>(l);
  return l >= lines ? kDDErrVerticalBlankInProgress : kDDOk;
}

int32_t DirectDraw::GetVerticalBlankStatus(bool& inBlank) const {
  if (verticalBlankHook) return verticalBlankHook(inBlank);
  uint32_t line = 0;
  // Any other result, an error from scanLineHook included, counts as not in the blank.
  inBlank = GetScanLine(line) == kDDErrVerticalBlankInProgress;
  return kDDOk;
}

int32_t DirectDraw::GetDirect3D(std::shared_ptr<Direct3D>& out) const {
  if (direct3d == nullptr) return kDDErrUnsupported;
  out = direct3d;
  return kDDOk;
}

// Packs 0xAARRGGBB. Each part is cut down, not rounded, so 0.5 becomes 127 and (1, 0.5, 0, 1)
// becomes 0xFFFF7F00.
int32_t CreateColorRGBA(float r, float g, float b, float a) {
  auto byte = [](float f) -> uint32_t {
    // Written as a negated comparison so that NaN also gives 0 and never reaches the conversion to
    // an integer.
    if (!(f > 0.0f)) return 0;
    if (f >= 1.0f) return 255;
    return static_cast<uint32_t>(f * 255.0f);
  };
  return static_cast<int32_t>(byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b));
}

}  // namespace tw::platform
