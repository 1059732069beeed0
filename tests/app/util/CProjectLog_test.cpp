/*
 * Runs CProjectLog against a temporary program folder and compares the files it writes under
 * ProjectLog. Each start uses a fresh log object, so what carries over from one start to the next
 * lives on disk: a checkpoint with the project lines, modules, declarations and run count last
 * seen, and a file of time stamps. The first start of a day compares the sources with the
 * checkpoint and writes a report, while later starts that day just add a stamp. A separate test
 * converts a checkpoint to bytes and back in memory, including cut and oversized data.
 */
#include "util/CProjectLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/launcher.h"
#include "support/fake_clock.h"
#include "util/CApi.h"
#include "util_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing_util::ReadBytes;
using testing_util::TempProgram;
using testing_util::WriteBytes;

// Stands in as the launcher for the whole process and records the arguments instead of starting
// anything. The destructor uninstalls it, so no dangling pointer is left behind.
class FakeLauncher : public platform::Launcher {
 public:
  FakeLauncher() { platform::SetLauncher(this); }
  ~FakeLauncher() override { platform::SetLauncher(nullptr); }
  bool Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return true;
  }
  std::vector<std::vector<std::string>> started;
};

std::string Sjis(std::u16string_view s) { return ToCp932(s); }

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  // A directory_iterator on a missing folder would throw; here that case gives an empty set.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class CProjectLogTest : public TempProgram {
 protected:
  void SetUp() override {
    // Source and Project write below prog_, so the base fixture has to be set up first.
    TempProgram::SetUp();
    Source("frmMain.frm", "' main window\r\nPrivate Sub Form_Load()\r\nEnd Sub\r\n", 0);
    // Mixes lines that must be reported with lines that must not. Const HIDDEN and Dim local have
    // no scope word and are left out, as are Option Explicit and End Sub. The indented Declare
    // still counts, and the Type line is reported whole up to its comment.
    Source("mdTool.bas",
           "Option Explicit\r\n"
           "Public Const TOOL_MAX As Long = 20\r\n"
           "Const HIDDEN = 1\r\n"
           "  Private Declare Function GetTick Lib \"kernel\" () As Long\r\n"
           "Public Sub DrawLine(ByVal x As Long)\r\n"
           "Dim local As Long\r\n"
           "Public gCount As Long\r\n"
           "Public Type ToolInfo ' a tool\r\n"
           "End Sub\r\n",
           0);
    Source("CThing.cls",
           "Implements IThing\r\nFriend Function Size() As Long\r\nPrivate mValue As Long\r\n", 0);
    Project(
        "Type=Exe\r\nForm=frmMain.frm\r\nModule=mdTool; mdTool.bas\r\nClass=CThing; "
        "CThing.cls\r\n");
  }

  void Source(const std::string& name, const std::string& text, int day) {
    WriteBytes(prog_ / name, text);
    // Sets the file time explicitly, so whether a source looks updated depends on the day passed
    // in and not on how fast the test runs.
    fs::last_write_time(prog_ / name, kStamp + std::chrono::hours(24 * day));
  }
  void Project(const std::string& text) { WriteBytes(prog_ / "tintwick.twp", text); }

  // Runs the log at the given local time.
  int32_t Run(int day, int hour, std::u16string command = u"") {
    // Day 1 is 5 March; minute and second stay fixed, so report names can be written out in the
    // tests.
    clock_.local = {2026, 3, 4 + day, hour, 30, 5};
    std::u16string name(kProjectFileName);
    CApi api;
    CProjectLog log(api);
    const int32_t r = log.CreateProjectLog(name, command);
    // The command is passed by reference and can come back rewritten, so it is kept for the tests
    // to inspect.
    command_ = command;
    return r;
  }

  std::string Log(const std::string& name) {
    // The report names hold Japanese characters in UTF-8, which u8path converts for the file
    // system.
    return ReadBytes(prog_ / "ProjectLog" / fs::u8path(name));
  }

  // Taken once per process, so sources written with the same day get equal times.
  static inline const fs::file_time_type kStamp =
      fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  test::FakeClock clock_;
  FakeLauncher launcher_;
  std::u16string command_;
};

TEST_F(CProjectLogTest, ThreeDaysOfStartsWriteTheReports) {
  // Day 1: no earlier checkpoint, so everything is new.
  ASSERT_EQ(Run(1, 9), 0);
  // Both run counts are 0 because the start that writes the report does not count itself.
  const std::u16string day1 =
      u"日付 :2026年03月05日,09時30分05秒\r\n\r\n"
      u"\r\n#プロジェクトファイルの変更点\r\n"
      u"Type=Exe\r\nForm=frmMain.frm\r\nModule=mdTool; mdTool.bas\r\nClass=CThing; CThing.cls\r\n"
      u"\r\n#更新されたファイル\r\nfrmMain\r\nmdTool\r\nCThing\r\n"
      u"\r\n#追加された宣言文\r\n"
      u"frmMain.Form_Load\r\n"
      u"mdTool.TOOL_MAX\r\nmdTool.GetTick\r\nmdTool.DrawLine\r\nmdTool.gCount\r\n"
      u"mdTool.Public Type ToolInfo \r\n"
      u"CThing.Implements IThing\r\nCThing.Size\r\nCThing.mValue\r\n"
      u"\r\n\r\n#"
      u"実行回数とそのタイムスタンプ\r\n今日までに0回実行しました\r\n昨日は0回実行しました\r\n";
  EXPECT_EQ(FromCp932(Log("2026年03月05日09時30分05秒.txt")), day1);
  EXPECT_EQ(Log("_ProjectTimeStamp.txt"), Sjis(u":2026年03月05日,09時30分05秒\r\n"));
  EXPECT_TRUE(launcher_.started.empty());

  // Two more starts the same day: stamps only.
  EXPECT_EQ(Run(1, 12), 0);
  EXPECT_EQ(Run(1, 18), 0);
  const std::u16string stamps1 =
      u":2026年03月05日,09時30分05秒\r\n:2026年03月05日,12時30分05秒\r\n"
      u":2026年03月05日,18時30分05秒\r\n";
  EXPECT_EQ(FromCp932(Log("_ProjectTimeStamp.txt")), stamps1);
  // The three files are the checkpoint, the stamps and the morning's report; the later starts
  // added no report.
  EXPECT_EQ(Names(prog_ / "ProjectLog").size(), 3u);

  // Day 2: a changed source, a new one and a new project line; the
  // command starts with its arguments.
  Source("mdTool.bas", ReadBytes(prog_ / "mdTool.bas") + "Public Function Added() As Long\r\n", 1);
  Source("mdNew.bas", "Public Sub NewOne()\r\n", 1);
  Project(
      "Type=Exe\r\nForm=frmMain.frm\r\nModule=mdTool; mdTool.bas\r\nClass=CThing; CThing.cls\r\n"
      "Module=mdNew; mdNew.bas\r\n");
  ASSERT_EQ(Run(2, 8, u"viewer *my report* -x"), 0);
  // The report holds just the differences: one project line, two modules and one declaration from
  // each. Day 1's three starts give both counts and are listed below them, after which the stamp
  // file begins again with today's single stamp.
  const std::u16string day2 =
      u"日付 :2026年03月06日,08時30分05秒\r\n\r\n"
      u"\r\n#プロジェクトファイルの変更点\r\nModule=mdNew; mdNew.bas\r\n"
      u"\r\n#更新されたファイル\r\nmdTool\r\nmdNew\r\n"
      u"\r\n#追加された宣言文\r\nmdTool.Added\r\nmdNew.NewOne\r\n"
      u"\r\n\r\n#"
      u"実行回数とそのタイムスタンプ\r\n今日までに3回実行しました\r\n昨日は3回実行しました\r\n" +
      stamps1;
  EXPECT_EQ(FromCp932(Log("2026年03月06日08時30分05秒.txt")), day2);
  EXPECT_EQ(FromCp932(Log("_ProjectTimeStamp.txt")), u":2026年03月06日,08時30分05秒\r\n");
  ASSERT_EQ(launcher_.started.size(), 1u);
  EXPECT_EQ(launcher_.started[0], (std::vector<std::string>{"viewer", "my report", "-x"}));
  // Asterisks stand for quotation marks: *my report* becomes "my report" and reaches the launcher
  // as a single argument.
  EXPECT_EQ(command_, u"viewer \"my report\" -x");
  EXPECT_EQ(clock_.slept, 1000u);

  // Day 3: nothing changed; a command is not started.
  ASSERT_EQ(Run(3, 10, u"viewer"), 0);
  // An unchanged project gets a marked file name and a short text. The total is 3 starts on day 1
  // plus 1 on day 2.
  EXPECT_EQ(
      FromCp932(Log("2026年03月07日10時30分05秒変更点なし.txt")),
      u"変更点はありません\r\n\r\n#実行回数とそのタイムスタンプ\r\n今日までに4回実行しました\r\n"
      u"昨日は1回実行しました\r\n:2026年03月06日,08時30分05秒\r\n");
  EXPECT_EQ(launcher_.started.size(), 1u);
  EXPECT_EQ(
      Names(prog_ / "ProjectLog"),
      (std::set<std::string>{"_ProjectLastCheckPoint.lcp", "_ProjectTimeStamp.txt",
                             "2026年03月05日09時30分05秒.txt", "2026年03月06日08時30分05秒.txt",
                             "2026年03月07日10時30分05秒変更点なし.txt"}));
}

TEST_F(CProjectLogTest, WithoutItsProjectFileNothingIsCreated) {
  fs::remove(prog_ / "tintwick.twp");
  const std::set<std::string> before = Names(prog_);
  // The first two names fit the program but their file is gone; the others do not fit at all. Each
  // returns 1 before the log folder is made.
  for (const char* name : {"tintwick.twp", "TINTWICK.TWP", "other.twp", "tintwick.vbx", ""}) {
    SCOPED_TRACE(name);
    std::u16string project = FromUtf8(name), command = u"viewer";
    CApi api;
    EXPECT_EQ(CProjectLog(api).CreateProjectLog(project, command), 1);
    EXPECT_EQ(Names(prog_), before);
  }
  // The file present under another name than the program's.
  WriteBytes(prog_ / "other.twp", "Type=Exe\r\n");
  std::u16string other = u"other.twp", command;
  CApi api;
  EXPECT_EQ(CProjectLog(api).CreateProjectLog(other, command), 1);
  EXPECT_FALSE(fs::exists(prog_ / "ProjectLog"));
  EXPECT_TRUE(launcher_.started.empty());
}

TEST_F(CProjectLogTest, ProjectNameMatchesIgnoringCase) {
  std::u16string project = u"TintWick.TWP", command;
  CApi api;
  // The name differs from the file on disk in case, yet the project is found.
  EXPECT_EQ(CProjectLog(api).CreateProjectLog(project, command), 0);
  EXPECT_TRUE(fs::exists(prog_ / "ProjectLog" / "_ProjectTimeStamp.txt"));
}

TEST_F(CProjectLogTest, ProjectWithoutSourcesGetsOneEmptyEntry) {
  Project("Type=Exe\r\nTitle=\"x\"\r\n");
  ASSERT_EQ(Run(1, 9), 0);
  const std::string file = Log("_ProjectLastCheckPoint.lcp");
  ProjectCheckPoint cp;
  ASSERT_TRUE(CProjectLog::ReadCheckPoint(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), cp));
  // Without module lines the checkpoint still holds one module with an empty name, so code that
  // walks the modules must expect a blank entry.
  EXPECT_EQ(cp.moduleCount, 1);
  ASSERT_EQ(cp.modules.size(), 1u);
  EXPECT_EQ(cp.modules[0].name, u"");
  EXPECT_EQ(cp.lineCount, 3);  // the last CR LF ends an empty line
  EXPECT_EQ(cp.lines, (std::vector<std::u16string>{u"Type=Exe", u"Title=\"x\"", u""}));
  EXPECT_EQ(cp.runCount, 0);
  // Only the project lines were reported.
  EXPECT_EQ(FromCp932(Log("2026年03月05日09時30分05秒.txt")).find(u"#更新されたファイル"),
            std::u16string::npos);
}

TEST_F(CProjectLogTest, CheckPointOfAnotherVersionCountsAsEmpty) {
  ASSERT_EQ(Run(1, 9), 0);
  std::string cp = Log("_ProjectLastCheckPoint.lcp");
  // The first byte is the version, written as 103. With another value the old content is ignored,
  // and the whole project is reported as new again.
  cp[0] = 104;
  WriteBytes(prog_ / "ProjectLog" / "_ProjectLastCheckPoint.lcp", cp);
  ASSERT_EQ(Run(2, 9), 0);
  const std::u16string report = FromCp932(Log("2026年03月06日09時30分05秒.txt"));
  EXPECT_NE(report.find(u"#プロジェクトファイルの変更点\r\nType=Exe\r\n"), std::u16string::npos);
  EXPECT_NE(report.find(u"#更新されたファイル\r\nfrmMain\r\nmdTool\r\nCThing\r\n"),
            std::u16string::npos);
  // This one run comes from day 1's stamp file, which the altered checkpoint does not affect.
  EXPECT_NE(report.find(u"今日までに1回実行しました"), std::u16string::npos);
}

TEST(CProjectLogCheckPoint, BytesReadBackAndCutsAreRefused) {
  ProjectCheckPoint cp;
  cp.lineCount = 2;
  cp.moduleCount = 2;
  cp.lines = {u"Type=Exe", u"画像"};
  cp.modules.resize(2);
  cp.modules[0] = {u"Z:\\p\\a.bas", u"a", u"2026/03/05 09:00:00", u"Public Sub A()\r\n", true};
  cp.modules[1] = {u"Z:\\p\\b.bas", u"b", u"", u"", false};
  cp.declarations = {u"a.A", u"b.B"};
  cp.runCount = 42;
  const std::vector<uint8_t> bytes = CProjectLog::CheckPointBytes(cp);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 103);
  ProjectCheckPoint back;
  ASSERT_TRUE(CProjectLog::ReadCheckPoint(bytes, back));
  EXPECT_EQ(back.lines, cp.lines);
  EXPECT_EQ(back.declarations, cp.declarations);
  EXPECT_EQ(back.runCount, 42);
  ASSERT_EQ(back.modules.size(), 2u);
  EXPECT_EQ(back.modules[0].text, cp.modules[0].text);
  EXPECT_TRUE(back.modules[0].changed);
  EXPECT_FALSE(back.modules[1].changed);
  EXPECT_EQ(back.modules[1].path, u"Z:\\p\\b.bas");
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ProjectCheckPoint r;
    // A value set beforehand shows that a refused read resets the result to a blank checkpoint
    // with one line instead of leaving old or partial data.
    r.runCount = 9;
    EXPECT_FALSE(CProjectLog::ReadCheckPoint(std::span<const uint8_t>(bytes.data(), cut), r))
        << cut;
    EXPECT_EQ(r.runCount, 0);
    EXPECT_EQ(r.lines.size(), 1u);
  }
  std::vector<uint8_t> huge = bytes;
  // Raising the lowest and highest byte of the four-byte count claims over two billion lines, far
  // more than the data holds, so the read must refuse it.
  huge[12 + 2] = 0xFF;  // the lines' element count
  huge[12 + 5] = 0x7F;
  EXPECT_FALSE(CProjectLog::ReadCheckPoint(huge, back));

  // A long source text is stored empty; any other long string refuses.
  cp.modules[0].text = std::u16string(70000, u'x');
  ASSERT_TRUE(CProjectLog::ReadCheckPoint(CProjectLog::CheckPointBytes(cp), back));
  EXPECT_EQ(back.modules[0].text, u"");
  EXPECT_EQ(back.modules[0].name, u"a");
  // A declaration may have at most 65534 characters. One more makes CheckPointBytes return no
  // bytes at all, while the module text of 70000 is merely dropped.
  cp.declarations[1] = std::u16string(65535, u'y');
  EXPECT_TRUE(CProjectLog::CheckPointBytes(cp).empty());
  cp.declarations[1] = std::u16string(65534, u'y');
  EXPECT_FALSE(CProjectLog::CheckPointBytes(cp).empty());
}

}  // namespace
}  // namespace tw
