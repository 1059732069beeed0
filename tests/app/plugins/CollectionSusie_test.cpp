/*
 * Drives a CollectionSusie over fake modules held in memory and checks which modules it accepts,
 * how it orders them and which member it picks for a file. The fixture gives the loader to the
 * collection but keeps a plain pointer to it, so a test can plant modules, count the loaded ones
 * and read the calls made. Settings stored through mdSPI are the other input: fault totals decide
 * a member's place and must be stored before that member is added. Positions count from 1, and
 * among equal totals the newest member comes first, so the expected numbers often run against the
 * order of the Add calls.
 */
#include "plugins/CollectionSusie.h"

#include "fake_loader.h"
#include "plugin_fixture.h"
#include "plugins/LocalMemory.h"
#include "plugins/mdSPI.h"
#include "util/error.h"

namespace tw {
namespace {

using test::FakeLoader;
using test::FakeModule;
namespace fs = std::filesystem;

// A picture plug-in declaring `patterns` and taking files whose names end
// with one of `takes` (any file when empty).
FakeModule Picture(const std::string& patterns, std::vector<std::string> takes = {}) {
  // The declared patterns and the content check are set separately and may disagree. The SetFile
  // test depends on this: one of its members accepts any content but declares a pattern that none
  // of the files match.
  FakeModule m;
  m.info[1] = "fake";
  m.info[2] = patterns;
  // The list is captured by copy because the module outlives this call. The size test must come
  // before the subtraction, which would wrap round for a file name shorter than the ending.
  m.isSupported = [takes](const std::string& file, const uint8_t*) {
    if (takes.empty()) return 1;
    for (const auto& t : takes)
      if (file.size() >= t.size() && file.compare(file.size() - t.size(), t.size(), t) == 0) return 1;
    return 0;
  };
  return m;
}

class CollectionTest : public test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    auto loader = std::make_unique<FakeLoader>();
    // Taken before the move, after which the collection owns the loader. The pointer is good just
    // as long as that collection lives.
    fake_ = loader.get();
    c_ = std::make_unique<CollectionSusie>(std::move(loader));
  }
  // Adds a fake module at Z:\p\<name>.
  bool Add(const std::u16string& name, FakeModule m, bool pictureOnly = true) {
    // The module has to be in the loader's map under the full path before the collection is asked
    // to add that path.
    const std::u16string path = u"Z:\\p\\" + name;
    fake_->modules[path] = std::move(m);
    return c_->Add(path, u"", pictureOnly);
  }
  std::vector<std::u16string> Order() const {
    std::vector<std::u16string> out;
    for (int32_t i = 1; i <= c_->count(); ++i) out.push_back(c_->Item(i)->ModuleFile());
    return out;
  }
  // Call this before Add: the total is stored under the module's file name and decides where the
  // new member is put.
  void SetTotal(const std::u16string& name, int total) {
    // The recorded date matches the module's (none for a fake file), so
    // the counts are kept.
    mdSPI::SaveSPISetting(mdSPI::kAppName, u"SPI_DATETIME", name, u"");
    mdSPI::SaveSPISetting(mdSPI::kAppName, name + u"_SPI_ERRORLOG", u"Total",
                          FromUtf8(std::to_string(total)));
  }
  FakeLoader* fake_ = nullptr;
  std::unique_ptr<CollectionSusie> c_;
};

TEST(CollectionCreation, NoLoaderIsTheMissingLibraryError) {
  // Caught by hand, not with EXPECT_THROW, because both the number and the text of the error are
  // checked.
  try {
    CollectionSusie c(nullptr);
    FAIL() << "created without a loader";
  } catch (const SusieError& e) {
    EXPECT_EQ(e.number, spierr::kNoLoader);
    EXPECT_EQ(e.description, u"SUSIECTL.DLL が見つかりません");
  }
}

TEST_F(CollectionTest, WithoutFaultsTheOrderIsReversed) {
  // With equal totals each newcomer goes in front: a, then b a, then c b a.
  for (const char16_t* n : {u"a.spi", u"b.spi", u"c.spi"}) ASSERT_TRUE(Add(n, Picture("*.a")));
  EXPECT_EQ(Order(), (std::vector<std::u16string>{u"c.spi", u"b.spi", u"a.spi"}));
}

TEST_F(CollectionTest, MembersStayInOrderOfTheirFaultTotals) {
  const int totals[] = {0, 1, 2, 3, 4};
  for (int t : totals) {
    const std::u16string name = u"m" + FromUtf8(std::to_string(t)) + u".spi";
    SetTotal(name, t);
    ASSERT_TRUE(Add(name, Picture("*.a")));
  }
  // A newcomer goes before the first member whose total is not lower than its own. With 3 it
  // passes m0, m1 and m2 and lands ahead of m3, which also has 3.
  SetTotal(u"new.spi", 3);
  ASSERT_TRUE(Add(u"new.spi", Picture("*.a")));
  EXPECT_EQ(Order(), (std::vector<std::u16string>{u"m0.spi", u"m1.spi", u"m2.spi", u"new.spi",
                                                  u"m3.spi", u"m4.spi"}));
}

TEST_F(CollectionTest, RefusesDuplicatesArchivesAndNonPlugins) {
  ASSERT_TRUE(Add(u"dup.spi", Picture("*.a")));
  // The same file name in another folder and in other letter case still counts as a duplicate. The
  // zero handle afterwards shows that the refused module did not stay loaded.
  fake_->modules[u"Z:\\q\\DUP.SPI"] = Picture("*.b");
  EXPECT_FALSE(c_->Add(u"Z:\\q\\DUP.SPI", u"", true));
  EXPECT_EQ(fake_->GetModuleHandle(u"Z:\\q\\DUP.SPI"), 0u);
  FakeModule archive = Picture("*.z");
  // One bit stands for each exported function. Here the archive functions are present and the
  // picture function is not, while Add asks for picture plug-ins by default.
  archive.exports = (1u << spi::kGetPluginInfo) | (1u << spi::kIsSupported) |
                    (1u << spi::kGetArchiveInfo) | (1u << spi::kGetFile) | (1u << spi::kGetFileInfo);
  EXPECT_FALSE(Add(u"arc.spi", archive));
  FakeModule none = Picture("*.n");
  none.exports = 1u << spi::kGetPluginInfo;
  EXPECT_FALSE(Add(u"none.spi", none));
  EXPECT_EQ(c_->ErrorString(), u"予期されていないエラーが発生しました:" + spierr::Text(spierr::kNotPlugin));
  EXPECT_EQ(c_->count(), 1);
  // Just dup.spi is still loaded, so the refused modules were released.
  EXPECT_EQ(fake_->LoadedCount(), 1u);
  EXPECT_THROW(c_->Remove(u"none.spi"), Error);
  EXPECT_THROW(c_->Remove(2), Error);
}

TEST_F(CollectionTest, SetFileByPatternContentAndLastHit) {
  FakeModule jpg = Picture("*.jpg", {".jpg"});
  ASSERT_TRUE(Add(u"jpg.spi", jpg));
  ASSERT_TRUE(Add(u"png.spi", Picture("*.png", {".png", ".dat"})));
  ASSERT_TRUE(Add(u"any.spi", Picture("*.xyz", {})));
  // Order: any, png, jpg.
  const std::u16string photo = Write("photo.jpg", "\xFF\xD8\xFF\xE0 jpeg");
  // Member 1 would accept this content too, yet the answer is 3: a member whose pattern fits the
  // name goes before one that merely accepts the data.
  EXPECT_EQ(c_->SetFile(photo, 0, 0, u""), 3);
  EXPECT_EQ(c_->Item(3)->file(), photo);
  fake_->calls.clear();
  EXPECT_EQ(c_->SetFile(photo, 0, 0, u""), 3);
  EXPECT_EQ(fake_->calls, std::vector<std::string>{});  // the last hit holds it already
  // No member declares *.dat, but its content is PNG.
  const std::u16string dat = Write("picture.dat", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
  // The answer is 2 although member 1 accepts anything, since it is png.spi that declares the type
  // found in the content.
  EXPECT_EQ(c_->SetFile(dat, 0, 0, u""), 2);
  for (const char16_t* bad : {u"*.jpg", u"a?.png"}) EXPECT_EQ(c_->SetFile(bad, 0, 0, u""), 0);
  EXPECT_EQ(c_->SetFile(test::Sys(dir_ / "missing.jpg"), 0, 0, u""), 0);
  EXPECT_EQ(c_->SetFile(photo, 2, 0, u""), 0);
  EXPECT_EQ(c_->SetFile(u"12x", 1, 0, u""), 0);
  // Nothing matches without the scan of all members.
  const std::u16string other = Write("other.qqq", "data");
  EXPECT_EQ(c_->SetFile(other, 0, 0, u""), 0);
  // With the scan on, a member is asked even if its patterns do not fit, so any.spi at position 1
  // takes the file.
  c_->SetScanAllSPI(true);
  EXPECT_EQ(c_->SetFile(other, 0, 0, u""), 1);
}

TEST_F(CollectionTest, TheFiftyFirstFileTurnsAutoUnloadOn) {
  const fs::path folder = dir_ / "spis";
  fs::create_directories(folder);
  // Of p00 to p50, six (0, 10, 20, 30, 40 and 50) get no module, which leaves 51 - 6 = 45 members.
  // A caption is still reported for those six, but not for the text file.
  for (int i = 0; i < 51; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "p%02d.spi", i);
    std::ofstream(folder / name) << "x";
    // Every tenth one is not a plug-in at all.
    if (i % 10 != 0) fake_->modules[test::Sys(folder / name)] = Picture("*.a");
  }
  std::ofstream(folder / "readme.txt") << "not a module";
  std::vector<std::u16string> captions;
  c_->AddSPI(test::Sys(folder) + u"\\", true, [&](const std::u16string& c) { captions.push_back(c); },
             u"");
  EXPECT_EQ(captions.size(), 51u);
  EXPECT_EQ(captions.front(), u"登録中：p00.spi");
  EXPECT_TRUE(c_->AutoUnload());
  EXPECT_EQ(c_->count(), 45);
  // The switch also reaches members added before the limit was passed, and none of them stays
  // loaded.
  for (int32_t i = 1; i <= c_->count(); ++i) EXPECT_TRUE(c_->Item(i)->AutoUnload());
  EXPECT_EQ(fake_->LoadedCount(), 0u);
  EXPECT_EQ(c_->GetInMemorySPI(), 0);
}

TEST_F(CollectionTest, AMissingFolderAddsNothing) {
  EXPECT_EQ(c_->AddSPI(test::Sys(dir_ / "none") + u"\\", true, nullptr, u""), 0);
}

TEST_F(CollectionTest, CommonDialogStringAndSupportedExt) {
  EXPECT_EQ(c_->GetCommonDialogString(),
            u"すべてのファイル(*.*)|*.*|すべての対応ファイル|*.BMP;|BMPファイル(*.BMP)|*.BMP|");
  ASSERT_TRUE(Add(u"pngonly.spi", Picture("*.png")));
  EXPECT_EQ(c_->GetCommonDialogString(),
            std::u16string(u"すべてのファイル(*.*)|*.*|すべての対応ファイル|*.BMP;") + u"*.PNG" +
                u"|BMPファイル(*.BMP)|*.BMP|" + u"pngonly" + u"(" + u"*.PNG" + u")" + u"|" + u"*.PNG" + u"|");
  ASSERT_TRUE(Add(u"two.spi", Picture("*.a;*.b")));
  // two.spi was added last and so stands first, which puts its patterns ahead of *.PNG. Patterns
  // come back in upper case.
  EXPECT_EQ(mdSPI::GetSupportedExt(c_.get()), u"*.A;*.B;*.PNG");
  EXPECT_EQ(mdSPI::GetSupportedExt(nullptr), u"");
}

TEST_F(CollectionTest, AnInterruptedCallIsCountedOnTheNextScan) {
  // A call log that is still filled in means the last call never returned. The scan turns it into
  // one fault for that function and one in the total, then clears the log, so the last read gets
  // its default back.
  mdSPI::SaveSPISetting(mdSPI::kAppName, u"SPI_CALLLOG", u"Function", u"GetPicture");
  mdSPI::SaveSPISetting(mdSPI::kAppName, u"SPI_CALLLOG", u"SPI", u"gone.spi");
  mdSPI::SaveSPISetting(mdSPI::kAppName, u"SPI_CALLLOG", u"File", u"x");
  c_->AddSPI(test::Sys(dir_) + u"\\", true, nullptr, u"");
  EXPECT_EQ(mdSPI::GetSPISetting(mdSPI::kAppName, u"gone.spi_SPI_ERRORLOG", u"GetPicture"), u"1");
  EXPECT_EQ(mdSPI::GetSPISetting(mdSPI::kAppName, u"gone.spi_SPI_ERRORLOG", u"Total"), u"1");
  EXPECT_EQ(mdSPI::GetSPISetting(mdSPI::kAppName, u"SPI_CALLLOG", u"SPI", u"none"), u"none");
}

TEST_F(CollectionTest, AnImageReadThroughTheChosenMember) {
  FakeModule m = Picture("*.img", {".img"});
  m.getPicture = [](const spi::Source&, SpiHandle& a, SpiHandle& b) {
    SpiBitmapInfoHeader bi{40, 1, 1, 1, 24, 0, 0, 0, 0, 0, 0};
    a = test::BlockOf(&bi, sizeof bi);
    // One 24-bit pixel stored blue, green, red, plus a byte that pads the row to four. Bytes 30 20
    // 10 therefore read back as 0x102030.
    const uint8_t px[4] = {0x30, 0x20, 0x10, 0};
    b = test::BlockOf(px, 4);
    return 0;
  };
  ASSERT_TRUE(Add(u"img.spi", m));
  const int16_t at = c_->SetFile(Write("a.img", "x"), 0, 0, u"");
  ASSERT_EQ(at, 1);
  std::unique_ptr<CtwBBI> image;
  ASSERT_EQ(c_->Item(at)->GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 0)), 0x102030u);
  c_->UnloadFile();
  EXPECT_EQ(c_->Item(1)->file(), u"");
  // The program's read: 24 marks a picture still without alpha.
  image.reset();
  EXPECT_EQ(mdSPI::ReadPicture(c_.get(), image, test::Sys(dir_ / "a.img")), 24);
  ASSERT_TRUE(image);
  // The file exists, but the single member takes names ending in .img, so no member is found and
  // the status is 1, the same as for a null collection.
  EXPECT_EQ(mdSPI::ReadPicture(c_.get(), image, Write("b.txt", "x")), 1);
  EXPECT_EQ(mdSPI::ReadPicture(nullptr, image, test::Sys(dir_ / "a.img")), 1);
}

}  // namespace
}  // namespace tw
