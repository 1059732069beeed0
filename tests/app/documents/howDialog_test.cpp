// The file controller alone: events in order, the save question, names
// kept until the owner reports success, the dialogs' filters and titles,
// captions and default names. Every question is scripted.
#include "documents/howDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scripted_dialogs.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;
using namespace std::literals;

// Log lines are plain chars: each UTF-16 unit from 128 up becomes a ?, so the log is exact for
// ASCII paths only.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// A controller whose events are logged; ALT and the test results are set
// by the test.
class Controller : public ::testing::Test {
 protected:
  // Each handler logs its name before it acts, so log shows the exact order of events. The
  // handlers whose name ends in Test answer through their reference: true in alt means unsaved
  // changes, true in fail refuses the step. ALTClear resets changed, so a test can tell whether
  // the change was taken as saved.
  void SetUp() override {
    d.ALTTest = [this](bool& alt) {
      log.push_back("ALTTest");
      alt = changed;
    };
    d.ALTClear = [this] {
      log.push_back("ALTClear");
      changed = false;
    };
    d.InitData = [this] { log.push_back("InitData"); };
    d.LoadData = [this](const std::u16string& f) { log.push_back("LoadData " + Narrow(f)); };
    d.SaveData = [this](const std::u16string& f) { log.push_back("SaveData " + Narrow(f)); };
    d.Rename = [this] { log.push_back("Rename"); };
    d.Reset = [this] { log.push_back("Reset"); };
    d.InitDataTest = [this](bool& fail) {
      log.push_back("InitDataTest");
      fail = refuseInit;
    };
    d.LoadDataTest = [this](const std::u16string& f, bool& fail) {
      log.push_back("LoadDataTest " + Narrow(f));
      fail = refuseLoad;
    };
    d.SaveDataTest = [this](const std::u16string& f, bool& fail) {
      log.push_back("SaveDataTest " + Narrow(f));
      fail = refuseSave;
    };
    d.SaveNameTest = [this](const std::u16string& f, bool& fail) {
      log.push_back("SaveNameTest " + Narrow(f));
      fail = refuseName;
    };
    dir = fs::temp_directory_path() / ("howdialog_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    existing = FromNativePath((dir / "pic.bmp").string());
    // The unnamed stream closes at the end of the statement, so the file is on the disk before the
    // test starts. Its content does not matter, as the load handlers only log.
    std::ofstream(dir / "pic.bmp") << "x";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Gives the controller a name through a successful save-as.
  void Name(const std::u16string& name) {
    ask.files.push_back(name);
    // False means done; true means cancelled or refused. The save runs the real events, so set
    // refuseSave only after this call; the log and questions it leaves are cleared for the test.
    ASSERT_FALSE(d.SaveDocumentReName());
    log.clear();
    ask.asked.clear();
  }

  test::ScriptedDialogs ask;
  howDialog d;
  std::vector<std::string> log;
  bool changed = false, refuseInit = false, refuseLoad = false, refuseSave = false,
       refuseName = false;
  fs::path dir;
  std::u16string existing;
};

TEST_F(Controller, StartsUntitled) {
  // The name // stands for an untitled document; the caption shows words instead.
  EXPECT_EQ(d.GetName(), u"//");
  EXPECT_EQ(d.GetCaption(), u"新規作成");
  EXPECT_EQ(d.DefaultName(), u"");
  d.DialogDefaultNameForSave = u"palette";
  EXPECT_EQ(d.DefaultName(), u"palette");
}

TEST_F(Controller, CaptionsAndDefaultNamesOfFiles) {
  // Only the last extension is dropped for the default name, so y.tar.bmp gives y.tar. A name
  // without one gets a closing dot in the caption.
  const struct {
    std::u16string path, caption, defaultName;
  } cases[] = {
      {u"C:\\a\\b.png", u"b.png", u"b"},
      {u"Z:\\x\\name", u"name.", u"name"},
      {u"Z:\\x\\y.tar.bmp", u"y.tar.bmp", u"y.tar"},
  };
  for (const auto& c : cases) {
    Name(c.path);
    EXPECT_EQ(d.GetName(), c.path);
    EXPECT_EQ(d.GetCaption(), c.caption) << Narrow(c.path);
    EXPECT_EQ(d.DefaultName(), c.defaultName) << Narrow(c.path);
    EXPECT_EQ(d.GetCaptionAndTitle().rfind(c.caption + u" - ", 0), 0u);
  }
}

TEST_F(Controller, SaveQuestionAnswers) {
  // Unchanged: no question, not cancelled.
  EXPECT_FALSE(d.ALTMSG());
  EXPECT_TRUE(ask.asked.empty());
  changed = true;
  // The answers are used up in order: Cancel makes ALTMSG() return true, which tells the caller to
  // stop, and No returns false with nothing saved.
  ask.messages = {MessageAnswer::Cancel, MessageAnswer::No};
  EXPECT_TRUE(d.ALTMSG());
  EXPECT_FALSE(d.ALTMSG());
  ASSERT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[0].text, u"変更点を保存しますか？");
  EXPECT_EQ(ask.asked[0].title, u"内容が変更されています。");
  EXPECT_EQ(ask.asked[0].buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(ask.asked[0].icon, platform::MessageKind::Plain);
  // Yes saves: an untitled document through save-as, whose result counts.
  ask.messages = {MessageAnswer::Yes, MessageAnswer::Yes};
  ask.files = {std::nullopt, u"Z:\\t\\saved.bmp"};
  // The first Yes meets a cancelled save-as and so counts as a cancel; the second gets a name,
  // saves and lets the caller go on.
  EXPECT_TRUE(d.ALTMSG());
  EXPECT_FALSE(d.ALTMSG());
  EXPECT_EQ(d.GetName(), u"Z:\\t\\saved.bmp");
  EXPECT_TRUE(ask.Spent());
}

TEST_F(Controller, NewDocumentRaisesItsEventsInOrder) {
  Name(u"Z:\\t\\old.bmp");
  EXPECT_FALSE(d.NewDocument());
  // The name changes only after InitDataTest has let the new document through. ALTClear is last,
  // so changes flagged by the earlier handlers are dropped too.
  EXPECT_EQ(log, (std::vector<std::string>{"ALTTest", "InitData", "InitDataTest", "Rename",
                                           "Reset", "ALTClear"}));
  EXPECT_EQ(d.GetName(), u"//");
}

TEST_F(Controller, RefusedNewDocumentKeepsTheName) {
  Name(u"Z:\\t\\old.bmp");
  refuseInit = true;
  EXPECT_TRUE(d.NewDocument());
  EXPECT_EQ(d.GetName(), u"Z:\\t\\old.bmp");
  // The refusal ends the sequence here: no Rename, Reset or ALTClear follows.
  EXPECT_EQ(log.back(), "InitDataTest");
}

TEST_F(Controller, YesThenCancelledSaveAsAbandonsTheOpen) {
  changed = true;
  ask.messages = {MessageAnswer::Yes};
  ask.files = {std::nullopt};
  EXPECT_TRUE(d.LoadDocument(existing));
  // An untitled document has no name to test, so Yes goes straight to save-as without
  // SaveNameTest; its cancel ends the open before LoadData.
  EXPECT_EQ(log, (std::vector<std::string>{"ALTTest"}));
  EXPECT_EQ(d.GetName(), u"//");
  EXPECT_TRUE(ask.Spent());
}

TEST_F(Controller, NoLoadsWithoutSaving) {
  changed = true;
  ask.messages = {MessageAnswer::No};
  EXPECT_FALSE(d.LoadDocument(existing));
  const std::string n = Narrow(existing);
  EXPECT_EQ(log, (std::vector<std::string>{"ALTTest", "LoadData " + n, "LoadDataTest " + n,
                                           "Rename", "Reset", "ALTClear"}));
  EXPECT_EQ(d.GetName(), existing);
}

TEST_F(Controller, MissingFileEndsBeforeLoadData) {
  const std::u16string missing = FromNativePath((dir / "none.bmp").string());
  EXPECT_TRUE(d.LoadDocument(missing));
  // A cancelled open dialog too.
  ask.files = {std::nullopt};
  EXPECT_TRUE(d.LoadDocument(u""));
  // The question about unsaved changes comes before the file is looked for, so each failed call
  // leaves one ALTTest and nothing else.
  EXPECT_EQ(log, (std::vector<std::string>{"ALTTest", "ALTTest"}));
  EXPECT_EQ(d.GetName(), u"//");
}

TEST_F(Controller, FailedLoadKeepsTheName) {
  Name(u"Z:\\t\\old.bmp");
  refuseLoad = true;
  EXPECT_TRUE(d.LoadDocument(existing));
  EXPECT_EQ(d.GetName(), u"Z:\\t\\old.bmp");
  EXPECT_EQ(log.back(), "LoadDataTest " + Narrow(existing));
}

TEST_F(Controller, UntitledNameMakesANewDocument) {
  EXPECT_FALSE(d.LoadDocument(u"//"));
  // ALTTest stands twice because the load asks first and then hands over to NewDocument(), which
  // asks again.
  EXPECT_EQ(log, (std::vector<std::string>{"ALTTest", "ALTTest", "InitData", "InitDataTest",
                                           "Rename", "Reset", "ALTClear"}));
}

TEST_F(Controller, OpenDialogFiltersAndTitle) {
  d.DialogType = u"画像ファイル";
  // The first part is the pattern of the main entry, whose caption comes from DialogType; after it
  // captions and patterns alternate, parted by null characters. The sv suffix keeps the full
  // length, where a plain literal would end at the first null.
  d.DialogFilter = std::u16string(u"*.bmp;*png\0すべてのファイル\0*.*"sv);
  d.DialogExt = u"bmp";
  ask.files = {existing};
  EXPECT_FALSE(d.LoadDocument(u""));
  ASSERT_EQ(ask.asked.size(), 1u);
  const auto& r = ask.asked[0].file;
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, u"開く");
  ASSERT_EQ(r.filters.size(), 2u);
  // The caption falls back to the filter itself.
  EXPECT_EQ(r.filters[0].description, u"画像ファイル(*.bmp;*png)");
  // The pattern list is split at the semicolons and each piece is passed on unchanged.
  EXPECT_EQ(r.filters[0].patterns, (std::vector<std::u16string>{u"*.bmp", u"*png"}));
  EXPECT_EQ(r.filters[1].description, u"すべてのファイル");
  EXPECT_EQ(r.defaultExt, u"bmp");
  EXPECT_EQ(r.initialFolder, CurrentFolder());
}

TEST_F(Controller, SaveDialogFallBacks) {
  struct Case {
    std::u16string type, filterCaption, typeForSave, filterForSave, ext, extForSave;
    std::u16string wantDescription, wantPattern, wantExt;
  };
  const Case cases[] = {
      // Everything for the save dialog falls back to the open dialog's.
      {u"All", u"*.pal", u"", u"", u"pal", u"", u"All(*.pal)", u"*.pal", u"pal"},
      {u"All", u"", u"", u"", u"", u"", u"All(*.*)", u"*.*", u""},
      {u"All", u"*.pal", u"Bitmap", u"*.bmp", u"pal", u"*.bmp", u"Bitmap(*.bmp)", u"*.bmp",
       u"bmp"},
  };
  for (const Case& c : cases) {
    howDialog h;
    h.DialogType = c.type;
    h.DialogFilterCaption = c.filterCaption;
    h.DialogTypeForSave = c.typeForSave;
    h.DialogFilterForSave = c.filterForSave;
    h.DialogExt = c.ext;
    h.DialogExtForSave = c.extForSave;
    // These extra entries follow the main one, so PNG is the second filter in each case.
    h.DialogFilterForSaveExpand = std::u16string(u"PNG(*.png)\0*.png\0"sv);
    h.DialogDefaultNameForSave = u"untitled";
    ask.asked.clear();
    // The cancel ends the call before a save, so h gets by without handlers.
    ask.files = {std::nullopt};
    EXPECT_TRUE(h.SaveDocumentReName());
    ASSERT_EQ(ask.asked.size(), 1u);
    const auto& r = ask.asked[0].file;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, u"名前を付けて保存");
    EXPECT_EQ(r.defaultName, u"untitled");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, c.wantDescription);
    EXPECT_EQ(r.filters[0].patterns, std::vector<std::u16string>{c.wantPattern});
    EXPECT_EQ(r.filters[1].description, u"PNG(*.png)");
    // An extension given as a pattern loses its star and dot: *.bmp becomes bmp.
    EXPECT_EQ(r.defaultExt, c.wantExt);
  }
}

TEST_F(Controller, OverWriteUsesTheNameUnlessRefused) {
  Name(u"Z:\\t\\a.bmp");
  EXPECT_FALSE(d.SaveDocumentOverWrite());
  // The name is tested before SaveData is raised, and ALTClear waits until SaveDataTest has
  // passed.
  EXPECT_EQ(log, (std::vector<std::string>{"SaveNameTest Z:\\t\\a.bmp", "SaveData Z:\\t\\a.bmp",
                                           "SaveDataTest Z:\\t\\a.bmp", "ALTClear"}));
  EXPECT_TRUE(ask.asked.empty());
  // A refused name goes to save-as; cancelling it cancels the save.
  log.clear();
  refuseName = true;
  ask.files = {std::nullopt};
  EXPECT_TRUE(d.SaveDocumentOverWrite());
  EXPECT_EQ(ask.Kinds(), std::vector<std::u16string>{u"save"});
  EXPECT_EQ(log, (std::vector<std::string>{"SaveNameTest Z:\\t\\a.bmp"}));
}

TEST_F(Controller, FailedSaveKeepsNameAndChange) {
  Name(u"Z:\\t\\a.bmp");
  changed = true;
  refuseSave = true;
  EXPECT_TRUE(d.SaveDocumentOverWrite());
  ask.files = {u"Z:\\t\\b.bmp"};
  EXPECT_TRUE(d.SaveDocumentReName());
  EXPECT_EQ(d.GetName(), u"Z:\\t\\a.bmp");
  // Still true because ALTClear was not raised after either failure; the name, too, is changed
  // only on success.
  EXPECT_TRUE(changed);
  for (const std::string& e : log) EXPECT_NE(e, "Rename");
}

}  // namespace
}  // namespace tw
