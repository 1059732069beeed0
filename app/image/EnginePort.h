// What the image objects use of the runtime engine: the surface ready
// test and description, blit rectangles and clipping, surface creation and
// the hidden picture box. The engine sits above this layer, so it installs
// its services here at start-up; until then no surface is ready and none
// can be made.
#pragma once

#include <cstdint>

#include "platform/draw_surface.h"
#include "platform/gdi.h"

namespace tw {

// A surface variable: a surface or null.
using DDS = platform::SurfaceRef;

// A surface's description: size, bits, pixel-format code (555, 565, 1555,
// 4444, 888, 8888, or another value), memory (0 system, 1 non-local video,
// 2 local video).
struct DDSInfo {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelBits = 0;
  int32_t Format = 0;
  int32_t Memory = 0;
};

// The platform rectangle, right and bottom exclusive.
struct RECT {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const RECT&) const = default;
};

class EngineDrawPort {
 public:
  virtual ~EngineDrawPort() = default;
  virtual bool IsDDSReady(const DDS& surface) = 0;
  virtual DDSInfo GetDDSInfo(const DDS& surface) = 0;
  virtual RECT GetDDSRect(const DDS& surface) = 0;
  virtual RECT MakeRect(int32_t Width, int32_t Height, int32_t Left, int32_t Top) = 0;
  virtual bool ClipRect(const RECT& Bounds, int32_t& X, int32_t& Y, int32_t& Width,
                        int32_t& Height, int32_t& OffsetX, int32_t& OffsetY) = 0;
  virtual bool ClipBltRects(const RECT& DestBounds, const RECT& SrcBounds, int32_t& DX,
                            int32_t& DY, int32_t& Width, int32_t& Height, int32_t& SX,
                            int32_t& SY) = 0;
  virtual int32_t CreateDDS(DDS& surface, int32_t Width, int32_t Height, bool ByTexture,
                            bool ByAlphaTexture, int32_t ByTextureStage, int32_t flags,
                            int32_t Caps, int32_t Caps2) = 0;
  virtual DDS CreateDDS32(int32_t Width, int32_t Height) = 0;
  // The hidden picture box's picture (nullptr: none).
  virtual platform::GdiBitmapRef& Picture() = 0;
};

// The installed services, or nullptr.
EngineDrawPort* EnginePort();
void SetEnginePort(EngineDrawPort* port);

}  // namespace tw
