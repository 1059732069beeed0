/*
 * Drives clsSusie against real plug-in modules that a spi::DirectLoader opens from the test
 * plug-in folder. A test names a module with SetDllName, then a source with SetFile, and only then
 * asks for sizes, pixels, archive entries or extraction, since each step works on what the one
 * before it accepted. Many refusals show only in ErrorString and ErrorFunction, so the tests read
 * those as well as the results. The objects of one test share the fixture's loader, which lets a
 * test ask it whether a module is still loaded. Several tests end by counting local-memory
 * handles, as plug-ins return their data in such blocks.
 */
#include "plugins/clsSusie.h"

#include <cstring>

#include "plugin_fixture.h"
#include "platform/picture_box.h"
#include "plugins/LocalMemory.h"

namespace tw {
namespace {

using test::Spi;
namespace fs = std::filesystem;

// Holds the loader for the picture tests below and, through ArchiveTest, for the archive tests.
class ClsSusieTest : public test::PluginTest {
 protected:
  // Only the test plug-in folder is admitted at the start. A test that loads a module from its own
  // dir_ has to admit that folder first, or the refusal comes from the folder and not from the
  // module.
  void SetUp() override {
    PluginTest::SetUp();
    loader_.SetAdmittedFolders({test::SpiDir().string()});
  }
  // The image the plug-in `spi` reads from a file of `bytes`; null, with a
  // failure recorded, when it reads none.
  std::unique_ptr<CtwBBI> ReadImage(const char* spi, const std::string& name, const std::string& bytes) {
    // The object lives only for this call, so the image handed back must stand on its own after
    // the plug-in object is gone.
    clsSusie s(loader_);
    s.SetDllName(Spi(spi));
    s.SetFile(Write(name, bytes));
    std::unique_ptr<CtwBBI> image;
    const int32_t r = s.GetCtwBBI(image);
    // ASSERT_EQ cannot be used here because it returns void from the function, so a failure is
    // recorded and the image dropped by hand. A result of 0 does not promise an image either, as
    // the 8-bit test shows, so callers still check the pointer.
    EXPECT_EQ(r, 0);
    if (r != 0) image.reset();
    return image;
  }
  // Declared in the fixture so that it outlives the clsSusie objects in the test bodies.
  spi::DirectLoader loader_;
};

// Style 0 is a picture plug-in, 1 an archive plug-in and 255 no usable plug-in.
TEST_F(ClsSusieTest, ClassifiesModulesByTheirEntryPoints) {
  const std::u16string prefixed = u"予期されていないエラーが発生しました:" + spierr::Text(spierr::kNotPlugin);
  struct Case {
    const char* file;
    int32_t style;
  } cases[] = {{"ppm24.spi", 0}, {"archive.spi", 1}, {"archive_picture.spi", 0}, {"notplugin.spi", 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clsSusie s(loader_);
    s.SetDllName(Spi(c.file));
    EXPECT_EQ(s.DllStyle(), c.style);
    // A refused module must leave nothing behind: the name stays empty and the loader no longer
    // holds the module. The error function records the rejected path in its parentheses, so the
    // path can still be found there.
    if (c.style == 255) {
      EXPECT_EQ(s.ErrorString(), prefixed);
      EXPECT_EQ(s.ErrorFunction(), u"Property Let DllName(" + Spi(c.file) + u")");
      EXPECT_TRUE(s.DllName().empty());
      EXPECT_EQ(loader_.GetModuleHandle(Spi(c.file)), 0u);
    } else {
      EXPECT_EQ(s.DllName(), Spi(c.file));
    }
  }
}

// The empty argument gives empty parentheses in the error function, and the message is the one for
// bad parameters, not the one for a module that failed to load.
TEST_F(ClsSusieTest, AnEmptyNameIsABadParameter) {
  clsSusie s(loader_);
  s.SetDllName(u"");
  EXPECT_EQ(s.DllStyle(), 255);
  EXPECT_EQ(s.ErrorString(), u"クラスのメソッド、プロパティーが不正なパラメータで呼び出されました");
  EXPECT_EQ(s.ErrorFunction(), u"Property Let DllName()");
}

// The folder is admitted here, so the refusal has to come from the content of the file.
TEST_F(ClsSusieTest, ATextFileNamedSpiIsRefused) {
  const std::u16string bad = Write("text.spi", "hello, not a library\n");
  loader_.SetAdmittedFolders({dir_.string()});
  clsSusie s(loader_);
  s.SetDllName(bad);
  EXPECT_EQ(s.DllStyle(), 255);
  // rfind with position 0 tests for a prefix: the message may go on after the expected text.
  EXPECT_EQ(s.ErrorString().rfind(u"予期されていないエラーが発生しました:" + spierr::Text(spierr::kNotPlugin), 0), 0u);
}

// The copy is a working plug-in, so its place, and later its permissions, are the only reasons to
// refuse it.
TEST_F(ClsSusieTest, ModulesOutsideTheAdmittedFoldersAreNeverOpened) {
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "ppm24.spi");
  clsSusie s(loader_);
  s.SetDllName(test::Sys(dir_ / "ppm24.spi"));
  EXPECT_EQ(s.DllStyle(), 255);
  EXPECT_NE(s.ErrorString().find(u"プラグインのフォルダーにありません"), std::u16string::npos);
  // A world-writable module is refused even in an admitted folder.
  loader_.SetAdmittedFolders({dir_.string()});
  fs::permissions(dir_ / "ppm24.spi", fs::perms::others_write, fs::perm_options::add);
  s.SetDllName(test::Sys(dir_ / "ppm24.spi"));
  EXPECT_EQ(s.DllStyle(), 255);
}

// FileType(0) joins the patterns with semicolons, and higher numbers give one pattern each. A
// plug-in with no usable pattern, or one that faults while answering, falls back to *.* so that
// its files can still be chosen.
TEST_F(ClsSusieTest, PatternsFromThePluginsAnswers) {
  struct Case {
    const char* file;
    std::u16string all;
  } cases[] = {
      {"pat_pngbmp.spi", u"*.PNG;*.BMP"},
      {"pat_empty.spi", u"*.*"},
      {"pat_space.spi", u"*.*"},
      {"pat_fault.spi", u"*.*"},
      {"ppm24.spi", u"*.PPM;*.PNM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clsSusie s(loader_);
    s.SetDllName(Spi(c.file));
    EXPECT_EQ(s.FileType(0), c.all);
  }
  // Index 3 lies within the slots but is unused, so it is just empty. Index 33 is past the last of
  // the 32 slots, and that call is named in the error function.
  clsSusie s(loader_);
  s.SetDllName(Spi("pat_pngbmp.spi"));
  EXPECT_EQ(s.FileType(1), u"*.PNG");
  EXPECT_EQ(s.FileType(2), u"*.BMP");
  EXPECT_EQ(s.FileType(3), u"");
  EXPECT_EQ(s.FileType(33), u"");
  EXPECT_EQ(s.ErrorFunction(), u"Property Get FileType(33)");
  EXPECT_EQ(s.ProductName(), u"Pattern test plug-in");
}

// The plug-in answers *.A and *.B in turn without end. With 32 slots that makes 16 pairs of 8
// characters, 128 in all, less the semicolon after the last pattern: 127. Slot 32 is even, so it
// holds *.B.
TEST_F(ClsSusieTest, APluginThatNeverEndsItsPatternsStopsAt32Slots) {
  clsSusie s(loader_);
  s.SetDllName(Spi("pat_loop.spi"));
  EXPECT_EQ(s.DllStyle(), 0);
  EXPECT_EQ(s.FileType(32), u"*.B");
  EXPECT_EQ(s.FileType(0).size(), 16 * std::u16string(u"*.A;*.B;").size() - 1);
}

// An answer of 255 counts as a fault, under the name of the entry point and in the total. The
// total can be asked for with an empty name or with Total.
TEST_F(ClsSusieTest, AFaultInGetPictureIsCountedUnderItsNameAndTotal) {
  clsSusie s(loader_);
  s.SetDllName(Spi("answers.spi"));
  s.SetFile(Write("x.ans", "anything"));
  // Without an accepted file the calls below would not reach the plug-in, so the test stops here
  // if it was refused.
  ASSERT_EQ(s.file(), test::Sys(dir_ / "x.ans"));
  auto image = std::make_unique<CtwBBI>();
  // Kept to compare addresses: on failure the caller's image must be the same object, not an equal
  // one.
  CtwBBI* before = image.get();
  EXPECT_EQ(static_cast<uint32_t>(s.GetCtwBBI(image)), spierr::kBadHandle);
  EXPECT_EQ(image.get(), before);
  // Asked again at offset 128, and the second 255 counts too.
  EXPECT_EQ(LoggedCalls(), (std::vector<std::string>{"GetPicture 0", "GetPicture 128"}));
  EXPECT_EQ(s.ErrorCount(u"GetPicture"), 2);
  EXPECT_EQ(s.ErrorCount(u""), 2);
  EXPECT_EQ(s.ErrorCount(u"GetPictureInfo"), 0);
  // -1 is no fault: asked again at 128, the information stays unset.
  ForgetCalls();
  // Width asks the plug-in for the picture information and gives -1 when there is none.
  EXPECT_EQ(s.Width(), -1);
  EXPECT_EQ(LoggedCalls(), (std::vector<std::string>{"GetPictureInfo 0", "GetPictureInfo 128"}));
  // Still 2, since the two answers of -1 were not added to it.
  EXPECT_EQ(s.ErrorCount(u"Total"), 2);
  // Nothing may be left under this key once the calls have returned.
  EXPECT_TRUE(mdSPI::GetSPISetting(mdSPI::kAppName, u"SPI_CALLLOG", u"SPI").empty());
  // The log says the plug-in answered 255 itself.
  EXPECT_EQ(mdSPI::GetSPISetting(mdSPI::kAppName, u"answers.spi_SPI_ERRORLOG", u"GetPicture_Reason"),
            u"プラグインが 255 を返しました");
}

// A saved FreeLibrary count in the log stands for a fault recorded earlier. The section name is
// the module's file name followed by _SPI_ERRORLOG, so it affects that module alone.
TEST_F(ClsSusieTest, AFreeLibraryFaultPinsTheModule) {
  mdSPI::SaveSPISetting(mdSPI::kAppName, u"ppm24.spi_SPI_ERRORLOG", u"FreeLibrary", u"1");
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  EXPECT_TRUE(s.Pinned());
  // Both the automatic and the explicit unload must leave a pinned module loaded.
  s.SetAutoUnload(true);
  s.UnloadDLL();
  EXPECT_NE(loader_.GetModuleHandle(Spi("ppm24.spi")), 0u);

  // The counterpart: rgba32.spi has no saved count, so with automatic unloading on, the loader
  // does not keep it.
  clsSusie other(loader_);
  other.SetDllName(Spi("rgba32.spi"));
  other.SetAutoUnload(true);
  EXPECT_EQ(loader_.GetModuleHandle(Spi("rgba32.spi")), 0u);
}

// Each pixel gets its own colour, so a flipped, mirrored or sheared picture would show. Pixel
// (2,3) is 0x102030 + 0x800000 + 0xF03 = 0x902F33. No sum reaches the top byte, so comparing all
// 32 bits also checks that alpha is zero.
TEST_F(ClsSusieTest, A24BitPictureIsUprightWithAlphaZero) {
  auto px = [](int x, int y) { return static_cast<uint32_t>(0x102030 + x * 0x400000 + y * 0x000501); };
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  // Three pixels wide: rows of 9 bytes padded to 12.
  s.SetFile(Write("a.ppm", test::Ppm(3, 4, px)));
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.Height(), 4);
  EXPECT_EQ(s.ColorDepth(), 24);
  std::unique_ptr<CtwBBI> image;
  ASSERT_EQ(s.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->Width(), 3);
  ASSERT_EQ(image->Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(x, y)), px(x, y)) << x << "," << y;
    }
  // The blocks the plug-in returned must be freed by now, even though s still has its file.
  EXPECT_EQ(local::Count(), 0u);
}

// The file is a tag, width and height as 4-byte numbers, then the pixels as red, green, blue,
// alpha. Pixel (0,0) is 1,2,3,4 and reads as 0x04010203. Pixel (1,1) starts at byte (1*2+1)*4 =
// 12, holds 13,14,15,16 and reads as 0x100D0E0F.
TEST_F(ClsSusieTest, A32BitPictureKeepsItsAlpha) {
  std::string f = "TWRGBA";
  const uint32_t w = 2, h = 2;
  f.append(reinterpret_cast<const char*>(&w), 4);
  f.append(reinterpret_cast<const char*>(&h), 4);
  const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  f.append(reinterpret_cast<const char*>(rgba), sizeof rgba);
  const std::unique_ptr<CtwBBI> image = ReadImage("rgba32.spi", "a.rgba", f);
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 0)), 0x04010203u);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(1, 1)), 0x100D0E0Fu);
}

// An unsupported depth is not an error: the result is 0 but the image is cleared, unlike the
// failures below, which leave it alone.
TEST_F(ClsSusieTest, An8BitPictureGivesNoImage) {
  std::string pgm = "P5\n2 2\n255\n";
  pgm += std::string("\x10\x20\x30\x40", 4);
  clsSusie s(loader_);
  s.SetDllName(Spi("grey8.spi"));
  s.SetFile(Write("a.pgm", pgm));
  // Starts with an image so that the test can see it being cleared.
  auto image = std::make_unique<CtwBBI>();
  EXPECT_EQ(s.GetCtwBBI(image), 0);
  EXPECT_FALSE(image);
}

// The 40-byte header the block plug-in hands back, then the bits size.
std::string Blocks(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t bitsSize,
                   std::string pixels = {}) {
  // Fields not set below stay zero. The bits size is given apart from the pixels, so a test can
  // announce a size that does not fit the picture without supplying any pixels.
  SpiBitmapInfoHeader bi{};
  bi.biSize = 40;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = bits;
  bi.biCompression = compression;
  std::string s(reinterpret_cast<const char*>(&bi), sizeof bi);
  s.append(reinterpret_cast<const char*>(&bitsSize), 4);
  return s + pixels;
}

// Each block breaks one rule. Rows are padded to 4 bytes, so 3 by 4 pixels at 24 bits need 12*4 =
// 48 bytes and 47 is one short; 2 by 2 at 32 bits need 16 and get 15. The oversized pictures
// announce enough bits (8192*3 and 4*32768), so only their width or height can be the reason.
TEST_F(ClsSusieTest, BadBlocksFromAPluginLeaveTheImageUntouched) {
  struct Case {
    const char* what;
    std::string file;
    uint32_t error;
  } cases[] = {
      {"header of 20 bytes", std::string(20, '\x01'), spierr::kBadHandle},
      {"compressed", Blocks(2, 2, 24, 1, 16), spierr::kBadHandle},
      {"too wide", Blocks(8192, 1, 24, 0, 8192 * 3), spierr::kBadHandle},
      {"no width", Blocks(0, 1, 24, 0, 16), spierr::kBadHandle},
      {"no rows", Blocks(2, 0, 24, 0, 16), spierr::kBadHandle},
      {"too tall", Blocks(1, -32768, 24, 0, 4 * 32768), spierr::kBadHandle},
      {"short bits", Blocks(3, 4, 24, 0, 47), spierr::kBadSize},
      {"short 32-bit bits", Blocks(2, 2, 32, 0, 15), spierr::kBadSize},
  };
  clsSusie s(loader_);
  s.SetDllName(Spi("badblocks.spi"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use the same path, and naming the current file again changes nothing. Clearing it
    // first makes the next SetFile take up the new content.
    s.SetFile(u"");
    s.SetFile(Write("a.blk", c.file));
    auto image = std::make_unique<CtwBBI>();
    // The 5 by 5 size marks the old image: both its address and its width must survive the
    // failure.
    image->CreateBBI(5, 5, 0);
    CtwBBI* before = image.get();
    EXPECT_EQ(static_cast<uint32_t>(s.GetCtwBBI(image)), c.error);
    EXPECT_EQ(image.get(), before);
    EXPECT_EQ(image->Width(), 5);
    EXPECT_EQ(s.ErrorFunction(), u"GetCtwBBILocal");
  }
  // The blocks must be freed on the failing paths too.
  EXPECT_EQ(local::Count(), 0u);
}

// A negative height means the first row stored is the top one. Each row is one pixel of 3 bytes,
// in the order blue, green, red, and one byte of padding, so 00 00 FF is red. The row strings need
// explicit lengths because they contain zero bytes.
TEST_F(ClsSusieTest, ATopDownPictureReadsUpright) {
  // Two rows, top first: red then blue.
  std::string px = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
  const std::unique_ptr<CtwBBI> image = ReadImage("badblocks.spi", "t.blk", Blocks(1, -2, 24, 0, 8, px));
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 0)), 0x00FF0000u);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 1)), 0x000000FFu);
}

// A 100 by 100 picture in a 200 by 100 box keeps its size and is centred: (200-100)/2 = 50, so it
// covers columns 50 to 149. Columns 49 and 150 must still show the background.
TEST_F(ClsSusieTest, ShowPictureFitsThePictureIntoTheBox) {
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  s.SetFile(Write("b.ppm", test::Ppm(100, 100, [](int, int) { return 0x336699u; })));
  int32_t ox = 0, oy = 0;
  platform::PictureBox box(u"picPreview", nullptr, &ox, &oy);
  box.Move(0, 0, 200, 100);
  s.SetShowType(1);
  ASSERT_EQ(s.ShowPicture(box, 0, nullptr), 0);
  // ErrorString also reports success here, and its last word tells which way of showing was taken.
  // That is how the two show types are told apart.
  EXPECT_EQ(s.ErrorString(), u"ShowPicture Return:100 PreView ShowFixControl");
  EXPECT_EQ(box.Pixel(49, 50) & 0xFFFFFF, box.Pixel(0, 0) & 0xFFFFFF);
  EXPECT_EQ(box.Pixel(50, 0) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(box.Pixel(149, 99) & 0xFFFFFF, 0x336699u);
  EXPECT_NE(box.Pixel(150, 50) & 0xFFFFFF, 0x336699u);
  s.SetShowType(0);
  ASSERT_EQ(s.ShowPicture(box, 0, nullptr), 0);
  EXPECT_EQ(s.ErrorString(), u"ShowPicture Return:100 PreView ShowDefault");
}

// The path is compared without regard to letter case before anything is opened. On a
// case-sensitive file system the upper-case path names no file, so trying to open it would lose
// the current one.
TEST_F(ClsSusieTest, TheSameFileInOtherLetterCaseChangesNothing) {
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  const std::u16string f = Write("c.ppm", test::Ppm(2, 2, [](int, int) { return 1u; }));
  s.SetFile(f);
  std::u16string upper = f;
  for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
  s.SetFile(upper);
  EXPECT_EQ(s.file(), f);
  // A file the plug-in does not take is refused and cleared.
  s.SetFile(Write("d.ppm", "P5 not a colour file"));
  // The earlier file is not kept when a new one is refused.
  EXPECT_EQ(s.file(), u"");
  EXPECT_EQ(s.ErrorString(), u"サポートされていないファイル形式です");
}

// In file mode 1 the file name is the handle of a memory block, written as a decimal number.
TEST_F(ClsSusieTest, AMemoryFileIsReadThroughItsHandle) {
  const std::string ppm = test::Ppm(2, 1, [](int x, int) { return x ? 0x0000FFu : 0xFF0000u; });
  const SpiHandle h = local::Alloc(0, ppm.size());
  std::memcpy(local::Lock(h), ppm.data(), ppm.size());
  local::Unlock(h);
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  s.SetFileMode(1);
  // A handle has no file name, so the name for the plug-in's support check is given here. It must
  // be set before SetFile, which makes that check.
  s.IsSupportedFileName = u"mem.ppm";
  s.SetFile(FromUtf8(std::to_string(h)));
  ASSERT_EQ(s.file(), FromUtf8(std::to_string(h)));
  std::unique_ptr<CtwBBI> image;
  ASSERT_EQ(s.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(1, 0)), 0x0000FFu);
  // The source is dropped before its block is freed, so s never names a dead handle. The block
  // stays the test's own to free.
  s.SetFile(u"");
  local::Free(h);
}

// Adds one clsSusie object that stays open on an archive for the whole test.
class ArchiveTest : public ClsSusieTest {
 protected:
  // The ASSERT leaves only this function, not the test that called it, so a test goes on after a
  // failed Open.
  void Open(const std::vector<test::ArchiveEntry>& entries) {
    s_.SetDllName(Spi("archive.spi"));
    s_.SetFile(Write("a.twa", test::Archive(entries)));
    ASSERT_EQ(s_.file(), test::Sys(dir_ / "a.twa"));
  }
  // Built before SetUp admits the folders, which works because no module is named until Open. As a
  // member of the derived class it is destroyed before loader_.
  clsSusie s_{loader_};
};

// Entries are numbered from 1. The full name is path plus name, with a backslash added after
// folder but not after the three-letter abc, the rule AddPathSeparator follows too. A key that is
// not a number is looked up by name.
TEST_F(ArchiveTest, EntriesAreCountedNamedAndIndexed) {
  Open({{"abc", "one.txt", "1"}, {"folder", "two.txt", "22"}, {"", "three.txt", "333"}});
  EXPECT_EQ(s_.FileNumber(), 3);
  EXPECT_EQ(s_.files(1), u"abcone.txt");
  EXPECT_EQ(s_.files(2), u"folder\\two.txt");
  EXPECT_EQ(s_.files(3), u"three.txt");
  std::vector<std::u16string> list;
  EXPECT_EQ(s_.GetExpandFileList(list), 3);
  EXPECT_EQ(list.size(), 3u);
  SpiFileInfo rec{};
  std::u16string name, path;
  EXPECT_EQ(s_.GetEachFileInfo(u"2", rec, name, path), 0);
  EXPECT_EQ(name, u"two.txt");
  EXPECT_EQ(path, u"folder");
  EXPECT_EQ(rec.compsize, 2u);
  for (const char16_t* key : {u"5", u"0", u"-1"}) {
    // Two units are copied because -1 has two; for the one-digit keys the second is the closing
    // zero.
    SCOPED_TRACE(std::string(key, key + 2));
    EXPECT_EQ(s_.GetEachFileInfo(key, rec, name, path), 0x26);
    EXPECT_EQ(s_.ErrorString(), u"指定されたインデックス番号は無効です");
  }
  EXPECT_EQ(s_.files(0), u"");
  EXPECT_EQ(s_.ErrorString(), u"指定されたインデックス番号は無効です");
  // A number above the count gives another message than 0 does.
  EXPECT_EQ(s_.files(9), u"");
  EXPECT_EQ(s_.ErrorString(), u"メモリーのサイズが正しくありません");
  EXPECT_EQ(s_.GetEachFileInfo(u"three.txt", rec, name, path), 0);
  EXPECT_EQ(rec.compsize, 3u);
}

// The flags 134 and 135 differ only in bit 0. The same archive is read once from a file and once
// from memory, so the kind of source is the only difference.
TEST_F(ArchiveTest, AnEntryAskedForByNameIsAskedWithFlag135) {
  const std::string bytes = test::Archive({{"d", "one.txt", "1"}, {"", "two.txt", "22"}});
  const SpiHandle h = local::Alloc(0, bytes.size());
  std::memcpy(local::Lock(h), bytes.data(), bytes.size());
  local::Unlock(h);
  // Bit 0 follows the source: clear for a file, set for a memory block.
  struct Case {
    int32_t mode;
    std::u16string file;
    uint32_t flag;
  } cases[] = {{0, Write("a.twa", bytes), 134}, {1, FromUtf8(std::to_string(h)), 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clsSusie s(loader_);
    s.SetDllName(Spi("archive.spi"));
    s.SetFileMode(c.mode);
    s.SetFile(c.file);
    ASSERT_EQ(s.file(), c.file);
    SpiFileInfo rec{};
    std::u16string name, path;
    ASSERT_EQ(s.GetEachFileInfo(u"two.txt", rec, name, path), 0);
    EXPECT_EQ(name, u"two.txt");
    EXPECT_EQ(rec.compsize, 2u);
    // The test plug-in hands the flag it was called with back in the crc field.
    EXPECT_EQ(rec.crc, c.flag);
    s.SetFile(u"");
  }
  local::Free(h);
}

// With 1 as the third argument the result is a memory handle that the caller must free; with 0 the
// entry goes to a file and the result is 0. The target folders are created as needed.
TEST_F(ArchiveTest, ExtractsToMemoryAndToAFile) {
  Open({{"", "one.txt", "hello"}, {"sub", "two.txt", "world!"}});
  const int32_t h = s_.DecodeArchive(u"1", 1, 1, nullptr, false, u"");
  ASSERT_TRUE(mdSPI::IsLocalHandle(h));
  EXPECT_EQ(std::string(static_cast<const char*>(local::Lock(h)), local::Size(h)), "hello");
  // FreeLocal takes its argument by reference and sets it to zero, so it needs an unsigned
  // variable of its own.
  uint32_t hv = static_cast<uint32_t>(h);
  mdSPI::FreeLocal(hv);
  const fs::path out = dir_ / "out";
  EXPECT_EQ(s_.DecodeArchive(u"2", 1, 0, nullptr, true, test::Sys(out)), 0);
  std::ifstream in(out / "sub" / "two.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "world!");
  // Asked for by full name: sub and two.txt join without a separator, and letter case is ignored.
  // Without the path option the file lands directly in the target folder.
  EXPECT_EQ(s_.DecodeArchive(u"SUBTWO.TXT", 0, 0, nullptr, false, test::Sys(dir_ / "flat")), 0);
  EXPECT_TRUE(fs::exists(dir_ / "flat" / "two.txt"));
  // Mode 2 is refused.
  EXPECT_EQ(s_.DecodeArchive(u"1", 2, 0, nullptr, false, test::Sys(out)), 0);
  // A refusal returns 0 just as a written file does, so only the message tells them apart.
  EXPECT_EQ(s_.ErrorString(), u"クラスのメソッド、プロパティーが不正なパラメータで呼び出されました");
}

// The entries try a parent folder, a name that is itself the parent, an absolute path, a separator
// inside the name, a drive, and a path that goes down once and up twice. The path option is on, so
// the stored paths would be used.
TEST_F(ArchiveTest, EntriesNamingPlacesOutsideTheTargetAreRefused) {
  Open({{"..", "evil.txt", "x"}, {"", "..", "x"}, {"/etc", "passwd", "x"}, {"a", "b\\c", "x"},
        {"C:", "d.txt", "x"}, {"ok\\..\\..", "e.txt", "x"}});
  const fs::path out = dir_ / "target";
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s_.DecodeArchive(FromUtf8(std::to_string(i)), 1, 0, nullptr, true, test::Sys(out)), 0);
    EXPECT_EQ(s_.ErrorString(), u"ファイルの保存に失敗しました");
  }
  // Joined to the target as they stand, entries 1 and 6 would both land in dir_.
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "e.txt"));
}

// Links already in the target must be neither followed nor replaced, whether the link is the file
// itself, its folder or a folder further down.
TEST_F(ArchiveTest, ExtractionNeverWritesThroughALinkInTheTarget) {
  Open({{"", "one.txt", "new"}, {"sub", "two.txt", "new"}, {"a\\b", "three.txt", "new"},
        {"", "four.txt", "new"}, {"a", "five.txt", "new"}});
  const fs::path out = dir_ / "target";
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(out / "a");
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "one.txt") << "keep";
  std::ofstream(elsewhere / "two.txt") << "keep";
  fs::create_symlink(elsewhere / "one.txt", out / "one.txt");     // a file link
  fs::create_symlink(elsewhere, out / "sub");                     // a folder link
  fs::create_symlink(elsewhere, out / "a" / "b");                 // one deeper
  fs::create_symlink(elsewhere / "four.txt", out / "four.txt");   // names a new file
  auto text = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Entry 2 appears twice: with its path it would pass through the linked folder and is refused,
  // without it the file goes straight into out. Entry 4 meets a link whose target does not exist,
  // which plain opening for writing would create. Entry 5 shows that a real folder beside a link
  // still works.
  struct Case {
    int index;
    bool usePath;
    const char* written;  // below out, nullptr when refused
  } cases[] = {{1, true, nullptr}, {2, true, nullptr}, {2, false, "two.txt"},
               {3, true, nullptr}, {4, false, nullptr}, {5, true, "a/five.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(s_.DecodeArchive(FromUtf8(std::to_string(c.index)), 1, 0, nullptr, c.usePath,
                               test::Sys(out)),
              0);
    if (c.written) {
      EXPECT_EQ(text(out / c.written), "new");
      EXPECT_FALSE(fs::is_symlink(out / c.written));
    } else {
      EXPECT_EQ(s_.ErrorString(), u"ファイルの保存に失敗しました");
    }
  }
  EXPECT_EQ(text(elsewhere / "one.txt"), "keep");
  EXPECT_EQ(text(elsewhere / "two.txt"), "keep");
  // Neither three.txt nor four.txt may have appeared through the links.
  EXPECT_EQ(test::FileNames(elsewhere), (std::vector<std::string>{"one.txt", "two.txt"}));
  EXPECT_TRUE(fs::is_symlink(out / "one.txt"));
  EXPECT_TRUE(fs::is_symlink(out / "four.txt"));
}

}  // namespace
}  // namespace tw
