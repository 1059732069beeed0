// Copies between an image and surfaces or device contexts. Every copy
// checks the block first, clips with the engine's rectangles and touches
// only the clipped rectangle; stretches rely on the device context's own
// clipping.
#include <cmath>
#include <cstring>
#include <vector>

#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"
#include "image/EnginePort.h"
#include "util/error.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

using platform::BitmapInfoHeader;
using platform::DeviceContext;

// What a transfer needs of a checked block.
struct ImageView {
  uint8_t* pict = nullptr;  // first pixel row
  int32_t width = 0;
  int32_t height = 0;
  int32_t xlen = 0;  // bytes per row
};

// The block is checked before its header is used for sizes and for the pointer, since values that
// do not fit would lead outside the buffer. v.pict points into bbi, so the view holds as long as
// the block is not resized or freed; an image without area is refused.
bool View(const CtwBBIBase& base, BBIBlock& bbi, ImageView& v) {
  if (!BlockFits(bbi)) return false;
  v.width = base.GetWidth(bbi);
  v.height = base.GetHeight(bbi);
  v.xlen = base.GetXLen(bbi);
  v.pict = bbi.data() + base.GetBBIPict(bbi);
  return v.width > 0 && v.height > 0;
}

RECT ImageBounds(const ImageView& v) { return {0, 0, v.width, v.height}; }

// The DIB header of a device-context transfer: extra columns count as
// pixels, rows top-down.
BitmapInfoHeader DibHeader(const ImageView& v) {
  BitmapInfoHeader h;
  // A width of 10 with rows of 48 bytes counts as 12 pixels here; with the plain width each
  // following row would start too early and the picture would slant.
  h.biWidth = v.xlen / 4;
  h.biHeight = -v.height;
  return h;
}

// Surfaces in these formats are read and written row by row through locked memory; a surface of
// another format goes through a device context.
bool IsLockFormat(int32_t format) {
  switch (format) {
    case 555: case 565: case 1555: case 4444: case 888: case 8888: return true;
    default: return false;
  }
}

// Holds for the formats IsLockFormat accepts; anything else falls to 2, so callers sort those out
// first.
int32_t BytesOf(int32_t format) { return format == 8888 ? 4 : format == 888 ? 3 : 2; }

// Locks the whole surface and calls row(surfaceRowStart, pitch) once;
// nothing when the lock fails.
template <typename Fn>
void WithLock(const DDS& dds, Fn&& fn) {
  // Unlock runs after fn returns and not when it throws, so library calls inside fn go through
  // TryRow, which keeps their Error from leaving the surface locked.
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  if (dds->Lock(mem, pitch) != platform::kDDOk || mem == nullptr) return;
  fn(mem, pitch);
  dds->Unlock();
}

// The library's span converters, bound by name at their first call.
struct SpanConverters {
  using To16 = TolvoFn<int32_t(void*, const void*, int32_t)>;
  To16 BBIBltTo16As555{"BBIBltTo16As555"};
  To16 BBIBltTo16As565{"BBIBltTo16As565"};
  To16 BBIBltTo16As1555{"BBIBltTo16As1555"};
  // The export is named 444 but serves the surfaces that report 4444.
  To16 BBIBltTo16As444{"BBIBltTo16As444"};
  To16 BBIBltTo24As888{"BBIBltTo24As888"};
  TolvoFn<int32_t(void*, const void*, int32_t, int32_t)> BBIBltToBBIGet{"BBIBltToBBIGet"};
  TolvoFn<int32_t(void*, const void*, int32_t, int32_t, uint32_t, float)> BBIBltToX{"BBIBltToX"};
  TolvoFn<int32_t(void*, const void*, int32_t, int32_t, uint32_t, float, float, int32_t,
                  const uint8_t*)>
      BBIBltToF{"BBIBltToF"};
};

SpanConverters& Spans() {
  static SpanConverters spans;
  return spans;
}

// One row conversion; a row whose library call fails is skipped.
template <typename Fn>
void TryRow(Fn&& fn) {
  try {
    fn();
  } catch (const Error&) {
  }
}

void DrawDIB(DeviceContext& dc, const ImageView& v, int32_t DstX, int32_t DstY, int32_t Width,
             int32_t Height, int32_t SrcX, int32_t SrcY) {
  platform::SetDIBitsToDevice(dc, DstX, DstY, Width, Height, SrcX, SrcY, v.pict, DibHeader(v));
}

void StretchDIB(DeviceContext& dc, const ImageView& v, int32_t DstX, int32_t DstY, int32_t dw,
                int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw, int32_t sh) {
  // The source row is counted from the bottom edge here: height 100, SrcY 10 and sh 30 give 60.
  // The sum is done in 64 bits because extreme arguments would overflow, and a result outside 32
  // bits draws nothing.
  const int64_t ySrc = int64_t{v.height} - SrcY - sh;
  if (ySrc < INT32_MIN || ySrc > INT32_MAX) return;
  platform::StretchDIBits(dc, DstX, DstY, dw, dh, SrcX, static_cast<int32_t>(ySrc), sw, sh,
                          v.pict, DibHeader(v));
}

// Rewrites every row of the image from a new bitmap into which the
// rectangle was copied; the rest of the bitmap is zero.
void GrabDIB(const DeviceContext& dc, const ImageView& v, int32_t DstX, int32_t DstY,
             int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) {
  platform::GdiBitmapRef bitmap = platform::CreateBitmap(v.xlen / 4, v.height);
  if (bitmap == nullptr) return;
  DeviceContext mem;
  platform::GdiBitmapRef old = mem.SelectObject(bitmap);
  platform::BitBlt(mem, DstX, DstY, Width, Height, dc, SrcX, SrcY);
  // GDI requires a bitmap to be out of every device context when GetDIBits reads it, so the old
  // one goes back first.
  mem.SelectObject(old);
  platform::GetDIBits(*bitmap, 0, v.height, v.pict, DibHeader(v));
}

// Level table of one channel: lows and highs are factors 0..1.
void LevelTable(uint8_t* table, float low, float high) {
  auto level = [](float f) {
    const double v = std::nearbyint(static_cast<double>(f * 255.0f));
    return std::isnan(v) ? 0.0 : v;
  };
  const double lo = level(low), hi = level(high);
  for (int n = 0; n < 256; ++n) {
    double e;
    // The low test comes first, so equal or crossed bounds give a hard step and the division runs
    // with hi above lo: both at 128 send 128 to 0 and 129 to 255.
    if (n <= lo) {
      e = 0;
    } else if (n >= hi) {
      e = 255;
    } else {
      e = std::nearbyint((n - lo) * 255.0 / (hi - lo));
    }
    table[n] = static_cast<uint8_t>(std::fmin(std::fmax(e, 0.0), 255.0));
  }
}

enum class ToSurface { Plain, Color, Efect };

struct EfectArgs {
  float Reality = 1.0f;
  uint32_t color = 0;
  float Vivit = 1.0f;
  int32_t useTables = 0;
  // Three tables of 256 in the order blue, green, red; they are filled when useTables is 1.
  uint8_t tables[768] = {};
};

// The three copies from the image onto a surface.
void CopyToSurface(const CtwBBIBase& base, const DDS& DDS_, BBIBlock& bbi, int32_t DstX,
                   int32_t DstY, int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY,
                   ToSurface kind, const EfectArgs& fx) {
  // The checks run in a fixed order: the surface must be ready before its info is asked for, the
  // image view must hold before its bounds serve for clipping, and zero sizes must be filled in
  // before the clip, which would otherwise get an empty rectangle.
  EngineDrawPort* port = EnginePort();
  if (port == nullptr || !port->IsDDSReady(DDS_)) return;
  ImageView v;
  if (!View(base, bbi, v)) return;
  const DDSInfo info = port->GetDDSInfo(DDS_);
  const RECT sb = port->MakeRect(info.Width, info.Height, 0, 0);
  if (Width == 0) Width = v.width;
  if (Height == 0) Height = v.height;
  // True means nothing is left to draw. Otherwise the position and sizes come back cut to both
  // rectangles, and the row arithmetic below relies on that instead of checking again.
  if (port->ClipBltRects(sb, ImageBounds(v), DstX, DstY, Width, Height, SrcX, SrcY)) return;
  // The pixels go to GDI as they are; kind and fx have no effect on this path.
  if (!IsLockFormat(info.Format)) {
    DeviceContext* dc = nullptr;
    if (DDS_->GetDC(dc) != platform::kDDOk || dc == nullptr) return;
    DrawDIB(*dc, v, DstX, DstY, Width, Height, SrcX, SrcY);
    DDS_->ReleaseDC(dc);
    return;
  }
  const int32_t bpp = BytesOf(info.Format);
  WithLock(DDS_, [&](uint8_t* mem, int32_t pitch) {
    for (int32_t i = 0; i < Height; ++i) {
      // Each side has its own pixel size: at column 10 a 565 surface is 20 bytes in, the image 40.
      // Rows step by the pitch of the lock and by xlen, not by the widths.
      uint8_t* out = mem + static_cast<size_t>(DstY + i) * pitch + static_cast<size_t>(DstX) * bpp;
      const uint8_t* in = v.pict + static_cast<size_t>(SrcY + i) * v.xlen + size_t{4} * SrcX;
      TryRow([&] {
        switch (kind) {
          case ToSurface::Plain:
            switch (info.Format) {
              case 555: Spans().BBIBltTo16As555(out, in, Width); break;
              case 565: Spans().BBIBltTo16As565(out, in, Width); break;
              case 1555: Spans().BBIBltTo16As1555(out, in, Width); break;
              case 4444: Spans().BBIBltTo16As444(out, in, Width); break;
              case 888: Spans().BBIBltTo24As888(out, in, Width); break;
              // Reached by 8888 alone, which has the image's own four bytes per pixel, so the row
              // is copied unconverted.
              default: std::memcpy(out, in, static_cast<size_t>(Width) * 4); break;
            }
            break;
          case ToSurface::Color:
            Spans().BBIBltToX(out, in, Width, info.Format, fx.color, fx.Reality);
            break;
          case ToSurface::Efect:
            Spans().BBIBltToF(out, in, Width, info.Format, fx.color, fx.Reality, fx.Vivit,
                              fx.useTables, fx.tables);
            break;
        }
      });
    }
  });
}

}  // namespace

RECT CtwBBIBase::GetBBIRect(const BBIBlock& bbi) const {
  return {0, 0, GetWidth(bbi), GetHeight(bbi)};
}

void CtwBBIBase::BltToDDS(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                          int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) const {
  CopyToSurface(*this, dds, bbi, DstX, DstY, Width, Height, SrcX, SrcY, ToSurface::Plain, {});
}

void CtwBBIBase::BltToDDSColor(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                               int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY,
                               float Reality, int32_t color) const {
  EfectArgs fx;
  fx.Reality = Reality;
  fx.color = static_cast<uint32_t>(color);
  CopyToSurface(*this, dds, bbi, DstX, DstY, Width, Height, SrcX, SrcY, ToSurface::Color, fx);
}

void CtwBBIBase::BltToDDSEfect(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                               int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY,
                               float Reality, int32_t color, float Vivit, float Level_LowR,
                               float Level_LowG, float Level_LowB, float Level_HighR,
                               float Level_HighG, float Level_HighB) const {
  EfectArgs fx;
  fx.Reality = Reality;
  fx.color = static_cast<uint32_t>(color);
  fx.Vivit = Vivit;
  // With the lows at 0 and the highs at 1 the tables would map each value to itself, so they are
  // skipped and useTables stays 0. The comparison is exact: a single high of 0.999 builds all
  // three.
  const bool identity = Level_LowR == 0 && Level_LowG == 0 && Level_LowB == 0 &&
                        Level_HighR == 1.0f && Level_HighG == 1.0f && Level_HighB == 1.0f;
  if (!identity) {
    fx.useTables = 1;
    LevelTable(fx.tables, Level_LowB, Level_HighB);
    LevelTable(fx.tables + 256, Level_LowG, Level_HighG);
    LevelTable(fx.tables + 512, Level_LowR, Level_HighR);
  }
  CopyToSurface(*this, dds, bbi, DstX, DstY, Width, Height, SrcX, SrcY, ToSurface::Efect, fx);
}

void CtwBBIBase::MakeLevelTable(uint8_t* table, float Low, float High) {
  LevelTable(table, Low, High);
}

void CtwBBIBase::BltToBBIGetDDS(BBIBlock& bbi, const DDS& dds, int32_t DstX, int32_t DstY,
                                int32_t Width, int32_t Height, int32_t SrcX,
                                int32_t SrcY) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr || !port->IsDDSReady(dds)) return;
  ImageView v;
  if (!View(*this, bbi, v)) return;
  const DDSInfo info = port->GetDDSInfo(dds);
  const RECT sb = port->MakeRect(info.Width, info.Height, 0, 0);
  if (Width == 0) Width = v.width;
  if (Height == 0) Height = v.height;
  // The image is the destination here, so its bounds go first and the surface's second; swapping
  // them would cut each position against the wrong size.
  if (port->ClipBltRects(ImageBounds(v), sb, DstX, DstY, Width, Height, SrcX, SrcY)) return;
  if (!IsLockFormat(info.Format)) {
    DeviceContext* dc = nullptr;
    if (dds->GetDC(dc) != platform::kDDOk || dc == nullptr) return;
    GrabDIB(*dc, v, DstX, DstY, Width, Height, SrcX, SrcY);
    dds->ReleaseDC(dc);
    return;
  }
  const int32_t bpp = BytesOf(info.Format);
  WithLock(dds, [&](uint8_t* mem, int32_t pitch) {
    for (int32_t i = 0; i < Height; ++i) {
      const uint8_t* in =
          mem + static_cast<size_t>(SrcY + i) * pitch + static_cast<size_t>(SrcX) * bpp;
      uint8_t* out = v.pict + static_cast<size_t>(DstY + i) * v.xlen + size_t{4} * DstX;
      if (info.Format == 8888) {
        std::memcpy(out, in, static_cast<size_t>(Width) * 4);  // the words as they are
      } else {
        TryRow([&] { Spans().BBIBltToBBIGet(out, in, Width, info.Format); });
      }
    }
  });
}

void CtwBBIBase::BltToDDSZBuffer(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                                 int32_t Width, int32_t Height, int32_t SrcX,
                                 int32_t SrcY) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr || !port->IsDDSReady(dds)) return;
  ImageView v;
  if (!View(*this, bbi, v)) return;
  const DDSInfo info = port->GetDDSInfo(dds);
  // The image serves as plain storage for 16-bit values here, so surfaces with another bit depth
  // are left alone.
  if (info.PixelBits != 16) return;
  if (Width == 0) Width = v.width;
  if (Height == 0) Height = v.height;
  if (port->ClipBltRects(port->MakeRect(info.Width, info.Height, 0, 0), ImageBounds(v), DstX,
                         DstY, Width, Height, SrcX, SrcY))
    return;
  WithLock(dds, [&](uint8_t* mem, int32_t pitch) {
    for (int32_t i = 0; i < Height; ++i) {
      // Values lie packed at two bytes each from the start of the image row, so column 5 is at
      // byte 10 and not at 20 as for a pixel. BltToBBIGetDDSZBuffer stores in the same layout;
      // change both together, or saved values no longer come back in place.
      std::memcpy(mem + static_cast<size_t>(DstX) * 2 + static_cast<size_t>(DstY + i) * pitch,
                  v.pict + static_cast<size_t>(SrcY + i) * v.xlen + size_t{2} * SrcX,
                  static_cast<size_t>(Width) * 2);
    }
  });
}

void CtwBBIBase::BltToBBIGetDDSZBuffer(BBIBlock& bbi, const DDS& dds, int32_t DstX,
                                       int32_t DstY, int32_t Width, int32_t Height,
                                       int32_t SrcX, int32_t SrcY) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr || !port->IsDDSReady(dds)) return;
  ImageView v;
  if (!View(*this, bbi, v)) return;
  const DDSInfo info = port->GetDDSInfo(dds);
  if (info.PixelBits != 16) return;
  // Zero takes the surface's size, not the image's as in the other direction; the clip then cuts
  // it down, so a surface 640 wide fills an image 320 wide with its first 320 columns.
  if (Width == 0) Width = info.Width;
  if (Height == 0) Height = info.Height;
  if (port->ClipBltRects(ImageBounds(v), port->MakeRect(info.Width, info.Height, 0, 0), DstX,
                         DstY, Width, Height, SrcX, SrcY))
    return;
  WithLock(dds, [&](uint8_t* mem, int32_t pitch) {
    for (int32_t i = 0; i < Height; ++i) {
      std::memcpy(v.pict + static_cast<size_t>(DstY + i) * v.xlen + size_t{2} * DstX,
                  mem + static_cast<size_t>(SrcX) * 2 + static_cast<size_t>(SrcY + i) * pitch,
                  static_cast<size_t>(Width) * 2);
    }
  });
}

void CtwBBIBase::BltToDIB(DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                          int32_t Width, int32_t Height, int32_t SrcX, int32_t SrcY) const {
  EngineDrawPort* port = EnginePort();
  ImageView v;
  if (hdc == nullptr || port == nullptr || !View(*this, bbi, v)) return;
  if (Width == 0) Width = v.width;
  if (Height == 0) Height = v.height;
  // Clipped against the image alone, with the source position first because that is the side being
  // cut; the device context limits the target itself.
  if (port->ClipRect(ImageBounds(v), SrcX, SrcY, Width, Height, DstX, DstY)) return;
  DrawDIB(*hdc, v, DstX, DstY, Width, Height, SrcX, SrcY);
}

void CtwBBIBase::BltToDIBStretch(DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                                 int32_t dw, int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw,
                                 int32_t sh) const {
  ImageView v;
  if (hdc == nullptr || !View(*this, bbi, v)) return;
  // Each size falls back separately to the image's, so a call with four zeros draws at the
  // original size. No engine port is needed, as nothing is clipped here.
  if (dw == 0) dw = v.width;
  if (dh == 0) dh = v.height;
  if (sw == 0) sw = v.width;
  if (sh == 0) sh = v.height;
  StretchDIB(*hdc, v, DstX, DstY, dw, dh, SrcX, SrcY, sw, sh);
}

void CtwBBIBase::BltToDDSStretch(const DDS& dds, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                                 int32_t dw, int32_t dh, int32_t SrcX, int32_t SrcY, int32_t sw,
                                 int32_t sh) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr || !port->IsDDSReady(dds)) return;
  const DDSInfo info = port->GetDDSInfo(dds);
  // Such a surface is left as it is; BltToDDS does serve the format, by locking.
  if (info.Format == 4444) return;
  ImageView v;
  if (!View(*this, bbi, v)) return;
  if (dw == 0) dw = info.Width;
  if (dh == 0) dh = info.Height;
  if (sw == 0) sw = v.width;
  if (sh == 0) sh = v.height;
  DeviceContext* dc = nullptr;
  // Taken after the other checks that can return, so each successful GetDC is followed by its
  // ReleaseDC.
  if (dds->GetDC(dc) != platform::kDDOk || dc == nullptr) return;
  StretchDIB(*dc, v, DstX, DstY, dw, dh, SrcX, SrcY, sw, sh);
  dds->ReleaseDC(dc);
}

void CtwBBIBase::BltToBBIGetDIB(DeviceContext* hdc, BBIBlock& bbi, int32_t DstX, int32_t DstY,
                                int32_t Width, int32_t Height, int32_t SrcX,
                                int32_t SrcY) const {
  EngineDrawPort* port = EnginePort();
  ImageView v;
  if (hdc == nullptr || port == nullptr || !View(*this, bbi, v)) return;
  if (Width == 0) Width = v.width;
  if (Height == 0) Height = v.height;
  if (port->ClipRect(ImageBounds(v), DstX, DstY, Width, Height, SrcX, SrcY)) return;
  GrabDIB(*hdc, v, DstX, DstY, Width, Height, SrcX, SrcY);
}

int32_t CtwBBIBase::CreateCompatibleDDS(DDS& dds, BBIBlock& bbi, int32_t Width, int32_t Height,
                                        bool ByTexture, bool ByAlphaTexture,
                                        int32_t ByTextureStage, int32_t flags, int32_t Caps,
                                        int32_t Caps2) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr) return platform::kDDErrInvalidParams;
  // A zero size takes that of the image; a smaller surface gets a clipped copy, not a scaled one.
  if (Width == 0) Width = GetWidth(bbi);
  if (Height == 0) Height = GetHeight(bbi);
  const int32_t err = port->CreateDDS(dds, Width, Height, ByTexture, ByAlphaTexture,
                                      ByTextureStage, flags, Caps, Caps2);
  // An error from the port goes to the caller unchanged, and the copy is skipped. BltToDDS itself
  // reports nothing, so 0 tells that the surface was created.
  if (err != 0) return err;
  BltToDDS(dds, bbi, 0, 0, 0, 0, 0, 0);
  return 0;
}

}  // namespace tw
