/*
 * Drives the application core from start-up to shutdown against a fake host, fake or real document
 * files and scripted dialogs, and compares the logs, settings and pictures they leave. Settings go
 * in through Saved() before the start; Started() brings the program up with its first document,
 * Pass() runs its jobs one round at a time, and Close(), RunOut() and ShutDown() end it in that
 * order, after which Written() reads back what was saved. AppConfig and Editing() are shared
 * between core and tests, so cases in a loop call TearDown() and SetUp() before they start anew.
 */
#include "shell/TheAppCore.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "engine/CMaxwell.h"
#include "engine/ImageServices.h"
#include "engine/spLib.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "platform/user_folders.h"
#include "shell/FileCommands.h"
#include "shell/ItemWindows.h"
#include "shell/WorkDocumentFiles.h"
#include "shell/mdCF.h"
#include "support/failing_writes.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "support/shell_fixture.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

using test::FakeFiles;
using test::FakeHost;
using test::U8;
using TheAppCoreTest = test::ShellFixture;

TEST_F(TheAppCoreTest, StartUpRunsItsStepsInOrderAndShutDownSavesTheSettings) {
  // The saved record has to be filled before StartUp(), which acts on it: the two visible items
  // become the connect and show pairs for 10 and 12, and AnimePaletteOpen becomes the closing
  // "palette open" entry.
  Saved().Items[kItemColor].Visible = true;
  Saved().Items[kItemTools].Visible = true;
  Saved().AnimePaletteOpen = true;
  Saved().NewSize = {64, 32};
  core_->StartUp();
  const std::vector<std::string> startup = {
      "caption Tintwick",
      "setup 0,0 1016x738 MS UI Gothic 9",
      "clip box",
      "events (shown)",
      "framed",
      "setup 0,0 1016x718 MS UI Gothic 9",
      "normal",
      "item 10 connect",
      "item 10 show",
      "item 12 connect",
      "item 12 show",
      "palette open",
  };
  EXPECT_EQ(host_.log, startup);
  EXPECT_TRUE(host_.form.host.Has(u"spLibTimer1")) << "the pump connected the engine";
  EXPECT_EQ(core_->Pump()->Config().SleepTime, 1);
  EXPECT_TRUE(core_->Pump()->Config().diInit);
  EXPECT_FALSE(core_->Pump()->Config().ddInit);
  // Pass 1: the start-up job makes the first document; pass 2 polls it.
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(files_.log, (std::vector<std::string>{"new 64x32", "show 0"}));
  EXPECT_EQ(files_.polls, 0);
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(files_.polls, 1);
  EXPECT_EQ(host_.caption, u"doc0 - Tintwick");
  ASSERT_TRUE(Close());
  EXPECT_EQ(RunOut(), 1) << "the pass that sees the close destroys the jobs";
  hooks_.clear();
  itemVisible_[kItemColor] = false;  // closed by the user meanwhile
  itemVisible_[kItemTools] = true;
  core_->ShutDown();
  EXPECT_EQ(Slots(), 0);
  EXPECT_FALSE(host_.form.host.Has(u"spLibTimer1")) << "the pump let the form go";
  EXPECT_EQ(hooks_, (std::vector<std::string>{"close numeric", "close line"}));
  const auto written = Written();
  ASSERT_TRUE(written.has_value());
  // Color was saved as visible at the start, so false here shows that ShutDown() asked the windows
  // for their present visibility.
  EXPECT_FALSE(written->Items[kItemColor].Visible);
  EXPECT_TRUE(written->Items[kItemTools].Visible);
  EXPECT_EQ(spLibSharedIfAny(), nullptr) << "the engine ends last";
}

// A pop-up still open at exit (the colour code applies its field when it
// closes) closes before the settings are written, so what it set is kept.
TEST_F(TheAppCoreTest, PopupsCloseBeforeTheSettingsAreWritten) {
  core_->hooks.ClosePopups = [] { AppConfig.Color = 0x123456; };
  Started();
  ASSERT_TRUE(Close());
  RunOut();
  core_->ShutDown();
  ASSERT_TRUE(Written().has_value());
  EXPECT_EQ(Written()->Color, 0x123456);
}

TEST_F(TheAppCoreTest, NeverOpenedToolWindowsKeepTheirSavedFlag) {
  Saved().Items[kItemHistory].Visible = true;
  // The factory gives no window, so shutdown has no visibility to read and must leave the flag at
  // its saved true.
  core_->hooks.NewItemWindow = [] { return std::unique_ptr<ItemWindow>(); };
  Started();
  ASSERT_TRUE(Close());
  RunOut();
  core_->ShutDown();
  ASSERT_TRUE(Written().has_value());
  EXPECT_TRUE(Written()->Items[kItemHistory].Visible);
}

TEST_F(TheAppCoreTest, CloseRequests) {
  // A refusing palette stops the close before a document is asked. Documents are then asked in
  // slot order up to the first refusal: with slot 1 refusing, both hides are logged and slot 0
  // goes, leaving 1; with slot 0 refusing, slot 1 is not asked and 2 remain. docsLeft is compared
  // only where the program runs on.
  struct Case {
    const char* name;
    bool palette, paletteRefuses;
    std::set<int32_t> refuse;
    bool closes;
    std::vector<std::string> hides;
    int32_t docsLeft;
  };
  const std::vector<Case> cases = {
      {"palette refuses", true, true, {}, false, {}, 2},
      {"palette agrees", true, false, {}, true, {"hide 0", "hide 1"}, 0},
      {"second document refuses", false, false, {1}, false, {"hide 0", "hide 1"}, 1},
      {"first document refuses", false, false, {0}, false, {"hide 0"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a core of its own. The pair leaves one SetUp() outstanding, which the
    // framework's final TearDown() matches.
    TearDown();
    SetUp();
    Saved().SDI = false;
    Started();
    // The 0 means success, not a slot number: the new document lands in slot 1. SDI is off because
    // single document mode would reuse the one slot.
    ASSERT_EQ(core_->NewDocumentSlot(), 0);
    bool unloaded = false;
    core_->frmAnimePaletteExist = c.palette;
    core_->hooks.AnimePaletteUnloadALT = [&] { return c.paletteRefuses; };
    core_->hooks.UnloadAnimePalette = [&] { unloaded = true; };
    files_.refuse = c.refuse;
    files_.log.clear();
    EXPECT_EQ(Close(), c.closes);
    EXPECT_EQ(files_.log, c.hides);
    EXPECT_EQ(unloaded, c.palette && !c.paletteRefuses);
    // The flag stays set although the palette was just closed, so the next start opens it again.
    if (c.palette && !c.paletteRefuses) {
      EXPECT_TRUE(AppConfig.AnimePaletteOpen);
    }
    if (c.closes) {
      EXPECT_EQ(RunOut(), 1);
      continue;
    }
    // The program runs on; the documents that closed are released on the
    // next pass.
    EXPECT_TRUE(core_->Pass());
    EXPECT_TRUE(core_->Pass());
    EXPECT_EQ(Slots(), c.docsLeft);
  }
}

TEST_F(TheAppCoreTest, MaximizedIsSavedAndFalseAfterAFullScreenExit) {
  struct Case {
    bool fullScreen;
    platform::WindowState state;
    bool maximized;
  };
  for (const Case c : {Case{false, platform::WindowState::Maximized, true},
                       Case{false, platform::WindowState::Normal, false},
                       Case{true, platform::WindowState::Maximized, false}}) {
    TearDown();
    SetUp();
    Started();
    // The state is set before full screen is entered, so the third case starts maximized like the
    // first and only full screen turns the saved Maximized to false.
    host_.state = c.state;
    if (c.fullScreen) core_->SetFullScreen(true);
    ASSERT_TRUE(Close());
    RunOut();
    core_->ShutDown();
    ASSERT_TRUE(Written().has_value());
    EXPECT_EQ(Written()->Maximized, c.maximized);
    EXPECT_EQ(Written()->FullScreen, c.fullScreen);
  }
}

TEST_F(TheAppCoreTest, FullScreenFromMaximizedAndBackRestoresIt) {
  Started();
  host_.state = platform::WindowState::Maximized;
  host_.log.clear();
  core_->SetFullScreen(true);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"normal", "frameless"}));
  EXPECT_TRUE(AppConfig.FullScreen);
  // The caption names what the next click will do, not the present mode: in full screen it offers
  // the change to a window.
  EXPECT_EQ(core_->FileMenu.Find(kFileMenuFullScreen)->Caption, u"表示モード変更 : ウィンドウに変更する [F]");
  host_.log.clear();
  core_->SetFullScreen(false);
  // Maximizing comes last, after the frame and the normal size are back. The core has to remember
  // the earlier state itself, since the host was put to normal on the way in.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"framed", "setup 0,0 1016x718 MS UI Gothic 9", "maximize"}));
  EXPECT_EQ(host_.state, platform::WindowState::Maximized);
  EXPECT_EQ(core_->FileMenu.Find(kFileMenuFullScreen)->Caption, u"表示モード変更 : フルスクリーンに変更する [F]");
}

TEST_F(TheAppCoreTest, ADropOpensItsFirstFileOnlyAndNothingWithEverySlotTaken) {
  Saved().SDI = false;
  Started();
  files_.log.clear();
  core_->DropFiles({u"Z:\\a.png", u"Z:\\b.png"});
  EXPECT_EQ(files_.log, (std::vector<std::string>{"load Z:\\a.png", "show 1"}));
  EXPECT_EQ(core_->ActiveSlot(), 1);
  core_->DropFiles({});
  files_.badNames = {u"Z:\\bad.png"};
  core_->DropFiles({u"Z:\\bad.png"});
  EXPECT_EQ(Slots(), 2) << "a failed load closes its slot again";
  while (Slots() < kDocumentSlots) ASSERT_EQ(core_->NewDocumentSlot(), 0);
  files_.log.clear();
  // The log stays empty, so a drop with no free slot is turned away before its file is loaded.
  core_->DropFiles({u"Z:\\c.png"});
  EXPECT_TRUE(files_.log.empty());
  EXPECT_EQ(Slots(), kDocumentSlots);
}

TEST_F(TheAppCoreTest, ThePanFlagIsClearedAfterEveryPass) {
  core_->StartUp();
  for (int pass = 0; pass < 3; ++pass) {
    Editing().PanFlag = 1;
    ASSERT_TRUE(core_->Pass());
    EXPECT_EQ(Editing().PanFlag, 0) << pass;
  }
}

TEST_F(TheAppCoreTest, AJobMessageEndsTheIdleRunOfThePump) {
  core_->StartUp();
  CMaxwell& pump = *core_->Pump();
  // The limit of 500 turns a program that never goes idle into a failed assertion below in place
  // of an endless loop.
  for (int pass = 0; pass < 500 && pump.IdlePasses() < CMaxwell::kIdlePasses; ++pass)
    ASSERT_TRUE(core_->Pass());
  ASSERT_EQ(pump.IdlePasses(), CMaxwell::kIdlePasses) << "a quiet program goes idle";
  // As no job acts on it, the idle count falls to 0 because of the message itself and not because
  // of work it caused.
  core_->SendJobMessage(kJobMessages, 12345, 0);  // a message no job acts on
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(pump.IdlePasses(), 0);
}

TEST_F(TheAppCoreTest, CommandLineFile) {
  struct Case {
    const char16_t* file;
    bool bad;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {u"Z:\\tmp\\x.png", false, {"load Z:\\tmp\\x.png", "show 0"}},
      {u"Z:\\tmp\\missing.png", true, {"load Z:\\tmp\\missing.png", "new 512x512", "show 0"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Saved();
    // The command line has to be in place before Started(), which makes the first document from
    // it. When the load fails, the same slot gets a new picture, so both cases end with one
    // document and one show.
    command_ = c.file;
    if (c.bad) files_.badNames = {c.file};
    Started();
    EXPECT_EQ(files_.log, c.log);
    EXPECT_EQ(core_->OpenDocumentCount(), 1);
  }
}

TEST_F(TheAppCoreTest, TheFirstNewDocumentIsAtMost4096) {
  Saved().NewSize = {5000, 300};
  Started();
  ASSERT_NE(core_->Act(), nullptr);
  EXPECT_EQ(core_->Act()->initw, 4096);
  EXPECT_EQ(core_->Act()->inith, 300);
}

TEST_F(TheAppCoreTest, WheelZoomSteps) {
  Started();
  BWork* doc = core_->Act();
  ASSERT_NE(doc, nullptr);
  // Polls the frame job directly with one wheel value and then clears it, so that a value left in
  // the shared input cannot step the zoom again.
  const auto turn = [&](int32_t wheel) {
    spLibInput::MouseWheel = wheel;
    core_->PollJob(kJobFrame, 0, 0);
    spLibInput::MouseWheel = 0;
    return doc->Zoom();
  };
  EXPECT_EQ(doc->Zoom(), 100);
  // Each step starts from the zoom the one before it left. Only the sign of the wheel counts, 1
  // stepping as far as 120: from 100 down to 50 and 25, where it stops, then up to 50, 100 and
  // 200.
  const std::vector<std::pair<int32_t, int32_t>> steps = {{120, 50}, {1, 25},   {120, 25},
                                                          {-120, 50}, {-1, 100}, {-120, 200}};
  for (const auto& [wheel, zoom] : steps) EXPECT_EQ(turn(wheel), zoom) << wheel;
  // 1600 is the upper end, where a further step up changes nothing. The step down from there is
  // 100, not a halving as below 100.
  doc->SetZoom(1600);
  EXPECT_EQ(turn(-120), 1600);
  EXPECT_EQ(turn(120), 1500);
  EXPECT_EQ(turn(0), 1500) << "no turn, no step";
}

TEST_F(TheAppCoreTest, MessagesReachTheirJobsOnLaterPasses) {
  Saved().SDI = false;
  Started();
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  hooks_.clear();
  core_->SendJobMessage(kJobMessages, kCloseDocumentParam, 1);
  EXPECT_NE(core_->Slot(1), nullptr);
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(core_->Slot(1), nullptr) << "released on the next pass";
  // A label click shows its pop-up in the second pass.
  core_->SendJobMessage(kJobMessages, kLabelClickParam, 1);
  ASSERT_TRUE(core_->Pass());
  EXPECT_TRUE(hooks_.empty());
  // Changed between the two passes, after the click was sent. The pop-up still offers paste and
  // trim, so it goes by the clipboard and overlay at the time it is shown.
  host_.clipboard = true;
  Editing().OverlayState = kOverlaySelection;
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(hooks_, (std::vector<std::string>{"popup 1 paste trim"}));
  hooks_.clear();
  core_->SendJobMessage(kJobMessages, kLabelPopupParam, 7);
  // Both messages are handled in one pass, without the extra pass a click takes. Label 7 shows
  // nothing and does not keep label 0 from its pop-up.
  core_->SendJobMessage(kJobMessages, kLabelPopupParam, 0);
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(hooks_, (std::vector<std::string>{"popup 0"}));
}

TEST_F(TheAppCoreTest, ToolSizeAndColourAreClampedAndShown) {
  Started();
  struct ToolCase { int32_t in, out; };
  // The tool is kept within 0 to 99: 120 becomes 99 and -5 becomes 0. The order matters, since the
  // name checked after the loop belongs to the last tool set, 11.
  for (const ToolCase c : {ToolCase{120, 99}, {-5, 0}, {11, 11}}) {
    core_->SetTool(c.in);
    EXPECT_EQ(AppConfig.Tool, c.out);
  }
  EXPECT_EQ(core_->lbtoolname, u"鉛筆");
  struct SizeCase { int32_t in; const char16_t* label; };
  for (const SizeCase c : {SizeCase{0, u"1pt"}, {3, u"3pt"}, {99, u"20pt"}}) {
    core_->SetToolSize(c.in);
    EXPECT_EQ(core_->lbtoolsize, c.label);
  }
  struct ColorCase { int32_t in; const char16_t* label; };
  for (const ColorCase c : {ColorCase{0xFF, u"0000FF"}, {0x00FF00, u"00FF00"}, {0xABCDEF, u"ABCDEF"}}) {
    core_->SetColor(c.in);
    EXPECT_EQ(core_->lbcolor, c.label);
  }
  // The select box holds the colour with its outer bytes exchanged: 0xABCDEF as set and labelled
  // becomes 0xEFCDAB.
  EXPECT_EQ(core_->PBoxSelectColor, 0xEFCDAB);
  core_->PendingItemMessages = 0;
  core_->SetBkColor(0x123456);
  EXPECT_EQ(core_->PendingItemMessages, 0) << "the back colour sends no bit";
  // Swaps the two: Color held 0xABCDEF from the loop and BKColor 0x123456. As the front colour
  // changes here, its bit is sent this time.
  core_->FlipFBColor();
  EXPECT_EQ(AppConfig.Color, 0x123456);
  EXPECT_EQ(AppConfig.BKColor, 0xABCDEF);
  EXPECT_EQ(core_->PendingItemMessages, kItemMessageColor);
  hooks_.clear();
  Editing().OverlayState = kOverlaySelection;
  core_->SetTool(3);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"close numeric", "close line", "open numeric"}));
}

TEST_F(TheAppCoreTest, BusyLeavesTheCaptionAloneInFullScreen) {
  Started();
  core_->Busy(u"[読み込みしています………]", false);
  EXPECT_EQ(host_.caption, u"doc0 - [読み込みしています………]");
  core_->SetFullScreen(true);
  // Emptied after the switch, which logs entries of its own, so that an empty log proves both
  // Busy() calls left the host alone.
  host_.log.clear();
  core_->Busy(u"x", false);
  core_->Busy(u"", true);
  EXPECT_EQ(host_.caption, u"doc0 - [読み込みしています………]");
  EXPECT_TRUE(host_.log.empty());
}

TEST_F(TheAppCoreTest, ActivationOrderOfSlots) {
  Saved().SDI = false;
  Started();  // slot 0
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  // Showing each new document in turn gives slot 2 the latest activation and slot 1 the one
  // before; closing the active slot falls back along that order.
  files_.Show(*core_->Act());
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  files_.Show(*core_->Act());
  EXPECT_EQ(core_->ActiveSlot(), 2);
  core_->CloseDocumentSlot(2);
  EXPECT_EQ(core_->ActiveSlot(), 1);
  EXPECT_TRUE(core_->Slot(1)->IsActive());
  core_->CloseDocumentSlot(1);
  // Slot 0's first stamp was 0: it is chosen only as slot 0.
  EXPECT_EQ(core_->ActiveSlot(), 0);
  core_->PendingItemMessages = 0;
  // Without an argument the active slot is closed. ActiveSlot() still gives 0 afterwards although
  // that slot is empty, so Act() is what tells whether a document is open.
  core_->CloseDocumentSlot();
  EXPECT_EQ(core_->Act(), nullptr);
  EXPECT_EQ(core_->ActiveSlot(), 0);
  EXPECT_EQ(core_->PendingItemMessages, 56);
  EXPECT_EQ(core_->OpenDocumentCount(), 0);
}

TEST_F(TheAppCoreTest, SingleDocumentModeIsRefusedWithTwoDocuments) {
  Saved().SDI = false;
  Started();
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  // Refused with two documents open, so the setting stays false and the menu goes on offering the
  // change to SDI.
  core_->SetSDI(true);
  EXPECT_FALSE(AppConfig.SDI);
  EXPECT_EQ(core_->FileMenu.Find(kFileMenuSDI)->Caption, u"編集モード変更 : SDIに変更する");
  core_->CloseDocumentSlot(1);
  files_.log.clear();
  core_->SetSDI(true);
  EXPECT_TRUE(AppConfig.SDI);
  EXPECT_EQ(files_.log, (std::vector<std::string>{"show 0"}));
  EXPECT_EQ(core_->FileMenu.Find(kFileMenuSDI)->Caption, u"編集モード変更 : MDIに変更する");
  // One document reused: opening goes into it.
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  EXPECT_EQ(Slots(), 1);
}

TEST_F(TheAppCoreTest, TestOpenDocumentsIgnoresCaseAndSpelling) {
  Started();
  // Dot parts are resolved and letter case is ignored, so Z:\tmp\x\..\Pictures\cat.png counts as
  // this file.
  files_.names[core_->Act()] = u"Z:\\tmp\\Pictures\\cat.PNG";
  const std::vector<std::pair<const char16_t*, int32_t>> cases = {
      {u"Z:\\tmp\\Pictures\\cat.PNG", 1}, {u"Z:\\TMP\\pictures\\CAT.png", 1},
      {u"Z:\\tmp\\Pictures\\.\\cat.png", 1}, {u"Z:\\tmp\\x\\..\\Pictures\\cat.png", 1},
      {u"Z:\\tmp\\Pictures\\dog.png", 0}, {u"", 0}};
  for (const auto& [name, want] : cases) EXPECT_EQ(core_->TestOpenDocuments(name), want) << U8(name);
}

TEST_F(TheAppCoreTest, SPILoadTakesOnlyA24Or32BitResult) {
  // A plug-in result of 0 stands for a 32-bit picture and 24 for a 24-bit one. The results 5 and
  // -1 are refused even with a picture filled in, and 0 is refused without one. SPILoad() returns
  // 0 when it took the picture and 1 when it did not.
  struct Case {
    const char* name;
    int32_t result;
    bool fills;
    int32_t want;
    uint32_t alpha;  // of the result's pixel, when taken
  };
  const std::vector<Case> cases = {
      {"32-bit picture", 0, true, 0, 0x80},  {"24-bit picture", 24, true, 0, 0xFF},
      {"other depth", 0, false, 1, 0},       {"plug-in error", 5, true, 1, 0},
      {"plug-in failure", -1, true, 1, 0},
  };
  Started();
  CtwBBI none;
  EXPECT_EQ(core_->SPILoad(none, u"x"), 1) << "no plug-ins";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_->hooks.PluginRead = [&](std::unique_ptr<CtwBBI>& image, std::u16string_view) {
      // The picture has alpha 0x80 in both accepted cases. A 24-bit result carries no alpha of its
      // own, so that picture must come out opaque, 0xFF.
      if (c.fills) {
        image = std::make_unique<CtwBBI>();
        image->CreateBBI(3, 2, 0);
        image->ChooseColor(1, 2, 3, 0x80);
      }
      return c.result;
    };
    CtwBBI target;
    target.CreateBBI(5, 5, 0);
    target.dwSetPixel(0, 0, 0x11223344);
    EXPECT_EQ(core_->SPILoad(target, u"x"), c.want);
    if (c.want == 0) {
      EXPECT_EQ(target.Width(), 3);
      // Reads the last pixel of the 3 by 2 picture. The cast matters for alpha 0x80: shifted as a
      // signed value it would give 0xFFFFFF80.
      EXPECT_EQ(static_cast<uint32_t>(target.dwGetPixel(2, 1)) >> 24, c.alpha);
    } else {
      EXPECT_EQ(target.Width(), 5) << "untouched";
      EXPECT_EQ(target.dwGetPixel(0, 0), 0x11223344);
    }
  }
}

// The documents' own file handling behind the main window: their file
// controllers load, make and question, their frames show and close.
using WorkFilesTest = test::WorkFilesFixture;

TEST_F(WorkFilesTest, ACommandLineFileLoadsThroughTheDocumentsController) {
  command_ = WriteFixture("Pic.bmp");
  Started();
  ASSERT_EQ(Slots(), 1);
  BWork& doc = *core_->Act();
  ASSERT_EQ(doc.b.Width(), 5);
  ASSERT_EQ(doc.b.Height(), 4);
  // The far corner of the 5 by 4 picture is compared, where a mistake in row order or row length
  // would show. The mask leaves alpha out.
  EXPECT_EQ(static_cast<uint32_t>(doc.b.dwGetPixel(4, 3)) & 0xFFFFFF, (160u << 16) | (150u << 8) | 31u);
  EXPECT_EQ(work_.GetName(doc), command_);
  EXPECT_EQ(host_.caption, u"Pic.bmp - Tintwick");
  ASSERT_NE(doc.ct.Container, nullptr);
  EXPECT_TRUE(doc.ct.Container->Visible()) << "the document placed its own frame";
  EXPECT_TRUE(doc.IsActive());
  EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(WorkFilesTest, AMissingCommandLineFileGivesOneUntitledDocument) {
  command_ = FromNativePath((dir_ / "missing.bmp").string());
  Started();
  ASSERT_EQ(Slots(), 1);
  BWork& doc = *core_->Act();
  EXPECT_EQ(doc.b.Width(), 30);
  EXPECT_EQ(doc.b.Height(), 20);
  EXPECT_EQ(work_.GetName(doc), u"") << "untitled";
  EXPECT_EQ(host_.caption, u"新規作成 - Tintwick");
  // The untitled document has an empty name, and a path of slashes alone must not be taken for it.
  EXPECT_EQ(core_->TestOpenDocuments(u"//"), 0);
  EXPECT_TRUE(dialogs_.asked.empty()) << "a missing file shows nothing";
}

TEST_F(WorkFilesTest, ClosingAChangedDocumentAsksToSaveIt) {
  Started();
  ASSERT_EQ(Slots(), 1);
  // One pixel written straight into the bitmap makes the document count as changed; no drawing
  // command has to report it.
  core_->Act()->b.dwSetPixel(0, 0, 0x123456);
  dialogs_.messages = {platform::MessageAnswer::Cancel};
  EXPECT_FALSE(Close()) << "cancelled at the save question";
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text, u"変更点を保存しますか？");
  // RunOut() uses up its limit of two passes, since the cancelled close lets the program go on.
  // After the accepted close below it needs one.
  EXPECT_EQ(RunOut(2), 2) << "still running";
  EXPECT_EQ(Slots(), 1);
  dialogs_.messages = {platform::MessageAnswer::No};
  EXPECT_TRUE(Close());
  EXPECT_EQ(RunOut(), 1);
  EXPECT_EQ(Slots(), 0) << "the closed document's slot was released";
  EXPECT_TRUE(dialogs_.Spent());
}

TEST_F(WorkFilesTest, TheFramesCloseBoxClosesAnUnchangedDocumentWithoutAQuestion) {
  Started();
  ASSERT_EQ(Slots(), 1);
  // Sets the close request directly on the document. The first pass hides the frame but keeps the
  // document, so its container can still be read; the second pass releases the slot.
  core_->Act()->ct.ContainerHide = true;
  ASSERT_TRUE(core_->Pass());
  EXPECT_FALSE(core_->Act()->ct.Container->Visible());
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(Slots(), 0);
  EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(WorkFilesTest, DroppingAnOpenFileAgainIsRefused) {
  command_ = WriteFixture("Pic.bmp");
  Started();
  dialogs_.messages = {platform::MessageAnswer::Ok};
  std::u16string other = command_;
  // Pic.bmp is seven characters long, so the three replaced are Pic, which become PIC. The path
  // then differs from the open one in letter case alone and must still count as the same file.
  other.replace(other.size() - 7, 3, u"PIC");
  core_->DropFiles({other});
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].title, u"ファイルを開けません");
  EXPECT_EQ(Slots(), 1) << "the new slot was closed again";
  EXPECT_EQ(work_.GetName(*core_->Act()), command_);
}

// A folder whose file system is full: a tmpfs of one page when the test
// may mount one, else a file size limit of 1000 bytes (and the folder
// read-only); both bring a write of the settings file to fail.
class FullFolder {
 public:
  // The folder must exist before it can be mounted on. Even root may be denied a mount, so its
  // result is kept and the size limit takes over when it fails.
  explicit FullFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    if (geteuid() == 0) mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=4k") == 0;
    if (!mounted_) limits_.emplace(dir_);
  }
  ~FullFolder() {
    // The lazy unmount takes the mount out of the tree even while something still holds it open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;
  bool Ready() const { return mounted_ || (limits_ && limits_->Ready()); }
  bool Mounted() const { return mounted_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::optional<test::FailingWrites> limits_;
};

TEST_F(TheAppCoreTest, ASettingsFileThatCannotBeWrittenIsReported) {
  const std::filesystem::path full = dir_ / "full";
  {
    FullFolder folder(full);
    ASSERT_TRUE(folder.Ready()) << "neither a tmpfs nor a file size limit could be set";
    std::printf("Full folder: %s\n", folder.Mounted() ? "a tmpfs of 4 KiB" : "RLIMIT_FSIZE of 1000 bytes");
    location_.write_path = [&] { return (full / "config.fig").string(); };
    Saved();
    Started();
    // The tmpfs holds 4096 bytes, so a smaller record would fit and the failure under test would
    // not happen.
    ASSERT_GT(EncodeConfig(AppConfig).size(), 4096u) << "the settings must not fit";
    ASSERT_TRUE(Close());
    RunOut();
    // Made just before ShutDown(), so the one box it records comes from writing the settings and
    // not from the close.
    test::ScriptedDialogs dialogs;
    dialogs.messages = {platform::MessageAnswer::Ok};
    core_->ShutDown();
    ASSERT_EQ(dialogs.asked.size(), 1u) << "the failed write is reported";
    EXPECT_EQ(dialogs.asked[0].kind, u"message");
    EXPECT_EQ(dialogs.asked[0].text, u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。");
    EXPECT_EQ(dialogs.asked[0].title, u"Tintwick");
    EXPECT_EQ(dialogs.asked[0].buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(std::filesystem::exists(full / "config.fig")) << "no partial file left";
  }
  // The same shutdown with room for the file says nothing.
  TearDown();
  SetUp();
  Started();
  ASSERT_TRUE(Close());
  RunOut();
  test::ScriptedDialogs quiet;
  core_->ShutDown();
  EXPECT_TRUE(quiet.asked.empty());
  EXPECT_TRUE(Written().has_value());
}

// Backups in a documents folder of the test's own.
class ChangedDocumentsTest : public test::DocumentsFolderFixture {
 protected:
  // Lists whatever lies in the documents folder, by any name, so a stray file would upset the
  // counts. It throws when the folder cannot be read; BackupsIn() serves for folders that may be
  // missing.
  std::vector<std::filesystem::path> Backups() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folders_.documents)) out.push_back(e.path());
    return out;
  }
  // The backup bitmaps in a folder (none when it cannot be read).
  static std::vector<std::filesystem::path> BackupsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().rfind("BackupImage ", 0) == 0) out.push_back(it->path());
    return out;
  }
  // Every entry of a folder, whatever its name.
  static size_t EntriesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }
  // Whether a bitmap file holds exactly the colours of image.
  static bool SamePixels(const std::filesystem::path& file, const CtwBBI& image) {
    CtwBBI back;
    if (back.CreateBBIfromFile(FromNativePath(file.string()), u"", PakOrder::LooseFirst) != 0) return false;
    // The loops below run over the size of image, so the sizes have to agree before back is read
    // at those positions. Alpha is masked out of the comparison.
    if (back.Width() != image.Width() || back.Height() != image.Height()) return false;
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x)
        if (((static_cast<uint32_t>(back.dwGetPixel(x, y)) ^ static_cast<uint32_t>(image.dwGetPixel(x, y))) &
             0xFFFFFF) != 0)
          return false;
    return true;
  }
  // A new 64 x 48 picture with a colour of its own in every pixel (so its
  // backup is a 24-bit bitmap of some 9 KB), changed since it was made.
  BWork& ManyColouredDocument() {
    Saved().NewSize = {64, 48};
    Saved().SDI = false;
    Started();
    BWork& doc = *core_->Act();
    EXPECT_EQ(doc.b.Width(), 64);
    // The first channel runs to 4 * 63 = 252 and the second to 5 * 47 = 235, so neither wraps and
    // each position has its own colour. That makes 3072 colours, more than a 256-entry palette
    // holds, and 9216 bytes of pixels, more than a 4 KiB disk takes.
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x) doc.b.SetPixel(x, y, 4 * x, 5 * y, (x * 7 + y * 3) & 0xFF, 255);
    return doc;
  }
};

// A folder a write into fails: read-only, or full (a file system of one
// page). Root ignores folder modes, so for root both are a tmpfs mounted
// on the folder (read-only, or of 4 KiB); for anyone else the folder's
// mode is made read-only, the nearest a user can come to a full disk
// without limiting every folder.
class UnwritableFolder {
 public:
  enum Kind { ReadOnly, Full };
  UnwritableFolder(std::filesystem::path dir, Kind kind) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    if (geteuid() == 0) {
      mounted_ = kind == ReadOnly ? mount("tmpfs", dir_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0
                                  : mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=4k") == 0;
    } else {
      // Mode 0500 still lets the owner list and enter the folder, so its entries can be counted
      // while writes fail.
      moded_ = chmod(dir_.c_str(), 0500) == 0;
    }
  }
  ~UnwritableFolder() {
    // Undoes just what the constructor managed to do. Otherwise the test folder could not be
    // cleared away, as a mount point is busy and a folder without write permission keeps its
    // entries.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    if (moded_) chmod(dir_.c_str(), 0700);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool Ready() const { return mounted_ || moded_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  bool moded_ = false;
};

TEST_F(ChangedDocumentsTest, TheBackupGoesToTheFirstFolderThatTakesIt) {
  namespace fs = std::filesystem;
  BWork& doc = ManyColouredDocument();
  // The config folder is the test folder itself, which also holds home and the docs folders. The
  // counts stay right because BackupsIn() looks directly inside a folder and does not descend.
  const fs::path home = dir_ / "home", config = dir_;
  enum class Documents { Usable, Missing, DanglingLink, ReadOnly, Full };
  // Where the backup is expected. The order of preference is documents, home, then the folder of
  // the settings file; None means a message box instead.
  enum class Taker { Documents, Home, Config, None };
  struct Case {
    const char* name;
    Documents documents;
    bool homeUsable;
    bool configUsable;
    Taker want;
  } const cases[] = {
      {"documents usable", Documents::Usable, true, true, Taker::Documents},
      {"documents missing", Documents::Missing, true, true, Taker::Home},
      {"documents a dangling link", Documents::DanglingLink, true, true, Taker::Home},
      {"documents read-only", Documents::ReadOnly, true, true, Taker::Home},
      {"documents full", Documents::Full, true, true, Taker::Home},
      {"documents and home missing", Documents::Missing, false, true, Taker::Config},
      {"home missing, documents full", Documents::Full, false, true, Taker::Config},
      {"no folder usable", Documents::DanglingLink, false, false, Taker::None},
  };
  int32_t step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path docs = dir_ / ("docs" + std::to_string(step));
    // Destroyed at the end of the round, after the checks, so the folder is still mounted or
    // locked when its entries are counted.
    std::optional<UnwritableFolder> blocked;
    switch (c.documents) {
      case Documents::Usable: fs::create_directories(docs); break;
      case Documents::Missing: break;
      case Documents::DanglingLink: fs::create_symlink(dir_ / "gone", docs); break;
      case Documents::ReadOnly: blocked.emplace(docs, UnwritableFolder::ReadOnly); break;
      case Documents::Full: blocked.emplace(docs, UnwritableFolder::Full); break;
    }
    if (blocked) {
      ASSERT_TRUE(blocked->Ready()) << "the folder could not be made unwritable";
    }
    folders_.documents = docs.string();
    // Home and the config folder serve in each round, so backups from the round before are removed
    // from both.
    fs::remove_all(home);
    if (c.homeUsable) fs::create_directories(home);
    folders_.home = home.string();
    const fs::path configFolder = c.configUsable ? config : dir_ / "no-such-folder";
    // The folder is captured by copy, since location_ keeps the function after this round's
    // variable is gone.
    location_.write_path = [configFolder] { return (configFolder / "config.fig").string(); };
    for (const auto& f : BackupsIn(config)) fs::remove(f);
    // A picture of its own in each round.
    doc.b.SetPixel(step, 0, 255, 255, step, 255);
    ++step;

    test::ScriptedDialogs& dialogs = dialogs_;
    dialogs.asked.clear();
    if (c.want == Taker::None) dialogs.messages = {platform::MessageAnswer::Ok};
    core_->BackUpChangedDocuments();
    // For None this falls to config, but then only the total over the three folders is checked.
    const fs::path want = c.want == Taker::Documents ? docs : c.want == Taker::Home ? home : config;
    const std::vector<fs::path> written = BackupsIn(want);
    const size_t total = BackupsIn(docs).size() + BackupsIn(home).size() + BackupsIn(config).size();
    if (c.want == Taker::None) {
      EXPECT_EQ(total, 0u) << "nothing written";
      ASSERT_EQ(dialogs.asked.size(), 1u) << "the failed write is reported";
      EXPECT_EQ(dialogs.asked[0].text, u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。");
    } else {
      EXPECT_TRUE(dialogs.asked.empty()) << "no box while a folder takes it";
      ASSERT_EQ(written.size(), 1u) << "one backup in " << want;
      EXPECT_EQ(total, 1u) << "and nowhere else";
      EXPECT_TRUE(SamePixels(written[0], doc.b)) << written[0];
    }
    // On a full disk the write can fail after part of the roughly 9 KB file is stored, and that
    // piece has to be gone too.
    if (c.documents == Documents::ReadOnly || c.documents == Documents::Full) {
      EXPECT_EQ(EntriesIn(docs), 0u) << "nothing left behind in the unwritable folder";
    }
  }
}

TEST_F(ChangedDocumentsTest, AnUnchangedPictureIsBackedUpOnceUntilItChangesAgain) {
  // Slot 0 drawn on, slot 1 loaded and drawn on.
  BWork& first = ManyColouredDocument();
  core_->DropFiles({WriteFixture("Drawn.bmp")});
  ASSERT_EQ(Slots(), 2);
  BWork& second = *core_->Slot(1);
  second.b.SetPixel(1, 2, 200, 100, 50, 255);
  core_->BackUpChangedDocuments();
  ASSERT_EQ(Backups().size(), 2u);
  core_->BackUpChangedDocuments();
  core_->BackUpChangedDocuments();
  EXPECT_EQ(Backups().size(), 2u) << "signals on unchanged pictures write nothing more";
  EXPECT_TRUE(dialogs_.asked.empty());

  // One pixel of the second picture changes after its backup: the next
  // round writes it, and it alone.
  second.b.SetPixel(4, 3, 1, 2, 3, 255);
  // Taken before the round, so the file it adds can be picked out by path, whatever name it got.
  const std::vector<std::filesystem::path> before = Backups();
  core_->BackUpChangedDocuments();
  std::vector<std::filesystem::path> added;
  for (const auto& f : Backups())
    if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
  ASSERT_EQ(added.size(), 1u) << "the changed picture alone";
  EXPECT_TRUE(SamePixels(added[0], second.b));
  EXPECT_FALSE(SamePixels(added[0], first.b));

  // A round no folder takes leaves the picture to the next round.
  first.b.SetPixel(0, 0, 9, 9, 9, 255);
  const std::string documents = folders_.documents;
  // The backup now has nowhere to go. The picture must go on counting as changed, or the later
  // round would write nothing.
  folders_.documents = (dir_ / "missing").string();
  location_.write_path = [this] { return (dir_ / "missing" / "config.fig").string(); };
  dialogs_.messages = {platform::MessageAnswer::Ok};
  core_->BackUpChangedDocuments();
  EXPECT_EQ(dialogs_.asked.size(), 1u) << "the failed write is reported";
  // The real path was kept aside, as Backups() would look in the missing folder and throw. The 3
  // files are 2 from the first round and 1 from the second picture's change.
  EXPECT_EQ(BackupsIn(documents).size(), 3u);
  folders_.documents = documents;
  core_->BackUpChangedDocuments();
  ASSERT_EQ(Backups().size(), 4u) << "written once a folder takes it";
  int32_t matching = 0;
  // The folder also holds the first picture's earlier backup, with its corner still (0, 0, 0) and
  // not (9, 9, 9), so just the newest file may match.
  for (const auto& f : Backups()) matching += SamePixels(f, first.b);
  EXPECT_EQ(matching, 1);
}

TEST_F(ChangedDocumentsTest, EveryChangedDocumentIsBackedUpWithoutAQuestion) {
  // Slot 0 loaded and left alone, slot 1 loaded and drawn on, slot 2 new
  // and drawn on.
  command_ = WriteFixture("Kept.bmp");
  Saved().SDI = false;
  Started();
  core_->DropFiles({WriteFixture("Drawn.bmp")});
  zファイル_Click(*core_, 0);
  ASSERT_EQ(Slots(), 3);
  core_->Slot(1)->b.SetPixel(1, 2, 200, 100, 50, 255);
  core_->Slot(2)->b.SetPixel(4, 3, 9, 8, 7, 255);
  ASSERT_TRUE(dialogs_.asked.empty());
  core_->BackUpChangedDocuments();
  EXPECT_TRUE(dialogs_.asked.empty()) << "no question";
  const auto files = Backups();
  ASSERT_EQ(files.size(), 2u) << "one file for each changed document";
  // Collects the slots whose picture a backup holds. Two files of one document would give a single
  // entry, and a backup of the untouched slot 0 would add a 0, so either mistake fails the final
  // check.
  std::set<int32_t> matched;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    EXPECT_EQ(f.filename().string().rfind("BackupImage ", 0), 0u);
    CtwBBI back;
    ASSERT_EQ(back.CreateBBIfromFile(FromNativePath(f.string()), u"", PakOrder::LooseFirst), 0);
    for (int32_t slot : {0, 1, 2}) {
      const CtwBBI& b = core_->Slot(slot)->b;
      // The loops below run over the slot's size, so a backup of another size is skipped before
      // its pixels are read.
      if (back.Width() != b.Width() || back.Height() != b.Height()) continue;
      bool same = true;
      for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
          same = same && ((static_cast<uint32_t>(back.dwGetPixel(x, y)) ^ static_cast<uint32_t>(b.dwGetPixel(x, y))) &
                          0xFFFFFF) == 0;
      if (same) matched.insert(slot);
    }
  }
  EXPECT_EQ(matched, (std::set<int32_t>{1, 2})) << "the backups hold the changed pictures";
}

// Tool windows as the program makes them: frames on the main window's
// form that keep their place and visibility in the settings.
class ItemWindowsTest : public TheAppCoreTest {
 protected:
  // The base sets up the core first. The hook has to be in place before the test starts the
  // program, because saved windows are made during start-up.
  void SetUp() override {
    TheAppCoreTest::SetUp();
    core_->hooks.NewItemWindow = NewBItemWindow;
  }
  BItem* Item(int32_t key) {
    // Casting a null pointer gives null, so a window that was not made and one of another type
    // both come out as null.
    auto* w = dynamic_cast<BItemWindow*>(core_->ItemWindowAt(key));
    return w == nullptr ? nullptr : &w->Item();
  }
};

TEST_F(ItemWindowsTest, SavedWindowsReopenInPlaceAndAClosedOneIsSavedHidden) {
  Saved().Items[kItemColor].Visible = true;
  Saved().Items[kItemColor].Left = 30;
  Saved().Items[kItemColor].Top = 40;
  Saved().Items[kItemFileViewer].Visible = true;
  Saved().Items[kItemFileViewer].Left = 200;
  Saved().Items[kItemFileViewer].Top = 10;
  Started();
  for (const int32_t key : {kItemColor, kItemFileViewer}) {
    SCOPED_TRACE(key);
    BItem* item = Item(key);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->ct.Container, nullptr);
    EXPECT_TRUE(item->ct.Container->Visible());
    EXPECT_EQ(item->ct.Container->Parent(), nullptr) << "a frame on the main window's form";
    EXPECT_NE(core_->Form().Find(item->ct.Container->Name()), nullptr);
  }
  EXPECT_EQ(Item(kItemColor)->ct.Container->Left(), 30);
  EXPECT_EQ(Item(kItemColor)->ct.Container->Top(), 40);
  EXPECT_EQ(Item(kItemTools), nullptr) << "not saved open";
  // The user closes the colour window by its close box and moves the viewer.
  Item(kItemColor)->ct.CloseBox->FireClick();
  // Width and height are passed back unchanged, so the viewer only moves, from (200, 10) to (220,
  // 15).
  Item(kItemFileViewer)->ct.Container->Move(220, 15, Item(kItemFileViewer)->ct.Container->Width(),
                                            Item(kItemFileViewer)->ct.Container->Height());
  ASSERT_TRUE(core_->Pass());
  EXPECT_FALSE(Item(kItemColor)->ct.Container->Visible());
  ASSERT_TRUE(Close());
  RunOut();
  core_->ShutDown();
  const std::optional<AppConfigRecord> written = Written();
  ASSERT_TRUE(written.has_value());
  // The file holds the state at exit: the colour window, saved as visible before, is now hidden,
  // and the viewer has the place it was moved to.
  EXPECT_FALSE(written->Items[kItemColor].Visible);
  EXPECT_TRUE(written->Items[kItemFileViewer].Visible);
  EXPECT_EQ(written->Items[kItemFileViewer].Left, 220);
  EXPECT_EQ(written->Items[kItemFileViewer].Top, 15);
  EXPECT_EQ(core_->Form().Find(u"ToolContainer1"), nullptr) << "the frames went with their windows";
}

}  // namespace
}  // namespace tw
