// What a document does for its file controller: the new image, loading
// through the readers in turn (a failed load changes nothing), saving by
// extension with the bitmap depth, the alpha warning and the JPEG quality
// prompt, refusals to overwrite, write failures that keep the old file,
// and the two backup writers. Every question is scripted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <jpeglib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/util/util_fixture.h"
#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "platform/picture_loader.h"
#include "plugins/SaveJPEG.h"
#include "support/failing_writes.h"
#include "support/fake_clock.h"
#include "support/fake_main_window.h"
#include "support/saved_files.h"
#include "support/scripted_dialogs.h"
#include "support/test_seed.h"
#include "util/fs_path.h"

// A file system without hard links (FAT answers EPERM) and without a
// no-replace rename: these stand in for the C library's calls in this test
// program and pass through unless a test turns them off.
namespace {
bool g_noHardLinks = false;
}  // namespace

extern "C" int link(const char* oldpath, const char* newpath) {
  if (g_noHardLinks) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, AT_FDCWD, oldpath, AT_FDCWD, newpath, 0));
}

extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  if (g_noHardLinks) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, olddirfd, oldpath, newdirfd, newpath, flags));
}

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) {
  // A call with no flags is a plain rename and still goes through while the switch is on. Just the
  // flagged forms, such as no-replace, fail, with the EINVAL that Linux gives when a file system
  // does not support a flag.
  if (g_noHardLinks && flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}

namespace tw {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;

using test::BitmapBits;
using test::kWriteFailed;
using test::ReadAll;

// Collects the pixels row by row, so (x, y) lands at index y * width + x; the last test of this
// file relies on that order to paint a picture back. A mask of 0xFFFFFF drops the alpha byte, for
// comparisons that concern the colours alone.
std::vector<uint32_t> Pixels(const CtwBBI& im, uint32_t mask = 0xFFFFFFFFu) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < im.Height(); ++y)
    for (int32_t x = 0; x < im.Width(); ++x)
      v.push_back(static_cast<uint32_t>(im.dwGetPixel(x, y)) & mask);
  return v;
}

// The program reads JPEG files through the toolkit's picture loader; the
// headless tests read them with the JPEG library itself.
class JpegPictureLoader final : public platform::PictureLoader {
 public:
  // The loader registers itself for as long as it lives and the destructor clears the
  // registration, so no pointer to a dead loader stays behind. Two of them alive at once would
  // disturb each other: the first to go would unregister the other.
  JpegPictureLoader() { platform::SetPictureLoader(this); }
  ~JpegPictureLoader() override { platform::SetPictureLoader(nullptr); }
  platform::GdiBitmapRef LoadPicture(const std::string& path, std::string& error) override {
    const std::vector<uint8_t> bytes = ReadAll(path);
    // Non-JPEG data has to be turned away before the library sees it, since the standard error
    // handler set below ends the whole process on a fatal error. The bytes FF D8 are the marker
    // that opens a JPEG stream.
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
      error = "not a JPEG file";
      return nullptr;
    }
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The place matters: jpeg_read_header fills in default output settings, so a colour space set
    // earlier would be lost, and jpeg_start_decompress fixes the choice. The output width and
    // height used below are valid only after that start call.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    platform::GdiBitmapRef bm = platform::CreateBitmap(static_cast<int32_t>(cinfo.output_width),
                                                       static_cast<int32_t>(cinfo.output_height));
    std::vector<uint8_t> row(cinfo.output_width * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      // Taken before the read, because jpeg_read_scanlines advances output_scanline; afterwards it
      // would name the next row.
      const size_t y = cinfo.output_scanline;
      JSAMPROW r = row.data();
      jpeg_read_scanlines(&cinfo, &r, 1);
      // Packs three bytes into 0x00RRGGBB, so 12 34 56 becomes 0x00123456. The alpha byte stays 0,
      // which matters to a document that chooses its bit depth by the alpha it finds.
      for (size_t x = 0; x < cinfo.output_width; ++x)
        bm->pixels[y * cinfo.output_width + x] =
            uint32_t{row[x * 3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return bm;
  }
};

// Gives each test its own folder, clock, window, dialogs and document. The members' order counts:
// the clock, the picture loader, the window and the dialogs are built before doc and destroyed
// after it, so the document has them for its whole life.
class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is global, so it is reset both here and in TearDown to keep one test's
    // settings out of the next. The white background set after it is what lets an unpainted
    // document be saved as a 1-bit bitmap in the backup tests.
    AppConfig = AppConfigRecord{};
    AppConfig.BKColor = 0xFFFFFF;
    spLibDraw::InstallImageServices();
    Shared().DDraw = std::make_shared<platform::DirectDraw>();
    std::string tmpl = (fs::temp_directory_path() / "twdocfilesXXXXXX").string();
    // mkdtemp replaces the six X characters inside the string it is given, so it needs a writable
    // buffer, and dir may be set from tmpl only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    // A fixed local time makes backup names predictable: this one appears in them as "20261217
    // 090507". Two backups in one test therefore fall in the same second.
    clock.local = {2026, 12, 17, 9, 5, 7};
  }
  void TearDown() override {
    Shared().DDraw.reset();
    AppConfig = AppConfigRecord{};
    std::error_code ec;
    // Owner rights come back first so that a folder left without write permission can still be
    // emptied. The error_code forms keep a cleanup problem from throwing out of TearDown.
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    EXPECT_TRUE(ask.Spent());
  }
  // Joins the file name to the test folder and converts the result to the UTF-16 form the document
  // works with. An empty name gives the folder with a trailing separator, which the backup tests
  // pass as their target.
  std::u16string Name(const std::string& file) const {
    return FromNativePath((dir / file).string());
  }
  // A new document of w x h in the background colour.
  void New(BWork& d, int32_t w, int32_t h) {
    // NewDocument takes its size from these two fields, so they are set before the call. It
    // returns true for failure, like the other Dialog calls here. A failed ASSERT leaves this
    // helper but not the test that called it.
    d.initw = w;
    d.inith = h;
    ASSERT_FALSE(d.Dialog.NewDocument());
  }
  // Paints the image from a function of (x, y).
  template <class F>
  void Paint(BWork& d, F f) {
    // Writes pixels straight into the image and records no history step. Tests use this to show
    // that a change is found by the pixels, and call SetUndo themselves when they want a step.
    for (int32_t y = 0; y < d.b.Height(); ++y)
      for (int32_t x = 0; x < d.b.Width(); ++x) d.b.dwSetPixel(x, y, static_cast<int32_t>(f(x, y)));
  }
  // Save-as under a name; True when cancelled or failed.
  bool SaveAs(BWork& d, const std::string& file) {
    // The answer is queued before the call that asks for it, one name for one save. A test that
    // sets ask.files itself must not also go through this helper for the same save.
    ask.files.push_back(Name(file));
    return d.Dialog.SaveDocumentReName();
  }
  bool Changed(BWork& d) {
    bool alt = false;
    d.Dialog.ALTTest(alt);
    return alt;
  }

  test::FakeClock clock;
  JpegPictureLoader jpegs;
  test::FakeMainWindow app;
  test::ScriptedDialogs ask;
  BWork doc;
  fs::path dir;
};

TEST_F(DocumentFiles, NewDocumentIsBackgroundWithOneStep) {
  AppConfig.BKColor = 0x123456;
  New(doc, 5, 4);
  EXPECT_EQ(doc.m_DocumentBits, 24);
  EXPECT_EQ(doc.b.Width(), 5);
  EXPECT_EQ(doc.b.Height(), 4);
  EXPECT_EQ(Pixels(doc.b), std::vector<uint32_t>(20, 0x00123456u));
  ASSERT_EQ(doc.History.ItemCount(), 1);
  EXPECT_EQ(doc.History.ItemCaption(0), u"新規作成");
  EXPECT_FALSE(Changed(doc));
  Paint(doc, [](int32_t, int32_t) { return 0; });
  EXPECT_TRUE(Changed(doc));
  // The caption follows the name.
  EXPECT_EQ(app.busy.back(), (std::pair<std::u16string, bool>{u"", true}));
}

TEST_F(DocumentFiles, LoadTakesAlphaIntoTheDocumentBits) {
  // With alpha 0 throughout, the file must open as a 24-bit document; with alpha 0x80 it must open
  // as a 32-bit one. Both files are written at 32 bits, so the difference comes from the content,
  // not from the file's depth.
  const struct {
    uint32_t alpha;
    int32_t bits;
  } cases[] = {{0x00000000u, 24}, {0x80000000u, 32}};
  for (const auto& c : cases) {
    CtwBBI im;
    im.CreateBBI(4, 3, 0);
    // The value x * 40 + y differs for all twelve pixels and ends at 3 * 40 + 2 = 122. It stays
    // inside the blue byte, clear of the alpha, and a swapped or flipped row would show.
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(c.alpha | (x * 40 + y)));
    ASSERT_EQ(im.SaveToBitmapFormat(Name("in.bmp"), 32, u""), 0);
    BWork d;
    // The window is shared by both passes while the document is new in each, so the recorded
    // messages are cleared to make front() belong to this load.
    app.busy.clear();
    ASSERT_FALSE(d.Dialog.LoadDocument(Name("in.bmp")));
    EXPECT_EQ(d.m_DocumentBits, c.bits);
    EXPECT_EQ(Pixels(d.b), Pixels(im));
    ASSERT_EQ(d.History.ItemCount(), 1);
    EXPECT_EQ(d.History.ItemCaption(0), u"画像を読み込み");
    EXPECT_EQ(d.Dialog.GetName(), Name("in.bmp"));
    EXPECT_FALSE(Changed(d));
    ASSERT_GE(app.busy.size(), 2u);
    EXPECT_EQ(app.busy.front().first, u"[読み込みしています………]");
    EXPECT_TRUE(app.busy.back().second);
  }
}

TEST_F(DocumentFiles, APackBesideAFileOpenedByNameDoesNotStandInForIt) {
  // The sum x + y is at most 3 + 2 = 5, so the red picture and the blue one share no pixel value
  // and cannot be mistaken for each other.
  auto filled = [](uint32_t colour) {
    CtwBBI im;
    im.CreateBBI(4, 3, 0);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(colour + x + y));
    return im;
  };
  CtwBBI real = filled(0x00C00000u), planted = filled(0x000000C0u);
  fs::create_directories(dir / "x" / "pics");
  ASSERT_EQ(real.SaveToBitmapFormat(Name("x/pics/pic.bmp"), 24, u""), 0);
  ASSERT_EQ(planted.SaveToBitmapFormat(Name("planted.bmp"), 24, u""), 0);
  const std::vector<uint8_t> plantedFile = ReadAll(dir / "planted.bmp");
  // Anyone may leave x/pics.pak beside the folder x/pics.
  testing_util::WriteBytes(
      dir / "x" / "pics.pak",
      testing_util::BuildPak({{u"pic.bmp", std::string(plantedFile.begin(), plantedFile.end())}}));
  const std::vector<uint8_t> realFile = ReadAll(dir / "x" / "pics" / "pic.bmp");
  ASSERT_FALSE(doc.Dialog.LoadDocument(Name("x/pics/pic.bmp")));
  EXPECT_EQ(Pixels(doc.b), Pixels(real));
  // So a plain save writes the file's own picture back.
  ASSERT_FALSE(doc.Dialog.SaveDocumentOverWrite());
  CtwBBI back;
  // The pack is still beside the folder at this point, so the check names the order that prefers
  // the loose file; it has to read what the save wrote, not the pack's entry.
  ASSERT_EQ(back.CreateBBIfromFile(Name("x/pics/pic.bmp"), u"", PakOrder::LooseFirst), 0);
  EXPECT_EQ(Pixels(back), Pixels(real));
}

TEST_F(DocumentFiles, FailedLoadChangesNothing) {
  New(doc, 6, 6);
  Paint(doc, [](int32_t x, int32_t y) { return x * 7 + y; });
  // Raises the history to two steps. A load that went ahead would leave one step, as the load test
  // above shows, so the count of 2 at the end proves the history was kept.
  doc.History.SetUndo(u"step");
  const std::vector<uint32_t> before = Pixels(doc.b);
  // The right eight-byte PNG signature followed by plain text: the start looks like a PNG, yet
  // there is no picture to decode.
  std::ofstream(dir / "junk.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  ask.messages = {MessageAnswer::No, MessageAnswer::Ok};
  EXPECT_TRUE(doc.Dialog.LoadDocument(Name("junk.png")));
  ASSERT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[1].text, u"ファイルの読み込みに失敗しました");
  EXPECT_EQ(ask.asked[1].title, u"ファイルを開けません");
  EXPECT_EQ(Pixels(doc.b), before);
  // "//" is the name of a document that has not been loaded or saved yet, so the failed load must
  // not leave the file's name behind.
  EXPECT_EQ(doc.Dialog.GetName(), u"//");
  EXPECT_EQ(doc.History.ItemCount(), 2);
  // The plug-ins were asked between the image readers and the PNG reader.
  EXPECT_EQ(app.spiLoads, std::vector<std::u16string>{Name("junk.png")});
  EXPECT_TRUE(app.busy.back().second);
}

TEST_F(DocumentFiles, AnOpenFileIsRefused) {
  CtwBBI im;
  im.CreateBBI(2, 2, 0);
  ASSERT_EQ(im.SaveToBitmapFormat(Name("open.bmp"), 24, u""), 0);
  New(doc, 3, 3);
  // Open in any document, letter case ignored.
  std::u16string upper = Name("open.bmp");
  // Changes just the last three letters, giving "open.BMP" against "open.bmp". An exact comparison
  // would miss the match and load the file.
  upper.replace(upper.size() - 3, 3, u"BMP");
  app.openNames = {upper};
  ask.messages = {MessageAnswer::Ok};
  EXPECT_TRUE(doc.Dialog.LoadDocument(Name("open.bmp")));
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, Name("open.bmp") + u"\nこのファイルは既に開いています");
  EXPECT_EQ(ask.asked[0].title, u"ファイルを開けません");
  EXPECT_EQ(doc.b.Width(), 3);
  EXPECT_EQ(doc.Dialog.GetName(), u"//");
}

TEST_F(DocumentFiles, BitmapDepthFollowsContentAndSettings) {
  // One row of the table: the pixels to paint, the document's own depth, the three settings that
  // rule out 1, 8 and 24 bits, and the depth expected. A ruled-out depth passes to the next larger
  // one still allowed: grey goes from 8 to 24, or to 32 when 24 is barred as well.
  struct Case {
    const char* what;
    uint32_t (*pixel)(int32_t, int32_t);
    int32_t documentBits, no2, no8, no24, depth;
  };
  const auto bw = [](int32_t x, int32_t y) -> uint32_t { return (x + y) % 2 ? 0xFFFFFF : 0; };
  const auto grey = [](int32_t x, int32_t) -> uint32_t { return 0x010101u * (x * 30); };
  const auto colour = [](int32_t x, int32_t y) -> uint32_t { return (x * 30) << 8 | y; };
  // Alpha runs 0, 30, 60 up to 150 across the six columns over one fixed colour. The two rows that
  // use it differ in the document's depth alone: 32 bits keep the alpha, while a 24-bit document
  // ignores it and saves at 24.
  const auto partial = [](int32_t x, int32_t) -> uint32_t { return (x * 30u) << 24 | 0x102030; };
  const auto opaque = [](int32_t x, int32_t) -> uint32_t { return 0xFF000000u | (x * 30u); };
  const Case cases[] = {
      {"black and white", bw, 24, 0, 0, 0, 1},
      {"black and white, no 1 bit", bw, 24, 1, 0, 0, 8},
      {"grey", grey, 24, 0, 0, 0, 8},
      {"grey, no 8 and no 24 bits", grey, 24, 0, 1, 1, 32},
      {"grey, no 8 bits", grey, 24, 0, 1, 0, 24},
      {"colour", colour, 24, 0, 0, 0, 24},
      {"colour, no 24 bits", colour, 24, 0, 0, 1, 32},
      {"partial alpha in a 32-bit document", partial, 32, 0, 0, 0, 32},
      {"partial alpha in a 24-bit document", partial, 24, 0, 0, 0, 24},
      {"opaque 32-bit document", opaque, 32, 0, 0, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BWork d;
    New(d, 6, 2);
    Paint(d, c.pixel);
    // Set after New, which makes a 24-bit document, and before BitmapDepth, which weighs it
    // together with the pixels.
    d.m_DocumentBits = c.documentBits;
    AppConfig.NoSave2Bit = c.no2;
    AppConfig.NoSave8Bit = c.no8;
    AppConfig.NoSave24Bit = c.no24;
    EXPECT_EQ(d.BitmapDepth(), c.depth);
    ASSERT_FALSE(SaveAs(d, "depth.bmp"));
    EXPECT_EQ(BitmapBits(dir / "depth.bmp"), c.depth);
    EXPECT_FALSE(Changed(d));
    EXPECT_EQ(d.Dialog.GetName(), Name("depth.bmp"));
  }
}

TEST_F(DocumentFiles, PngAndJpegSavesReopen) {
  std::mt19937 gen(test::SeedFor(1));
  New(doc, 37, 23);
  // Random colours leave alpha at 0, so the PNG can be compared exactly. The same noise suits JPEG
  // badly, as it is lossy, so for that file the test checks size, depth and opening bytes; the
  // smooth picture of the next test checks its colours.
  Paint(doc, [&](int32_t, int32_t) { return gen() & 0xFFFFFF; });
  const std::vector<uint32_t> rgb = Pixels(doc.b, 0xFFFFFF);
  ASSERT_FALSE(SaveAs(doc, "pic.png"));
  ask.inputs = {u"90"};
  ASSERT_FALSE(SaveAs(doc, "pic.jpg"));
  EXPECT_EQ(ask.asked.back().text, u"品質を 1 ～ 100 の範囲で指定します");
  EXPECT_EQ(ask.asked.back().title, u"品質の指定");
  EXPECT_EQ(ask.asked.back().initial, u"96");

  BWork png;
  ASSERT_FALSE(png.Dialog.LoadDocument(Name("pic.png")));
  EXPECT_EQ(png.m_DocumentBits, 24);
  EXPECT_EQ(Pixels(png.b), rgb);  // alpha 0 after the codec
  BWork jpg;
  ASSERT_FALSE(jpg.Dialog.LoadDocument(Name("pic.jpg")));
  EXPECT_EQ(jpg.b.Width(), 37);
  EXPECT_EQ(jpg.b.Height(), 23);
  EXPECT_EQ(jpg.m_DocumentBits, 24);
  const std::vector<uint8_t> head = ReadAll(dir / "pic.jpg");
  ASSERT_GE(head.size(), 2u);
  EXPECT_EQ(head[0], 0xFF);
  EXPECT_EQ(head[1], 0xD8);
}

TEST_F(DocumentFiles, JpegReopensCloseToTheColours) {
  New(doc, 32, 32);
  // Red grows with x and green with y in steps of 8, up to 31 * 8 = 248, and blue stays at 128.
  // Such a gentle slope survives JPEG well, which is why a small error limit can hold.
  Paint(doc, [](int32_t x, int32_t y) { return uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80; });
  ask.inputs = {u"96"};
  ASSERT_FALSE(SaveAs(doc, "smooth.jpg"));
  BWork back;
  ASSERT_FALSE(back.Dialog.LoadDocument(Name("smooth.jpg")));
  ASSERT_EQ(back.b.Width(), 32);
  int worst = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      for (int shift : {0, 8, 16}) {
        // Shifts 0, 8 and 16 pick blue, green and red in turn. Alpha is left out since JPEG does
        // not carry it.
        const int a = (doc.b.dwGetPixel(x, y) >> shift) & 0xFF;
        const int b = (back.b.dwGetPixel(x, y) >> shift) & 0xFF;
        worst = std::max(worst, std::abs(a - b));
      }
  EXPECT_LE(worst, 12);
}

TEST_F(DocumentFiles, PngFromTheCodecReadsAs24Bit) {
  CtwBBI im;
  im.CreateBBI(9, 4, 0);
  // Row 1 gets alpha 0x80 and the other rows stay 0. The comparison below masks the source but not
  // the loaded document, so it also demands that the loaded alpha is 0 everywhere.
  for (int32_t x = 0; x < 9; ++x) im.dwSetPixel(x, 1, static_cast<int32_t>(0x80000000u | x * 25));
  ASSERT_EQ(SaveJPEG::SaveToPNG(im, Name("codec.png"), 1), 0);
  ASSERT_FALSE(doc.Dialog.LoadDocument(Name("codec.png")));
  EXPECT_EQ(doc.m_DocumentBits, 24);
  EXPECT_EQ(Pixels(doc.b), Pixels(im, 0xFFFFFF));
}

TEST_F(DocumentFiles, AlphaWarningOnlyForPartialAlphaIn32BitDocuments) {
  New(doc, 4, 4);
  // Fully opaque: no warning.
  Paint(doc, [](int32_t x, int32_t) { return 0xFF000000u | x; });
  doc.m_DocumentBits = 32;
  EXPECT_FALSE(SaveAs(doc, "opaque.png"));
  EXPECT_TRUE(ask.asked.size() == 1 && ask.asked[0].kind == u"save");
  // Partial: warned; Cancel stops the save.
  doc.b.dwSetPixel(0, 0, 0x40000000);
  // Emptied so that the indices start afresh: asked[0] is the save dialog that SaveAs answers and
  // asked[1] is the warning.
  ask.asked.clear();
  ask.messages = {MessageAnswer::Cancel};
  EXPECT_TRUE(SaveAs(doc, "partial.png"));
  ASSERT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[1].text, u"この形式ではアルファチャンネルが保存されません。");
  EXPECT_EQ(ask.asked[1].title, u"このドキュメントにはアルファ情報があります");
  EXPECT_EQ(ask.asked[1].buttons, platform::MessageButtons::OkCancel);
  EXPECT_EQ(ask.asked[1].icon, platform::MessageKind::Warning);
  EXPECT_FALSE(fs::exists(dir / "partial.png"));
  EXPECT_EQ(doc.Dialog.GetName(), Name("opaque.png"));
  EXPECT_TRUE(Changed(doc));
  // OK saves (colours only); JPEG warns the same way before its prompt.
  ask.messages = {MessageAnswer::Ok, MessageAnswer::Cancel};
  // The first queued answer, OK, goes to this PNG save and the second, Cancel, to the JPEG save
  // after it. No quality answer is queued, because cancelling at the warning ends the save before
  // that prompt.
  EXPECT_FALSE(SaveAs(doc, "partial.png"));
  EXPECT_TRUE(SaveAs(doc, "partial.jpg"));
  EXPECT_FALSE(fs::exists(dir / "partial.jpg"));
  EXPECT_TRUE(app.busy.back().second);
}

TEST_F(DocumentFiles, JpegQualityAnswers) {
  New(doc, 16, 16);
  std::mt19937 gen(test::SeedFor(2));
  // Noise makes the quality setting show in the file's bytes; a flat picture could hide much of
  // the difference between 50 and 96.
  Paint(doc, [&](int32_t, int32_t) { return gen() & 0xFFFFFF; });
  const struct {
    std::string file;
    std::optional<std::u16string> answer;
    bool cancelled;
  } cases[] = {
      {"q96.jpg", u"96", false}, {"q0.jpg", u"0", false},     {"q150.jpg", u"150", false},
      {"q50.jpg", u"50", false}, {"q-.jpg", u"", true},       {"qc.jpg", std::nullopt, true},
      {"q96.jpeg", u"96", false}, {"q96.jpe", u"96", false},  {"qx.JPG", u"abc", false},
  };
  for (const auto& c : cases) {
    // One answer per save. A missing value stands for a cancelled prompt, and an empty text must
    // count as a cancel too, whereas "abc" still saves.
    ask.inputs = {c.answer};
    EXPECT_EQ(SaveAs(doc, c.file), c.cancelled) << c.file;
    EXPECT_EQ(fs::exists(dir / c.file), !c.cancelled) << c.file;
  }
  // Out of range and unreadable answers save at 96; .jpeg and .jpe are
  // JPEG files, not bitmaps.
  const std::vector<uint8_t> q96 = ReadAll(dir / "q96.jpg");
  ASSERT_FALSE(q96.empty());
  for (const char* f : {"q0.jpg", "q150.jpg", "q96.jpeg", "q96.jpe", "qx.JPG"})
    EXPECT_EQ(ReadAll(dir / f), q96) << f;
  // Without this check the equal files above would also pass if the typed quality were ignored
  // altogether.
  EXPECT_NE(ReadAll(dir / "q50.jpg"), q96);
}

TEST_F(DocumentFiles, OnlyBitmapAndPngAreOverwrittenInPlace) {
  const struct {
    std::string file;
    bool saveAs;
  } cases[] = {{"a.bmp", false}, {"a.PNG", false}, {"a.bbi", true},
               {"a.jpg", true},  {"a.dib", true},  {"noext", true}};
  for (const auto& c : cases) {
    bool fail = false;
    // Sets the flag when a plain save must go through the save-as dialog instead. "a.PNG" shows
    // that letter case does not matter, and "noext" that a name without an extension is not
    // written in place.
    doc.Dialog.SaveNameTest(Name(c.file), fail);
    EXPECT_EQ(fail, c.saveAs) << c.file;
  }
  // Save on a document opened from a .bbi file shows the save-as dialog.
  CtwBBI im;
  im.CreateBBI(5, 5, 0);
  ASSERT_EQ(im.SaveToBBI(Name("a.bbi"), true, u"", 0), 0);
  ASSERT_FALSE(doc.Dialog.LoadDocument(Name("a.bbi")));
  EXPECT_EQ(doc.m_DocumentBits, 24);
  // Cancels the dialog that the plain save falls back to, so SaveDocumentOverWrite reports true,
  // its value for cancelled or failed.
  ask.files = {std::nullopt};
  EXPECT_TRUE(doc.Dialog.SaveDocumentOverWrite());
  EXPECT_EQ(ask.Kinds(), std::vector<std::u16string>{u"save"});
  // A .bbi save writes a file the reader takes back.
  doc.b.dwSetPixel(2, 2, 0x00FF00);
  ASSERT_FALSE(SaveAs(doc, "b.bbi"));
  BWork back;
  ASSERT_FALSE(back.Dialog.LoadDocument(Name("b.bbi")));
  EXPECT_EQ(Pixels(back.b), Pixels(doc.b));
}

TEST_F(DocumentFiles, WriteFailureKeepsOldFileNameAndChange) {
  New(doc, 64, 64);
  Paint(doc, [](int32_t x, int32_t y) { return (x * 4) << 16 | y * 4; });
  ASSERT_FALSE(SaveAs(doc, "keep.bmp"));
  const std::vector<uint8_t> old = ReadAll(dir / "keep.bmp");
  // Changes a pixel after the good save, so the new picture differs from the file on disk and from
  // the saved state. Otherwise an overwritten file and a lost change would both go unnoticed.
  doc.b.dwSetPixel(0, 0, 0x0000FF);
  ask.asked.clear();
  bool failed = false;
  {
    // Failing writes last for this block alone. The result is carried out in a variable so that
    // the checks run after the block has ended.
    test::FailingWrites failing(dir);
    ASSERT_TRUE(failing.Ready());
    ask.messages = {MessageAnswer::Ok};
    failed = doc.Dialog.SaveDocumentOverWrite();
  }
  EXPECT_TRUE(failed);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, kWriteFailed);
  EXPECT_EQ(ReadAll(dir / "keep.bmp"), old);
  EXPECT_EQ(doc.Dialog.GetName(), Name("keep.bmp"));
  EXPECT_TRUE(Changed(doc));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DocumentFiles, BackupsInOneSecondGetNumbers) {
  New(doc, 640, 480);
  const std::u16string folder = Name("");
  // CreateBackup returns true when a file was written, the opposite of the Dialog calls, which
  // return true when cancelled or failed. Keep the two apart when adding checks.
  EXPECT_TRUE(doc.CreateBackup(false, folder));
  EXPECT_TRUE(doc.CreateBackup(false, folder));
  EXPECT_TRUE(fs::exists(dir / "BackupImage 20261217 090507 640x480.bmp"));
  EXPECT_TRUE(fs::exists(dir / "BackupImage 20261217 090507 640x480 [1].bmp"));
  // White only: the depth choice writes 1 bit.
  EXPECT_EQ(BitmapBits(dir / "BackupImage 20261217 090507 640x480.bmp"), 1);
  // The folder gets its backslash; the document is untouched.
  EXPECT_EQ(doc.Dialog.GetName(), u"//");
  EXPECT_EQ(doc.History.ItemCount(), 1);
}

TEST_F(DocumentFiles, BackupNameQuestion) {
  New(doc, 4, 2);
  std::u16string folder = Name("");
  // The suggested path below must still have a separator between folder and file name, so
  // CreateBackup has to add the one removed here.
  folder.pop_back();  // without the trailing backslash
  // Cancel writes nothing.
  ask.inputs = {std::nullopt};
  EXPECT_FALSE(doc.CreateBackup(true, folder));
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, u"バックアップを作成します");
  EXPECT_EQ(ask.asked[0].title, u"パスを指定");
  EXPECT_EQ(ask.asked[0].initial, Name("BackupImage 20261217 090507 4x2.bmp"));
  EXPECT_TRUE(fs::is_empty(dir));
  // A typed name is taken.
  ask.inputs = {Name("mine.bmp")};
  EXPECT_TRUE(doc.CreateBackup(true, folder));
  EXPECT_EQ(BitmapBits(dir / "mine.bmp"), 1);
  // Typed over an existing file: replaced only on Yes.
  std::ofstream(dir / "other.bmp") << "keep";
  // Two rounds with the same name: No leaves the four bytes of "keep" alone, then Yes replaces
  // them with a 1-bit bitmap.
  ask.inputs = {Name("other.bmp"), Name("other.bmp")};
  ask.messages = {MessageAnswer::No, MessageAnswer::Yes};
  EXPECT_FALSE(doc.CreateBackup(true, folder));
  EXPECT_EQ(ReadAll(dir / "other.bmp").size(), 4u);
  EXPECT_TRUE(doc.CreateBackup(true, folder));
  EXPECT_EQ(BitmapBits(dir / "other.bmp"), 1);
}

TEST_F(DocumentFiles, BackupWithEveryNameTakenReplacesNothing) {
  New(doc, 3, 3);
  const std::string stem = "BackupImage 20261217 090507 3x3";
  std::ofstream(dir / (stem + ".bmp")) << "0";
  // Together with the unnumbered file this takes 10000 names, up to [9999], the last number tried.
  // The backup must then give up with the write message; a one-byte file still at [9999] shows
  // that it was not replaced.
  for (int i = 1; i < 10000; ++i)
    std::ofstream(dir / (stem + " [" + std::to_string(i) + "].bmp")) << "0";
  ask.messages = {MessageAnswer::Ok};
  EXPECT_FALSE(doc.CreateBackup(false, Name("")));
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, kWriteFailed);
  EXPECT_EQ(ReadAll(dir / (stem + " [9999].bmp")).size(), 1u);
}

TEST_F(DocumentFiles, BackupIntoAMissingFolderShowsTheMessage) {
  New(doc, 3, 3);
  ask.messages = {MessageAnswer::Ok};
  EXPECT_FALSE(doc.CreateBackup(false, Name("none")));
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].text, kWriteFailed);
}

TEST_F(DocumentFiles, BackupsNeedNoHardLinksAndTakeTheUsualMode) {
  New(doc, 64, 48);
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the mode expected below is 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  g_noHardLinks = true;
  const bool first = doc.CreateBackup(false, Name(""));
  const bool second = doc.CreateBackup(false, Name(""));
  // Switched off before any check runs, which is why both results are kept in variables first.
  g_noHardLinks = false;
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  const std::vector<fs::path> made = {dir / "BackupImage 20261217 090507 64x48.bmp",
                                      dir / "BackupImage 20261217 090507 64x48 [1].bmp"};
  for (const fs::path& p : made) {
    EXPECT_EQ(BitmapBits(p), 1) << p;
    // The word struct is needed here because the function stat hides the type of the same name.
    struct stat st{};
    ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << p;
  }
  // The two backups and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(DocumentFiles, AntiAreasKeysTheTopLeftColour) {
  New(doc, 8, 8);
  Paint(doc, [](int32_t x, int32_t y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 0x00FF0000u : 0x0000FF00u; });
  // Takes the number 0000 for this date. The rest of its name differs from what would be written
  // now, so the next number has to come from the prefix, giving 0001.
  std::ofstream(dir / "BackupImage 20261217 0000 old.bmp") << "x";
  ask.inputs = {std::nullopt};
  // Cancelled, so nothing is written and 0001 stays free for the call below that does not ask.
  EXPECT_FALSE(doc.CreateAntiAreas(true, Name("")));
  EXPECT_EQ(ask.asked[0].text, u"左上１ドットのカラーキーをアンチエイリアスしてアルファチャンネルに出力");
  EXPECT_EQ(ask.asked[0].initial, Name("BackupImage 20261217 0001 090507.bmp"));
  EXPECT_TRUE(doc.CreateAntiAreas(false, Name("")));
  const fs::path out = dir / "BackupImage 20261217 0001 090507.bmp";
  EXPECT_EQ(BitmapBits(out), 32);
  CtwBBI back;
  ASSERT_EQ(back.CreateBBIfromFile(FromNativePath(out.string()), u""), 0);
  // The key colour is transparent, the square opaque.
  EXPECT_EQ(static_cast<uint32_t>(back.dwGetPixel(0, 0)) >> 24, 0u);
  // The square covers 2 to 5 both ways, so (3, 3) has square pixels on all sides and is clear of
  // the smoothed edge.
  EXPECT_EQ(static_cast<uint32_t>(back.dwGetPixel(3, 3)) >> 24, 255u);
  // The document keeps its pixels.
  EXPECT_EQ(static_cast<uint32_t>(doc.b.dwGetPixel(0, 0)), 0x0000FF00u);
  // The next one takes the next prefix.
  EXPECT_TRUE(doc.CreateAntiAreas(false, Name("")));
  EXPECT_TRUE(fs::exists(dir / "BackupImage 20261217 0002 090507.bmp"));
}

// The saved state of an unchanged picture is the base step's image itself.
TEST_F(DocumentFiles, AnUnchangedPictureHoldsItsPixelsOnceForBaseAndSavedState) {
  CtwBBI im;
  im.CreateBBI(6, 4, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) im.dwSetPixel(x, y, x * 0x20 + y * 0x2000);
  ASSERT_EQ(im.SaveToBitmapFormat(Name("in.bmp"), 24, u""), 0);
  BWork opened;
  ASSERT_FALSE(opened.Dialog.LoadDocument(Name("in.bmp")));
  BWork made;
  New(made, 6, 4);
  for (BWork* d : {&opened, &made}) {
    ASSERT_EQ(d->History.ItemCount(), 1);
    const HistorySlot& base = d->HistorySlots()[static_cast<size_t>(d->History.Item(0).Slot)];
    ASSERT_NE(base.Image, nullptr);
    EXPECT_EQ(d->SavedImageBlock(), base.Image);
    // One owner is the base step's slot and the other the saved state. The name base is a
    // reference and adds no owner, so a higher count would mean that something else holds the
    // image.
    EXPECT_EQ(base.Image.use_count(), 2);
    // The working image needs its own pixels; if it shared the saved block, painting would alter
    // the saved state and no change could be found.
    EXPECT_NE(d->SavedImage().Block().data(), d->b.Block().data());
    EXPECT_EQ(Pixels(d->SavedImage()), Pixels(d->b));
    EXPECT_FALSE(Changed(*d));
  }
}

// Undoing to the saved state is no change; undoing past a save is one.
TEST_F(DocumentFiles, SavedStateComparesExactlyAcrossUndoAndSave) {
  New(doc, 12, 8);
  const std::vector<uint32_t> opened = Pixels(doc.b);
  // The base step recorded again keeps the saved pixels.
  doc.b.dwSetPixel(0, 0, 0x654321);
  doc.History.SetUndo(u"新規作成", true);
  EXPECT_TRUE(Changed(doc));
  EXPECT_EQ(Pixels(doc.SavedImage()), opened);
  // Putting the old colour back makes the document unchanged again, although the base step was
  // recorded twice: the pixels decide, not the number of edits.
  doc.b.dwSetPixel(0, 0, static_cast<int32_t>(opened[0]));
  doc.History.SetUndo(u"新規作成", true);
  EXPECT_FALSE(Changed(doc));
  CRect r;
  r.Create(2, 3, 4, 2);
  for (int32_t y = 3; y < 5; ++y)
    for (int32_t x = 2; x < 6; ++x) doc.b.dwSetPixel(x, y, 0x123456);
  doc.History.SetUndoRgn(u"ペン", r);
  EXPECT_TRUE(Changed(doc));
  // The argument is the index of the step to go to, not a count of steps back. So Undo(0) returns
  // to the base and Undo(1) goes forward again to the stroke.
  doc.History.Undo(0);
  EXPECT_FALSE(Changed(doc));
  doc.History.Undo(1);
  EXPECT_TRUE(Changed(doc));
  ASSERT_FALSE(SaveAs(doc, "a.bmp"));
  EXPECT_FALSE(Changed(doc));
  doc.History.Undo(0);
  EXPECT_TRUE(Changed(doc));
  EXPECT_EQ(Pixels(doc.b), opened);
  doc.History.Undo(1);
  EXPECT_FALSE(Changed(doc));
  // Saved on the base step with pixels no step holds: those are saved.
  doc.History.Undo(0);
  // Painted with no history step, so the save must take its pixels from the document. The later
  // Undo(0) restores the base without this pixel, and the document then differs from what was
  // saved.
  doc.b.dwSetPixel(7, 7, 0x0000FF);
  ASSERT_FALSE(SaveAs(doc, "b.bmp"));
  EXPECT_FALSE(Changed(doc));
  EXPECT_EQ(static_cast<uint32_t>(doc.SavedImage().dwGetPixel(7, 7)), 0x0000FFu);
  doc.History.Undo(0);
  EXPECT_TRUE(Changed(doc));
}

// Folding the shared base step keeps it shared; writing the base later
// gives the base a copy and leaves the saved pixels as they were.
TEST_F(DocumentFiles, FoldsIntoTheBaseLeaveTheSavedPixels) {
  New(doc, 30, 20);
  const std::vector<uint32_t> opened = Pixels(doc.b);
  std::vector<std::vector<uint32_t>> after;
  auto stroke = [&](int32_t i) {
    CRect r;
    // Stroke i starts at (2i, i) and is 4 wide and 5 high. Stroke 10 covers x 20 to 23 and y 10 to
    // 14, still inside the 30 x 20 image, and the grey value i + 1 tells the strokes apart.
    r.Create(i * 2, i, 4, 5);
    for (int32_t y = r.Top; y < r.Top + r.Height; ++y)
      for (int32_t x = r.Left; x < r.Left + r.Width; ++x) doc.b.dwSetPixel(x, y, 0x010101 * (i + 1));
    doc.History.SetUndoRgn(u"ペン", r);
    after.push_back(Pixels(doc.b));
  };
  for (int32_t i = 0; i < 10; ++i) stroke(i);
  EXPECT_EQ(doc.BaseImageBlock(), doc.SavedImageBlock());
  EXPECT_EQ(Pixels(doc.BaseImage()), opened);
  // The eleventh stroke is the first whose fold writes pixels into the base: the base now holds
  // stroke 0, that is after[0], and has parted from the saved block.
  stroke(10);
  EXPECT_NE(doc.BaseImageBlock(), doc.SavedImageBlock());
  EXPECT_EQ(Pixels(doc.BaseImage()), after[0]);
  EXPECT_EQ(Pixels(doc.SavedImage()), opened);
  // Step 0 is now stroke 1 on top of the new base, hence after[1]. Undo can no longer reach the
  // opened picture, so the test paints it back by hand to show that the saved pixels still match
  // it.
  doc.History.Undo(0);
  EXPECT_EQ(Pixels(doc.b), after[1]);
  EXPECT_TRUE(Changed(doc));
  Paint(doc, [&](int32_t x, int32_t y) { return opened[static_cast<size_t>(y * 30 + x)]; });
  EXPECT_FALSE(Changed(doc));
}

}  // namespace
}  // namespace tw
