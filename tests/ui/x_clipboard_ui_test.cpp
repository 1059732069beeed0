// The Qt-backed clipboard under a real X server, with another program
// (clipboard_owner) holding the clipboard: an owner that never answers
// costs a bounded wait and leaves the clipboard usable; large pictures
// are read up to the image limits and refused beyond them with a reason.
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/qt/qt_app.h"

namespace tw::platform {
namespace {

using Clock = std::chrono::steady_clock;

QApplication& App() {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return test::QtApp();
}

// Whether this program has seen another take the clipboard (the toolkit
// learns it from an event).
bool Released() {
  const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
  while (QGuiApplication::clipboard()->ownsClipboard() && Clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return !QGuiApplication::clipboard()->ownsClipboard();
}

std::filesystem::path Folder() {
  const std::filesystem::path p = std::filesystem::path(TW_UI_BUILD_DIR) / "x_clipboard";
  std::filesystem::create_directories(p);
  return p;
}

// clipboard_owner with its arguments, started and holding the clipboard
// once made; ended when done.
class Owner {
 public:
  explicit Owner(std::vector<std::string> args) {
    args.insert(args.begin(), TW_CLIPBOARD_OWNER);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    char line[16] = {};
    const ssize_t n = pid_ > 0 ? read(out[0], line, sizeof line - 1) : -1;
    close(out[0]);
    ready_ = n > 0 && std::string(line, static_cast<size_t>(n)) == "ready\n";
  }
  ~Owner() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Takes pictures an image can hold, as the paste command does.
struct Taken {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  PictureSink Sink() {
    return [this](int32_t w, int32_t h) -> uint32_t* {
      if (w > 8191 || h > 32767) return nullptr;
      width = w;
      height = h;
      pixels.assign(static_cast<size_t>(w) * h, 0);
      return pixels.data();
    };
  }
};

std::filesystem::path WriteFile(const std::string& name, const std::vector<char>& bytes) {
  const std::filesystem::path path = Folder() / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A picture w x h saved as PNG: one colour, the four corners marked.
std::filesystem::path SavePng(const std::string& name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(0xFF336699u);
  image.setPixel(0, 0, 0xFF010203u);
  image.setPixel(w - 1, 0, 0xFF040506u);
  image.setPixel(0, h - 1, 0xFF070809u);
  image.setPixel(w - 1, h - 1, 0xFF0A0B0Cu);
  const std::filesystem::path path = Folder() / name;
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  return path;
}

uint32_t Crc32(const unsigned char* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header announces w x h, with empty pixel data.
std::vector<char> PngHeaderOnly(uint32_t w, uint32_t h) {
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put = [&b](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
  };
  const auto chunk = [&](const char* name, const std::vector<unsigned char>& data) {
    put(static_cast<uint32_t>(data.size()));
    const size_t start = b.size();
    b.insert(b.end(), name, name + 4);
    b.insert(b.end(), data.begin(), data.end());
    put(Crc32(b.data() + start, b.size() - start));
  };
  std::vector<unsigned char> header;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<unsigned char>(v >> s));
  for (unsigned char v : {8, 2, 0, 0, 0}) header.push_back(v);  // 8-bit RGB
  chunk("IHDR", header);
  chunk("IDAT", {});
  chunk("IEND", {});
  return {b.begin(), b.end()};
}

TEST(XClipboard, AnOwnerThatNeverAnswersCostsABoundedWaitAndReadsAsEmpty) {
  App();
  struct Case {
    std::vector<std::string> owner;
    bool offers;  // answers which types it offers, then no more
  };
  const Case cases[] = {{{"hang"}, false}, {{"mute", "image/png"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner[0]);
    Owner owner(c.owner);
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(Released());
    QtClipboard clip;
    // What a paste asks: whether there is a picture, then the picture.
    const auto limit = kClipboardAnswerWait + std::chrono::seconds(1);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(clip.HasBitmap(), c.offers);
    EXPECT_LT(Clock::now() - start, limit);
    Taken taken;
    start = Clock::now();
    EXPECT_EQ(clip.Read(taken.Sink()), ClipboardRead::NoAnswer);
    EXPECT_LT(Clock::now() - start, limit);
    EXPECT_TRUE(taken.pixels.empty());
    // Still usable: a copy takes the clipboard back and reads as placed.
    QCoreApplication::processEvents();
    const ClipboardPicture picture{2, 1, {0x00102030u, 0x00405060u}};
    ASSERT_TRUE(clip.SetBitmap(picture));
    EXPECT_TRUE(clip.HasBitmap());
    const auto back = clip.GetBitmap();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, picture.pixels);
  }
}

TEST(XClipboard, APictureOfAnotherProgramIsReadUpToTheImageLimits) {
  App();
  // 6000 x 6000 takes 137 MiB at 4 bytes a pixel, above Qt's default
  // limit for reading images.
  const std::filesystem::path png = SavePng("large.png", 6000, 6000);
  Owner owner({"serve", "image/png", png.string()});
  ASSERT_TRUE(owner.Ready());
  ASSERT_TRUE(Released());
  QtClipboard clip;
  ASSERT_TRUE(clip.HasBitmap());
  Taken taken;
  ASSERT_EQ(clip.Read(taken.Sink()), ClipboardRead::Read);
  ASSERT_EQ(taken.width, 6000);
  ASSERT_EQ(taken.height, 6000);
  const auto at = [&](int x, int y) { return taken.pixels[static_cast<size_t>(y) * 6000 + x]; };
  EXPECT_EQ(at(0, 0), 0x010203u);
  EXPECT_EQ(at(5999, 0), 0x040506u);
  EXPECT_EQ(at(0, 5999), 0x070809u);
  EXPECT_EQ(at(5999, 5999), 0x0A0B0Cu);
  EXPECT_EQ(at(3000, 3000), 0x336699u);
}

TEST(XClipboard, PicturesBeyondTheLimitsOrUnreadableAreRefusedWithTheirReason) {
  App();
  struct Case {
    const char* name;
    std::filesystem::path file;
    ClipboardRead want;
  };
  const Case cases[] = {
      // Wider than an image: refused by the size check.
      {"wide", SavePng("wide.png", 9000, 3), ClipboardRead::TooLarge},
      // A header that announces 40000 x 30000: refused before decoding.
      {"announced", WriteFile("announced.png", PngHeaderOnly(40000, 30000)), ClipboardRead::TooLarge},
      {"garbage", WriteFile("garbage.png", std::vector<char>(300, 'x')), ClipboardRead::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner({"serve", "image/png", c.file.string()});
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(Released());
    QtClipboard clip;
    EXPECT_TRUE(clip.HasBitmap());
    Taken taken;
    EXPECT_EQ(clip.Read(taken.Sink()), c.want);
    EXPECT_TRUE(taken.pixels.empty());
  }
}

}  // namespace
}  // namespace tw::platform
