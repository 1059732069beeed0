#include "shell/TheAppCore.h"

#include <gtest/gtest.h>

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
#include "shell/ItemWindows.h"
#include "shell/WorkDocumentFiles.h"
#include "shell/mdCF.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

std::string U8(std::u16string_view s) { return ToUtf8(s); }

// The window: every call the logic makes, in order.
struct FakeHost final : MainWindowHost {
  platform::EventForm& EventForm() override { return form; }
  std::u16string Caption() override { return caption; }
  void SetCaption(std::u16string_view c) override {
    caption = c;
    log.push_back("caption " + U8(c));
  }
  platform::WindowState State() override { return state; }
  void SetState(platform::WindowState s) override {
    state = s;
    log.push_back(s == platform::WindowState::Maximized ? "maximize" : "normal");
  }
  void SetupForm(int32_t l, int32_t t, int32_t w, int32_t h, int32_t size,
                 std::u16string_view font) override {
    log.push_back("setup " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(w) +
                  "x" + std::to_string(h) + " " + U8(font) + " " + std::to_string(size));
  }
  void SetFrameless(bool on) override { log.push_back(on ? "frameless" : "framed"); }
  void CreateClipPictureBox() override { log.push_back("clip box"); }
  void ProcessEvents() override { log.push_back(form.shown ? "events (shown)" : "events"); }
  bool ClipboardHasBitmap() override { return clipboard; }

  platform::HeadlessEventForm form;
  std::u16string caption;
  platform::WindowState state = platform::WindowState::Normal;
  bool clipboard = false;
  std::vector<std::string> log;
};

// Documents' files: loads fail for the names listed, Hide refuses for
// the slots listed.
struct FakeFiles final : DocumentFiles {
  bool LoadDocument(BWork& doc, std::u16string_view name) override {
    log.push_back("load " + U8(name));
    if (badNames.count(std::u16string(name))) return true;
    names[&doc] = std::u16string(name);
    doc.b.CreateBBI(4, 3, 0);
    return false;
  }
  bool NewDocument(BWork& doc) override {
    log.push_back("new " + std::to_string(doc.initw) + "x" + std::to_string(doc.inith));
    doc.b.CreateBBI(std::max(doc.initw, 1), std::max(doc.inith, 1), 0);
    return false;
  }
  void Show(BWork& doc) override {
    log.push_back("show " + std::to_string(doc.ItemKey));
    TheApp().SetActiveDocument(doc.ItemKey);
    if (TheApp().Act() == &doc && !doc.IsActive()) doc.Active();
  }
  bool Hide(BWork& doc) override {
    log.push_back("hide " + std::to_string(doc.ItemKey));
    if (refuse.count(doc.ItemKey)) return false;
    TheApp().SendJobMessage(kJobMessages, kCloseDocumentParam, doc.ItemKey);
    return true;
  }
  void Poll(BWork&) override { ++polls; }
  std::u16string GetName(BWork& doc) override {
    auto it = names.find(&doc);
    return it == names.end() ? u"" : it->second;
  }
  std::u16string GetCaption(BWork& doc) override {
    return u"doc" + FromUtf8(std::to_string(doc.ItemKey));
  }
  std::set<std::u16string> badNames;
  std::set<int32_t> refuse;
  std::map<const BWork*, std::u16string> names;
  std::vector<std::string> log;
  int polls = 0;
};

struct FakeItem final : ItemWindow {
  FakeItem(std::vector<std::string>& l, std::map<int32_t, bool>& v) : log(l), visible(v) {}
  void Connect(int32_t k) override {
    key = k;
    log.push_back("item " + std::to_string(k) + " connect");
  }
  void Show() override { log.push_back("item " + std::to_string(key) + " show"); }
  void Poll(int32_t bits) override { log.push_back("item " + std::to_string(key) + " poll " + std::to_string(bits)); }
  bool Visible() override { return visible[key]; }
  void UnConnect() override {}
  std::vector<std::string>& log;
  std::map<int32_t, bool>& visible;
  int32_t key = -1;
};

class TheAppCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReopenSpLibShared();
    spLib::SetCpuProbe([] { return 2; });
    spLibInput::ResetState();
    spLibDraw::InstallImageServices();
    dir_ = std::filesystem::temp_directory_path() /
           ("theapp_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    location_.read = [this]() -> std::optional<std::vector<uint8_t>> {
      if (!saved_) return std::nullopt;
      return EncodeConfig(*saved_);
    };
    location_.write_path = [this] { return (dir_ / "config.fig").string(); };
    SetConfigLocation(&location_);
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    files_.log.clear();
    files_.badNames.clear();
    files_.refuse.clear();
    files_.names.clear();
    files_.polls = 0;
    host_.log.clear();
    hooks_.clear();
    saved_.reset();
    command_.clear();
    core_ = std::make_unique<TheAppCore>(host_, files_);
    core_->hooks.NewItemWindow = [this]() -> std::unique_ptr<ItemWindow> {
      return std::make_unique<FakeItem>(host_.log, itemVisible_);
    };
    core_->hooks.OpenAnimePalette = [this] { host_.log.push_back("palette open"); };
    core_->hooks.CloseNumericSelect = [this] { hooks_.push_back("close numeric"); };
    core_->hooks.CloseLineTool = [this] { hooks_.push_back("close line"); };
    core_->hooks.OpenNumericSelect = [this] { hooks_.push_back("open numeric"); };
    core_->hooks.OpenLineTool = [this] { hooks_.push_back("open line"); };
    core_->hooks.ShowPopupMenu = [this](int32_t label, bool paste, bool trim) {
      hooks_.push_back("popup " + std::to_string(label) + (paste ? " paste" : "") + (trim ? " trim" : ""));
    };
    core_->hooks.CommandLine = [this] { return command_; };
  }
  void TearDown() override {
    core_.reset();
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    spLib::SetCpuProbe(nullptr);
    spLibInput::ResetState();
    SetConfigLocation(nullptr);
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    std::filesystem::remove_all(dir_);
  }
  // A settings record as the file would give it, read at start-up.
  AppConfigRecord& Saved() {
    if (!saved_) {
      saved_ = AppConfigRecord{};
      SetDefaultConfig(*saved_);
      for (auto& item : saved_->Items) item.Visible = false;
    }
    return *saved_;
  }
  // Start-up and the first two passes (start-up job, then the frame job).
  void Started() {
    core_->StartUp();
    ASSERT_TRUE(core_->Pass());
    ASSERT_TRUE(core_->Pass());
  }
  // The close request as the form makes it.
  bool Close() {
    bool cancel = false;
    core_->QueryUnload(cancel);
    if (!cancel) host_.form.RequestUnload();
    return !cancel;
  }
  // Passes until the loop ends (at most n).
  int RunOut(int n = 10) {
    int passes = 0;
    while (passes < n && core_->Pass()) ++passes;
    return passes;
  }
  std::optional<AppConfigRecord> Written() {
    std::ifstream in(dir_ / "config.fig", std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeConfig(bytes);
  }
  int32_t Slots() const {
    int32_t n = 0;
    for (int32_t i = 0; i < kDocumentSlots; ++i) n += core_->Slot(i) != nullptr;
    return n;
  }

  test::FakeClock clock_;
  FakeHost host_;
  FakeFiles files_;
  std::unique_ptr<TheAppCore> core_;
  std::vector<std::string> hooks_;
  std::map<int32_t, bool> itemVisible_;
  std::u16string command_;
  std::optional<AppConfigRecord> saved_;
  ConfigLocation location_;
  std::filesystem::path dir_;
};

TEST_F(TheAppCoreTest, StartUpRunsItsStepsInOrderAndShutDownSavesTheSettings) {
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
  EXPECT_FALSE(written->Items[kItemColor].Visible);
  EXPECT_TRUE(written->Items[kItemTools].Visible);
  EXPECT_EQ(spLibSharedIfAny(), nullptr) << "the engine ends last";
}

TEST_F(TheAppCoreTest, NeverOpenedToolWindowsKeepTheirSavedFlag) {
  Saved().Items[kItemHistory].Visible = true;
  core_->hooks.NewItemWindow = [] { return std::unique_ptr<ItemWindow>(); };
  Started();
  ASSERT_TRUE(Close());
  RunOut();
  core_->ShutDown();
  ASSERT_TRUE(Written().has_value());
  EXPECT_TRUE(Written()->Items[kItemHistory].Visible);
}

TEST_F(TheAppCoreTest, CloseRequests) {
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
    TearDown();
    SetUp();
    Saved().SDI = false;
    Started();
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
  EXPECT_EQ(core_->FileMenuCaption[kFileMenuFullScreen], u"表示モード変更 : ウィンドウに変更する [F]");
  host_.log.clear();
  core_->SetFullScreen(false);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"framed", "setup 0,0 1016x718 MS UI Gothic 9", "maximize"}));
  EXPECT_EQ(host_.state, platform::WindowState::Maximized);
  EXPECT_EQ(core_->FileMenuCaption[kFileMenuFullScreen], u"表示モード変更 : フルスクリーンに変更する [F]");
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
  const auto turn = [&](int32_t wheel) {
    spLibInput::MouseWheel = wheel;
    core_->PollJob(kJobFrame, 0, 0);
    spLibInput::MouseWheel = 0;
    return doc->Zoom();
  };
  EXPECT_EQ(doc->Zoom(), 100);
  const std::vector<std::pair<int32_t, int32_t>> steps = {{120, 50}, {1, 25},   {120, 25},
                                                          {-120, 50}, {-1, 100}, {-120, 200}};
  for (const auto& [wheel, zoom] : steps) EXPECT_EQ(turn(wheel), zoom) << wheel;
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
  host_.clipboard = true;
  Editing().OverlayState = kOverlaySelection;
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(hooks_, (std::vector<std::string>{"popup 1 paste trim"}));
  hooks_.clear();
  core_->SendJobMessage(kJobMessages, kLabelPopupParam, 7);
  core_->SendJobMessage(kJobMessages, kLabelPopupParam, 0);
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(hooks_, (std::vector<std::string>{"popup 0"}));
}

TEST_F(TheAppCoreTest, ToolSizeAndColourAreClampedAndShown) {
  Started();
  struct ToolCase { int32_t in, out; };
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
  EXPECT_EQ(core_->PBoxSelectColor, 0xEFCDAB);
  core_->PendingItemMessages = 0;
  core_->SetBkColor(0x123456);
  EXPECT_EQ(core_->PendingItemMessages, 0) << "the back colour sends no bit";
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
  core_->SetSDI(true);
  EXPECT_FALSE(AppConfig.SDI);
  EXPECT_EQ(core_->FileMenuCaption[kFileMenuSDI], u"編集モード変更 : SDIに変更する");
  core_->CloseDocumentSlot(1);
  files_.log.clear();
  core_->SetSDI(true);
  EXPECT_TRUE(AppConfig.SDI);
  EXPECT_EQ(files_.log, (std::vector<std::string>{"show 0"}));
  EXPECT_EQ(core_->FileMenuCaption[kFileMenuSDI], u"編集モード変更 : MDIに変更する");
  // One document reused: opening goes into it.
  ASSERT_EQ(core_->NewDocumentSlot(), 0);
  EXPECT_EQ(Slots(), 1);
}

TEST_F(TheAppCoreTest, TestOpenDocumentsIgnoresCaseAndSpelling) {
  Started();
  files_.names[core_->Act()] = u"Z:\\tmp\\Pictures\\cat.PNG";
  const std::vector<std::pair<const char16_t*, int32_t>> cases = {
      {u"Z:\\tmp\\Pictures\\cat.PNG", 1}, {u"Z:\\TMP\\pictures\\CAT.png", 1},
      {u"Z:\\tmp\\Pictures\\.\\cat.png", 1}, {u"Z:\\tmp\\x\\..\\Pictures\\cat.png", 1},
      {u"Z:\\tmp\\Pictures\\dog.png", 0}, {u"", 0}};
  for (const auto& [name, want] : cases) EXPECT_EQ(core_->TestOpenDocuments(name), want) << U8(name);
}

TEST_F(TheAppCoreTest, SPILoadTakesOnlyA24Or32BitResult) {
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
      EXPECT_EQ(static_cast<uint32_t>(target.dwGetPixel(2, 1)) >> 24, c.alpha);
    } else {
      EXPECT_EQ(target.Width(), 5) << "untouched";
      EXPECT_EQ(target.dwGetPixel(0, 0), 0x11223344);
    }
  }
}

// The documents' own file handling behind the main window: their file
// controllers load, make and question, their frames show and close.
class WorkFilesTest : public TheAppCoreTest {
 protected:
  void SetUp() override {
    TheAppCoreTest::SetUp();
    core_.reset();  // the port goes with it
    core_ = std::make_unique<TheAppCore>(host_, work_);
    core_->hooks.CommandLine = [this] { return command_; };
    Saved().NewSize = {30, 20};
  }
  // A 5 x 4 bitmap whose every pixel differs.
  std::u16string WriteFixture(const char* name) {
    CtwBBI im;
    im.CreateBBI(5, 4, 0);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) im.SetPixel(x, y, 40 * x, 50 * y, 7 * x + y, 0);
    const std::u16string file = FromNativePath((dir_ / name).string());
    EXPECT_EQ(im.SaveToBitmapFormat(file, 24, u""), 0);
    return file;
  }
  WorkDocumentFiles work_;
  test::ScriptedDialogs dialogs_;
};

TEST_F(WorkFilesTest, ACommandLineFileLoadsThroughTheDocumentsController) {
  command_ = WriteFixture("Pic.bmp");
  Started();
  ASSERT_EQ(Slots(), 1);
  BWork& doc = *core_->Act();
  ASSERT_EQ(doc.b.Width(), 5);
  ASSERT_EQ(doc.b.Height(), 4);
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
  EXPECT_EQ(core_->TestOpenDocuments(u"//"), 0);
  EXPECT_TRUE(dialogs_.asked.empty()) << "a missing file shows nothing";
}

TEST_F(WorkFilesTest, ClosingAChangedDocumentAsksToSaveIt) {
  Started();
  ASSERT_EQ(Slots(), 1);
  core_->Act()->b.dwSetPixel(0, 0, 0x123456);
  dialogs_.messages = {platform::MessageAnswer::Cancel};
  EXPECT_FALSE(Close()) << "cancelled at the save question";
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text, u"変更点を保存しますか？");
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
  other.replace(other.size() - 7, 3, u"PIC");
  core_->DropFiles({other});
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].title, u"ファイルを開けません");
  EXPECT_EQ(Slots(), 1) << "the new slot was closed again";
  EXPECT_EQ(work_.GetName(*core_->Act()), command_);
}

// Tool windows as the program makes them: frames on the main window's
// form that keep their place and visibility in the settings.
class ItemWindowsTest : public TheAppCoreTest {
 protected:
  void SetUp() override {
    TheAppCoreTest::SetUp();
    core_->hooks.NewItemWindow = NewBItemWindow;
  }
  BItem* Item(int32_t key) {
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
  Item(kItemFileViewer)->ct.Container->Move(220, 15, Item(kItemFileViewer)->ct.Container->Width(),
                                            Item(kItemFileViewer)->ct.Container->Height());
  ASSERT_TRUE(core_->Pass());
  EXPECT_FALSE(Item(kItemColor)->ct.Container->Visible());
  ASSERT_TRUE(Close());
  RunOut();
  core_->ShutDown();
  const std::optional<AppConfigRecord> written = Written();
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(written->Items[kItemColor].Visible);
  EXPECT_TRUE(written->Items[kItemFileViewer].Visible);
  EXPECT_EQ(written->Items[kItemFileViewer].Left, 220);
  EXPECT_EQ(written->Items[kItemFileViewer].Top, 15);
  EXPECT_EQ(core_->Form().Find(u"ToolContainer1"), nullptr) << "the frames went with their windows";
}

}  // namespace
}  // namespace tw
