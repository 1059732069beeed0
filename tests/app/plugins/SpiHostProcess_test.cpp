#include "plugins/SpiHostProcess.h"

#include <signal.h>

#include "plugin_fixture.h"
#include "plugins/LocalMemory.h"
#include "plugins/clsSusie.h"

namespace tw {
namespace {

using test::Spi;
namespace fs = std::filesystem;

class HelperTest : public test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    loader_.SetAdmittedFolders({test::SpiDir().string()});
  }
  spi::IsolatedLoader loader_{TW_SPI_HOST};
};

TEST_F(HelperTest, APictureIsReadThroughTheHelper) {
  auto px = [](int x, int y) { return static_cast<uint32_t>((x * 40) << 16 | (y * 30) << 8 | 7); };
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  ASSERT_EQ(s.DllStyle(), 0);
  EXPECT_EQ(s.FileType(0), u"*.PPM;*.PNM");
  EXPECT_EQ(s.ProductName(), u"PPM test plug-in");
  s.SetFile(Write("a.ppm", test::Ppm(5, 3, px)));
  EXPECT_EQ(s.Width(), 5);
  std::unique_ptr<CtwBBI> image;
  ASSERT_EQ(s.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(x, y)), px(x, y));
  EXPECT_NE(loader_.HelperPid(), 0);
  // Nothing of the helper's blocks stays behind here.
  EXPECT_EQ(local::Count(), 0u);
}

TEST_F(HelperTest, ALargePictureComesBackThroughSharedMemory) {
  // 1000 x 400 x 3 bytes: above the size that goes through shared memory.
  auto px = [](int x, int y) { return static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF)); };
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  s.SetFile(Write("big.ppm", test::Ppm(1000, 400, px)));
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<CtwBBI> image;
    ASSERT_EQ(s.GetCtwBBI(image), 0);
    ASSERT_TRUE(image);
    for (auto [x, y] : {std::pair{0, 0}, {999, 0}, {0, 399}, {999, 399}, {517, 203}})
      EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(x, y)), px(x, y)) << x << "," << y;
  }
  EXPECT_EQ(local::Count(), 0u);
}

TEST_F(HelperTest, ACrashingPluginIsAFaultAndTheNextCallWorks) {
  clsSusie crash(loader_);
  crash.SetDllName(Spi("crash.spi"));
  crash.SetFile(Write("a.crash", "x"));
  ASSERT_EQ(crash.file(), test::Sys(dir_ / "a.crash"));
  auto image = std::make_unique<CtwBBI>();
  CtwBBI* before = image.get();
  EXPECT_EQ(static_cast<uint32_t>(crash.GetCtwBBI(image)), spierr::kBadHandle);
  EXPECT_EQ(image.get(), before);
  EXPECT_EQ(crash.ErrorCount(u"GetPicture"), 1);
  EXPECT_EQ(crash.ErrorCount(u""), 1);
  EXPECT_EQ(loader_.HelperPid(), 0);

  clsSusie ppm(loader_);
  ppm.SetDllName(Spi("ppm24.spi"));
  ppm.SetFile(Write("b.ppm", test::Ppm(1, 1, [](int, int) { return 0xABCDEFu; })));
  ASSERT_EQ(ppm.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 0)), 0xABCDEFu);
  // The crashed module is opened again in the new helper.
  EXPECT_EQ(crash.FileSupported(test::Sys(dir_ / "a.crash"), 0), 1);
}

TEST_F(HelperTest, AHangingPluginIsEndedAtTheCallLimit) {
  clsSusie s(loader_);
  s.SetDllName(Spi("crash.spi"));
  s.SetFile(Write("hang.crash", "x"));
  ASSERT_EQ(s.file(), test::Sys(dir_ / "hang.crash"));
  // Only the hanging call runs under the short limit.
  loader_.SetCallLimitMs(100);
  std::unique_ptr<CtwBBI> image;
  EXPECT_EQ(static_cast<uint32_t>(s.GetCtwBBI(image)), spierr::kBadHandle);
  EXPECT_EQ(s.ErrorCount(u"GetPicture"), 1);
  EXPECT_EQ(s.ErrorString(), u"メモリーハンドルが不正です");
  EXPECT_EQ(loader_.HelperPid(), 0);
}

TEST_F(HelperTest, AHelperThatIsKilledBetweenCallsIsStartedAgain) {
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  ASSERT_NE(loader_.HelperPid(), 0);
  kill(loader_.HelperPid(), SIGKILL);
  s.SetFile(Write("c.ppm", test::Ppm(2, 2, [](int, int) { return 0x010203u; })));
  // The first call finds the helper gone: a fault; the next one works.
  std::unique_ptr<CtwBBI> image;
  if (s.file().empty()) s.SetFile(test::Sys(dir_ / "c.ppm"));
  ASSERT_EQ(s.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
}

TEST_F(HelperTest, AModuleOutsideTheFoldersIsNeverSentToTheHelper) {
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "x.spi");
  EXPECT_EQ(loader_.SPILoadLibrary(test::Sys(dir_ / "x.spi")), 0u);
  EXPECT_EQ(loader_.HelperPid(), 0);
}

}  // namespace
}  // namespace tw
