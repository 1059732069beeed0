// Memory surfaces standing in for DirectDraw 7: a surface has a size, a
// pixel format of 8, 16, 24 or 32 bits (channels named by their masks), a
// pitch, capability words, a source colour key and a lost flag. Lock lends
// its memory; GetDC lends a device context over it (32-bit pixels, turned
// into and back from the surface's format for the other depths). Blits
// copy between surfaces of one depth (nearest pixel when the sizes
// differ), fills write one pixel value, and the drawing calls go through
// the installed painter. The DirectDraw object keeps a display-mode list,
// the cooperative level, video and system memory under a budget, a
// primary surface of the screen's size with its clipper, and a simulated
// raster read from the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/directx.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace tw::platform {

class Direct3D;
struct PixelPlan;

// Error numbers of the surface calls (0 is success).
inline constexpr int32_t kDDOk = 0;
inline constexpr int32_t kDDErrInvalidParams = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kDDErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t kDDErrUnsupported = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kDDErrSurfaceLost = static_cast<int32_t>(0x887601C2u);
inline constexpr int32_t kDDErrSurfaceBusy = static_cast<int32_t>(0x887601AEu);
inline constexpr int32_t kDDErrNotLocked = static_cast<int32_t>(0x88760248u);
inline constexpr int32_t kDDErrNoDC = static_cast<int32_t>(0x88760215u);
inline constexpr int32_t kDDErrInvalidRect = static_cast<int32_t>(0x88760096u);
inline constexpr int32_t kDDErrInvalidPixelFormat = static_cast<int32_t>(0x88760091u);
inline constexpr int32_t kDDErrNoColorKey = static_cast<int32_t>(0x887600D7u);
inline constexpr int32_t kDDErrInvalidMode = static_cast<int32_t>(0x887600FAu);
inline constexpr int32_t kDDErrNoExclusiveMode = static_cast<int32_t>(0x887600E1u);
inline constexpr int32_t kDDErrVerticalBlankInProgress = static_cast<int32_t>(0x88760219u);

// Description flags, capability bits and pixel-format flags used here.
inline constexpr int32_t kDDSDCaps = 0x1;
inline constexpr int32_t kDDSDHeight = 0x2;
inline constexpr int32_t kDDSDWidth = 0x4;
inline constexpr int32_t kDDSDPixelFormat = 0x1000;
inline constexpr int32_t kDDSDCKSrcBlt = 0x10000;
inline constexpr int32_t kDDSDTextureStage = 0x100000;
inline constexpr int32_t kDDSCapsOffscreenPlain = 0x40;
inline constexpr int32_t kDDSCapsPrimarySurface = 0x200;
inline constexpr int32_t kDDSCapsSystemMemory = 0x800;
inline constexpr int32_t kDDSCapsTexture = 0x1000;
inline constexpr int32_t kDDSCaps3DDevice = 0x2000;
inline constexpr int32_t kDDSCapsVideoMemory = 0x4000;
inline constexpr int32_t kDDSCapsZBuffer = 0x20000;
inline constexpr int32_t kDDSCapsLocalVidMem = 0x10000000;
inline constexpr int32_t kDDSCapsNonLocalVidMem = 0x20000000;
inline constexpr int32_t kDDPFAlphaPixels = 0x1;
inline constexpr int32_t kDDPFRGB = 0x40;
inline constexpr int32_t kDDPFZBuffer = 0x400;
inline constexpr int32_t kDDCKeySrcBlt = 8;
// Blit flags: source colour key, wait while busy.
inline constexpr int32_t kDDBltKeySrc = 0x8000;
inline constexpr int32_t kDDBltWait = 0x1000000;
// Cooperative levels.
inline constexpr int32_t kDDSCLNormal = 8;
inline constexpr int32_t kDDSCLFullscreenExclusive = 17;

struct PixelFormat {
  int32_t flags = 0;
  int32_t bits = 0;  // for a z-buffer format: its depth
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t alpha = 0;
  bool operator==(const PixelFormat&) const = default;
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

// A blit or fill rectangle, right and bottom exclusive.
struct BltRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const BltRect&) const = default;
};

// The font a surface draws its text in: a face name as the editor names
// it (mapped to an installed family by the painter) and a size in points.
struct SurfaceFont {
  std::u16string name = u"ＭＳ ゴシック";
  int32_t size = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const SurfaceFont&) const = default;
};

// A surface's drawing state. Colours are window colours 0x00BBGGRR. Draw
// styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no line,
// 6 inside solid. Fill styles: 0 solid, 1 transparent.
struct SurfaceDrawState {
  int32_t drawWidth = 1;
  int32_t drawStyle = 0;
  uint32_t foreColor = 0;
  int32_t fillStyle = 1;
  uint32_t fillColor = 0;
  SurfaceFont font;
  bool fontTransparent = true;
  uint32_t textBackColor = 0xFFFFFF;
};

enum class ShapeKind { Box, RoundedBox, Ellipse, Line, Text };

// One drawing call: a box, rounded box or ellipse in the box (x1, y1) -
// (x2, y2), a line between the two points, or text with its top-left
// corner at (x1, y1). Rounded corners are cornerW x cornerH ellipses.
struct SurfaceShape {
  ShapeKind kind = ShapeKind::Box;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t cornerW = 0, cornerH = 0;
  std::u16string text;
};

// Draws shapes into 32-bit pixels (0xAARRGGBB, rows top first, `pitch`
// pixels apart). The toolkit supplies it (Qt in app/platform/qt);
// headless, nothing is drawn and the call reports failure.
class SurfacePainter {
 public:
  virtual ~SurfacePainter() = default;
  virtual bool Paint(const SurfaceShape& shape, const SurfaceDrawState& state, uint32_t* pixels,
                     int32_t width, int32_t height, int32_t pitch) {
    (void)shape, (void)state, (void)pixels, (void)width, (void)height, (void)pitch;
    return false;
  }
};
// The painter in use; the headless one until SetSurfacePainter.
SurfacePainter& Painter();
// Installs a painter (not owned); nullptr restores the headless one.
void SetSurfacePainter(SurfacePainter* painter);

// Bytes taken from one kind of memory; surfaces give theirs back when
// they go.
struct MemoryPool {
  int64_t total = 0;
  int64_t used = 0;
};

// Limits the primary surface's blits to a window's client area on the
// screen. Without a window nothing is cut.
class DirectDrawClipper : public DxObject {
 public:
  // The window is not owned; it must outlive the clipper's use.
  int32_t SetWindow(const Window* window);
  const Window* GetWindow() const { return window_; }
  // The client's rectangle in screen pixels; false without a window.
  bool ClipRect(BltRect& out) const;

 private:
  const Window* window_ = nullptr;
};

// A surface's pixel memory, zeroed, starting on a 64-byte line. A large
// block comes from the system as untouched zero pages, so a surface whose
// memory is never used costs no page faults and no clearing.
class SurfaceMemory {
 public:
  SurfaceMemory() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit SurfaceMemory(size_t bytes);
  SurfaceMemory(const SurfaceMemory&) = delete;
  SurfaceMemory& operator=(const SurfaceMemory&) = delete;
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    size_t bytes;
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], Free> data_;
  size_t size_ = 0;
};

class DrawSurface : public DxSurface {
 public:
  DrawSurface(const SurfaceDesc& desc, std::vector<uint8_t> memory);
  // A surface over `bytes` bytes of zeroed memory; throws std::bad_alloc.
  DrawSurface(const SurfaceDesc& desc, size_t bytes);
  ~DrawSurface() override;
  DrawSurface(const DrawSurface&) = delete;
  DrawSurface& operator=(const DrawSurface&) = delete;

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

  // Copies src's srcRect (whole surface when null) onto dst (whole
  // surface when null), nearest pixel when the sizes differ. Both
  // surfaces must have the same depth; rectangles must not be empty or
  // inverted, the source must lie inside its surface and the destination
  // inside this one unless a clipper cuts it. With kDDBltKeySrc, source
  // pixels within the source's colour key are skipped.
  int32_t Blt(const BltRect* dst, DrawSurface* src, const BltRect* srcRect, int32_t flags);
  // Writes one pixel value over the rectangle (whole surface when null),
  // under the same rules for the rectangle.
  int32_t BltColorFill(const BltRect* rect, uint32_t color);

  // The clipper of a primary surface (nullptr: none).
  int32_t SetClipper(std::shared_ptr<DirectDrawClipper> clipper);
  const std::shared_ptr<DirectDrawClipper>& GetClipper() const { return clipper_; }

  // A z-buffer attached to a back buffer; dropped with the others by
  // DeleteAttachedSurfaces.
  int32_t AddAttachedSurface(std::shared_ptr<DrawSurface> surface);
  void DeleteAttachedSurfaces() override { attached_.clear(); }
  const std::vector<std::shared_ptr<DrawSurface>>& Attached() const { return attached_; }

  // Drawing state; the setters keep what they are given.
  const SurfaceDrawState& DrawState() const { return draw_; }
  int32_t GetDrawWidth() const { return draw_.drawWidth; }
  void SetDrawWidth(int32_t w) { draw_.drawWidth = w; }
  int32_t GetDrawStyle() const { return draw_.drawStyle; }
  void SetDrawStyle(int32_t s) { draw_.drawStyle = s; }
  uint32_t GetForeColor() const { return draw_.foreColor; }
  void SetForeColor(uint32_t c) { draw_.foreColor = c; }
  int32_t GetFillStyle() const { return draw_.fillStyle; }
  void SetFillStyle(int32_t s) { draw_.fillStyle = s; }
  uint32_t GetFillColor() const { return draw_.fillColor; }
  void SetFillColor(uint32_t c) { draw_.fillColor = c; }
  const SurfaceFont& GetFont() const { return draw_.font; }
  void SetFont(const SurfaceFont& f) { draw_.font = f; }
  bool GetFontTransparency() const { return draw_.fontTransparent; }
  void SetFontTransparency(bool t) { draw_.fontTransparent = t; }
  uint32_t GetFontBackColor() const { return draw_.textBackColor; }
  void SetFontBackColor(uint32_t c) { draw_.textBackColor = c; }

  // Drawing through the installed painter, in the current state.
  int32_t DrawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t DrawRoundedBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rw, int32_t rh);
  int32_t DrawEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t DrawText(int32_t x, int32_t y, const std::u16string& text);

  // Pool accounting (set by the DirectDraw object that made the surface).
  void Charge(std::shared_ptr<MemoryPool> pool, int64_t bytes);

 private:
  int32_t Paint(const SurfaceShape& shape);
  bool ToContextPixels(const PixelPlan& plan);
  void FromContextPixels(const PixelPlan& plan);
  bool Busy() const { return locked_ || dc_ != nullptr; }

  SurfaceDesc desc_;
  SurfaceMemory memory_;
  bool lost_ = false;
  bool locked_ = false;
  bool hasKey_ = false;
  std::vector<uint32_t> dcPixels_;
  std::unique_ptr<DeviceContext> dc_;
  std::shared_ptr<DirectDrawClipper> clipper_;
  std::vector<std::shared_ptr<DrawSurface>> attached_;
  SurfaceDrawState draw_;
  std::shared_ptr<MemoryPool> pool_;
  int64_t poolBytes_ = 0;
};
using SurfaceRef = std::shared_ptr<DrawSurface>;

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  int32_t refreshRate = 0;  // 0: the driver's default
  bool operator==(const DisplayMode&) const = default;
};

// The DirectDraw object: makes surfaces in the display's format unless a
// request names one. Pixel formats of 8, 16, 24 and 32 bits are taken;
// sizes up to 32767 on a side, as large as memory allows: system memory is
// budgeted at the machine's memory, and an allocation that fails refuses
// the surface. A request naming no memory takes video memory when the
// budget allows, else system memory.
class DirectDraw : public DxDraw {
 public:
  // Modes: the screen's size (the desktop, 1024 x 768 without a screen) at
  // 32 bits, then 640 x 480 and 800 x 600 at 16 and 32 bits.
  DirectDraw();
  ~DirectDraw() override;
  virtual int32_t CreateSurface(const SurfaceDesc& request, SurfaceRef& out);
  int32_t CreateClipper(int32_t flags, std::shared_ptr<DirectDrawClipper>& out);

  // Levels are recorded; normal (8) puts the desktop's mode back.
  void SetCooperativeLevel(WindowHandle window, int32_t flags) override;
  int32_t TestCooperativeLevel() const { return cooperativeAnswer; }
  int32_t GetDisplayMode(DisplayMode& out) const;
  int32_t EnumDisplayModes(int32_t flags, std::vector<DisplayMode>& out) const;
  // Needs the exclusive level and a listed mode; a refresh rate other
  // than 0 must be among refreshRates. Every request is recorded.
  int32_t SetDisplayMode(int32_t width, int32_t height, int32_t bits, int32_t refreshRate,
                         int32_t flags);
  // Total and free bytes of local (kDDSCapsVideoMemory or
  // kDDSCapsLocalVidMem) or non-local (kDDSCapsNonLocalVidMem) video
  // memory.
  int32_t GetAvailableVidMem(int32_t caps, int64_t& total, int64_t& free) const;
  // The raster: lines of the current mode, then a blank of a sixteenth of
  // them, at 60 frames a second on the platform clock. The hooks replace
  // it (tests).
  int32_t GetScanLine(uint32_t& line) const;
  int32_t GetVerticalBlankStatus(bool& inBlank) const;
  int32_t GetDirect3D(std::shared_ptr<Direct3D>& out) const;

  PixelFormat displayFormat;
  DisplayMode desktop;
  DisplayMode current;
  std::vector<DisplayMode> modes;
  std::vector<int32_t> refreshRates{60, 75};
  bool failEnumModes = false;
  int32_t cooperativeLevel = 0;
  std::vector<int32_t> levelCalls;
  std::vector<DisplayMode> modeRequests;
  int32_t cooperativeAnswer = kDDOk;
  std::shared_ptr<MemoryPool> localVideo;
  std::shared_ptr<MemoryPool> nonLocalVideo;
  std::shared_ptr<MemoryPool> systemMemory;
  std::function<int32_t(uint32_t&)> scanLineHook;
  std::function<int32_t(bool&)> verticalBlankHook;
  // The Direct3D object handed out (tests describe its devices); nullptr
  // makes GetDirect3D fail.
  std::shared_ptr<Direct3D> direct3d;

 private:
  void UseMode(const DisplayMode& mode);
};

// The pixel format of a display depth: 16 bits is RGB 565, 24 and 32 bits
// RGB 888, 8 bits a palette.
PixelFormat DisplayFormatFor(int32_t bits);

// The 32-bit colour 0xAARRGGBB of four factors 0..1 (clamped; not a
// number counts 0), each channel truncated from factor x 255.
int32_t CreateColorRGBA(float r, float g, float b, float a);

}  // namespace tw::platform
