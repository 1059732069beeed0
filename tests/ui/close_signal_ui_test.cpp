// A close signal while a modal box is up, with the real program under an
// X server (CTest runs this under xvfb-run), driven by xdotool: a picture
// changed by a stroke, a damaged file opened so that the "can't open" box
// shows, then SIGTERM. The box goes, a backup of the changed picture is in
// the documents folder before the save question shows, and answering it
// ends the program. With a documents folder that cannot be used, the backup
// goes to the home folder, and further signals write no second copy of
// the same picture. The program runs with a base folder and a home of its
// own. Screenshots are saved in the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "shell/mdCF.h"
#include "ui/x_screen.h"

extern char** environ;

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Pause;
using test::Screen;
using test::Shell;

constexpr int kW = 40, kH = 30;
constexpr int kPenTool = 10;
constexpr int kRow = 12, kFrom = 4, kTo = 28;

uint32_t Pixel(int x, int y) {
  return (static_cast<uint32_t>(30 + x * 5) << 16) | (static_cast<uint32_t>(20 + y * 7) << 8) |
         static_cast<uint32_t>((x * 11 + y * 3) & 0xFF);
}
// The picture once the pen (black, 1 point) drew from kFrom to kTo on kRow:
// each drag step draws back to the previous point, so kTo stays untouched.
uint32_t WithStroke(int x, int y) { return y == kRow && x >= kFrom && x < kTo ? 0u : Pixel(x, y); }

std::string Xdo(const std::string& args) { return "xdotool " + args; }

// Boxes close while the window list is read: a window gone between the
// list and a look at it is no error of the test's (Xlib's own handler
// would end the process).
int IgnoreGoneWindows(Display*, XErrorEvent*) { return 0; }

class CloseSignalUi : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = test::OpenDisplay();
    ASSERT_NE(display_, nullptr) << test::NoDisplayMessage();
    XSetErrorHandler(IgnoreGoneWindows);
    ASSERT_TRUE(Shell("command -v xdotool >/dev/null")) << "xdotool is not installed (scripts/setup.sh)";
    root_ = fs::path(TW_UI_BUILD_DIR) / "ui_close_signal";
    fs::remove_all(root_);
    program_dir_ = root_ / "program";
    base_ = root_ / "base";
    home_ = root_ / "home";
    docs_ = root_ / "docs";
    for (const auto& d : {home_, docs_}) fs::create_directories(d);
    const std::string failed = test::InstallProgram(program_dir_, base_, TW_UI_PROGRAM, TW_UI_SOURCE_DIR);
    ASSERT_TRUE(failed.empty()) << failed;
    picture_ = docs_ / "picture.png";
    ASSERT_TRUE(test::WritePng(picture_, kW, kH, Pixel));
    // A PNG signature and then nothing a reader takes.
    damaged_ = docs_ / "damaged.png";
    std::ofstream(damaged_, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string(64, '\x17');
    AppConfigRecord config;
    SetDefaultConfig(config);
    config.Tool = kPenTool;
    config.ToolSize = 1;
    config.Color = 0x000000;
    config.SDI = false;
    for (auto& item : config.Items) item.Visible = false;
    ASSERT_TRUE(WriteConfig(config, (base_ / "config.fig").string()));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // The user folders file in the test's home, naming the documents folder.
  void WriteUserDirs(const std::string& documents) {
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
  }
  // The program on the picture, with the home (and so the documents
  // folder) of the test.
  void Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.push_back(*e);
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_CONFIG_HOME=" + (home_ / ".config").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = (program_dir_ / "tintwick").string(), name = picture_.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }
  Screen WaitFor(const std::function<bool(const Screen&)>& ready, int seconds = 30) {
    return test::WaitForScreen(display_, ready, seconds);
  }
  // A top-level window of that title within `seconds`, or 0.
  Window WaitForWindow(const std::string& title, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while ((w = test::FindWindowNamed(display_, title)) == 0 && std::chrono::steady_clock::now() < end) Pause(150);
    return w;
  }
  // Waits for the program to end: its exit status, or -1 (still running
  // or killed by a signal).
  int WaitForExit(int seconds) { return test::WaitForExit(pid_, seconds); }
  void Shot(const char* name) {
    if (auto s = test::Grab(display_)) test::Save(*s, fs::path(TW_UI_BUILD_DIR) / name);
  }
  void MoveTo(int x, int y) { ASSERT_TRUE(Shell(Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)))); }
  void Key(const std::string& keys) { ASSERT_TRUE(Shell(Xdo("key " + keys))); }
  static std::string Wrong(const Screen& s, int px, int py, const std::function<uint32_t(int, int)>& want) {
    std::string wrong;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (px + x >= s.w || py + y >= s.h || s.At(px + x, py + y) != want(x, y))
          wrong += " " + std::to_string(x) + "," + std::to_string(y);
    return wrong;
  }
  // The bitmaps the program wrote in the home folder (or another).
  std::vector<fs::path> Backups() const { return BackupsIn(home_); }
  static std::vector<fs::path> BackupsIn(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      if (n.rfind("BackupImage ", 0) == 0 && it->path().extension() == ".bmp") out.push_back(it->path());
    }
    return out;
  }
  // Waits for the picture on the screen and draws the stroke over it: the
  // picture's place, or nothing (a failure is recorded).
  std::optional<std::pair<int, int>> ShowAndDraw() {
    const auto find = [](const Screen& s) { return test::FindPicture(s, kW, kH, Pixel); };
    Screen shot = WaitFor([&](const Screen& s) { return find(s).has_value(); }, 60);
    const auto at = find(shot);
    if (!at) {
      ADD_FAILURE() << "the picture is not on the screen";
      return std::nullopt;
    }
    const auto [px, py] = *at;
    // A stroke of the pen: the picture now differs from its file.
    MoveTo(px + kFrom, py + kRow);
    Pause(300);
    if (!Shell(Xdo("mousedown 1"))) return std::nullopt;
    Pause(100);
    for (int x = kFrom + 1; x <= kTo; ++x) {
      MoveTo(px + x, py + kRow);
      Pause(20);
    }
    Pause(300);
    if (!Shell(Xdo("mouseup 1"))) return std::nullopt;
    shot = WaitFor([&](const Screen& s) { return Wrong(s, px, py, WithStroke).empty(); }, 20);
    const std::string wrong = Wrong(shot, px, py, WithStroke);
    if (!wrong.empty()) {
      ADD_FAILURE() << "pixels that differ from the picture with the stroke:" << wrong;
      return std::nullopt;
    }
    return at;
  }
  // A save question other than `before` (one that came after it closed),
  // within `seconds`, or 0.
  Window WaitForNewQuestion(Window before, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool gone = false;
    while (std::chrono::steady_clock::now() < end) {
      const Window w = test::FindWindowNamed(display_, kQuestion);
      gone = gone || w == 0;
      if (w != 0 && (w != before || gone)) return w;
      Pause(100);
    }
    return 0;
  }
  static constexpr const char* kQuestion = "内容が変更されています。";
  // Pixels of the file that differ from the picture with the stroke.
  static std::string WrongInFile(const fs::path& file) {
    QImage image;
    if (!image.load(QString::fromStdString(file.string()), "BMP")) return "unreadable";
    if (image.width() != kW || image.height() != kH)
      return "size " + std::to_string(image.width()) + "x" + std::to_string(image.height());
    std::string wrong;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != WithStroke(x, y)) wrong += " " + std::to_string(x) + "," + std::to_string(y);
    return wrong;
  }

  Display* display_ = nullptr;
  fs::path root_, program_dir_, base_, home_, docs_, picture_, damaged_;
  pid_t pid_ = 0;
};

TEST_F(CloseSignalUi, TermWithTheCantOpenBoxUpBacksUpTheChangedPictureAndEnds) {
  Start();
  const auto at = ShowAndDraw();
  ASSERT_TRUE(at.has_value());
  const auto [px, py] = *at;

  // Ctrl+O, the damaged file: the "can't open" box.
  MoveTo(px + kW + 200, py + kH + 200);
  Key("ctrl+o");
  ASSERT_NE(WaitForWindow("開く", 20), 0u) << "the open dialog";
  Pause(500);
  ASSERT_TRUE(Shell(Xdo("type --delay 20 '" + damaged_.string() + "'")));
  Pause(300);
  Key("Return");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Window box = 0;
  while ((box = test::FindWindowNamed(display_, "ファイルを開けません")) == 0 &&
         std::chrono::steady_clock::now() < end) {
    // A completion list may have taken the first Return.
    if (test::FindWindowNamed(display_, "開く") != 0) Key("Return");
    Pause(300);
  }
  Shot("close_signal_cant_open.png");
  ASSERT_NE(box, 0u) << "the can't-open box";
  ASSERT_TRUE(Backups().empty()) << "nothing backed up before the signal";

  // SIGTERM: the box closes as Cancel would and the close goes on; the
  // backup is written before the save question asks.
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  const Window question = WaitForWindow(kQuestion, 30);
  Shot("close_signal_question.png");
  EXPECT_EQ(test::FindWindowNamed(display_, "ファイルを開けません"), 0u) << "the can't-open box went";
  ASSERT_NE(question, 0u) << "the close request's save question";
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u) << "one backup in the documents folder (the home here)";
  EXPECT_EQ(WrongInFile(backups[0]), "") << backups[0] << ": pixels that differ from the picture";

  // No: the program ends, the picture's file as it was.
  Key("n");
  const int status = WaitForExit(30);
  if (pid_ != 0) Shot("close_signal_end.png");
  EXPECT_EQ(status, 0) << "the program ended after the answer";
  QImage file;
  ASSERT_TRUE(file.load(QString::fromStdString(picture_.string()), "PNG"));
  EXPECT_EQ(file.pixel(kFrom, kRow) & 0xFFFFFF, Pixel(kFrom, kRow)) << "the picture's own file unchanged";
  EXPECT_EQ(Backups().size(), 1u);
}

// The documents folder of the user folders file: usable, a missing
// folder, or a link to one. The backup goes to the first that takes it of
// it and the home folder, with no failed-write box, and the save question
// comes; two more signals, each cancelling the question, bring it back
// without a second backup of the same picture. No leaves the picture's own
// file as it was.
enum class Documents { Usable, Missing, DanglingLink };

class CloseSignalFolderUi : public CloseSignalUi, public ::testing::WithParamInterface<Documents> {};

TEST_P(CloseSignalFolderUi, TermBacksUpOnceToTheFirstUsableFolderAndAsks) {
  fs::path taker = home_, other = docs_;
  switch (GetParam()) {
    case Documents::Usable:
      WriteUserDirs(docs_.string());
      std::swap(taker, other);
      break;
    case Documents::Missing: WriteUserDirs("$HOME/Missing"); break;
    case Documents::DanglingLink:
      fs::create_directory_symlink(root_ / "gone", home_ / "Linked");
      WriteUserDirs("$HOME/Linked");
      break;
  }
  Start();
  ASSERT_TRUE(ShowAndDraw().has_value());
  ASSERT_TRUE(Backups().empty()) << "nothing backed up before the signal";

  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  Window question = WaitForWindow(kQuestion, 30);
  Shot("close_signal_folder_question.png");
  EXPECT_EQ(test::FindWindowNamed(display_, "Tintwick"), 0u) << "no failed-write box";
  ASSERT_NE(question, 0u) << "the close request's save question";
  std::vector<fs::path> backups = BackupsIn(taker);
  ASSERT_EQ(backups.size(), 1u) << "one backup in " << taker;
  EXPECT_EQ(WrongInFile(backups[0]), "") << backups[0] << ": pixels that differ from the picture";
  EXPECT_FALSE(fs::exists(home_ / "Missing")) << "the documents folder is not made";

  // Two more signals on the unchanged picture: the question again, no new file.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("signal " + std::to_string(i + 2));
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    question = WaitForNewQuestion(question, 30);
    ASSERT_NE(question, 0u) << "the save question comes back";
    EXPECT_EQ(test::FindWindowNamed(display_, "Tintwick"), 0u) << "no failed-write box";
  }
  backups = BackupsIn(taker);
  ASSERT_EQ(backups.size(), 1u) << "still the one backup";
  EXPECT_EQ(WrongInFile(backups[0]), "");
  EXPECT_TRUE(BackupsIn(other).empty());
  EXPECT_TRUE(BackupsIn(base_).empty()) << "an earlier folder took it";

  Key("n");
  const int status = WaitForExit(30);
  if (pid_ != 0) Shot("close_signal_folder_end.png");
  EXPECT_EQ(status, 0) << "the program ended after the answer";
  QImage file;
  ASSERT_TRUE(file.load(QString::fromStdString(picture_.string()), "PNG"));
  EXPECT_EQ(file.pixel(kFrom, kRow) & 0xFFFFFF, Pixel(kFrom, kRow)) << "the picture's own file unchanged";
  EXPECT_EQ(BackupsIn(taker).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(DocumentsFolder, CloseSignalFolderUi,
                         ::testing::Values(Documents::Usable, Documents::Missing, Documents::DanglingLink),
                         [](const ::testing::TestParamInfo<Documents>& info) {
                           switch (info.param) {
                             case Documents::Usable: return "Usable";
                             case Documents::Missing: return "Missing";
                             case Documents::DanglingLink: return "DanglingLink";
                           }
                           return "";
                         });

}  // namespace
}  // namespace tw
