// The engine's surface services: the ready test, creation of plain,
// 32-bit, 24-bit and texture surfaces, the surface description with its
// pixel-format code, colour keys and pixel values, the DirectX colour
// constructor, and the rectangles and clipping of plain and scaled blits.
// Nothing here throws; failures are a null surface, false or an error
// number.
#pragma once

#include <cstdint>
#include <memory>

#include "image/EnginePort.h"
#include "platform/draw_surface.h"

namespace tw::spLibDraw {

// The surface variable, its description and the platform rectangle are
// the records the image objects share with the engine.
using tw::DDS;
using tw::DDSInfo;
using tw::RECT;

// What the device set-up leaves for the texture and surface paths.
struct DrawGlobals {
  std::shared_ptr<platform::DirectDraw> DDraw;
  platform::PixelFormat DGPixelFormat;
  bool TextureFormat8888 = false;
  bool TextureFormat4444 = false;
  bool TextureFormat1555 = false;
  int32_t TextureMinWidth = 0;
  int32_t TextureMaxWidth = 0;
  int32_t TextureMinHeight = 0;
  int32_t TextureMaxHeight = 0;
  bool TextureSquareOnly = false;
};
// The process-wide globals; DDraw is a memory DirectDraw object at first.
DrawGlobals& Globals();

bool IsDDSReady(const DDS& surface);
DDSInfo GetDDSInfo(const DDS& surface);
int32_t GetFormatCode(const platform::PixelFormat& format);
void FitTextureSize(int32_t& Width, int32_t& Height);
// 0 on success (the surface stored into `surface`), else the error number
// with `surface` unchanged.
int32_t CreateDDS(DDS& surface, int32_t Width, int32_t Height, bool ByTexture,
                  bool ByAlphaTexture, int32_t ByTextureStage, int32_t flags, int32_t Caps,
                  int32_t Caps2);
DDS CreateDDS32(int32_t Width, int32_t Height);
DDS CreateDDS24(int32_t Width, int32_t Height);
void SetDDSColorKey(const DDS& surface, bool UseColor, int32_t Color);
int32_t ToPixelColor(int32_t format, int32_t Color);
int32_t ColorRGBA(float Red, float Green, float Blue, float Alpha);

RECT MakeRect(int32_t Width, int32_t Height, int32_t Left, int32_t Top);
RECT GetDDSRect(const DDS& surface);
// True when nothing is left to copy.
bool ClipRect(const RECT& Bounds, int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height,
              int32_t& OffsetX, int32_t& OffsetY);
bool ClipBltRects(const RECT& DestBounds, const RECT& SrcBounds, int32_t& DX, int32_t& DY,
                  int32_t& Width, int32_t& Height, int32_t& SX, int32_t& SY);
bool ClipStretchRects(const RECT& Bounds, RECT& Dest, RECT& Src);

}  // namespace tw::spLibDraw
