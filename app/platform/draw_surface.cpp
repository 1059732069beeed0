#include "platform/draw_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace tw::platform {
namespace {

uint32_t ReadPixel(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  for (int32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

void WritePixel(uint8_t* p, int32_t bytes, uint32_t v) {
  for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One channel of a masked pixel as a byte (field moved to the byte's top).
uint32_t Unpack(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const uint32_t field = (v & mask) >> shift;
  return width >= 8 ? field >> (width - 8) : field << (8 - width);
}

uint32_t Pack(uint32_t byte, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const uint32_t field = width >= 8 ? byte << (width - 8) : byte >> (8 - width);
  return (field << shift) & mask;
}

// Surface pixel to 0xAARRGGBB and back.
uint32_t ToArgb(uint32_t v, const PixelFormat& f) {
  if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) return v;
  if (f.bits == 8) return v * 0x010101u;
  return Unpack(v, f.alpha) << 24 | Unpack(v, f.red) << 16 | Unpack(v, f.green) << 8 |
         Unpack(v, f.blue);
}

uint32_t FromArgb(uint32_t c, const PixelFormat& f) {
  if (f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) return c;
  if (f.bits == 8) return c & 0xFF;
  return Pack(c >> 24, f.alpha) | Pack((c >> 16) & 0xFF, f.red) | Pack((c >> 8) & 0xFF, f.green) |
         Pack(c & 0xFF, f.blue);
}

}  // namespace

DrawSurface::DrawSurface(const SurfaceDesc& desc, std::vector<uint8_t> memory)
    : desc_(desc), memory_(std::move(memory)) {}

int32_t DrawSurface::GetSurfaceDesc(SurfaceDesc& out) const {
  out = desc_;
  return kDDOk;
}

int32_t DrawSurface::Lock(uint8_t*& memory, int32_t& pitch) {
  if (lost_) return kDDErrSurfaceLost;
  if (locked_ || dc_ != nullptr) return kDDErrSurfaceBusy;
  locked_ = true;
  memory = memory_.data();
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
  if (locked_ || dc_ != nullptr) return kDDErrSurfaceBusy;
  const int32_t bytes = BytesPerPixel();
  try {
    dcPixels_.resize(static_cast<size_t>(desc_.width) * static_cast<size_t>(desc_.height));
  } catch (const std::bad_alloc&) {
    return kDDErrOutOfMemory;
  }
  for (int32_t y = 0; y < desc_.height; ++y) {
    const uint8_t* row = memory_.data() + static_cast<size_t>(y) * desc_.pitch;
    uint32_t* out = dcPixels_.data() + static_cast<size_t>(y) * desc_.width;
    for (int32_t x = 0; x < desc_.width; ++x)
      out[x] = ToArgb(ReadPixel(row + static_cast<size_t>(x) * bytes, bytes), desc_.format);
  }
  dc_ = std::make_unique<DeviceContext>(dcPixels_.data(), desc_.width, desc_.height, desc_.width);
  dc = dc_.get();
  return kDDOk;
}

int32_t DrawSurface::ReleaseDC(DeviceContext* dc) {
  if (dc_ == nullptr || dc != dc_.get()) return kDDErrNoDC;
  const int32_t bytes = BytesPerPixel();
  for (int32_t y = 0; y < desc_.height; ++y) {
    uint8_t* row = memory_.data() + static_cast<size_t>(y) * desc_.pitch;
    const uint32_t* in = dcPixels_.data() + static_cast<size_t>(y) * desc_.width;
    for (int32_t x = 0; x < desc_.width; ++x)
      WritePixel(row + static_cast<size_t>(x) * bytes, bytes, FromArgb(in[x], desc_.format));
  }
  dc_.reset();
  dcPixels_.clear();
  dcPixels_.shrink_to_fit();
  return kDDOk;
}

int32_t DrawSurface::SetColorKey(int32_t flags, uint32_t low, uint32_t high) {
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

DirectDraw::DirectDraw() {
  displayFormat.flags = kDDPFRGB;
  displayFormat.bits = 32;
  displayFormat.red = 0xFF0000;
  displayFormat.green = 0xFF00;
  displayFormat.blue = 0xFF;
}

int32_t DirectDraw::CreateSurface(const SurfaceDesc& request, SurfaceRef& out) {
  constexpr int32_t kNeeded = kDDSDCaps | kDDSDWidth | kDDSDHeight;
  if ((request.flags & kNeeded) != kNeeded) return kDDErrInvalidParams;
  if (request.width < 1 || request.height < 1 || request.width > 32767 ||
      request.height > 32767)
    return kDDErrInvalidParams;
  SurfaceDesc desc = request;
  if ((request.flags & kDDSDPixelFormat) == 0) {
    desc.format = displayFormat;
    desc.flags |= kDDSDPixelFormat;
  }
  const int32_t bits = desc.format.bits;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return kDDErrInvalidParams;
  if ((desc.caps & kDDSCapsVideoMemory) != 0 && !videoMemory) return kDDErrOutOfMemory;
  if ((desc.caps & (kDDSCapsVideoMemory | kDDSCapsSystemMemory)) == 0)
    desc.caps |= videoMemory ? kDDSCapsVideoMemory | kDDSCapsLocalVidMem : kDDSCapsSystemMemory;
  else if ((desc.caps & kDDSCapsVideoMemory) != 0)
    desc.caps |= kDDSCapsLocalVidMem;
  // Rows padded to 4 bytes.
  const int64_t pitch = (int64_t{desc.width} * (bits / 8) + 3) / 4 * 4;
  const int64_t total = pitch * desc.height;
  if (total > (int64_t{1} << 29)) return kDDErrOutOfMemory;
  desc.pitch = static_cast<int32_t>(pitch);
  try {
    std::vector<uint8_t> memory(static_cast<size_t>(total), 0);
    out = std::make_shared<DrawSurface>(desc, std::move(memory));
  } catch (const std::bad_alloc&) {
    return kDDErrOutOfMemory;
  }
  return kDDOk;
}

int32_t CreateColorRGBA(float r, float g, float b, float a) {
  auto byte = [](float f) -> uint32_t {
    if (!(f > 0.0f)) return 0;
    if (f >= 1.0f) return 255;
    return static_cast<uint32_t>(f * 255.0f);
  };
  return static_cast<int32_t>(byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b));
}

}  // namespace tw::platform
