// The main window's logic without a window: a host and documents' files
// that record every call, tool windows that record theirs, and a fixture
// that makes a TheAppCore on them with the settings file in a folder of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "engine/ImageServices.h"
#include "engine/spLib.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "platform/event_form.h"
#include "platform/user_folders.h"
#include "shell/TheAppCore.h"
#include "shell/WorkDocumentFiles.h"
#include "shell/mdCF.h"
#include "support/engine_reset.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::test {

// Runs a real TheAppCore against recording fakes, so tests can check the order of its calls as
// lines of text. A test first fills Saved(), command_ or the fakes' fields, then calls Started(),
// and later Close() and RunOut(). Settings are read from saved_ in memory but written to a file in
// the test's folder, which Written() decodes. The derived fixtures swap the fake document files
// for WorkDocumentFiles and then add a documents folder.
inline std::string U8(std::u16string_view s) { return ToUtf8(s); }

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
    // Every state except Maximized is logged as "normal"; the state field keeps the exact value.
    log.push_back(s == platform::WindowState::Maximized ? "maximize" : "normal");
  }
  void SetupForm(int32_t l, int32_t t, int32_t w, int32_t h, int32_t size,
                 std::u16string_view font) override {
    // The font comes before its size here, unlike in the parameters: "setup 10,20 300x200 Arial
    // 9".
    log.push_back("setup " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(w) +
                  "x" + std::to_string(h) + " " + U8(font) + " " + std::to_string(size));
  }
  void SetFrameless(bool on) override { log.push_back(on ? "frameless" : "framed"); }
  void CreateClipPictureBox() override { log.push_back("clip box"); }
  // The form's shown flag is read at the moment of the call, so the log tells whether events ran
  // before or after the form appeared.
  void ProcessEvents() override { log.push_back(form.shown ? "events (shown)" : "events"); }
  bool ClipboardHasBitmap() override { return clipboard; }

  platform::HeadlessEventForm form;
  std::u16string caption;
  platform::WindowState state = platform::WindowState::Normal;
  bool clipboard = false;
  // Shared with the FakeItem windows and the palette hook, so their lines fall in order among the
  // window's own.
  std::vector<std::string> log;
};

// Documents' files: loads fail for the names listed, Hide refuses for
// the slots listed.
struct FakeFiles final : DocumentFiles {
  bool LoadDocument(BWork& doc, std::u16string_view name) override {
    log.push_back("load " + U8(name));
    // True means failure. A refused name is logged, but no name is stored and no bitmap is made; a
    // good one gets a 4 x 3 bitmap.
    if (badNames.count(std::u16string(name))) return true;
    names[&doc] = std::u16string(name);
    doc.b.CreateBBI(4, 3, 0);
    return false;
  }
  bool NewDocument(BWork& doc) override {
    // The log shows the size asked for, while the bitmap is at least 1 x 1: a 0 x 0 request logs
    // "new 0x0" and still gives a usable image.
    log.push_back("new " + std::to_string(doc.initw) + "x" + std::to_string(doc.inith));
    doc.b.CreateBBI(std::max(doc.initw, 1), std::max(doc.inith, 1), 0);
    return false;
  }
  bool SaveOverWrite(BWork& doc) override {
    log.push_back("save " + std::to_string(doc.ItemKey));
    // As with loading, true reports a failure.
    return saveFails;
  }
  bool SaveReName(BWork& doc) override {
    log.push_back("save as " + std::to_string(doc.ItemKey));
    return saveFails;
  }
  void Show(BWork& doc) override {
    log.push_back("show " + std::to_string(doc.ItemKey));
    TheApp().SetActiveDocument(doc.ItemKey);
    // Activates the document only if the app accepted it as the active one and it is not active
    // already, so showing it twice does not activate it twice.
    if (TheApp().Act() == &doc && !doc.IsActive()) doc.Active();
  }
  bool Hide(BWork& doc) override {
    log.push_back("hide " + std::to_string(doc.ItemKey));
    // False means the document refuses to close, and no job is sent. Otherwise the app is told
    // through a job message which slot to close; nothing is freed here.
    if (refuse.count(doc.ItemKey)) return false;
    TheApp().SendJobMessage(kJobMessages, kCloseDocumentParam, doc.ItemKey);
    return true;
  }
  void Poll(BWork&) override { ++polls; }
  std::u16string GetName(BWork& doc) override {
    // Names are keyed by the document's address and stored only by a successful load, so a new
    // document has an empty name.
    auto it = names.find(&doc);
    return it == names.end() ? u"" : it->second;
  }
  std::u16string GetCaption(BWork& doc) override {
    return u"doc" + FromUtf8(std::to_string(doc.ItemKey));
  }
  std::set<std::u16string> badNames;
  bool saveFails = false;
  std::set<int32_t> refuse;
  std::map<const BWork*, std::u16string> names;
  std::vector<std::string> log;
  int polls = 0;
};

// A tool window that logs its calls under the key given to Connect. It holds references to the
// host's log and the fixture's visibility map, so it must be gone before they are.
struct FakeItem final : ItemWindow {
  FakeItem(std::vector<std::string>& l, std::map<int32_t, bool>& v) : log(l), visible(v) {}
  void Connect(int32_t k) override {
    key = k;
    log.push_back("item " + std::to_string(k) + " connect");
  }
  void Show() override { log.push_back("item " + std::to_string(key) + " show"); }
  void Poll(int32_t bits) override { log.push_back("item " + std::to_string(key) + " poll " + std::to_string(bits)); }
  // A key the test never set is inserted as false, so windows count as hidden until itemVisible_
  // says otherwise.
  bool Visible() override { return visible[key]; }
  void UnConnect() override { log.push_back("item " + std::to_string(key) + " unconnect"); }
  std::vector<std::string>& log;
  std::map<int32_t, bool>& visible;
  int32_t key = -1;
};

class ShellFixture : public ::testing::Test {
 protected:
  // Globals are reset and the settings location is installed before the core is made. The
  // callbacks capture this and look at saved_ and command_ when called, so a test can still change
  // both after SetUp and before Started().
  void SetUp() override {
    ResetEngine();
    dir_ = std::filesystem::temp_directory_path() /
           ("theapp_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Encodes the record at the time of reading; with no record it reports no settings. The file
    // at write_path is never read here, so what the core writes does not come back as its input.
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
    files_.saveFails = false;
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
  // The core goes first, while the host, the files, the visibility map and the settings location
  // it may use still exist. The location pointer is cleared because location_ dies with the
  // fixture.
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
    // The first call makes the record, with defaults and every item hidden; later calls return the
    // same one, so edits add up. Calling this at all is what makes the settings read succeed.
    if (!saved_) {
      saved_ = AppConfigRecord{};
      SetDefaultConfig(*saved_);
      for (auto& item : saved_->Items) item.Visible = false;
    }
    return *saved_;
  }
  // Start-up and the first two passes (start-up job, then the frame job).
  void Started() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    core_->StartUp();
    ASSERT_TRUE(core_->Pass());
    ASSERT_TRUE(core_->Pass());
  }
  // The close request as the form makes it.
  bool Close() {
    // The core may set cancel to refuse. Only an accepted request reaches the form, and no pass is
    // run here, so follow it with RunOut().
    bool cancel = false;
    core_->QueryUnload(cancel);
    if (!cancel) host_.form.RequestUnload();
    return !cancel;
  }
  // Passes until the loop ends (at most n).
  int RunOut(int n = 10) {
    // Counts the passes that returned true: true, true, false gives 2. A result of n means the
    // limit was reached without seeing the loop end.
    int passes = 0;
    while (passes < n && core_->Pass()) ++passes;
    return passes;
  }
  std::optional<AppConfigRecord> Written() {
    std::ifstream in(dir_ / "config.fig", std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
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
  // Declared before itemVisible_, so it would be destroyed after that map if TearDown did not
  // reset it.
  std::unique_ptr<TheAppCore> core_;
  std::vector<std::string> hooks_;
  std::map<int32_t, bool> itemVisible_;
  std::u16string command_;
  std::optional<AppConfigRecord> saved_;
  ConfigLocation location_;
  std::filesystem::path dir_;
};

// The same with the documents' own file handling and scripted dialogs.
class WorkFilesFixture : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Assigning the new core straight away would build it before the old one was destroyed, and
    // the old one would then take the port away from it.
    core_.reset();  // the port goes with it
    core_ = std::make_unique<TheAppCore>(host_, work_);
    // The other hooks went with the first core, so hooks_ stays empty and no FakeItem is made
    // unless a test sets them again.
    core_->hooks.CommandLine = [this] { return command_; };
    Saved().NewSize = {30, 20};
  }
  // A 5 x 4 bitmap whose every pixel differs.
  std::u16string WriteFixture(const char* name) {
    // The first component depends on x alone and the second on y alone, so a shifted or flipped
    // image shows up: pixel (4, 3) is 160, 150, 31. Five 24-bit pixels take 15 bytes, so each file
    // row also needs a padding byte.
    CtwBBI im;
    im.CreateBBI(5, 4, 0);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) im.SetPixel(x, y, 40 * x, 50 * y, 7 * x + y, 0);
    const std::u16string file = FromNativePath((dir_ / name).string());
    EXPECT_EQ(im.SaveToBitmapFormat(file, 24, u""), 0);
    return file;
  }
  // Belongs to the derived class and so dies before core_, which refers to it; the inherited
  // TearDown resets the core in time.
  WorkDocumentFiles work_;
  test::ScriptedDialogs dialogs_;
};

// WorkFilesFixture with a documents folder of the test's own, where
// backups go (and no home folder unless a test names one).
class DocumentsFolderFixture : public WorkFilesFixture {
 protected:
  struct Folders : platform::UserFolders {
    std::string Folder(platform::UserFolder which) override {
      if (which == platform::UserFolder::Documents) return documents;
      // Every other kind of folder gets an empty string, as does Home until a test sets it.
      return which == platform::UserFolder::Home ? home : "";
    }
    std::string documents;
    std::string home;
  };
  void SetUp() override {
    WorkFilesFixture::SetUp();
    // Needs dir_ from the base SetUp, and lies inside it, so the base TearDown removes it too.
    folders_.documents = (dir_ / "docs").string();
    std::filesystem::create_directories(folders_.documents);
    platform::SetUserFolders(&folders_);
  }
  void TearDown() override {
    // Uninstalled before folders_ is destroyed, and before the core is reset.
    platform::SetUserFolders(nullptr);
    WorkFilesFixture::TearDown();
  }
  Folders folders_;
};

}  // namespace tw::test
