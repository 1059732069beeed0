// Memory surfaces standing in for DirectDraw 7: a surface has a size, a
// pixel format of 8, 16, 24 or 32 bits (channels named by their masks), a
// pitch, capability words, a source colour key and a lost flag. Lock lends
// its memory; GetDC lends a device context over it (32-bit pixels, turned
// into and back from the surface's format for the other depths).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"

namespace tw::platform {

// Error numbers of the surface calls (0 is success).
inline constexpr int32_t kDDOk = 0;
inline constexpr int32_t kDDErrInvalidParams = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kDDErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t kDDErrSurfaceLost = static_cast<int32_t>(0x887601C2u);
inline constexpr int32_t kDDErrSurfaceBusy = static_cast<int32_t>(0x887601AEu);
inline constexpr int32_t kDDErrNotLocked = static_cast<int32_t>(0x88760248u);
inline constexpr int32_t kDDErrNoDC = static_cast<int32_t>(0x88760215u);

// Description flags, capability bits and pixel-format flags used here.
inline constexpr int32_t kDDSDCaps = 0x1;
inline constexpr int32_t kDDSDHeight = 0x2;
inline constexpr int32_t kDDSDWidth = 0x4;
inline constexpr int32_t kDDSDPixelFormat = 0x1000;
inline constexpr int32_t kDDSDCKSrcBlt = 0x10000;
inline constexpr int32_t kDDSDTextureStage = 0x100000;
inline constexpr int32_t kDDSCapsOffscreenPlain = 0x40;
inline constexpr int32_t kDDSCapsSystemMemory = 0x800;
inline constexpr int32_t kDDSCapsTexture = 0x1000;
inline constexpr int32_t kDDSCapsVideoMemory = 0x4000;
inline constexpr int32_t kDDSCapsLocalVidMem = 0x10000000;
inline constexpr int32_t kDDSCapsNonLocalVidMem = 0x20000000;
inline constexpr int32_t kDDPFAlphaPixels = 0x1;
inline constexpr int32_t kDDPFRGB = 0x40;
inline constexpr int32_t kDDCKeySrcBlt = 8;

struct PixelFormat {
  int32_t flags = 0;
  int32_t bits = 0;
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t alpha = 0;
};

// The request given to CreateSurface and the description read back.
struct SurfaceDesc {
  int32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // filled by the description read
  int32_t caps = 0;
  int32_t caps2 = 0;
  int32_t textureStage = 0;
  uint32_t colorKeyLow = 0;
  uint32_t colorKeyHigh = 0;
  PixelFormat format;
};

class DrawSurface {
 public:
  DrawSurface(const SurfaceDesc& desc, std::vector<uint8_t> memory);

  // 0 while usable, kDDErrSurfaceLost once lost.
  int32_t IsLost() const { return lost_ ? kDDErrSurfaceLost : kDDOk; }
  // Marks the surface lost (a display change) or restored.
  void SetLost(bool lost) { lost_ = lost; }
  int32_t GetSurfaceDesc(SurfaceDesc& out) const;

  // Lends the whole surface's memory until Unlock. One lock at a time.
  int32_t Lock(uint8_t*& memory, int32_t& pitch);
  int32_t Unlock();

  // A device context over the surface until ReleaseDC; pixels drawn into
  // it reach the surface at ReleaseDC. Not while locked.
  int32_t GetDC(DeviceContext*& dc);
  int32_t ReleaseDC(DeviceContext* dc);

  int32_t SetColorKey(int32_t flags, uint32_t low, uint32_t high);
  int32_t GetColorKey(int32_t flags, uint32_t& low, uint32_t& high) const;

  int32_t BytesPerPixel() const { return (desc_.format.bits + 7) / 8; }

 private:
  SurfaceDesc desc_;
  std::vector<uint8_t> memory_;
  bool lost_ = false;
  bool locked_ = false;
  bool hasKey_ = false;
  std::vector<uint32_t> dcPixels_;
  std::unique_ptr<DeviceContext> dc_;
};
using SurfaceRef = std::shared_ptr<DrawSurface>;

// The DirectDraw object: makes surfaces in the display's format unless a
// request names one. Pixel formats of 8, 16, 24 and 32 bits are taken;
// sizes up to 32767 on a side and 512 MiB of pixels.
class DirectDraw {
 public:
  DirectDraw();
  virtual ~DirectDraw() = default;
  virtual int32_t CreateSurface(const SurfaceDesc& request, SurfaceRef& out);
  PixelFormat displayFormat;
  // Video-memory requests fail with out-of-memory while this is false.
  bool videoMemory = true;
};

// The 32-bit colour 0xAARRGGBB of four factors 0..1 (clamped; not a
// number counts 0), each channel truncated from factor x 255.
int32_t CreateColorRGBA(float r, float g, float b, float a);

}  // namespace tw::platform
