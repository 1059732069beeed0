// The drawing module's DirectDraw set-up, display modes, back buffers and
// Direct3D device report.
#include <gtest/gtest.h>

#include "app/engine/display_fixture.h"

namespace tw {
namespace {

using platform::DisplayMode;
using platform::WindowState;
using test::DisplayTest;
namespace draw = spLibDraw;

// DirectDrawReInit answers 0 before any set-up just as it does on success, so the null object and
// the count show that nothing was made. The count rises once for each completed set-up.
TEST_F(DisplayTest, WindowedSetUpMakesOnlyTheDirectDrawObject) {
  EXPECT_EQ(draw::DirectDrawReInit(), 0) << "before any set-up";
  EXPECT_EQ(Shared().DDraw, nullptr);
  EXPECT_EQ(draw::GetInitCount(), 0);

  draw::DirectDrawInitWindowed();
  ASSERT_NE(Shared().DDraw, nullptr);
  EXPECT_EQ(DD().levelCalls, (std::vector<int32_t>{8}));
  EXPECT_FALSE(draw::IsPrimaryReady());
  EXPECT_EQ(draw::GetInitCount(), 1);
  EXPECT_EQ(draw::Globals().DesktopBits, 32);
  EXPECT_EQ(Shared().DG, nullptr);
  EXPECT_EQ(Shared().DDClipper, nullptr);
  EXPECT_NE(draw::CreateDDS32(4, 4), nullptr) << "surfaces can be made";

  // A second set-up releases the first object.
  std::weak_ptr<platform::DirectDraw> first = Shared().DDraw;
  draw::DirectDrawInitWindowed();
  // The weak pointer expires only if no other owner is left, so a reference kept anywhere to the
  // old object would show here.
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(draw::GetInitCount(), 2);

  // No window: nothing.
  lib->UnConnect();
  draw::DirectDrawInitWindowed();
  EXPECT_EQ(Shared().DDraw, nullptr);
  // A set-up that finds no window is not counted.
  EXPECT_EQ(draw::GetInitCount(), 2);
}

// Zeros in the list are replaced by the desktop depth, here 32, giving {32, 16, 32, 32, 32}. The
// first entry with a mode of the requested size wins. In the second case 32 bits exist at 1024 x
// 768 but not at 640 x 480, so 16 is taken; in the third only 8 bits exist at that size, which is
// not listed, and the result is 0.
TEST_F(DisplayTest, DepthComesFromTheListInOrder) {
  struct Case {
    std::vector<DisplayMode> modes;
    int32_t chosen;
  } cases[] = {
      {{{1024, 768, 32, 0}, {640, 480, 32, 0}, {640, 480, 16, 0}}, 32},
      {{{1024, 768, 32, 0}, {640, 480, 16, 0}}, 16},
      {{{1024, 768, 32, 0}, {640, 480, 8, 0}}, 0},
  };
  for (const Case& c : cases) {
    // The shape is applied to the DirectDraw object that Init makes, so it has to be in place
    // before Init. The list is written again for each case because the set-up replaces its zeros.
    directx->shape = [&](platform::DirectDraw& dd) { dd.modes = c.modes; };
    int32_t list[5] = {0, 16, 0, 0, 0};
    std::copy(list, list + 5, draw::Globals().PixelBitsList);
    Init(640, 480, true);
    const auto& g = draw::Globals();
    EXPECT_EQ(g.DisplaySettings.PixelBits, c.chosen);
    EXPECT_EQ(std::vector<int32_t>(g.PixelBitsList, g.PixelBitsList + 5),
              (std::vector<int32_t>{32, 16, 32, 32, 32}));
    // A depth of 0 always ends in a window.
    EXPECT_EQ(g.DisplaySettings.Fullscreen, c.chosen != 0);
    if (c.chosen != 0)
      EXPECT_EQ(DD().modeRequests, (std::vector<DisplayMode>{{640, 480, c.chosen, 0}}));
    else
      EXPECT_TRUE(DD().modeRequests.empty());
  }
}

TEST_F(DisplayTest, HalfSizeFullScreenSetsTheHalvedModeAndRetriesTheDefaultRate) {
  // The added mode has the halved size and rate 0. Without it there would be no 320 x 240 mode to
  // switch to, and the request at rate 85 has to fail before the one at rate 0 succeeds.
  directx->shape = [](platform::DirectDraw& dd) { dd.modes.push_back({320, 240, 32, 0}); };
  draw::DirectDrawInit(640, 480, 32, 85, true, false, false, false, false, false, true, false);
  EXPECT_EQ(DD().levelCalls.back(), 17);
  EXPECT_EQ(DD().modeRequests, (std::vector<DisplayMode>{{320, 240, 32, 85}, {320, 240, 32, 0}}));
  EXPECT_EQ(DD().current.width, 320);
  const auto& g = draw::Globals();
  // Settings keep the full size while DGInfo holds the halved one; code that needs the real size
  // of the buffer must take it from DGInfo.
  EXPECT_EQ(g.DisplaySettings.Width, 640) << "stored as requested";
  EXPECT_TRUE(g.DisplaySettings.Fullscreen);
  EXPECT_EQ(g.DGInfo.Width, 320);
  EXPECT_EQ(g.DGInfo.Height, 240);
  EXPECT_EQ(draw::GetDrawScale(), 0.5f);
  EXPECT_EQ(draw::GetHalfSizeTextureSize(), 32.0f);
  EXPECT_FALSE(form.captioned);
  EXPECT_FALSE(form.MenusVisible());
  EXPECT_EQ(form.clientW, 320);
  // The primary surface covers the new mode; the back buffers count one
  // set-up.
  EXPECT_EQ(draw::GetDDSRect(Shared().DDPrimary), (RECT{0, 0, 320, 240}));
  EXPECT_EQ(draw::GetInitCount(), 1);

  // 641 halves to 320 (halves to even).
  draw::DirectDrawInit(641, 481, 32, 0, true, false, false, false, false, false, true, false);
  EXPECT_EQ(DD().modeRequests.back(), (DisplayMode{320, 240, 32, 0}));
}

TEST_F(DisplayTest, WindowedFullSetUpShapesAndCentresTheWindow) {
  Init(640, 480);
  EXPECT_EQ(DD().levelCalls, (std::vector<int32_t>{8}));
  EXPECT_TRUE(form.captioned) << "desktop wider than the window";
  EXPECT_EQ(form.clientW, 640);
  EXPECT_EQ(form.clientH, 480);
  // The frame adds 16 columns and 38 rows to the client, and the whole window is centred, not the
  // client: (1024 - 656) / 2 = 184 and (768 - 518) / 2 = 125.
  const platform::ScreenRect r = form.WindowRect();
  EXPECT_EQ(r.left, (1024 - (640 + 16)) / 2);
  EXPECT_EQ(r.top, (768 - (480 + 38)) / 2);
  ASSERT_NE(Shared().DDPrimary, nullptr);
  EXPECT_EQ(Shared().DDPrimary->GetClipper(), Shared().DDClipper);
  EXPECT_EQ(Shared().DDClipper->GetWindow(), static_cast<platform::Window*>(&form));
  EXPECT_TRUE(draw::IsPrimaryReady());
  EXPECT_EQ(draw::GetInitCount(), 1);

  // A window as wide as the desktop loses its frame.
  Init(1024, 700);
  EXPECT_FALSE(form.captioned);

  // A picture-box client: the window is left alone, the clipper takes the
  // picture box, and full screen is refused.
  form.hasPicture = true;
  form.Picture().width = 320;
  form.Picture().height = 240;
  // An odd width on purpose: a set-up that shaped the window would change it to 640.
  form.clientW = 900;
  Init(640, 480, true);
  EXPECT_EQ(form.clientW, 900);
  EXPECT_FALSE(draw::IsFullScreen());
  EXPECT_EQ(Shared().DDClipper->GetWindow(), &form.Picture());
  EXPECT_FALSE(draw::CanFullScreen());
  EXPECT_FALSE(draw::SetFullScreen(true));
}

// SetFullScreen answers true only when it really switches, and each switch costs one full set-up,
// as the count shows. A maximized window is made normal on the way in; WasMaximized remembers
// this, and leaving full screen restores the state and clears the flag.
TEST_F(DisplayTest, FullScreenSwitchingAndLeavingRestoresTheWindow) {
  Init(640, 480);
  EXPECT_FALSE(draw::SetFullScreen(false)) << "already windowed";
  EXPECT_EQ(draw::GetInitCount(), 1);
  ASSERT_TRUE(draw::CanFullScreen());

  form.state = WindowState::Maximized;
  EXPECT_TRUE(draw::SetFullScreen(true));
  EXPECT_TRUE(draw::IsFullScreen());
  EXPECT_EQ(form.state, WindowState::Normal);
  EXPECT_TRUE(draw::Globals().WasMaximized);
  EXPECT_EQ(draw::GetInitCount(), 2);
  EXPECT_TRUE(draw::CanFullScreen());
  EXPECT_FALSE(draw::SetFullScreen(true)) << "already full screen";
  EXPECT_EQ(draw::GetInitCount(), 2);

  form.top = -40;  // pushed above the screen
  EXPECT_TRUE(draw::SetFullScreen(false));
  EXPECT_FALSE(draw::IsFullScreen());
  EXPECT_EQ(form.state, WindowState::Maximized);
  EXPECT_FALSE(draw::Globals().WasMaximized);
  EXPECT_TRUE(form.MenusVisible());
  EXPECT_EQ(DD().levelCalls.back(), 8);
}

TEST_F(DisplayTest, WindowPushedAboveTheScreenMovesToTheCorner) {
  // Leaving full screen with a window that the centring does not move.
  Init(640, 480, true);
  ASSERT_TRUE(draw::IsFullScreen());
  form.top = -100;
  // The one refused move is used up by the centring, so the window is still above the screen when
  // its position is checked. The following move to the corner then succeeds.
  form.refuseMoves = 1;
  EXPECT_TRUE(draw::SetFullScreen(false));
  EXPECT_EQ(form.WindowRect().top, 0);
  EXPECT_EQ(form.WindowRect().left, 0);
}

TEST_F(DisplayTest, ReInitKeepsSettingsAndRefusesAMissingMode) {
  Init(640, 480, false, true, true);
  // A copy, because the second DirectDrawReInit changes the settings in place.
  const auto before = draw::Globals().DisplaySettings;
  // An omitted value keeps the stored setting. Full screen at 24 bits has no matching mode, so the
  // call answers 1 before any set-up is done and the count stays at 1.
  EXPECT_EQ(draw::DirectDrawReInit(std::nullopt, std::nullopt, 24, std::nullopt, true), 1);
  EXPECT_EQ(draw::GetInitCount(), 1);
  EXPECT_EQ(draw::DirectDrawReInit(800, 600), 0);
  const auto& after = draw::Globals().DisplaySettings;
  EXPECT_EQ(after.Width, 800);
  EXPECT_EQ(after.Direct3DDevice, before.Direct3DDevice);
  EXPECT_EQ(after.AttachZBuffer, before.AttachZBuffer);
  EXPECT_EQ(draw::GetInitCount(), 2);
}

// IsPrimaryReady does more than ask: with a lost primary it tests the cooperative level and, once
// the display can be regained, runs the set-up again. That call still answers false, so its caller
// skips one round; the next call answers true. While the level test fails, nothing is rebuilt.
TEST_F(DisplayTest, LostPrimaryRebuildsOnlyWhenTheDisplayCanBeRegained) {
  Init(640, 480);
  Shared().DDPrimary->SetLost(true);
  DD().cooperativeAnswer = platform::kDDErrNoExclusiveMode;
  EXPECT_FALSE(draw::TestCooperative());
  EXPECT_FALSE(draw::IsPrimaryReady());
  EXPECT_EQ(draw::GetInitCount(), 1);
  DD().cooperativeAnswer = platform::kDDOk;
  EXPECT_FALSE(draw::IsPrimaryReady()) << "this test rebuilds";
  EXPECT_EQ(draw::GetInitCount(), 2);
  EXPECT_TRUE(draw::IsPrimaryReady());
}

TEST_F(DisplayTest, BackBufferIsFilledAndTheSoftwareDeviceReports) {
  draw::Globals().BackColor = 0x123456;
  // Of the flags, the sixth argument asks for HAL graphics, the seventh for the Direct3D device,
  // the eighth for a z-buffer and the last for the second buffer DFG.
  spLibDraw::DirectDrawInit(640, 480, 0, 0, false, false, true, true, false, false, false, true);
  const auto& g = draw::Globals();
  EngineShared& s = Shared();
  ASSERT_NE(s.DG, nullptr);
  // The last pixel of the last row shows that the fill reached the whole buffer.
  EXPECT_EQ(test::Pixel(s.DG, 639, 479), 0x123456u);
  EXPECT_EQ(g.DGInfo.Memory, 0) << "without HAL graphics the back buffer is in system memory";
  EXPECT_EQ(g.D3DDeviceType, 1);
  ASSERT_NE(s.D3DDevice, nullptr);
  EXPECT_EQ(s.D3DDevice->DeviceId(), platform::kRGBDeviceId);
  ASSERT_NE(s.DGZBuffer, nullptr);
  EXPECT_EQ(draw::GetDDSInfo(s.DGZBuffer).Memory, 0);
  EXPECT_EQ(s.DG->Attached().size(), 1u);
  ASSERT_NE(s.DFG, nullptr);
  EXPECT_NE(s.DFGZBuffer, nullptr);
  EXPECT_FALSE(g.NoZBuffer);
  EXPECT_FALSE(g.NoDoubleZBuffer);
  EXPECT_TRUE(g.TextureFormat8888 && g.TextureFormat4444 && g.TextureFormat1555);
  EXPECT_FALSE(g.TextureFormatDG) << "the device has no 32-bit RGB texture";
  EXPECT_EQ(g.TextureMaxWidth, 2048);
  EXPECT_EQ(g.TextureLimit, 0);
  EXPECT_EQ(g.FilterLevel, 2);
  // The lists are compared in full, so the order of the lines and the line break after each are
  // part of what is expected. A capability appears in one list or the other.
  EXPECT_EQ(g.SupportList,
            u"D3D GeometryProcessing\r\nD3D TextureOperate\r\nD3D MultiTextureBlend\r\n"
            u"D3D Tri-LinearFilter\r\nZBuffer\r\nDoubleZBuffer\r\n");
  EXPECT_EQ(g.NonSupportList, u"D3D Rasterization\r\nD3D AntiAreas\r\n");
  EXPECT_EQ(draw::GetInitCount(), 1);
}

// The filter bits pick one level and one line: 0x1 gives level 0 and counts as unsupported, 0x2
// gives level 1, and 0x22 gives level 2. For the raster bits 0x400 alone gives level 1, which is
// still listed as unsupported; only level 2, from 0xC00, moves D3D AntiAreas to the supported
// list.
TEST_F(DisplayTest, CapabilitiesOfTheDescribedDevice) {
  struct Case {
    uint32_t filter, raster;
    int32_t filterLevel, anti;
    const char16_t* filterLine;
    bool filterSupported;
  } cases[] = {
      {0x1, 0, 0, 0, u"D3D TextureFilter\r\n", false},
      {0x2, 0x400, 1, 1, u"D3D Bi-LinearFilter\r\n", true},
      {0x22, 0xC00, 2, 2, u"D3D Tri-LinearFilter\r\n", true},
  };
  for (const Case& c : cases) {
    directx->shape = [&](platform::DirectDraw& dd) {
      auto& d = dd.direct3d->devices[0];
      d.triCaps.textureFilterCaps = c.filter;
      d.triCaps.rasterCaps = c.raster;
      d.maxTextureAspectRatio = 8;
    };
    Init(640, 480, false, true);
    const auto& g = draw::Globals();
    EXPECT_EQ(g.FilterLevel, c.filterLevel);
    EXPECT_EQ(g.AntiAreasLevel, c.anti);
    EXPECT_TRUE(g.TextureSquareOnly) << "aspect ratio limit below 512";
    const std::u16string& list = c.filterSupported ? g.SupportList : g.NonSupportList;
    EXPECT_NE(list.find(c.filterLine), std::u16string::npos);
    const std::u16string& anti = c.anti == 2 ? g.SupportList : g.NonSupportList;
    EXPECT_NE(anti.find(u"D3D AntiAreas"), std::u16string::npos);
  }

  // A device missing from the enumeration: default bounds, error text.
  directx->shape = [](platform::DirectDraw& dd) { dd.direct3d->devices.clear(); };
  Init(640, 480, false, true);
  const auto& g = draw::Globals();
  EXPECT_EQ(g.TextureMinWidth, 32);
  EXPECT_EQ(g.TextureMaxHeight, 1024);
  EXPECT_EQ(g.SupportList, u"GetDevicesEnum Error");
  EXPECT_EQ(g.NonSupportList, u"GetDevicesEnum Error");
  EXPECT_EQ(g.D3DDeviceType, 0) << "the device cannot be made";
  EXPECT_EQ(Shared().D3DDevice, nullptr);
}

TEST_F(DisplayTest, TextureLimitStepsDownOnExhaustion) {
  directx->shape = [](platform::DirectDraw& dd) {
    dd.direct3d->devices[0].maxTextureWidth = dd.direct3d->devices[0].maxTextureHeight = 256;
  };
  spLibDraw::DirectDrawInit(640, 480, 0, 0, false, false, true, false, true, false, false, false);
  EXPECT_EQ(draw::GetTextureLimit(), 256);
  int released = 0;
  // Each step raises the release event, the last one included, so that listeners can give up their
  // surfaces before textures are made again.
  lib->OnVideoMemoryRelease.Listen([&] { ++released; });
  std::vector<int32_t> limits;
  for (int i = 0; i < 4; ++i) {
    draw::TextureMemoryExhausted();
    limits.push_back(draw::GetTextureLimit());
  }
  // The limit starts at the device maximum of 256 and is halved down to 32. The next step goes
  // straight to 1, which is not a size but the mark for managed textures.
  EXPECT_EQ(limits, (std::vector<int32_t>{128, 64, 32, 1}));
  EXPECT_EQ(released, 4);

  // Without texture compression, a device that textures from non-local
  // memory turns to managed textures at once.
  directx->shape = [](platform::DirectDraw& dd) {
    dd.direct3d->devices[0].devCaps |= platform::kD3DDevCapsTextureNonLocalVidMem;
  };
  Init(640, 480, false, true);
  EXPECT_EQ(draw::Globals().TextureNonLocalKB, 65536);
  draw::TextureMemoryExhausted();
  EXPECT_EQ(draw::GetTextureLimit(), 1);
}

TEST_F(DisplayTest, ThirtyTwoBitTexturesCanBeSwitchedOff) {
  // The tenth argument switches off the 32-bit format alone; 4444 stays available.
  spLibDraw::DirectDrawInit(640, 480, 0, 0, false, false, true, false, false, true, false, false);
  EXPECT_FALSE(draw::Globals().TextureFormat8888);
  EXPECT_TRUE(draw::Globals().TextureFormat4444);
}

TEST_F(DisplayTest, SixteenBitModeOnATwentyFourBitDesktop) {
  for (const bool has32 : {false, true}) {
    directx->shape = [&](platform::DirectDraw& dd) {
      dd.desktop = dd.current = {1024, 768, 24, 0};
      dd.displayFormat = platform::DisplayFormatFor(24);
      dd.modes = {{1024, 768, 24, 0}, {640, 480, 16, 0}};
      if (has32) dd.modes.push_back({640, 480, 32, 0});
    };
    // Cleared so that the 24 expected below can only come from this set-up and not from an earlier
    // one.
    draw::Globals().DesktopBits = 0;
    draw::Globals().BackColor = 0xFFFFFF;
    int32_t list[5] = {16, 0, 0, 0, 0};
    std::copy(list, list + 5, draw::Globals().PixelBitsList);
    spLibDraw::DirectDrawInit(640, 480, 0, 0, true, false, true, false, false, false, false, false);
    const auto& g = draw::Globals();
    EXPECT_EQ(g.DesktopBits, 24);
    EXPECT_EQ(g.PixelBitsList[1], 24);
    EXPECT_EQ(g.DGInfo.PixelBits, 16);
    EXPECT_EQ(g.DGInfo.Format, 565);
    // The fill colour is given in 24 bits and converted to the buffer's format: white becomes
    // 0xFFFF, and a 32-bit read covers two neighbouring pixels. A 16-bit buffer does not rule out
    // 32-bit textures; a 32-bit mode of the requested size decides that.
    EXPECT_EQ(test::Pixel(Shared().DG, 0, 0), 0xFFFFFFFFu) << "two white 565 pixels";
    EXPECT_EQ(g.TextureFormat8888, has32) << "no 32-bit mode of the size: no 32-bit textures";
  }
}

TEST_F(DisplayTest, SecondBufferInAnotherMemoryKindIsDropped) {
  // HAL graphics: DG and its z-buffers in video memory, which then has no
  // room for DFG.
  directx->shape = [](platform::DirectDraw& dd) {
    auto hal = platform::SoftwareRGBDevice();
    hal.deviceId = platform::kHALDeviceId;
    dd.direct3d->devices.push_back(hal);
    // DG takes 640 * 480 * 4 = 1,228,800 bytes and one 16-bit z-buffer 614,400. Of the 2,458,600
    // bytes at most 615,400 then remain, about half of what DFG needs.
    dd.localVideo->total = 640 * 480 * 4 + 2 * 640 * 480 * 2 + 1000;
  };
  spLibDraw::DirectDrawInit(640, 480, 0, 0, false, true, true, true, false, false, false, true);
  const auto& g = draw::Globals();
  EXPECT_EQ(g.DGInfo.Memory, 2);
  EXPECT_EQ(g.D3DDeviceType, 2);
  ASSERT_NE(Shared().D3DDevice, nullptr);
  EXPECT_EQ(Shared().D3DDevice->DeviceId(), platform::kHALDeviceId);
  EXPECT_EQ(draw::GetDDSInfo(Shared().DGZBuffer).Memory, 2);
  // DFG is given up rather than kept in system memory beside a DG in video memory, and its
  // z-buffer goes with it. The rest of the set-up stays usable.
  EXPECT_EQ(Shared().DFG, nullptr);
  EXPECT_EQ(Shared().DFGZBuffer, nullptr);
  EXPECT_TRUE(g.NoDoubleZBuffer);
  EXPECT_NE(g.NonSupportList.find(u"DoubleZBuffer"), std::u16string::npos);

  // No z-buffer format: no z-buffer.
  directx->shape = [](platform::DirectDraw& dd) { dd.direct3d->zBufferFormats[0].bits = 24; };
  spLibDraw::DirectDrawInit(640, 480, 0, 0, false, false, true, true, false, false, false, false);
  EXPECT_TRUE(draw::Globals().NoZBuffer);
  EXPECT_EQ(Shared().DGZBuffer, nullptr);
  EXPECT_NE(draw::Globals().NonSupportList.find(u"ZBuffer"), std::u16string::npos);
}

// Modes 1 and 3 copy DFG to DG, and mode 2 copies DG to DFG. Mode 9 copies nothing: DG still holds
// 0x111111 after DFG was filled with 0x222222, until mode 1 brings the new colour over. The first
// call creates the missing DFG in the size of DG, so callers need not have asked for it at set-up.
TEST_F(DisplayTest, CopiesBetweenTheBuffers) {
  spLibDraw::DirectDrawInit(64, 32, 0, 0, false, false, true, true, false, false, false, false);
  EngineShared& s = Shared();
  ASSERT_EQ(s.DFG, nullptr);
  ASSERT_NE(s.DGZBuffer, nullptr);
  int32_t mode = 5;
  EXPECT_NE(draw::CopyDGDFG(mode), nullptr) << "made on first use";
  ASSERT_NE(s.DFG, nullptr);
  EXPECT_EQ(draw::GetDDSRect(s.DFG), (RECT{0, 0, 64, 32}));

  draw::FillDDS(s.DFG, 0, 0, 0, 0, 0x00ABCDEF, false);
  draw::FillDDS(s.DGZBuffer, 0, 0, 0, 0, 0x1234, false);
  mode = 3;  // no DFGZBuffer: only the colour buffer moves
  EXPECT_EQ(draw::CopyDGDFG(mode), s.DFG);
  EXPECT_EQ(test::Pixel(s.DG, 63, 31), 0x00ABCDEFu);
  // The z-buffer has 16 bits per pixel, so one 32-bit read returns the value twice.
  EXPECT_EQ(test::Pixel(s.DGZBuffer, 0, 0), 0x12341234u);

  draw::FillDDS(s.DG, 0, 0, 0, 0, 0x00111111, false);
  mode = 2;
  draw::CopyDGDFG(mode);
  EXPECT_EQ(test::Pixel(s.DFG, 5, 5), 0x00111111u);
  draw::FillDDS(s.DFG, 0, 0, 0, 0, 0x00222222, false);
  mode = 9;
  draw::CopyDGDFG(mode);
  EXPECT_EQ(test::Pixel(s.DG, 5, 5), 0x00111111u);
  mode = 1;
  draw::CopyDGDFG(mode);
  EXPECT_EQ(test::Pixel(s.DG, 5, 5), 0x00222222u);
}

TEST_F(DisplayTest, OffscreenSurfacesFallBackToSystemMemory) {
  draw::DirectDrawInitWindowed();
  // Room for exactly one 100 x 100 surface at 32 bits, 40,000 bytes. The first surface fills it,
  // and the second lands in system memory instead of failing.
  DD().localVideo->total = 100 * 100 * 4;
  DDS a = draw::CreateOffscreenDDS(100, 100, false, 0);
  EXPECT_EQ(draw::GetDDSInfo(a).Memory, 2);
  DDS b = draw::CreateOffscreenDDS(100, 100, false, 0);
  EXPECT_EQ(draw::GetDDSInfo(b).Memory, 0);
  EXPECT_EQ(draw::GetDDSInfo(draw::CreateOffscreenDDS(8, 8, true, 0)).Memory, 0);
  // 40,000 / 1024 is 39.06, cut to 39. This is the total, so the surface still held in that memory
  // does not lower it.
  EXPECT_EQ(draw::GetTotalVideoMemoryKB(platform::kDDSCapsVideoMemory), 39);
  a.reset();
  int64_t total = 0, free = 0;
  DD().GetAvailableVidMem(platform::kDDSCapsVideoMemory, total, free);
  EXPECT_EQ(free, total) << "a released surface gives its memory back";
  // Sizes that are negative, zero or too large give null. 40000 x 40000 still fits a 32-bit count
  // of pixels, but at 4 bytes each it needs 6,400,000,000 bytes, which does not.
  for (auto [w, h] : {std::pair{-5, 10}, {10, 0}, {INT32_MAX, 2}, {40000, 40000}})
    EXPECT_EQ(draw::CreateOffscreenDDS(w, h, false, 0), nullptr) << w << "x" << h;
}

}  // namespace
}  // namespace tw
