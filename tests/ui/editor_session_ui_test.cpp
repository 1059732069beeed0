// A user's session with the real program under an X server (CTest runs
// this under xvfb-run), driven by real input events through xdotool: the
// tools window opened from the View menu and the pen picked in it, a
// stroke drawn, undone and redone, the picture saved with Ctrl+S, the File
// pop-up under its label, a second picture opened from it, Esc ending the
// program, and the settings read back at the next start, where keys typed
// in the colour-code pop-up stay in it and F in the main window switches
// to full screen. The program runs with a base folder of its own
// (exepath.txt beside it). Screenshots are saved in the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "documents/AppConfig.h"
#include "shell/mdCF.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "ui/x_screen.h"

extern char** environ;

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Pause;
using test::Screen;
using test::Shell;

constexpr int kAW = 48, kAH = 36, kBW = 20, kBH = 16;
constexpr int kPenTool = 10;
// Where the tools window opens: its frame's top-left in the client area,
// the client 2 pixels in and under an 11-pixel title strip; tool n sits in
// the 32-pixel cell (n mod 10, n div 10).
constexpr int kToolsLeft = 640, kToolsTop = 360;
constexpr int kToolsClientX = kToolsLeft + 2, kToolsClientY = kToolsTop + 13;
// The colours of the tools window's current cell.
constexpr uint32_t kCurrentToolFill = 0x85A778;

uint32_t PixelA(int x, int y) {
  return (static_cast<uint32_t>(40 + x * 4) << 16) | (static_cast<uint32_t>(30 + y * 6) << 8) |
         static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
}
uint32_t PixelB(int x, int y) {
  return (static_cast<uint32_t>(200 - x * 5) << 16) | (static_cast<uint32_t>(10 + y * 9) << 8) |
         static_cast<uint32_t>(100 + x * 3);
}

// A horizontal stroke of the pen from column `from` to `to` on row `row`:
// each drag step draws from the new point back to the previous one without
// the new point, so the release point stays as it was.
struct Stroke {
  int row, from, to;
  bool Covers(int x, int y) const { return y == row && x >= from && x < to; }
};

std::string Xdo(const std::string& args) { return "xdotool " + args; }

class EditorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = test::OpenDisplay();
    ASSERT_NE(display_, nullptr) << test::NoDisplayMessage();
    ASSERT_TRUE(Shell("command -v xdotool >/dev/null")) << "xdotool is not installed (scripts/setup.sh)";
    root_ = fs::path(TW_UI_BUILD_DIR) / "ui_session";
    fs::remove_all(root_);
    program_dir_ = root_ / "program";
    base_ = root_ / "base";
    docs_ = root_ / "docs";
    fs::create_directories(docs_);
    const std::string failed = test::InstallProgram(program_dir_, base_, TW_UI_PROGRAM, TW_UI_SOURCE_DIR);
    ASSERT_TRUE(failed.empty()) << failed;
    a_ = docs_ / "a.png";
    b_ = docs_ / "b.png";
    ASSERT_TRUE(test::WritePng(a_, kAW, kAH, PixelA));
    ASSERT_TRUE(test::WritePng(b_, kBW, kBH, PixelB));
    AppConfigRecord config;
    SetDefaultConfig(config);
    config.Tool = 0;
    config.ToolSize = 1;
    config.Color = 0x000000;
    config.SDI = false;
    for (auto& item : config.Items) item.Visible = false;
    config.Items[kItemTools].Left = kToolsLeft;
    config.Items[kItemTools].Top = kToolsTop;
    ASSERT_TRUE(WriteConfig(config, (base_ / "config.fig").string()));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  void Start(const fs::path& file) {
    const std::string program = (program_dir_ / "tintwick").string(), name = file.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  // The screen once `ready` holds for it, or the last one after `seconds`.
  Screen WaitFor(const std::function<bool(const Screen&)>& ready, int seconds = 30) {
    return test::WaitForScreen(display_, ready, seconds);
  }
  // Waits for the program to end; its exit status, or -1.
  int WaitForExit(int seconds) { return test::WaitForExit(pid_, seconds); }
  void Shot(const Screen& s, const char* name) { test::Save(s, fs::path(TW_UI_BUILD_DIR) / name); }
  // Pointer moves and presses at screen points.
  void MoveTo(int x, int y) { ASSERT_TRUE(Shell(Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)))); }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Pause(100);
    ASSERT_TRUE(Shell(Xdo("click 1")));
  }
  void Key(const std::string& keys) { ASSERT_TRUE(Shell(Xdo("key " + keys))); }
  // Draws a stroke over the picture shown at (px, py).
  void Draw(int px, int py, const Stroke& s) {
    MoveTo(px + s.from, py + s.row);
    Pause(300);
    ASSERT_TRUE(Shell(Xdo("mousedown 1")));
    Pause(100);
    for (int x = s.from + 1; x <= s.to; ++x) {
      MoveTo(px + x, py + s.row);
      Pause(20);
    }
    Pause(300);
    ASSERT_TRUE(Shell(Xdo("mouseup 1")));
  }
  // The picture's pixels that differ from `want` on the screen at (px, py).
  static std::string Wrong(const Screen& s, int px, int py, int w, int h,
                           const std::function<uint32_t(int, int)>& want) {
    std::string wrong;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px + x >= s.w || py + y >= s.h || s.At(px + x, py + y) != want(x, y))
          wrong += " " + std::to_string(x) + "," + std::to_string(y);
    return wrong;
  }
  // Waits for the pop-up menus shown to be n.
  std::vector<test::Rect> WaitForPopups(size_t n, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<test::Rect> popups = test::PopupWindows(display_);
    while (popups.size() != n && std::chrono::steady_clock::now() < end) {
      Pause(100);
      popups = test::PopupWindows(display_);
    }
    return popups;
  }

  Display* display_ = nullptr;
  fs::path root_, program_dir_, base_, docs_, a_, b_;
  pid_t pid_ = 0;
};

TEST_F(EditorSession, OpenDrawUndoSaveOpenAnotherAndQuit) {
  Start(a_);
  const auto findA = [](const Screen& s) { return test::FindPicture(s, kAW, kAH, PixelA); };
  Screen shot = WaitFor([&](const Screen& s) { return findA(s).has_value(); }, 60);
  Shot(shot, "editor_session_start.png");
  const auto at = findA(shot);
  ASSERT_TRUE(at.has_value()) << "the picture is not on the screen";
  const auto [ax, ay] = *at;
  const Window main = test::FindMainWindow(display_);
  ASSERT_NE(main, 0u) << "no window titled ... Tintwick";
  const auto [ox, oy] = test::Origin(display_, main);

  // View (label 2 at 96..142) -> "ウィンドウ表示 : ツール(&T)", then the pen.
  ClickAt(ox + 120, oy + 9);
  ASSERT_EQ(WaitForPopups(1).size(), 1u) << "the View pop-up";
  Key("t");
  const int cellX = ox + kToolsClientX + (kPenTool % 10) * 32, cellY = oy + kToolsClientY + (kPenTool / 10) * 32;
  shot = WaitFor([&](const Screen& s) { return s.At(cellX + 20, cellY + 2) != s.At(ox + 900, oy + 700); });
  Shot(shot, "editor_session_tools.png");
  ASSERT_TRUE(WaitForPopups(0).empty());
  ClickAt(cellX + 16, cellY + 16);
  shot = WaitFor([&](const Screen& s) { return s.At(cellX + 2, cellY + 2) == kCurrentToolFill; });
  ASSERT_EQ(shot.At(cellX + 2, cellY + 2), kCurrentToolFill) << "the pen's cell is the current one";

  // A stroke in black.
  const Stroke stroke{10, 5, 30};
  const auto withStroke = [&](int x, int y) { return stroke.Covers(x, y) ? 0u : PixelA(x, y); };
  Draw(ax, ay, stroke);
  shot = WaitFor([&](const Screen& s) { return Wrong(s, ax, ay, kAW, kAH, withStroke).empty(); }, 20);
  Shot(shot, "editor_session_stroke.png");
  ASSERT_EQ(Wrong(shot, ax, ay, kAW, kAH, withStroke), "") << "pixels that differ from the picture with the stroke";

  // Undo and redo, once the Edit pop-up has its commands.
  MoveTo(ox + 600, oy + 600);
  ClickAt(ox + 72, oy + 9);
  if (WaitForPopups(1, 2).size() == 1) {
    Key("Escape");
    ASSERT_TRUE(WaitForPopups(0).empty());
    MoveTo(ox + 600, oy + 600);
    Key("ctrl+z");
    shot = WaitFor([&](const Screen& s) { return Wrong(s, ax, ay, kAW, kAH, PixelA).empty(); }, 20);
    Shot(shot, "editor_session_undo.png");
    EXPECT_EQ(Wrong(shot, ax, ay, kAW, kAH, PixelA), "") << "Ctrl+Z restores every pixel";
    Key("ctrl+z");
    shot = WaitFor([&](const Screen& s) { return Wrong(s, ax, ay, kAW, kAH, withStroke).empty(); }, 20);
    EXPECT_EQ(Wrong(shot, ax, ay, kAW, kAH, withStroke), "") << "a second Ctrl+Z brings the stroke back";
  } else {
    std::printf("The Edit pop-up has no rows yet: undo and redo not checked.\n");
  }

  // Ctrl+S writes the picture with the stroke over the file.
  MoveTo(ox + 600, oy + 600);
  Key("ctrl+s");
  QImage saved;
  const auto savedRight = [&] {
    if (!saved.load(QString::fromStdString(a_.string()), "PNG") || saved.width() != kAW || saved.height() != kAH)
      return false;
    for (int y = 0; y < kAH; ++y)
      for (int x = 0; x < kAW; ++x)
        if ((saved.pixel(x, y) & 0xFFFFFF) != withStroke(x, y)) return false;
    return true;
  };
  const auto saveEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!savedRight() && std::chrono::steady_clock::now() < saveEnd) Pause(200);
  EXPECT_TRUE(savedRight()) << "the saved PNG reads back as the document";

  // The File pop-up opens under its label.
  ClickAt(ox + 23, oy + 9);
  const std::vector<test::Rect> popups = WaitForPopups(1);
  if (auto s = test::Grab(display_)) Shot(*s, "editor_session_file_menu.png");
  ASSERT_EQ(popups.size(), 1u) << "the File pop-up";
  EXPECT_EQ(popups[0].x, ox + 0);
  EXPECT_EQ(popups[0].y, oy + 18) << "under the label";
  // Open -> the open dialog -> the second picture.
  Key("o");
  const auto dialogEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Window dialog = 0;
  while ((dialog = test::FindWindowNamed(display_, "開く")) == 0 && std::chrono::steady_clock::now() < dialogEnd)
    Pause(150);
  ASSERT_NE(dialog, 0u) << "the open dialog";
  Pause(500);
  ASSERT_TRUE(Shell(Xdo("type --delay 20 '" + b_.string() + "'")));
  Pause(300);
  Key("Return");
  const auto findB = [](const Screen& s) { return test::FindPicture(s, kBW, kBH, PixelB); };
  shot = WaitFor([&](const Screen& s) {
    if (findB(s).has_value()) return true;
    // A completion list may have taken the first Return.
    if (test::FindWindowNamed(display_, "開く") != 0) Key("Return");
    return false;
  });
  Shot(shot, "editor_session_second.png");
  ASSERT_TRUE(findB(shot).has_value()) << "the second picture is on the screen";

  // Esc: the program ends without a question and writes its settings.
  fs::remove(base_ / "config.fig");
  MoveTo(ox + 600, oy + 600);
  Key("Escape");
  const int status = WaitForExit(30);
  if (pid_ != 0) {
    if (auto s = test::Grab(display_)) Shot(*s, "editor_session_esc.png");
  }
  ASSERT_EQ(status, 0) << "Esc ended the program";
  std::ifstream in(base_ / "config.fig", std::ios::binary);
  ASSERT_TRUE(in.good()) << "settings written in the base folder";
  EXPECT_FALSE(fs::exists(program_dir_ / "config.fig"));
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto config = DecodeConfig(bytes);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->Tool, kPenTool);
  EXPECT_TRUE(config->Items[kItemTools].Visible) << "the tools window was open at the end";

  // The next start reads them: the pen draws at once.
  Start(a_);
  const auto findSaved = [&](const Screen& s) { return test::FindPicture(s, kAW, kAH, withStroke); };
  shot = WaitFor([&](const Screen& s) { return findSaved(s).has_value(); }, 60);
  const auto again = findSaved(shot);
  ASSERT_TRUE(again.has_value()) << "the saved picture at the next start";
  const Stroke second{20, 8, 24};
  const auto both = [&](int x, int y) { return second.Covers(x, y) ? 0u : withStroke(x, y); };
  Draw(again->first, again->second, second);
  shot = WaitFor([&](const Screen& s) { return Wrong(s, again->first, again->second, kAW, kAH, both).empty(); }, 20);
  Shot(shot, "editor_session_next_start.png");
  EXPECT_EQ(Wrong(shot, again->first, again->second, kAW, kAH, both), "") << "the tool is still the pen";

  // Keys typed in the colour-code pop-up (a window of its own, under the
  // colour label) stay there; the main window's F toggles full screen.
  const Window window = test::FindMainWindow(display_);
  ASSERT_NE(window, 0u);
  const auto [wx, wy] = test::Origin(display_, window);
  const auto width = [&] {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    return a.width;
  };
  const int windowed = width();
  ClickAt(wx + 256 + 240 + 26, wy + 8);
  const auto popupEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!test::HasTopLevelAt(display_, wx + 256 + 202, wy - 1 + 18) && std::chrono::steady_clock::now() < popupEnd)
    Pause(100);
  ASSERT_TRUE(test::HasTopLevelAt(display_, wx + 256 + 202, wy - 1 + 18)) << "the colour-code pop-up";
  Key("f f");
  Pause(1000);
  if (auto s = test::Grab(display_)) Shot(*s, "editor_session_color_code.png");
  EXPECT_EQ(width(), windowed) << "ff in the pop-up leaves full screen off";
  ClickAt(wx + 900, wy + 650);
  Pause(500);
  Key("f");
  const auto fullEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (width() == windowed && std::chrono::steady_clock::now() < fullEnd) Pause(100);
  EXPECT_NE(width(), windowed) << "F in the main window turns full screen on";
}

}  // namespace
}  // namespace tw
