/*
 * Creates and describes DirectDraw surfaces, converts colours to pixel values, and does the
 * rectangle arithmetic for blits. The creation functions fill a surface description and hand it to
 * the shared DirectDraw object; without that object they fail instead of crashing. Texture
 * requests also depend on the bounds and format flags in Globals(), which CreateDG fills in, so
 * CreateDG has to run first for them to mean anything. The clipping functions touch no surface:
 * they change the caller's coordinates in place, computing in 64 bits or floating point before
 * narrowing to 32 bits.
 */
#include "engine/spLibDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/spLibShared.h"

namespace tw::spLibDraw {
namespace {

platform::PixelFormat Argb(int32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return {platform::kDDPFRGB | platform::kDDPFAlphaPixels, bits, r, g, b, a};
}

// One side of a texture: from the device's minimum (at least 16), doubled
// until it reaches the request or the device's maximum, and never past
// 2^30 (one more doubling would not fit 32 bits).
int32_t FitSide(int32_t want, int32_t devMin, int32_t devMax) {
  // With a minimum of 32, a maximum of 1024 and a request of 300, v runs 32, 64, 128, 256, 512. A
  // maximum of 0, as ResetReport leaves it, stops the loop before the first doubling.
  constexpr int64_t kCap = int64_t{1} << 30;
  int64_t v = std::max(devMin, 16);
  while (v < want && v < devMax && v < kCap) v *= 2;
  return ClampToInt(v);
}

// The pixel format is given explicitly and the memory is always system memory, so the result does
// not depend on the display mode's depth. Any failure comes back as a null surface.
DDS CreatePlain(int32_t Width, int32_t Height, const platform::PixelFormat& format) {
  platform::SurfaceDesc req;
  req.flags = platform::kDDSDCaps | platform::kDDSDHeight | platform::kDDSDWidth |
              platform::kDDSDPixelFormat;
  req.caps = platform::kDDSCapsOffscreenPlain | platform::kDDSCapsSystemMemory;
  req.width = Width;
  req.height = Height;
  req.format = format;
  DDS s;
  auto& dd = Shared().DDraw;
  if (dd == nullptr || dd->CreateSurface(req, s) != platform::kDDOk) return nullptr;
  return s;
}

}  // namespace

DrawGlobals& Globals() {
  static DrawGlobals g;
  return g;
}

// A surface can exist and still have lost its memory, for instance after a mode switch, so a null
// test alone is not enough before drawing.
bool IsDDSReady(const DDS& surface) {
  return surface != nullptr && surface->IsLost() == platform::kDDOk;
}

int32_t GetFormatCode(const platform::PixelFormat& f) {
  if (f.bits == 24) return 888;
  if (f.bits == 32) return 8888;
  if (f.bits != 16) return f.bits;
  // The order of the tests matters: a 1555 format has the same red and green masks as 555, so it
  // is first coded 555 and then corrected by its alpha mask. A 16-bit layout that matches none of
  // them keeps the code 16.
  int32_t code = f.alpha == 0xF000 ? 4444 : 16;
  if (f.red == 0xF800 && f.green == 0x7E0) code = 565;
  if (f.red == 0x7C00 && f.green == 0x3E0) code = 555;
  if (f.alpha == 0x8000) code = 1555;
  return code;
}

DDSInfo GetDDSInfo(const DDS& surface) {
  DDSInfo info;
  platform::SurfaceDesc d;
  // A null surface or a failed query gives a default DDSInfo, so callers need no separate error
  // path.
  if (surface == nullptr || surface->GetSurfaceDesc(d) != platform::kDDOk) return info;
  info.Width = d.width;
  info.Height = d.height;
  info.PixelBits = d.format.bits;
  info.Format = GetFormatCode(d.format);
  // Later tests win, so a more specific video memory kind replaces an earlier answer: 0 is system,
  // 1 non-local video and 2 local video memory.
  if ((d.caps & platform::kDDSCapsSystemMemory) != 0) info.Memory = 0;
  if ((d.caps & platform::kDDSCapsNonLocalVidMem) != 0) info.Memory = 1;
  if ((d.caps & platform::kDDSCapsLocalVidMem) != 0) info.Memory = 2;
  return info;
}

void FitTextureSize(int32_t& Width, int32_t& Height) {
  const DrawGlobals& g = Globals();
  Height = FitSide(Height, g.TextureMinHeight, g.TextureMaxHeight);
  Width = FitSide(Width, g.TextureMinWidth, g.TextureMaxWidth);
  // Both sides are fitted first and then raised to the larger one: 300 x 100 may become 512 x 128
  // and, on a square-only device, 512 x 512.
  if (g.TextureSquareOnly) Width = Height = std::max(Width, Height);
}

int32_t CreateDDS(DDS& surface, int32_t Width, int32_t Height, bool ByTexture,
                  bool ByAlphaTexture, int32_t /*ByTextureStage*/, int32_t flags, int32_t Caps,
                  int32_t Caps2) {
  const DrawGlobals& g = Globals();
  platform::SurfaceDesc req;
  if (ByTexture) {
    flags |= platform::kDDSDCKSrcBlt | platform::kDDSDTextureStage;
    Caps |= platform::kDDSCapsTexture;
    // Width and Height are copies here, so the caller does not see the enlarged size; GetDDSInfo
    // on the new surface tells it.
    FitTextureSize(Width, Height);
    flags |= platform::kDDSDPixelFormat;
    req.format = g.DGPixelFormat;
    // The deepest alpha format the device reported is taken first. If none was found, the request
    // keeps DG's own pixel format.
    if (ByAlphaTexture) {
      if (g.TextureFormat8888)
        req.format = Argb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF);
      else if (g.TextureFormat4444)
        req.format = Argb(16, 0xF000, 0xF00, 0xF0, 0xF);
      else if (g.TextureFormat1555)
        req.format = Argb(16, 0x8000, 0x7C00, 0x3E0, 0x1F);
    }
  }
  req.flags = flags | platform::kDDSDCaps | platform::kDDSDHeight | platform::kDDSDWidth;
  req.width = Width;
  req.height = Height;
  req.caps = Caps;
  req.caps2 = Caps2;
  auto& dd = Shared().DDraw;
  if (dd == nullptr) return platform::kDDErrInvalidParams;
  // The new surface goes into a local first, so a failed creation leaves the caller's old surface
  // in place.
  DDS made;
  const int32_t err = dd->CreateSurface(req, made);
  if (err != platform::kDDOk) return err;
  surface = std::move(made);
  return 0;
}

DDS CreateDDS32(int32_t Width, int32_t Height) {
  return CreatePlain(Width, Height, Argb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF));
}

DDS CreateDDS24(int32_t Width, int32_t Height) {
  return CreatePlain(Width, Height, {platform::kDDPFRGB, 24, 0xFF0000, 0xFF00, 0xFF, 0});
}

DDS CreateOffscreenDDS(int32_t Width, int32_t Height, bool SystemMemory, int32_t ExtraCaps) {
  auto& dd = Shared().DDraw;
  if (dd == nullptr) return nullptr;
  platform::SurfaceDesc req;
  req.flags = platform::kDDSDCaps | platform::kDDSDHeight | platform::kDDSDWidth;
  req.width = Width;
  req.height = Height;
  DDS s;
  // Video memory is only a preference: when it cannot be had, the same request is repeated in
  // system memory. Callers that care must read the Memory field from GetDDSInfo, as CreateDG does.
  if (!SystemMemory) {
    req.caps = ExtraCaps | platform::kDDSCapsOffscreenPlain | platform::kDDSCapsVideoMemory;
    if (dd->CreateSurface(req, s) == platform::kDDOk) return s;
  }
  req.caps = ExtraCaps | platform::kDDSCapsOffscreenPlain | platform::kDDSCapsSystemMemory;
  if (dd->CreateSurface(req, s) == platform::kDDOk) return s;
  return nullptr;
}

void SetDDSColorKey(const DDS& surface, bool UseColor, int32_t Color) {
  if (!IsDDSReady(surface)) return;
  uint32_t key = static_cast<uint32_t>(Color);
  // Without a given colour the first pixel of the locked memory becomes the key. Its bytes are
  // joined lowest first, so 1F F8 on a 16-bit surface gives 0xF81F. A given Color is used as it is
  // and must already be a pixel value of this surface.
  if (!UseColor) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (surface->Lock(mem, pitch) != platform::kDDOk) return;
    key = 0;
    for (int32_t i = 0; i < surface->BytesPerPixel(); ++i) key |= uint32_t{mem[i]} << (8 * i);
    surface->Unlock();
  }
  surface->SetColorKey(platform::kDDCKeySrcBlt, key, key);
}

// Takes 0xRRGGBB and drops the low bits of each channel: 0xFF8040 in 565 is 31 << 11 | 32 << 5 |
// 8, or 0xFC08. Alpha bits stay 0 in 4444 and 8888, and a format code not listed gives 0.
int32_t ToPixelColor(int32_t format, int32_t Color) {
  const uint32_t c = static_cast<uint32_t>(Color);
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  switch (format) {
    case 555: return static_cast<int32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case 565: return static_cast<int32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case 888:
    case 8888: return static_cast<int32_t>(c & 0xFFFFFF);
    case 4444: return static_cast<int32_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    default: return 0;
  }
}

int32_t ColorRGBA(float Red, float Green, float Blue, float Alpha) {
  return platform::CreateColorRGBA(Red, Green, Blue, Alpha);
}

// The size comes before the position: MakeRect(100, 50, 10, 20) is {10, 20, 110, 70}. Edges that
// would overflow are clamped.
RECT MakeRect(int32_t Width, int32_t Height, int32_t Left, int32_t Top) {
  return {Left, Top, ClampToInt(int64_t{Left} + Width), ClampToInt(int64_t{Top} + Height)};
}

RECT MoveRect(const RECT& Source, int32_t X, int32_t Y) {
  return {ClampToInt(int64_t{Source.Left} + X), ClampToInt(int64_t{Source.Top} + Y),
          ClampToInt(int64_t{Source.Right} + X), ClampToInt(int64_t{Source.Bottom} + Y)};
}

RECT GetDDSRect(const DDS& surface) {
  const DDSInfo info = GetDDSInfo(surface);
  return {0, 0, info.Width, info.Height};
}

bool ClipRect(const RECT& Bounds, int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height,
              int32_t& OffsetX, int32_t& OffsetY) {
  // Cutting the left or top edge moves the offset by the same amount, which keeps source and
  // destination aligned. With bounds 0 to 100, X = -10 and Width = 50 become X = 0 and Width = 40,
  // and OffsetX grows by 10. The results are written back even when nothing is left, so Width or
  // Height may then be zero or negative.
  int64_t x = X, y = Y, w = Width, h = Height, ox = OffsetX, oy = OffsetY;
  if (x < Bounds.Left) {
    w -= Bounds.Left - x;
    ox += Bounds.Left - x;
    x = Bounds.Left;
  }
  if (x + w > Bounds.Right) w = Bounds.Right - x;
  if (y < Bounds.Top) {
    h -= Bounds.Top - y;
    oy += Bounds.Top - y;
    y = Bounds.Top;
  }
  if (y + h > Bounds.Bottom) h = Bounds.Bottom - y;
  X = ClampToInt(x);
  Y = ClampToInt(y);
  Width = ClampToInt(w);
  Height = ClampToInt(h);
  OffsetX = ClampToInt(ox);
  OffsetY = ClampToInt(oy);
  return w <= 0 || h <= 0;
}

bool ClipBltRects(const RECT& DestBounds, const RECT& SrcBounds, int32_t& DX, int32_t& DY,
                  int32_t& Width, int32_t& Height, int32_t& SX, int32_t& SY) {
  // Each pass treats the other side's position as the offset. DX = -10, SX = 0, Width = 50 first
  // becomes DX = 0, SX = 10, Width = 40; a source 30 wide then cuts Width to 20. The second pass
  // only shrinks the area, so the first clipping still holds.
  const bool a = ClipRect(DestBounds, DX, DY, Width, Height, SX, SY);
  const bool b = ClipRect(SrcBounds, SX, SY, Width, Height, DX, DY);
  return a || b;
}

bool ClipStretchRects(const RECT& Bounds, RECT& Dest, RECT& Src) {
  // An empty destination has to leave here, because its width and height are the divisors below.
  if (Dest.Left == Dest.Right || Dest.Top == Dest.Bottom) return true;
  // Source pixels per destination pixel, taken before any edge moves so that all four cuts use the
  // original scale.
  const float sx = static_cast<float>(static_cast<double>(int64_t{Src.Right} - Src.Left) /
                                      static_cast<double>(int64_t{Dest.Right} - Dest.Left));
  const float sy = static_cast<float>(static_cast<double>(int64_t{Src.Bottom} - Src.Top) /
                                      static_cast<double>(int64_t{Dest.Bottom} - Dest.Top));
  if (Dest.Left < Bounds.Left) {
    // The source edge must be moved before the destination edge, since the formula needs the old
    // one. Src 0 to 50 on Dest -20 to 80 has scale 0.5, so cutting at 0 moves Src.Left to 10.
    Src.Left = NearestInt(double{sx} * (static_cast<double>(Bounds.Left) - Dest.Left) + Src.Left);
    Dest.Left = Bounds.Left;
  }
  if (Dest.Right > Bounds.Right) {
    Src.Right = NearestInt(double{sx} * (static_cast<double>(Bounds.Right) - Dest.Right) + Src.Right);
    Dest.Right = Bounds.Right;
  }
  if (Dest.Top < Bounds.Top) {
    Src.Top = NearestInt(double{sy} * (static_cast<double>(Bounds.Top) - Dest.Top) + Src.Top);
    Dest.Top = Bounds.Top;
  }
  if (Dest.Bottom > Bounds.Bottom) {
    Src.Bottom = NearestInt(double{sy} * (static_cast<double>(Bounds.Bottom) - Dest.Bottom) + Src.Bottom);
    Dest.Bottom = Bounds.Bottom;
  }
  return !(int64_t{Dest.Right} - Dest.Left > 0 && int64_t{Dest.Bottom} - Dest.Top > 0);
}

}  // namespace tw::spLibDraw
