// The Qt-backed clipboard under a real X server, with another program
// (clipboard_owner) holding the clipboard: an owner that never answers
// costs a bounded wait and leaves the clipboard usable; large pictures
// are read up to the image limits and refused beyond them with a reason.
#include "platform/qt/qt_clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/qt/qt_app.h"
#include "platform/qt/x_selection.h"
#include "support/picture_files.h"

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
// once made; ended when done. Its lines after "ready" are kept.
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
    out_ = out[0];
    ready_ = pid_ > 0 && NextLine() == "ready";
  }
  ~Owner() {
    if (out_ >= 0) close(out_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  bool Ready() const { return ready_; }
  // How often it was asked for its types so far.
  int TargetsAsked() {
    int n = 0;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN) != 0) {
      const std::string line = NextLine();
      if (line.empty()) break;
      n += line == "targets";
    }
    return n;
  }

 private:
  // One line of its output, "" at its end.
  std::string NextLine() {
    std::string line;
    char ch = 0;
    while (read(out_, &ch, 1) == 1 && ch != '\n') line.push_back(ch);
    return line;
  }
  pid_t pid_ = -1;
  int out_ = -1;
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

std::vector<char> Chars(const test::PictureBytes& b) { return {b.begin(), b.end()}; }

// A bitmap of 154 bytes whose header claims the largest picture at 32 bits.
std::vector<char> BitmapClaimingTheLargest() {
  test::PictureBytes b = test::BitmapHeaders(8191, 32767, 32, 0, 0, 8191u * 4u * 32767u);
  b.resize(154, 0);
  return Chars(b);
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
  const std::vector<char> cut_bitmap = Chars(test::MakeBitmap24(16, 12));
  const Case cases[] = {
      // Wider than an image: refused by the size check.
      {"wide", SavePng("wide.png", 9000, 3), ClipboardRead::TooLarge},
      // A header that announces 40000 x 30000: refused before decoding.
      {"announced", WriteFile("announced.png", PngHeaderOnly(40000, 30000)), ClipboardRead::TooLarge},
      {"garbage", WriteFile("garbage.png", std::vector<char>(300, 'x')), ClipboardRead::Unreadable},
      // Bitmaps get the picture files' damage checks before decoding: cut
      // short, and a header claiming the largest picture over 100 bytes.
      {"cut bitmap", WriteFile("cut.bmp", {cut_bitmap.begin(), cut_bitmap.begin() + 400}),
       ClipboardRead::Unreadable},
      {"claiming bitmap", WriteFile("claiming.bmp", BitmapClaimingTheLargest()), ClipboardRead::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string type = c.file.extension() == ".bmp" ? "image/bmp" : "image/png";
    Owner owner({"serve", type, c.file.string()});
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(Released());
    QtClipboard clip;
    EXPECT_TRUE(clip.HasBitmap());
    Taken taken;
    EXPECT_EQ(clip.Read(taken.Sink()), c.want);
    EXPECT_TRUE(taken.pixels.empty());
  }
}

// Against an owner that answers every piece just inside the wait, one read
// (its types, then the picture) ends within ten waits in all, and asks for
// the types once.
TEST(XClipboard, ADribblingOwnerEndsTheWholeReadWithinOneBound) {
  App();
  // Answers 300 ms late: the types in nine pieces, the picture without end.
  Owner owner({"dribble", "image/png", "300"});
  ASSERT_TRUE(owner.Ready());
  ASSERT_TRUE(Released());
  const std::chrono::milliseconds wait(500);
  QtClipboard clip(wait);
  Taken taken;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(clip.Read(taken.Sink()), ClipboardRead::NoAnswer);
  // The types alone take 3 s of the 5: a picture bounded apart ends 8 s in.
  EXPECT_LT(Clock::now() - start, wait * 10 + std::chrono::milliseconds(1500));
  EXPECT_TRUE(taken.pixels.empty());
  EXPECT_EQ(owner.TargetsAsked(), 1);
}

// Increments announced as 100 bytes and sent on: refused as soon as the
// next piece would pass the limit, the buffer never above the limit plus a
// piece; a stream within the limit is read whole.
TEST(XClipboard, AStreamOfPiecesIsBufferedWithinItsLimit) {
  App();
  constexpr size_t kLimit = 600000, kPiece = 64 * 1024;
  struct Case {
    size_t sent;
    SelectionStatus want;
  };
  for (const Case& c : {Case{1200000, SelectionStatus::TooLarge}, Case{300000, SelectionStatus::Ok}}) {
    SCOPED_TRACE(c.sent);
    Owner owner({"lie", "image/png", std::to_string(c.sent)});
    ASSERT_TRUE(owner.Ready());
    ASSERT_TRUE(Released());
    XSelection selection("CLIPBOARD", kClipboardAnswerWait);
    ASSERT_TRUE(selection.Connected());
    SelectionBytes bytes;
    EXPECT_EQ(selection.Read("image/png", kLimit, bytes), c.want);
    if (c.want == SelectionStatus::Ok) {
      ASSERT_EQ(bytes.size(), c.sent);
      EXPECT_EQ(std::count(bytes.Span().begin(), bytes.Span().end(), 'x'), static_cast<ptrdiff_t>(c.sent));
      EXPECT_GE(selection.LastReadHeld(), c.sent);
    } else {
      EXPECT_TRUE(bytes.empty());
      // It took pieces up to the limit, then no more.
      EXPECT_GT(selection.LastReadHeld(), kLimit - kPiece);
    }
    EXPECT_LE(selection.LastReadHeld(), kLimit + kPiece);
  }
}

// The owner answers the types request after it was given up, while the
// picture is asked: that answer is not the picture.
TEST(XClipboard, ALateAnswerToAnEarlierRequestIsPassedOver) {
  App();
  std::vector<char> picture(40);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>('a' + i % 26);
  const std::filesystem::path file = WriteFile("late.bin", picture);
  // The types 2.5 s late, the picture 0.5 s late.
  Owner owner({"late", "image/png", file.string(), "2500"});
  ASSERT_TRUE(owner.Ready());
  ASSERT_TRUE(Released());
  XSelection selection("CLIPBOARD", std::chrono::milliseconds(2000));
  ASSERT_TRUE(selection.Connected());
  std::vector<std::string> names;
  EXPECT_EQ(selection.Targets(names), SelectionStatus::NoAnswer);
  SelectionBytes bytes;
  ASSERT_EQ(selection.Read("image/png", 1 << 20, bytes), SelectionStatus::Ok);
  EXPECT_EQ(std::vector<char>(bytes.Span().begin(), bytes.Span().end()), picture);
}

}  // namespace
}  // namespace tw::platform
