/*
 * Drives the File menu by sending item indexes to its Click handler, or a key to KeyDown, and then
 * reads the outcome from the document slots, the undo history and the fixture's fakes. The menu
 * test needs no application at all; the others set saved settings first, then call Started(), or
 * StartUp() alone when no document may exist yet. Dialog answers are queued before the click that
 * consumes them. The backup and open tests work with real files in a test folder, while the
 * earlier ones read a log of requested file operations.
 */
#include "shell/FileCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/user_folders.h"
#include "shell/ViewCommands.h"
#include "support/shell_fixture.h"

namespace tw {
namespace {

using Rows = std::vector<std::tuple<int32_t, std::u16string, bool>>;

// Turns the items into tuples so that a whole menu compares in one step. Shortcut is not among the
// fields, which is why the test looks at it separately.
Rows RowsOf(const MenuTable& menu) {
  Rows rows;
  for (const MenuItem& item : menu.Items) rows.emplace_back(item.Index, item.Caption, item.Visible);
  return rows;
}

TEST(MenuTables, FileAndViewItemsAsDesigned) {
  std::vector<MenuItem> file = FileMenuItems(), view = ViewMenuItems();
  MenuTable f{file, {}}, v{view, {}};
  const Rows fileRows = {
      {0, u"新規作成(&N)", true},
      {1, u"ファイルを開く(&O)", true},
      {9, u"-", true},
      {10, u"上書き保存(&S)", true},
      {11, u"名前を付けて保存(&A) [Ctrl+Shift+S]", true},
      {12, u"バックアップを作成(&B)", true},
      {13, u"ラフ保存 [Ctrl+Shift+B]", false},
      {14, u"カラーキーをアンチエイリアスして出力 [Ctrl+Alt+B]", false},
      {19, u"-", true},
      {20, u"環境設定(&C)", false},
      {21, u"表示切替(&F)", false},
      {22, u"SDI(&D)", false},
      {29, u"-", false},
      {30, u"Tintwick のバージョン情報(&V)", true},
      {39, u"-", false},
      {40, u"Tintwick を閉じる(&Q)", true},
  };
  const Rows viewRows = {
      {10, u"ウィンドウ表示 : カラー(&C)", true},
      {11, u"ウィンドウ表示 : カラーパレット(&P)", true},
      {12, u"ウィンドウ表示 : ツール(&T)", true},
      {13, u"ウィンドウ表示 : グラデーションパレット(&G)", true},
      {14, u"ウィンドウ表示 : ブラシサイズ(&B)", true},
      {15, u"ウィンドウ表示 : ヒストリー(&H)", true},
      {16, u"ウィンドウ表示 : 実寸表示(&V)", true},
      {17, u"ウィンドウ表示 : ツールグリッド(&G)", false},
      {19, u"-", true},
      {21, u"ファイルビューア", false},
      {29, u"-", false},
      {30, u"アニメーションパレット(&A) [Ctrl+Shift+A] [A]", true},
      {31, u"モイラ(&M)", false},
  };
  // Vector equality also covers order and length, so a moved, added or dropped item fails here
  // even if each remaining caption is right. Hidden items count too, with false as their third
  // value.
  EXPECT_EQ(RowsOf(f), fileRows);
  EXPECT_EQ(RowsOf(v), viewRows);
  // Shortcut texts are shown beside three File items only.
  EXPECT_EQ(f.Find(1)->Shortcut, u"Ctrl+O");
  EXPECT_EQ(f.Find(10)->Shortcut, u"Ctrl+S");
  EXPECT_EQ(f.Find(12)->Shortcut, u"Ctrl+B");
  // Item 13 carries its key text inside the caption, so its Shortcut field stays empty.
  EXPECT_EQ(f.Find(13)->Shortcut, u"");
}

using FileCommandsTest = test::ShellFixture;

TEST_F(FileCommandsTest, NewTakesTheActiveDocumentsSizeOrTheSettingsOne) {
  Saved().SDI = false;
  Saved().NewSize = {64, 32};
  core_->StartUp();  // no pass yet: no document
  ASSERT_EQ(core_->Act(), nullptr);
  core_->FileMenu.Click(0);
  ASSERT_NE(core_->Act(), nullptr);
  // Gives the active document a size unlike the setting, so the second New shows its source: 64x32
  // came from NewSize while no document existed, 300x200 comes from this image.
  core_->Act()->b.CreateBBI(300, 200, 0);
  core_->FileMenu.Click(0);
  EXPECT_EQ(files_.log, (std::vector<std::string>{"new 64x32", "show 0", "new 300x200", "show 1"}));
  EXPECT_EQ(core_->ActiveSlot(), 1);
}

TEST_F(FileCommandsTest, ACancelledOpenClosesItsSlotAndTheLastActiveDocumentComesBack) {
  Saved().SDI = false;
  Started();
  core_->FileMenu.Click(0);  // slot 1
  // Makes slot 0 the last active document while slot 1 stays open. A fallback that simply took the
  // highest remaining slot would then end on the wrong document.
  core_->SetActiveDocument(0);
  BWork* first = core_->Act();
  files_.badNames.insert(u"");  // the open dialog is cancelled
  // Drops the entries of the start and of New, so the comparison below sees only what the open
  // requested.
  files_.log.clear();
  core_->FileMenu.Click(1);
  EXPECT_EQ(files_.log, (std::vector<std::string>{"load "}));
  EXPECT_EQ(core_->Slot(2), nullptr) << "the slot opened for the file is released";
  EXPECT_EQ(Slots(), 2);
  EXPECT_EQ(core_->Act(), first);
  EXPECT_TRUE(first->IsActive());
}

// Runs with the fixture's default of single document mode, where the open has no second slot to
// fall back from. The pointer comparison shows that the document object itself survives, not just
// that some document is there.
TEST_F(FileCommandsTest, ACancelledOpenInSingleDocumentModeKeepsTheDocument) {
  Started();
  BWork* doc = core_->Act();
  files_.badNames.insert(u"");
  core_->FileMenu.Click(1);
  EXPECT_EQ(core_->Act(), doc);
  EXPECT_EQ(Slots(), 1);
}

TEST_F(FileCommandsTest, CommandsWithoutADocumentDoNothing) {
  core_->StartUp();
  ASSERT_EQ(core_->Act(), nullptr);
  // Click takes the index directly, so hidden items can be reached as well. 15, 16, 99 and -1 have
  // no row in the menu table and must be just as harmless.
  for (int32_t i : {10, 11, 12, 13, 14, 15, 16, 99, -1}) core_->FileMenu.Click(i);
  EXPECT_TRUE(files_.log.empty());
  EXPECT_EQ(Slots(), 0);
}

TEST_F(FileCommandsTest, SaveRunsTheControllerAndRefreshesTheFrameCaption) {
  Started();
  BWork& doc = *core_->Act();
  // Plants a stale caption before each command. Without it the title could already read doc0 and
  // the check would pass with no refresh at all.
  doc.ct.SetContainerCaption(u"old");
  files_.saveFails = true;  // reported by the controller, not here
  core_->FileMenu.Click(10);
  EXPECT_EQ(doc.ct.WindowTitle(), u"doc0");
  doc.ct.SetContainerCaption(u"old");
  core_->FileMenu.Click(11);
  EXPECT_EQ(doc.ct.WindowTitle(), u"doc0");
  EXPECT_EQ(files_.log.back(), "save as 0");
  // The last two log entries prove the order: item 10 saved first, item 11 saved under a name
  // after it.
  EXPECT_EQ(files_.log[files_.log.size() - 2], "save 0");
}

TEST_F(FileCommandsTest, ModeSwitchesRenameEntries21And22) {
  Started();
  const auto caption = [this](int32_t i) { return core_->FileMenu.Find(i)->Caption; };
  // Each entry flips its mode; its caption offers the way back.
  const struct {
    int32_t entry;
    // A reference, so each later read of the entry sees the live setting. A copied bool would keep
    // the value from before the clicks.
    const bool& mode;
    bool clicked;  // the mode after one click
    std::u16string_view start, switched;
  } modes[] = {
      {21, AppConfig.FullScreen, true, u"表示モード変更 : フルスクリーンに変更する [F]",
       u"表示モード変更 : ウィンドウに変更する [F]"},
      {22, AppConfig.SDI, false, u"編集モード変更 : MDIに変更する", u"編集モード変更 : SDIに変更する"},
  };
  for (const auto& m : modes) EXPECT_EQ(caption(m.entry), m.start);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.entry);
    core_->FileMenu.Click(m.entry);
    EXPECT_EQ(m.mode, m.clicked);
    EXPECT_EQ(caption(m.entry), m.switched);
    // The second click must restore both the mode and the first caption, which covers the switch
    // in both directions.
    core_->FileMenu.Click(m.entry);
    EXPECT_EQ(m.mode, !m.clicked);
    EXPECT_EQ(caption(m.entry), m.start);
  }
}

TEST_F(FileCommandsTest, SettingsAboutAndClose) {
  core_->hooks.ShowSettings = [this](int32_t x, int32_t y) {
    hooks_.push_back("settings " + std::to_string(x) + "," + std::to_string(y));
  };
  core_->hooks.ShowAbout = [this] { hooks_.push_back("about"); };
  Started();
  // Removes whatever the start recorded, leaving just the two clicks to compare.
  hooks_.clear();
  core_->FileMenu.Click(20);
  core_->FileMenu.Click(30);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"settings 144,18", "about"}));
  // Compared as a difference, so unload requests made earlier do not matter.
  const int unloads = host_.form.unloadRequests;
  core_->FileMenu.Click(40);
  EXPECT_EQ(host_.form.unloadRequests, unloads + 1);
}

// Backups in a documents folder of the test's own.
class BackupTest : public test::DocumentsFolderFixture {
 protected:
  // The base fixture has to run first, since Started() relies on it. A failed ASSERT here also
  // keeps the test body from running with a null doc_.
  void SetUp() override {
    DocumentsFolderFixture::SetUp();
    Started();
    doc_ = core_->Act();
    ASSERT_NE(doc_, nullptr);
    // Marks one pixel as 10, 20, 30, which reads back as 0x0A141E. The background colour differs
    // from it, so an untouched image and a cleared one can be told apart.
    doc_->b.SetPixel(3, 4, 10, 20, 30, 255);
    AppConfig.BKColor = 0x405060;
  }
  // Counts regular files directly inside the folder. The iterator throws if the folder does not
  // exist, so call this only while folders_.documents points to a real one.
  size_t Backups() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folders_.documents)) n += e.is_regular_file();
    return n;
  }
  // Converts to unsigned and drops the top byte, leaving the three colour bytes for comparison.
  uint32_t Pixel(int32_t x, int32_t y) const { return static_cast<uint32_t>(doc_->b.dwGetPixel(x, y)) & 0xFFFFFF; }
  BWork* doc_ = nullptr;
};

TEST_F(BackupTest, RoughSaveCancelledAtThePromptLeavesTheImageAndNoStep) {
  const int32_t steps = doc_->History.ItemCount();
  // An empty optional is the answer of a user who cancels the name prompt.
  dialogs_.inputs.push_back(std::nullopt);
  core_->FileMenu.Click(13);
  EXPECT_EQ(Pixel(3, 4), 0x0A141Eu);
  EXPECT_EQ(doc_->History.ItemCount(), steps);
  EXPECT_EQ(Backups(), 0u);
}

TEST_F(BackupTest, RoughSaveWritesTheBackupThenClearsToTheBackgroundWithAStep) {
  const int32_t steps = doc_->History.ItemCount();
  const std::u16string name = FromNativePath((dir_ / "docs" / "rough.bmp").string());
  dialogs_.inputs.push_back(name);
  core_->FileMenu.Click(13);
  EXPECT_EQ(Backups(), 1u);
  CtwBBI written;
  // Load returns 0 on success. Reading the file back shows that it holds the marked pixel, so it
  // was written before the image was cleared.
  ASSERT_EQ(written.Load(name, u""), 0);
  EXPECT_EQ(static_cast<uint32_t>(written.dwGetPixel(3, 4)) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(Pixel(3, 4), 0x405060u);
  EXPECT_EQ(Pixel(0, 0), 0x405060u);
  ASSERT_EQ(doc_->History.ItemCount(), steps + 1);
  // Steps count from 0, so the old count is the index of the step just added.
  EXPECT_EQ(doc_->History.ItemCaption(steps), u"ラフ保存");
}

TEST_F(BackupTest, QuickBackupRecordsItsStepAlsoWhenTheWriteFails) {
  const int32_t steps = doc_->History.ItemCount();
  core_->KeyDown(8, 0);  // Backspace: no prompt
  EXPECT_EQ(Backups(), 1u);
  ASSERT_EQ(doc_->History.ItemCount(), steps + 1);
  EXPECT_EQ(doc_->History.ItemCaption(steps), u"バックアップ作成");
  // A documents folder that is not there: the write fails and says so.
  folders_.documents = (dir_ / "missing").string();
  // The answer must be queued before the key is pressed, because the failed write opens a message.
  dialogs_.messages.push_back(platform::MessageAnswer::Ok);
  core_->KeyDown(8, 0);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0].text, u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。");
  ASSERT_EQ(doc_->History.ItemCount(), steps + 2);
  EXPECT_EQ(doc_->History.ItemCaption(steps + 1), u"バックアップ作成");
  // Unlike the rough save, this backup leaves the image alone, after success and failure alike.
  EXPECT_EQ(Pixel(3, 4), 0x0A141Eu);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

class OpenTest : public test::WorkFilesFixture {};

TEST_F(OpenTest, OpenReadsTheFileChosenInTheOpenDialogIntoANewDocument) {
  Saved().SDI = false;
  Started();
  BWork* first = core_->Act();
  dialogs_.files.push_back(WriteFixture("pic.bmp"));
  core_->FileMenu.Click(1);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  // The fake dialogs log the open dialog in the same list as messages, so entry 0 is the file
  // choice.
  EXPECT_EQ(dialogs_.asked[0].title, u"開く");
  ASSERT_EQ(Slots(), 2);
  ASSERT_NE(core_->Act(), first);
  EXPECT_EQ(core_->Act()->b.Width(), 5);
  EXPECT_EQ(first->b.Width(), 30) << "the first document as it was";
}

TEST_F(OpenTest, AFileNoReaderTakesIsReportedAndChangesNoDocument) {
  Saved().SDI = false;
  Started();
  BWork* first = core_->Act();
  const std::filesystem::path junk = dir_ / "junk.png";
  // Starts like a PNG but has no valid content. The temporary stream is destroyed at the end of
  // the statement, which closes the file before the open reads it.
  std::ofstream(junk, std::ios::binary) << "\x89PNG not really";
  dialogs_.files.push_back(FromNativePath(junk.string()));
  dialogs_.messages.push_back(platform::MessageAnswer::Ok);
  core_->FileMenu.Click(1);
  // Two entries: the open dialog, then the error message.
  ASSERT_EQ(dialogs_.asked.size(), 2u);
  EXPECT_EQ(dialogs_.asked[1].text, u"ファイルの読み込みに失敗しました");
  EXPECT_EQ(Slots(), 1) << "the slot opened for the file is released";
  EXPECT_EQ(core_->Act(), first);
  EXPECT_EQ(first->b.Width(), 30);
  EXPECT_EQ(first->b.Height(), 20);
}

}  // namespace
}  // namespace tw
