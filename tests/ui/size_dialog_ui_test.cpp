// The image and canvas size pop-up in the real program under an X server
// (CTest runs this under xvfb-run), driven by real input events through
// xdotool: a click on the "サイズ" label opens the pop-up under it, the new
// size is typed into its fields and OK pressed; the document on the screen
// and the file written by Ctrl+S must then hold the scaled picture, or the
// old picture on the larger canvas at the chosen anchor; Ctrl+Z must
// bring the old picture back and the settings keep the chosen anchor. The program runs with a base folder of its
// own (exepath.txt beside it). Screenshots are saved in the build folder.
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
#include <tuple>
#include <vector>

#include "documents/AppConfig.h"
#include "shell/MainBars.h"
#include "shell/mdCF.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "ui/x_screen.h"

extern char** environ;

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Screen;

constexpr int kW = 40, kH = 30;
// The ground a larger canvas gets.
constexpr uint32_t kBackColor = 0x3366CC;
// The pop-up's size and its controls' middles in its client area.
constexpr int kDialogW = 300, kDialogH = 272;
constexpr int kWidthFieldX = 176, kWidthFieldY = 35, kHeightFieldX = 176, kHeightFieldY = 79;
constexpr int kScaleCheckX = 143, kScaleCheckY = 106;
constexpr int kOkX = 259, kOkY = 22;
constexpr int kAnchorX = 136 + 12, kAnchorY = 192 + 12, kAnchorStep = 25;

// Blocks of 10 x 10 in red and green steps, the blue varying per pixel so
// that every pixel's place can be told.
uint32_t Pixel(int x, int y) {
  return (static_cast<uint32_t>(40 + 50 * (x / 10)) << 16) | (static_cast<uint32_t>(30 + 60 * (y / 10)) << 8) |
         static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
}

// Polls until `done` holds or `seconds` have passed; whether it held.
bool PollUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    test::Pause(100);
  }
  return true;
}

class SizeDialogSession : public ::testing::Test {
 protected:
  // One connection for all the cases: the server resets once its last
  // client leaves, and a case starting then could not connect.
  static void SetUpTestSuite() { display_ = test::OpenDisplay(); }
  static void TearDownTestSuite() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(display_, nullptr) << test::NoDisplayMessage();
    ASSERT_TRUE(test::Shell("command -v xdotool >/dev/null")) << "xdotool is not installed (scripts/setup.sh)";
    root_ = fs::path(TW_UI_BUILD_DIR) /
            (std::string("ui_size_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    program_dir_ = root_ / "program";
    base_ = root_ / "base";
    const std::string failed = test::InstallProgram(program_dir_, base_, TW_UI_PROGRAM, TW_UI_SOURCE_DIR);
    ASSERT_TRUE(failed.empty()) << failed;
    picture_ = root_ / "picture.png";
    ASSERT_TRUE(test::WritePng(picture_, kW, kH, Pixel));
    AppConfigRecord config;
    SetDefaultConfig(config);
    config.BKColor = static_cast<int32_t>(kBackColor);
    config.SDI = false;
    config.SizeOptions = {};  // canvas resize, nearest pixel, top-left anchor
    for (auto& item : config.Items) item.Visible = false;
    ASSERT_TRUE(WriteConfig(config, (base_ / "config.fig").string()));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the program on the picture; the main window's client origin
  // once the picture shows.
  void Start() {
    const std::string program = (program_dir_ / "tintwick").string(), name = picture_.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ), 0);
    const Screen shot = WaitFor([](const Screen& s) { return test::FindPicture(s, kW, kH, Pixel).has_value(); });
    Shot(shot, "start");
    ASSERT_TRUE(test::FindPicture(shot, kW, kH, Pixel).has_value()) << "the picture is not on the screen";
    const Window main = test::FindMainWindow(display_);
    ASSERT_NE(main, 0u) << "no window titled ... Tintwick";
    std::tie(ox_, oy_) = test::Origin(display_, main);
  }
  // The screen once `ready` holds for it, or the last one after `seconds`.
  Screen WaitFor(const std::function<bool(const Screen&)>& ready, int seconds = 30) {
    Screen shot;
    PollUntil(
        [&] {
          if (auto s = test::Grab(display_)) shot = *s;
          return ready(shot);
        },
        seconds);
    return shot;
  }
  // Saved as size_dialog_<case>_<name>.png.
  void Shot(const Screen& s, const char* name) {
    const std::string file = std::string("size_dialog_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name + ".png";
    test::Save(s, fs::path(TW_UI_BUILD_DIR) / file);
  }
  void MoveTo(int x, int y) {
    ASSERT_TRUE(test::Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)));
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    test::Pause(100);
    ASSERT_TRUE(test::Shell("xdotool click 1"));
  }
  void Key(const std::string& keys) { ASSERT_TRUE(test::Shell("xdotool key " + keys)); }
  void Type(const std::string& text) { ASSERT_TRUE(test::Shell("xdotool type --delay 30 '" + text + "'")); }

  // Clicks the "サイズ" label; the pop-up's screen origin (dx_, dy_) under
  // it, once it is shown with its size.
  void OpenDialog() {
    const BarRect label = kMenuLabels[kLabelSize].Place;
    ClickAt(ox_ + kLabelBar.Left + label.Left + label.Width / 2, oy_ + kLabelBar.Top + label.Top + label.Height / 2);
    dx_ = ox_ + kLabelBar.Left + label.Left;
    dy_ = oy_ + kLabelBar.Top + label.Top + label.Height;
    Window dialog = 0;
    PollUntil([&] { return (dialog = test::TopLevelAt(display_, dx_, dy_)) != 0; }, 10);
    if (auto s = test::Grab(display_)) Shot(*s, "open");
    ASSERT_NE(dialog, 0u) << "no window at the label's bottom-left";
    XWindowAttributes a{};
    XGetWindowAttributes(display_, dialog, &a);
    EXPECT_EQ(a.width, kDialogW);
    EXPECT_EQ(a.height, kDialogH);
    // Shown: its list and fields are drawn over the document area.
    WaitFor([&](const Screen& s) { return s.At(dx_ + kWidthFieldX, dy_ + kWidthFieldY - 8) == 0xFFFFFF; }, 10);
  }
  // The pixels of a w x h area at (x, y) in the pop-up.
  std::vector<uint32_t> Look(int x, int y, int w, int h) {
    std::vector<uint32_t> px;
    if (auto s = test::Grab(display_))
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) px.push_back(s->At(dx_ + x + i, dy_ + y + j));
    return px;
  }
  // Clicks the field whose middle is (x, y) and types text once it shows
  // the focus (the field selects its text when entered).
  void TypeInField(int x, int y, const std::string& text) {
    const auto field = [&] { return Look(x - 40, y - 11, 80, 22); };
    const std::vector<uint32_t> before = field();
    ClickAt(dx_ + x, dy_ + y);
    EXPECT_TRUE(PollUntil([&] { return field() != before; }, 10)) << "the field at " << x << "," << y << " shows no focus";
    Type(text);
  }
  // Types the new size and presses OK; the pop-up closes.
  void EnterSize(int w, int h) {
    TypeInField(kWidthFieldX, kWidthFieldY, std::to_string(w));
    TypeInField(kHeightFieldX, kHeightFieldY, std::to_string(h));
    if (auto s = test::Grab(display_)) Shot(*s, "typed");
    ClickAt(dx_ + kOkX, dy_ + kOkY);
    EXPECT_TRUE(PollUntil([&] { return !test::HasTopLevelAt(display_, dx_, dy_); }, 10)) << "OK closes the pop-up";
    MoveTo(ox_ + 900, oy_ + 700);
  }
  // Waits for the file to read back as w x h with `want`'s pixels; the
  // first pixels that differ, or what is wrong with the file.
  std::string SavedDiffers(int w, int h, const std::function<uint32_t(int, int)>& want) {
    std::string wrong;
    const auto check = [&] {
      QImage saved;
      if (!saved.load(QString::fromStdString(picture_.string()), "PNG")) return (wrong = "unreadable").empty();
      if (saved.width() != w || saved.height() != h)
        return (wrong = "size " + std::to_string(saved.width()) + "x" + std::to_string(saved.height())).empty();
      wrong.clear();
      int count = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if ((saved.pixel(x, y) & 0xFFFFFF) != want(x, y) && ++count <= 12)
            wrong += " " + std::to_string(x) + "," + std::to_string(y);
      if (count > 12) wrong += " ... " + std::to_string(count) + " in all";
      return wrong.empty();
    };
    PollUntil(check, 20);
    return wrong;
  }

  static inline Display* display_ = nullptr;
  fs::path root_, program_dir_, base_, picture_;
  pid_t pid_ = 0;
  int ox_ = 0, oy_ = 0, dx_ = 0, dy_ = 0;
};

TEST_F(SizeDialogSession, ScalingByNearestPixelDoublesEveryPixel) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ClickAt(dx_ + kScaleCheckX, dy_ + kScaleCheckY);  // "画像を拡大縮小する"
  ASSERT_NO_FATAL_FAILURE(EnterSize(2 * kW, 2 * kH));
  const auto doubled = [](int x, int y) { return Pixel(x / 2, y / 2); };
  // The document window keeps its size: its top-left part shows.
  constexpr int kShownW = 64, kShownH = 48;
  const Screen shot =
      WaitFor([&](const Screen& s) { return test::FindPicture(s, kShownW, kShownH, doubled).has_value(); }, 20);
  Shot(shot, "scaled");
  EXPECT_TRUE(test::FindPicture(shot, kShownW, kShownH, doubled).has_value()) << "the doubled picture on the screen";

  Key("ctrl+s");
  EXPECT_EQ(SavedDiffers(2 * kW, 2 * kH, doubled), "") << "the saved picture is the doubled one";

  Key("ctrl+z");
  const Screen undone = WaitFor([](const Screen& s) { return test::FindPicture(s, kW, kH, Pixel).has_value(); }, 20);
  Shot(undone, "scaled_undo");
  EXPECT_TRUE(test::FindPicture(undone, kW, kH, Pixel).has_value()) << "Ctrl+Z brings the old picture back";
}

TEST_F(SizeDialogSession, CanvasResizeKeepsThePictureAtTheCentreAnchor) {
  constexpr int kNewW = kW + 8, kNewH = kH + 6, kLeft = 4, kTop = 3;
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ClickAt(dx_ + kAnchorX + kAnchorStep, dy_ + kAnchorY + kAnchorStep);  // the middle of the grid
  ASSERT_NO_FATAL_FAILURE(EnterSize(kNewW, kNewH));
  const auto placed = [&](int x, int y) {
    const int sx = x - kLeft, sy = y - kTop;
    return sx >= 0 && sy >= 0 && sx < kW && sy < kH ? Pixel(sx, sy) : kBackColor;
  };
  const Screen shot =
      WaitFor([&](const Screen& s) { return test::FindPicture(s, kNewW, kNewH, placed).has_value(); }, 20);
  Shot(shot, "canvas");
  EXPECT_TRUE(test::FindPicture(shot, kNewW, kNewH, placed).has_value()) << "the larger canvas on the screen";

  Key("ctrl+s");
  EXPECT_EQ(SavedDiffers(kNewW, kNewH, placed), "") << "the picture at (4, 3) on the back colour";

  // Esc ends the program, which keeps the pop-up's choices.
  fs::remove(base_ / "config.fig");
  Key("Escape");
  int status = -1;
  ASSERT_TRUE(PollUntil(
      [&] {
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = 0;
        return true;
      },
      30))
      << "Esc ended the program";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(base_ / "config.fig", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto config = DecodeConfig(bytes);
  ASSERT_TRUE(config.has_value()) << "settings written in the base folder";
  EXPECT_EQ(config->SizeOptions.Anchor, 4);
  EXPECT_FALSE(config->SizeOptions.ScaleImage);
}

}  // namespace
}  // namespace tw
