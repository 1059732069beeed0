// A main window, a screen and a DirectX root for the drawing module's
// set-up and presenting tests: the form is a plain record with a caption
// frame, menus and an optional "Picture1" client; the screen is 1024 x 768
// unless a test says otherwise; the root hands out a DirectDraw object the
// test may shape before the set-up uses it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/clock.h"
#include "platform/directx.h"
#include "platform/runtime_controls.h"
#include "platform/window.h"

namespace tw::test {

class TestScreen final : public platform::Desktop {
 public:
  double ScreenWidthTwips() override { return width * 15.0; }
  double ScreenHeightTwips() override { return height * 15.0; }
  int32_t width = 1024;
  int32_t height = 768;
};

// A clock that moves `step` milliseconds each time it is read, so that
// polls end on their time limit.
class MovingClock final : public platform::Clock {
 public:
  MovingClock() { platform::SetClock(this); }
  ~MovingClock() override { platform::SetClock(nullptr); }
  uint32_t Milliseconds() override {
    ++reads;
    return ms += step;
  }
  void Sleep(uint32_t d) override { ms += d; }
  uint32_t ms = 0;
  uint32_t step = 0;
  int64_t reads = 0;
};

class TestFont final : public platform::Font {
 public:
  std::u16string Name() const override { return name; }
  void SetName(std::u16string_view face) override { name = face; }
  int32_t Size() const override { return size; }
  void SetSize(int32_t points) override { size = points; }
  int32_t Charset() const override { return charset; }
  void SetCharset(int32_t c) override { charset = c; }
  std::u16string name = u"ＭＳ ゴシック";
  int32_t size = 9;
  int32_t charset = 128;
};

// A child window at (left, top) of its form's client.
class ChildWindow final : public platform::Window {
 public:
  explicit ChildWindow(const platform::Window* parent) : parent_(parent) {}
  platform::ScreenRect WindowRect() const override {
    int32_t x = 0, y = 0;
    ClientToScreen(x, y);
    return {x, y, x + width, y + height};
  }
  void ClientSize(int32_t& w, int32_t& h) const override { w = width, h = height; }
  void ClientToScreen(int32_t& x, int32_t& y) const override {
    parent_->ClientToScreen(x, y);
    x += left;
    y += top;
  }
  double LeftTwips() const override { return left * 15.0; }
  double TopTwips() const override { return top * 15.0; }
  double ScaleWidth() const override { return width; }
  double ScaleHeight() const override { return height; }
  int32_t SetWindowPos(int32_t, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t) override {
    left = x, top = y, width = w, height = h;
    return 1;
  }
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override { left = x, top = y, width = w, height = h; }
  int32_t left = 0, top = 0, width = 0, height = 0;

 private:
  const platform::Window* parent_;
};

class NamedControl final : public platform::Control {
 public:
  NamedControl(std::u16string n, platform::Window* w, bool menu) : name(std::move(n)), window(w), menu(menu) {}
  std::u16string Name() const override { return name; }
  bool IsMenuItem() const override { return menu; }
  void SetVisible(bool v) override { visible = v; }
  bool SetFont(const platform::Font&) override { return window != nullptr; }
  platform::Window* AsWindow() override { return window; }
  std::u16string name;
  platform::Window* window;
  bool menu;
  bool visible = true;
};

// The main window: outer frame 8 pixels a side and a 30-pixel caption
// while it has its caption.
class DisplayForm final : public platform::HostForm,
                          public platform::Form,
                          public spLibDraw::WindowStateControl {
 public:
  DisplayForm() : picture_(this), menu_(u"mnuFile", nullptr, true), box_(u"Picture1", &picture_, false) {}

  // HostForm
  platform::WindowHandle Handle() const override { return 0x4321; }
  platform::AddStatus AddControl(platform::ControlKind kind, const std::u16string& name,
                                 platform::RuntimeControl*& out) override {
    return host_.AddControl(kind, name, out);
  }
  void RemoveControl(const std::u16string& name) override { host_.RemoveControl(name); }

  // Window
  platform::ScreenRect WindowRect() const override {
    return {left, top, left + clientW + 2 * Side(), top + clientH + Side() + Caption_()};
  }
  void ClientSize(int32_t& w, int32_t& h) const override { w = clientW, h = clientH; }
  void ClientToScreen(int32_t& x, int32_t& y) const override {
    x += left + Side();
    y += top + Caption_();
  }
  double LeftTwips() const override { return left * 15.0; }
  double TopTwips() const override { return top * 15.0; }
  double ScaleWidth() const override { return clientW * 15.0; }
  double ScaleHeight() const override { return clientH * 15.0; }
  int32_t SetWindowPos(int32_t, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) override {
    if ((flags & platform::kPosNoMove) == 0) {
      if (refuseMoves > 0) --refuseMoves;
      else left = x, top = y;
    }
    if ((flags & platform::kPosNoSize) == 0) {
      clientW = w - 2 * Side();
      clientH = h - Side() - Caption_();
    }
    return 1;
  }
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override {
    SetWindowPos(0, x, y, w, h, 0);
  }

  // Form
  platform::WindowState State() const override { return state; }
  bool IsTopmost() const override { return false; }
  std::u16string Caption() const override { return u"Tintwick"; }
  void SetCaption(std::u16string_view) override { captioned = true; }
  void RemoveCaptionFrame() override { captioned = false; }
  platform::Font& FormFont() override { return font_; }
  std::vector<platform::Control*> Controls() override {
    std::vector<platform::Control*> out{&menu_};
    if (hasPicture) out.push_back(&box_);
    return out;
  }
  void StartSystemMove() override {}

  void SetWindowState(platform::WindowState s) override { state = s; }

  bool MenusVisible() const { return menu_.visible; }
  ChildWindow& Picture() { return picture_; }

  int32_t left = 100, top = 50, clientW = 640, clientH = 480;
  bool captioned = true;
  bool hasPicture = false;
  // The next moves are ignored (a window manager keeping its place).
  int32_t refuseMoves = 0;
  platform::WindowState state = platform::WindowState::Normal;

 private:
  int32_t Side() const { return captioned ? 8 : 0; }
  int32_t Caption_() const { return captioned ? 30 : 0; }
  platform::HeadlessForm host_;
  ChildWindow picture_;
  NamedControl menu_;
  NamedControl box_;
  TestFont font_;
};

class TestDirectX7 final : public platform::DirectX7 {
 public:
  std::shared_ptr<platform::DirectDraw> DirectDrawCreate(const std::string&) override {
    auto dd = std::make_shared<platform::DirectDraw>();
    if (shape) shape(*dd);
    last = dd;
    return dd;
  }
  std::function<void(platform::DirectDraw&)> shape;
  std::shared_ptr<platform::DirectDraw> last;
};

// An engine connected to a DisplayForm; the drawing module's globals are
// fresh for each test and put back afterwards.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDesktop(&screen);
    spLib::SetCpuProbe([] { return 2; });
    spLib::SetExitHandler([](int) {});
    directx = std::make_shared<TestDirectX7>();
    platform::SetDirectX7Factory([this] { return directx; });
    saved_ = spLibDraw::Globals();
    spLibDraw::Globals() = {};
    ReopenSpLibShared();
    lib = spLibShared();
    lib->Connect(&form);
  }
  void TearDown() override {
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    spLibDraw::Globals() = saved_;
    platform::SetDirectX7Factory(nullptr);
    spLib::SetExitHandler(nullptr);
    spLib::SetCpuProbe(nullptr);
    platform::SetDesktop(nullptr);
  }
  platform::DirectDraw& DD() { return *Shared().DDraw; }

  // The full set-up as the frame pump makes it, windowed unless asked.
  void Init(int32_t w, int32_t h, bool full = false, bool d3d = false, bool zbuffer = false,
            bool half = false) {
    spLibDraw::DirectDrawInit(w, h, 0, 0, full, false, d3d, zbuffer, false, false, half, false);
  }

  TestScreen screen;
  DisplayForm form;
  std::shared_ptr<TestDirectX7> directx;
  spLib* lib = nullptr;

 private:
  spLibDraw::DrawGlobals saved_;
};

// The pixel at (x, y) of a 32-bit surface.
inline uint32_t Pixel(const platform::SurfaceRef& s, int32_t x, int32_t y) {
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  if (s == nullptr || s->Lock(mem, pitch) != platform::kDDOk) return 0xDEADBEEF;
  uint32_t v = 0;
  std::memcpy(&v, mem + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
  s->Unlock();
  return v;
}

}  // namespace tw::test
