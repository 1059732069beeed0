// The engine's drawing module: DirectDraw set-up (windowed, or a display
// mode in full screen or a window) with its display modes; the back
// buffers DG and DFG with the Direct3D device and its report; presenting
// DG on the main window's client; the surface services (ready test,
// creation of plain, 32-bit, 24-bit, off-screen and texture surfaces, the
// description with its pixel-format code, colour keys and pixel values,
// the DirectX colour constructor); drawing on surfaces with the reports;
// and the rectangles and clipping of plain and scaled blits. The DirectX
// objects are the engine's shared references (spLibShared.h). Nothing here
// throws; failures are a null surface, false, an error number or a step
// left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "image/EnginePort.h"
#include "platform/direct3d.h"
#include "platform/draw_surface.h"
#include "platform/window.h"
#include "util/numbers.h"

namespace tw::spLibDraw {

// The surface variable, its description and the platform rectangle are
// the records the image objects share with the engine.
using tw::DDS;
using tw::DDSInfo;
using tw::RECT;

// Older names of the shared rules, for callers of the drawing layer.
inline int32_t Clamp32(int64_t v) { return ClampToInt(v); }
inline int32_t Round32(double v) { return NearestInt(v); }

inline platform::BltRect ToBltRect(const RECT& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The settings of the last full set-up (Width and Height as requested,
// PixelBits and Fullscreen as chosen).
struct DisplaySettingsRec {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelBits = 0;
  int32_t RefreshRate = 0;
  bool Fullscreen = false;
  bool HALGraphics = false;
  bool Direct3DDevice = false;
  bool AttachZBuffer = false;
  bool TextureCompress = false;
  bool Disable32BitTexture = false;
  bool HalfSize = false;
  bool DFGDoubleZBuffer = false;
};

// The client size at the last border painting and the set-up it belongs
// to.
struct ClientBorderStateRec {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t InitCount = 0;
};

// The module's process-wide state.
struct DrawGlobals {
  // Set-up and display modes.
  int32_t PixelBitsList[5] = {0, 0, 0, 0, 0};
  int32_t DesktopBits = 0;
  DisplaySettingsRec DisplaySettings;
  int32_t InitCount = 0;
  bool WasMaximized = false;
  // 0xRRGGBB of the back buffer and the client borders.
  int32_t BackColor = 0;

  // Back buffers and the device report.
  DDSInfo DGInfo;
  int32_t TextureLimit = 0;
  int32_t D3DDeviceType = 0;
  bool NoZBuffer = false;
  bool NoDoubleZBuffer = false;
  bool TextureSquareOnly = false;
  int32_t TextureMinWidth = 0;
  int32_t TextureMaxWidth = 0;
  int32_t TextureMinHeight = 0;
  int32_t TextureMaxHeight = 0;
  int32_t TextureNonLocalKB = 0;
  bool CapsDither = false;
  bool CapsAlphaCmp = false;
  int32_t FilterLevel = 0;
  int32_t AntiAreasLevel = 0;
  bool CapsTextureOperate = false;
  bool CapsMultiTextureBlend = false;
  bool CapsGeometryProcessing = false;
  std::u16string SupportList;
  std::u16string NonSupportList;
  bool TextureFormatDG = false;
  bool TextureFormat8888 = false;
  bool TextureFormat4444 = false;
  bool TextureFormat1555 = false;
  bool ZBufferFormatFound = false;
  platform::PixelFormat ZBufferFormat;
  platform::PixelFormat DGPixelFormat;

  // Presenting.
  ClientBorderStateRec ClientBorderState;
};
DrawGlobals& Globals();

// What the set-up needs of the main window beyond a form: setting its
// window state. A main window that is also a platform::Form is shaped for
// full screen; one that also has this interface is maximised and restored.
class WindowStateControl {
 public:
  virtual ~WindowStateControl() = default;
  virtual void SetWindowState(platform::WindowState state) = 0;
};
// The connected main window as a form, or nullptr (no engine, no window,
// or a window that is not a form).
platform::Form* MainWindowForm();

// ---- Set-up and display modes ----
void DirectDrawInitWindowed();
void DirectDrawInit(int32_t Width, int32_t Height, int32_t PixelBits, int32_t RefreshRate,
                    bool Fullscreen, bool HALGraphics, bool Direct3DDevice, bool AttachZBuffer,
                    bool TextureCompress, bool Disable32BitTexture, bool HalfSize,
                    bool DFGDoubleZBuffer);
// 0 when it re-initialised or had nothing to do, 1 when the requested
// full-screen mode does not exist. Missing values come from
// DisplaySettings.
int32_t DirectDrawReInit(std::optional<int32_t> Width = {}, std::optional<int32_t> Height = {},
                         std::optional<int32_t> PixelBits = {},
                         std::optional<int32_t> RefreshRate = {},
                         std::optional<bool> Fullscreen = {}, std::optional<bool> HALGraphics = {},
                         std::optional<bool> Direct3DDevice = {},
                         std::optional<bool> AttachZBuffer = {},
                         std::optional<bool> TextureCompress = {},
                         std::optional<bool> Disable32BitTexture = {},
                         std::optional<bool> HalfSize = {},
                         std::optional<bool> DFGDoubleZBuffer = {});
bool SetFullScreen(bool Fullscreen);
bool IsFullScreen();
int32_t GetInitCount();
bool CanFullScreen();
bool HasDisplayMode(int32_t Width, int32_t Height, int32_t PixelBits);
bool IsPrimaryReady();
bool TestCooperative();
DDS CreatePrimary();

// ---- Back buffers and the Direct3D device ----
inline const std::string kHALDevice = platform::kHALDeviceId;
inline const std::string kRGBDevice = platform::kRGBDeviceId;
void CreateDG(bool SystemMemory);
DDS CreateZBuffer(const std::string& Device, const DDSInfo& Info);
void FindZBufferFormat(const std::string& Device);
void FindTextureFormats();
void ReportDeviceCaps(const std::string& Device);
void TextureMemoryExhausted();
int32_t GetTextureLimit();
float GetDrawScale();
float GetHalfSizeTextureSize();
void EnsureDFG();
// Mode 1 DFG to DG, 2 DG to DFG, 3 and 4 the same with the z-buffers;
// the answer is DFG.
DDS CopyDGDFG(int32_t& Mode);

// ---- Presenting ----
inline constexpr int32_t kPresentCentred = 0;
inline constexpr int32_t kPresentStretched = 1;
inline constexpr int32_t kPresentNothing = 2;
// The raster waits give up after this many milliseconds of the clock.
inline constexpr uint32_t kRasterWaitLimitMs = 50;
void PresentDG(const RECT& Rect, bool WaitVsink, bool ForceBorders);
int32_t PreparePresent(const RECT& Rect, RECT& ScreenRect, RECT& SrcRect);
int32_t GetPresentRects(const RECT& Rect, RECT& ScreenRect, RECT& SrcRect);
void BltDGToPrimary(bool WaitVsink, const RECT& ScreenRect, const RECT& SrcRect);
void StretchDGToClient();
void PaintClientBorders(RECT& ScreenRect, RECT& SrcRect, bool Force);
// Color in window order 0x00BBGGRR; Rect in screen pixels.
void FillClientRect(const platform::Window* Client, const RECT& Rect, int32_t Color);
void WaitVBlank();
bool CanReadScanLine();
int32_t WaitScanLine(int32_t Line, int32_t Span, int32_t ScreenLines);
int32_t WaitScanLineRect(const RECT& Rect, int32_t Lead, int32_t ScreenLines);
void BltDGToPrimaryVsync(const RECT& ScreenRect, const RECT& SrcRect);

// ---- Drawing on surfaces and reports ----
inline constexpr int32_t kShapeBox = 0;
inline constexpr int32_t kShapeRoundedBox = 1;
inline constexpr int32_t kShapeEllipse = 2;
inline constexpr int32_t kShapeLine = 3;
void BltDDS(const DDS& Dest, const DDS& Src, int32_t DX, int32_t DY, int32_t Width, int32_t Height,
            int32_t SX, int32_t SY, bool ColorKey, bool Center);
// Color is a pixel value in the surface's format.
void FillDDS(const DDS& Surface, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Color,
             bool Center);
// Colours in window order 0x00BBGGRR.
void DrawDDSShape(const DDS& Surface, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                  int32_t Kind, int32_t Color, int32_t DrawWidth, int32_t DrawStyle, bool Fill,
                  int32_t FillColor);
void DrawDDSText(const DDS& Surface, int32_t X, int32_t Y, const std::u16string& Text,
                 std::optional<int32_t> ForeColor = {}, const platform::SurfaceFont* Font = nullptr);
void DrawDDSTextLines(const DDS& Surface, int32_t X, int32_t Y, int32_t LineStep,
                      const std::u16string& Text, std::optional<int32_t> ForeColor = {},
                      const platform::SurfaceFont* Font = nullptr);
void DrawDebugText(const std::u16string& Text, int32_t X, int32_t Y);
void ReportVRAM();
int32_t GetTotalVideoMemoryKB(int32_t Caps);

// ---- Surfaces and pixel formats ----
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
DDS CreateOffscreenDDS(int32_t Width, int32_t Height, bool SystemMemory, int32_t ExtraCaps);
void SetDDSColorKey(const DDS& surface, bool UseColor, int32_t Color);
int32_t ToPixelColor(int32_t format, int32_t Color);
int32_t ColorRGBA(float Red, float Green, float Blue, float Alpha);

// ---- Blit rectangles and clipping ----
RECT MakeRect(int32_t Width, int32_t Height, int32_t Left, int32_t Top);
RECT MoveRect(const RECT& Source, int32_t X, int32_t Y);
RECT GetDDSRect(const DDS& surface);
// True when nothing is left to copy.
bool ClipRect(const RECT& Bounds, int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height,
              int32_t& OffsetX, int32_t& OffsetY);
bool ClipBltRects(const RECT& DestBounds, const RECT& SrcBounds, int32_t& DX, int32_t& DY,
                  int32_t& Width, int32_t& Height, int32_t& SX, int32_t& SY);
bool ClipStretchRects(const RECT& Bounds, RECT& Dest, RECT& Src);

}  // namespace tw::spLibDraw
