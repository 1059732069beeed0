// The real program under an X server (CTest runs this under xvfb-run):
// started on a fixture picture as `./run.sh fixture.png` starts it, its
// window must show the fixture's pixels at 100 %, and a stroke of mouse
// events synthesized through the X test extension must change exactly the
// stroke's pixels. Screenshots are saved in the build folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "documents/AppConfig.h"
#include "shell/mdCF.h"
#include "tools/mdTool.h"

// Last: the X headers define short macros (Status, None, Bool).
#include "ui/x_screen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFixtureW = 48;
constexpr int kFixtureH = 36;
// The pen draws the brush of size 1, one pixel, in the foreground colour.
constexpr int kPenTool = 10;

uint32_t FixturePixel(int x, int y) {
  return (static_cast<uint32_t>(40 + x * 4) << 16) | (static_cast<uint32_t>(30 + y * 6) << 8) |
         static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
}

using tw::test::Grab;
using tw::test::Save;
using tw::test::Screen;

// Top-left corner on the screen where every fixture pixel is shown.
std::optional<std::pair<int, int>> FindFixture(const Screen& s) {
  return tw::test::FindPicture(s, kFixtureW, kFixtureH, FixturePixel);
}

// The X test extension, opened at run time (no development header).
struct XTest {
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
  void* lib = dlopen("libXtst.so.6", RTLD_NOW);
  Motion motion = lib ? reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent")) : nullptr;
  Button button = lib ? reinterpret_cast<Button>(dlsym(lib, "XTestFakeButtonEvent")) : nullptr;
  // Never unloaded: the display keeps hooks into the extension until it
  // is closed.
  bool ok() const { return motion && button; }
};

using tw::test::FindMainWindow;

// Asks the window to close as a window manager's close button does.
void SendClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

class MainWindowUi : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = tw::test::OpenDisplay();
    ASSERT_NE(display_, nullptr) << tw::test::NoDisplayMessage();
    // The program and its library in a folder of their own, so that its
    // settings file is the test's.
    run_ = fs::path(TW_UI_BUILD_DIR) / "ui_run";
    fs::remove_all(run_);
    fs::create_directories(run_);
    fs::copy_file(TW_UI_PROGRAM, run_ / "tintwick");
    fs::copy_file(fs::path(TW_UI_PROGRAM).parent_path() / "libtolvo.so", run_ / "libtolvo.so");
    // The tool and brush icons the build writes beside the program.
    for (const char* icons : {"ButtonTools.img", "ButtonSize.img"})
      fs::copy_file(fs::path(TW_UI_PROGRAM).parent_path() / icons, run_ / icons);
    fixture_ = run_ / "fixture.png";
    QImage image(kFixtureW, kFixtureH, QImage::Format_RGB32);
    for (int y = 0; y < kFixtureH; ++y)
      for (int x = 0; x < kFixtureW; ++x) image.setPixel(x, y, 0xFF000000u | FixturePixel(x, y));
    ASSERT_TRUE(image.save(QString::fromStdString(fixture_.string())));
    ASSERT_TRUE(tw::WriteConfig(Config(), (run_ / "config.fig").string()));
  }
  // The settings the program starts with: the pen of size 1 in black,
  // single-document mode, no tool window open.
  static tw::AppConfigRecord Config() {
    tw::AppConfigRecord config;
    tw::SetDefaultConfig(config);
    config.Tool = kPenTool;
    config.ToolSize = 1;
    config.Color = 0x000000;
    config.SDI = true;
    for (auto& item : config.Items) item.Visible = false;
    return config;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  // Starts the program on the fixture, or with the arguments given and
  // the run folder as the current folder.
  void Start(const std::vector<std::string>& args = {}) {
    const std::string program = (run_ / "tintwick").string(), file = fixture_.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    if (args.empty()) argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, run_.c_str());
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
  }
  // Waits for the fixture to appear; the screen when it did.
  std::optional<std::pair<int, int>> WaitForFixture(Screen& shot) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (auto s = Grab(display_)) {
        shot = *s;
        if (auto at = FindFixture(shot)) return at;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
  }

  // Waits for the program to end by itself, with status 0.
  void ExpectEnd();
  // The same, and the settings file written.
  void ExpectEndWithSettingsSaved();

  Display* display_ = nullptr;
  fs::path run_, fixture_;
  pid_t pid_ = 0;
};

TEST_F(MainWindowUi, ShowsTheFixtureAtFullSize) {
  Start();
  Screen before;
  const auto at = WaitForFixture(before);
  Save(before, fs::path(TW_UI_BUILD_DIR) / "main_window_ui_start.png");
  ASSERT_TRUE(at.has_value()) << "the fixture's pixels were not found on the screen";
}

// A picture format the program reads only through an image plug-in: the
// PPM test plug-in in the base folder's spi\ folder, the helper process
// beside the program.
TEST_F(MainWindowUi, APpmFileOpensThroughItsPlugin) {
  fs::create_directories(run_ / "spi");
  fs::copy_file(fs::path(TW_TEST_SPI_DIR) / "ppm24.spi", run_ / "spi" / "ppm24.spi");
  fs::copy_file(TW_SPI_HOST, run_ / fs::path(TW_SPI_HOST).filename());
  fixture_ = run_ / "fixture.ppm";
  {
    std::ofstream out(fixture_, std::ios::binary);
    out << "P6\n" << kFixtureW << " " << kFixtureH << "\n255\n";
    for (int y = 0; y < kFixtureH; ++y)
      for (int x = 0; x < kFixtureW; ++x) {
        const uint32_t c = FixturePixel(x, y);
        out << static_cast<char>(c >> 16) << static_cast<char>(c >> 8) << static_cast<char>(c);
      }
  }
  Start();
  Screen shot;
  const auto at = WaitForFixture(shot);
  Save(shot, fs::path(TW_UI_BUILD_DIR) / "main_window_ui_ppm.png");
  ASSERT_TRUE(at.has_value()) << "the PPM picture was not found on the screen";
}

// A plug-in that crashes while reading ends its helper process, not the
// program: the failure message comes up (the caption says it is reading
// until then), and once it is answered the caption ends in the program's
// title again and the window still answers: closing it ends the program
// as usual.
TEST_F(MainWindowUi, ACrashingPluginLeavesTheProgramRunning) {
  fs::create_directories(run_ / "spi");
  fs::copy_file(fs::path(TW_TEST_SPI_DIR) / "crash.spi", run_ / "spi" / "crash.spi");
  fs::copy_file(TW_SPI_HOST, run_ / fs::path(TW_SPI_HOST).filename());
  fixture_ = run_ / "picture.crash";
  std::ofstream(fixture_) << "x";
  ASSERT_TRUE(tw::test::Shell("command -v xdotool >/dev/null")) << "xdotool is not installed (scripts/setup.sh)";
  Start();
  const std::string failed = "ファイルを開けません";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Window box = 0;
  while ((box = tw::test::FindWindowNamed(display_, failed)) == 0 && std::chrono::steady_clock::now() < end &&
         waitpid(pid_, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (auto s = Grab(display_)) Save(*s, fs::path(TW_UI_BUILD_DIR) / "main_window_ui_crash.png");
  ASSERT_NE(box, 0u) << "no message titled " << failed;
  EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
  // OK, until the message has gone.
  Window w = 0;
  while (std::chrono::steady_clock::now() < end && (w = FindMainWindow(display_)) == 0) {
    if ((box = tw::test::FindWindowNamed(display_, failed)) != 0)
      tw::test::Shell("xdotool windowfocus " + std::to_string(box) + " key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_NE(w, 0u) << "no window titled ... Tintwick once the message was answered";
  EXPECT_EQ(tw::test::FindWindowNamed(display_, failed), 0u) << "the message is still up";
  ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
  SendClose(display_, w);
  ExpectEnd();
}

TEST_F(MainWindowUi, AFileNamedLikeAToolkitOptionOpensAsAFile) {
  // "-reverse" would turn the toolkit's layout around and be taken away.
  fs::copy_file(fixture_, run_ / "-reverse");
  Start({"-reverse"});
  Screen shot;
  ASSERT_TRUE(WaitForFixture(shot).has_value()) << "the file named -reverse was not shown";
}

TEST_F(MainWindowUi, ClosingTheWindowEndsTheProgramAndSavesTheSettings) {
  Start();
  Screen shot;
  ASSERT_TRUE(WaitForFixture(shot).has_value());
  const Window w = FindMainWindow(display_);
  ASSERT_NE(w, 0u) << "no window titled ... Tintwick";
  fs::remove(run_ / "config.fig");
  SendClose(display_, w);
  ExpectEndWithSettingsSaved();
}

// A session's end sends SIGTERM: with nothing unsaved the program closes
// as its close box would, settings included.
TEST_F(MainWindowUi, SigtermEndsTheProgramAndSavesTheSettings) {
  Start();
  Screen shot;
  ASSERT_TRUE(WaitForFixture(shot).has_value());
  fs::remove(run_ / "config.fig");
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  ExpectEndWithSettingsSaved();
}

void MainWindowUi::ExpectEnd() {
  int status = 0;
  pid_t done = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done == 0 && std::chrono::steady_clock::now() < end) {
    done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(done, pid_) << "the program did not end";
  pid_ = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

void MainWindowUi::ExpectEndWithSettingsSaved() {
  ASSERT_NO_FATAL_FAILURE(ExpectEnd());
  std::ifstream in(run_ / "config.fig", std::ios::binary);
  ASSERT_TRUE(in.good()) << "settings written at shutdown";
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto config = tw::DecodeConfig(bytes);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->Tool, kPenTool);
  EXPECT_EQ(config->NewSize.Width, kFixtureW) << "the closed document's size";
  EXPECT_EQ(config->NewSize.Height, kFixtureH);
}

TEST_F(MainWindowUi, AToolWindowOpenAtTheLastExitIsDrawnInItsPlace) {
  // The colour window's frame: a 140 x 70 client inside a 2-pixel margin
  // under an 11-pixel title strip, its border grey A0 and its face C0.
  constexpr int kLeft = 400, kTop = 300, kW = 140 + 4, kH = 70 + 11 + 4;
  tw::AppConfigRecord config = Config();
  config.Items[tw::kItemColor].Visible = true;
  config.Items[tw::kItemColor].Left = kLeft;
  config.Items[tw::kItemColor].Top = kTop;
  ASSERT_TRUE(tw::WriteConfig(config, (run_ / "config.fig").string()));
  Start();
  Screen shot;
  ASSERT_TRUE(WaitForFixture(shot).has_value());
  const Window w = FindMainWindow(display_);
  ASSERT_NE(w, 0u) << "no window titled ... Tintwick";
  int ox = 0, oy = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &ox, &oy, &child));
  const auto framed = [&](const Screen& s) {
    const int x = ox + kLeft, y = oy + kTop;
    if (x + kW > s.w || y + kH > s.h) return false;
    return s.At(x, y) == 0xA0A0A0u && s.At(x + kW - 1, y + kH - 1) == 0xA0A0A0u &&
           s.At(x + kW - 1, y) == 0xA0A0A0u && s.At(x + 1, y + kH - 2) == 0xC0C0C0u &&
           s.At(x + kW - 2, y + 1) == 0xC0C0C0u;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!framed(shot) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (auto s = Grab(display_)) shot = *s;
  }
  // Its client shows the colour bars: a ramp of each of red, green and blue.
  const auto bars = [&](const Screen& s) {
    bool red = false, green = false, blue = false;
    for (int y = oy + kTop + 13; y < oy + kTop + kH - 2 && y < s.h; ++y)
      for (int x = ox + kLeft + 2; x < ox + kLeft + kW - 2 && x < s.w; ++x) {
        const uint32_t p = s.At(x, y);
        const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        red |= r > 200 && g < 40 && b < 40;
        green |= g > 200 && r < 40 && b < 40;
        blue |= b > 200 && r < 40 && g < 40;
      }
    return red && green && blue;
  };
  while (!(framed(shot) && bars(shot)) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (auto s = Grab(display_)) shot = *s;
  }
  Save(shot, fs::path(TW_UI_BUILD_DIR) / "main_window_ui_tool_window.png");
  EXPECT_TRUE(framed(shot)) << "the colour window's frame at " << kLeft << "," << kTop;
  EXPECT_TRUE(bars(shot)) << "the colour bars in its client";
}

TEST_F(MainWindowUi, APenStrokeChangesExactlyItsPixels) {
  tw::mdTool::InitToolTable();
  ASSERT_NE(tw::mdTool::ProcedureOf(kPenTool), nullptr) << "no pen tool";
  Start();
  Screen before;
  const auto at = WaitForFixture(before);
  ASSERT_TRUE(at.has_value()) << "the fixture's pixels were not found on the screen";
  const auto [fx, fy] = *at;

  XTest xt;
  ASSERT_TRUE(xt.ok()) << "no X test extension (libXtst.so.6)";
  // A horizontal stroke along row 10 from column 5 to column 30. Each drag
  // step draws from the new point back to the previous one without the new
  // point itself, so the release point stays as it was.
  const int row = 10, from = 5, to = 30;
  const int screen = DefaultScreen(display_);
  xt.motion(display_, screen, fx + from, fy + row, 0);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xt.button(display_, 1, True, 0);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int x = from + 1; x <= to; ++x) {
    xt.motion(display_, screen, fx + x, fy + row, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The last motion reaches the program before the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xt.button(display_, 1, False, 0);
  XSync(display_, False);
  // The stroke shows once the program has painted it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Screen after;
  int changed = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (auto s = Grab(display_)) after = *s;
    changed = 0;
    for (int x = from; x <= to; ++x) changed += after.At(fx + x, fy + row) == 0 ? 1 : 0;
    if (changed == to - from) break;
  }
  Save(after, fs::path(TW_UI_BUILD_DIR) / "main_window_ui_stroke.png");
  std::string wrong;
  for (int y = 0; y < kFixtureH; ++y)
    for (int x = 0; x < kFixtureW; ++x) {
      const bool on_stroke = y == row && x >= from && x < to;
      const uint32_t want = on_stroke ? 0x000000u : FixturePixel(x, y);
      if (after.At(fx + x, fy + y) != want) wrong += " " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(wrong, "") << "image pixels that differ from the fixture with the stroke";
}

}  // namespace
