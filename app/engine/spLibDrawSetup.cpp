// DirectDraw set-up: the windowed object for off-screen surfaces, or a
// display mode in full screen or a window with the primary surface, its
// clipper and the back buffers; re-initialisation, full-screen switching
// and the primary surface's ready test.
#include <cmath>

#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "util/ApiDialogs.h"

namespace tw::spLibDraw {
namespace {

int32_t HalfRounded(int32_t v) { return NearestInt(v * 0.5); }

// Does nothing for a null form or for one that does not implement WindowStateControl, since the
// cast then gives null.
void SetState(platform::Form* form, platform::WindowState state) {
  if (auto* c = dynamic_cast<WindowStateControl*>(form)) c->SetWindowState(state);
}

// The DirectDraw object of the root, replacing whatever an earlier set-up
// made. False without a connected main window.
bool Recreate(spLib*& lib) {
  lib = spLibSharedIfAny();
  if (lib == nullptr || lib->MainForm() == nullptr) return false;
  lib->DirectDrawExit(true);
  EngineShared& s = Shared();
  // DDraw may still be null after a true answer, so callers test it before each use.
  s.DDraw = s.DX7 != nullptr ? s.DX7->DirectDrawCreate("") : nullptr;
  return true;
}

// Reads the depth once and keeps it; a failed read leaves 0 and is tried again at the next set-up.
// It has to run before SetDisplayMode, or it would record the depth of the full-screen mode
// instead of the desktop's.
void ReadDesktopBits() {
  DrawGlobals& g = Globals();
  if (g.DesktopBits != 0 || Shared().DDraw == nullptr) return;
  platform::DisplayMode mode;
  if (Shared().DDraw->GetDisplayMode(mode) == platform::kDDOk) g.DesktopBits = mode.bits;
}

}  // namespace

// Null without a root, without a main window, or when the main window is not a platform::Form.
// Callers handle all three alike.
platform::Form* MainWindowForm() {
  spLib* lib = spLibSharedIfAny();
  if (lib == nullptr) return nullptr;
  return dynamic_cast<platform::Form*>(lib->MainForm());
}

// Makes only the DirectDraw object at the normal cooperative level, with no primary, clipper or
// mode change. InitCount rises even if the object could not be made, and from then on
// DirectDrawReInit no longer turns back.
void DirectDrawInitWindowed() {
  spLib* lib = nullptr;
  if (!Recreate(lib)) return;
  ReadDesktopBits();
  if (Shared().DDraw != nullptr)
    Shared().DDraw->SetCooperativeLevel(lib->MainForm()->Handle(), platform::kDDSCLNormal);
  ++Globals().InitCount;
}

// The order matters: the old objects go first, then depth and full screen are settled, then the
// window and display mode, and only then the surfaces that depend on that mode. Without a main
// window nothing changes.
void DirectDrawInit(int32_t Width, int32_t Height, int32_t PixelBits, int32_t RefreshRate,
                    bool Fullscreen, bool HALGraphics, bool Direct3DDevice, bool AttachZBuffer,
                    bool TextureCompress, bool Disable32BitTexture, bool HalfSize,
                    bool DFGDoubleZBuffer) {
  spLib* lib = nullptr;
  if (!Recreate(lib)) return;
  EngineShared& s = Shared();
  DrawGlobals& g = Globals();
  const platform::WindowHandle handle = lib->MainForm()->Handle();
  platform::Form* form = MainWindowForm();
  const bool picture = form != nullptr && ApiDialogs::hasPictureBox(*form);

  // Only the mode and the window are halved. The settings keep the size as given, so with
  // 1600x1200 the mode is 800x600 while a re-initialisation starts from 1600x1200 again and does
  // not halve twice.
  const int32_t w = HalfSize ? HalfRounded(Width) : Width;
  const int32_t h = HalfSize ? HalfRounded(Height) : Height;
  ReadDesktopBits();
  // Empty places in the list take the desktop's depth and keep it for later set-ups.
  for (int32_t& bits : g.PixelBitsList)
    if (bits == 0) bits = g.DesktopBits;
  // Zero asks for a choice: the first depth in list order that the display offers at this size
  // wins. If none fits, PixelBits stays 0.
  if (PixelBits == 0) {
    for (int32_t bits : g.PixelBitsList) {
      if (HasDisplayMode(w, h, bits)) {
        PixelBits = bits;
        break;
      }
    }
  }
  // Full screen quietly becomes a window for a form with a picture box or a mode the display
  // lacks. The stored settings then say windowed as well.
  if (Fullscreen && (picture || !HasDisplayMode(w, h, PixelBits))) Fullscreen = false;

  if (Fullscreen) {
    // The window leaves the maximized state before it is resized for full screen. WasMaximized
    // carries that over to the set-up that returns to a window.
    if (form != nullptr && form->State() == platform::WindowState::Maximized) {
      SetState(form, platform::WindowState::Normal);
      g.WasMaximized = true;
    }
    ApiDialogs::SetupForm(form, std::nullopt, std::nullopt, w, h, std::nullopt, std::nullopt,
                          std::nullopt, true, true);
    if (s.DDraw != nullptr) {
      s.DDraw->SetCooperativeLevel(handle, platform::kDDSCLFullscreenExclusive);
      // A refused refresh rate should not cost the whole mode, so a second try passes 0 and leaves
      // the rate to the driver.
      if (s.DDraw->SetDisplayMode(w, h, PixelBits, RefreshRate, 0) != platform::kDDOk)
        s.DDraw->SetDisplayMode(w, h, PixelBits, 0, 0);
    }
  } else {
    if (s.DDraw != nullptr) s.DDraw->SetCooperativeLevel(handle, platform::kDDSCLNormal);
    if (form != nullptr && !picture) {
      const bool bare = ApiDialogs::DTWidth() == w;
      ApiDialogs::SetupForm(form, std::nullopt, std::nullopt, w, h, std::nullopt, std::nullopt,
                            std::nullopt, bare);
      ApiDialogs::SetupForm(form, std::nullopt, std::nullopt, w, h);
      ApiDialogs::FormToCenter(*form);
    }
    // DisplaySettings still holds the previous set-up here, so this branch runs only when leaving
    // full screen.
    if (form != nullptr && g.DisplaySettings.Fullscreen) {
      ApiDialogs::SetupForm(form, std::nullopt, std::nullopt, w, h, std::nullopt, std::nullopt,
                            std::nullopt, ApiDialogs::DTWidth() == w, false);
      // Brings a window whose top edge ended up above the screen back to the corner, where its
      // title bar can be reached.
      if (form->WindowRect().top < 0) ApiDialogs::SetupForm(form, 0, 0);
      // Maximizing comes after the resizing above, and clearing the flag makes it happen once per
      // return from full screen.
      if (g.WasMaximized) {
        SetState(form, platform::WindowState::Maximized);
        g.WasMaximized = false;
      }
    }
  }

  s.DDPrimary = CreatePrimary();
  s.DDClipper.reset();
  if (s.DDraw != nullptr && s.DDraw->CreateClipper(0, s.DDClipper) == platform::kDDOk) {
    // The clipper follows the same client that the presenting code aims at, so blits stay inside
    // it and off windows that cover it. A picture centred in a smaller client depends on this.
    s.DDClipper->SetWindow(form != nullptr ? ApiDialogs::Client(*form) : nullptr);
    if (s.DDPrimary != nullptr) s.DDPrimary->SetClipper(s.DDClipper);
  }
  // Stored only now because the branch above needs the old Fullscreen value. PixelBits and
  // Fullscreen go in as settled, Width and Height as requested.
  g.DisplaySettings = {Width,          Height,           PixelBits,     RefreshRate,
                       Fullscreen,     HALGraphics,      Direct3DDevice, AttachZBuffer,
                       TextureCompress, Disable32BitTexture, HalfSize,   DFGDoubleZBuffer};
  CreateDG(false);
}

// Omitted values come from the last set-up, so a call without arguments rebuilds everything as it
// was. Gives 1, with nothing touched, when the full-screen mode is not offered, else 0. That
// includes the case where no set-up has happened yet and nothing is done.
int32_t DirectDrawReInit(std::optional<int32_t> Width, std::optional<int32_t> Height,
                         std::optional<int32_t> PixelBits, std::optional<int32_t> RefreshRate,
                         std::optional<bool> Fullscreen, std::optional<bool> HALGraphics,
                         std::optional<bool> Direct3DDevice, std::optional<bool> AttachZBuffer,
                         std::optional<bool> TextureCompress,
                         std::optional<bool> Disable32BitTexture, std::optional<bool> HalfSize,
                         std::optional<bool> DFGDoubleZBuffer) {
  const DrawGlobals& g = Globals();
  if (g.InitCount == 0) return 0;
  const DisplaySettingsRec& d = g.DisplaySettings;
  const int32_t w = Width.value_or(d.Width), h = Height.value_or(d.Height);
  const int32_t bits = PixelBits.value_or(d.PixelBits);
  const bool full = Fullscreen.value_or(d.Fullscreen);
  // Depth 0 skips the test because DirectDrawInit chooses the depth itself.
  if (bits != 0 && full && !HasDisplayMode(w, h, bits)) return 1;
  DirectDrawInit(w, h, bits, RefreshRate.value_or(d.RefreshRate), full,
                 HALGraphics.value_or(d.HALGraphics), Direct3DDevice.value_or(d.Direct3DDevice),
                 AttachZBuffer.value_or(d.AttachZBuffer),
                 TextureCompress.value_or(d.TextureCompress),
                 Disable32BitTexture.value_or(d.Disable32BitTexture), HalfSize.value_or(d.HalfSize),
                 DFGDoubleZBuffer.value_or(d.DFGDoubleZBuffer));
  return 0;
}

// False means that nothing was tried. True means that the switch was started; DirectDrawInit may
// still fall back to a window, so IsFullScreen tells the outcome.
bool SetFullScreen(bool Fullscreen) {
  if (Fullscreen == IsFullScreen()) return false;
  if (Fullscreen && !CanFullScreen()) return false;
  DirectDrawReInit(std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fullscreen);
  return true;
}

bool IsFullScreen() { return Globals().DisplaySettings.Fullscreen; }

int32_t GetInitCount() { return Globals().InitCount; }

// Tests the mode against the size in DGInfo, not the requested size in the settings. When already
// in full screen it answers without asking the display.
bool CanFullScreen() {
  if (IsFullScreen()) return true;
  platform::Form* form = MainWindowForm();
  if (form == nullptr || ApiDialogs::hasPictureBox(*form)) return false;
  const DrawGlobals& g = Globals();
  return HasDisplayMode(g.DGInfo.Width, g.DGInfo.Height, g.DisplaySettings.PixelBits);
}

// Needs an exact match of all three values. Without DirectDraw, or when the listing fails, no mode
// counts as present, which leads DirectDrawInit to a window.
bool HasDisplayMode(int32_t Width, int32_t Height, int32_t PixelBits) {
  const auto& dd = Shared().DDraw;
  std::vector<platform::DisplayMode> modes;
  if (dd == nullptr || dd->EnumDisplayModes(0, modes) != platform::kDDOk) return false;
  for (const platform::DisplayMode& m : modes)
    if (m.width == Width && m.height == Height && m.bits == PixelBits) return true;
  return false;
}

// More than a test: a lost primary sets off a full re-initialisation, which replaces the shared
// surfaces. It answers false even after a successful rebuild, so the caller skips this picture and
// the next call finds the new primary.
bool IsPrimaryReady() {
  const DDS primary = Shared().DDPrimary;
  if (primary == nullptr) return false;
  if (primary->IsLost() == platform::kDDOk) return true;
  // While another program holds the display exclusively a rebuild would fail, so it waits for a
  // later call.
  if (TestCooperative()) DirectDrawReInit();
  return false;
}

bool TestCooperative() {
  const auto& dd = Shared().DDraw;
  return dd != nullptr && dd->TestCooperativeLevel() == platform::kDDOk;
}

DDS CreatePrimary() {
  const auto& dd = Shared().DDraw;
  if (dd == nullptr) return nullptr;
  platform::SurfaceDesc req;
  // Only the caps are given: a primary takes its size and pixel format from the current display
  // mode.
  req.flags = platform::kDDSDCaps;
  req.caps = platform::kDDSCapsPrimarySurface;
  DDS s;
  if (dd->CreateSurface(req, s) != platform::kDDOk) return nullptr;
  return s;
}

}  // namespace tw::spLibDraw
