/*
 * Runs plug-ins in a separate helper process and checks what the caller gets when they answer,
 * crash, hang, or reply with too much. Calls go from clsSusie, or straight from a test, to an
 * IsolatedLoader, which starts a helper when it needs one; HelperPid is 0 while none runs. After a
 * fault the loader sets the module aside and answers for it without a helper. Return values alone
 * cannot tell a fault from a plug-in's own answer, so the tests also read LastCall, the error
 * counts, and the list of calls the plug-ins logged.
 */
#include "plugins/SpiHostProcess.h"

#include <signal.h>
#include <stdlib.h>

#include <functional>

#include "plugin_fixture.h"
#include "plugins/LocalMemory.h"
#include "plugins/SpiWire.h"
#include "plugins/clsSusie.h"

namespace tw {
namespace {

using test::Spi;
namespace fs = std::filesystem;

// Whether the process runs (neither gone nor waiting to be reaped).
bool Running(pid_t pid) {
  // The process name stands in parentheses and may itself contain spaces or ')', so the last ')'
  // is sought. The state letter is two characters on: in "42 (a) b) Z 1" that gives Z, a process
  // that has ended but is not yet reaped.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class HelperTest : public test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // Must come before any module is loaded: a module outside these folders gets handle 0.
    loader_.SetAdmittedFolders({test::SpiDir().string(), test::FaultSpiDir().string()});
  }
  // Why the log says the module's last call under `function` faulted.
  static std::u16string Reason(const std::u16string& module, const std::u16string& function) {
    // Gives an empty string when nothing was logged for that function, which one test relies on.
    return mdSPI::GetSPISetting(mdSPI::kAppName, module + u"_SPI_ERRORLOG", function + u"_Reason");
  }
  spi::Source FileSource(const char* name) {
    Write(name, "x");
    spi::Source src;
    src.file = (dir_ / name).string();
    return src;
  }
  spi::IsolatedLoader loader_{TW_SPI_HOST};
};

TEST_F(HelperTest, APictureIsReadThroughTheHelper) {
  // The factors keep each channel within a byte for 5 x 3 pixels and make every pixel different:
  // (4, 2) gives 160, 60, 7, that is 0xA03C07. Swapped channels or flipped rows would therefore
  // show.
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
  // The second round shows that the first left nothing in the way of another large transfer.
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<CtwBBI> image;
    ASSERT_EQ(s.GetCtwBBI(image), 0);
    ASSERT_TRUE(image);
    // The corners catch flipped rows and wrong row lengths without comparing 400,000 pixels. At
    // (999, 399) the low bytes are 0xE7 and 0x8F and their XOR is 0x68, so 0xE78F68 is expected.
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
  // Starts with an image in place, so that the pointer comparison below proves a failed read
  // leaves the caller's picture alone.
  auto image = std::make_unique<CtwBBI>();
  CtwBBI* before = image.get();
  EXPECT_EQ(static_cast<uint32_t>(crash.GetCtwBBI(image)), spierr::kBadHandle);
  EXPECT_EQ(image.get(), before);
  // The retry at offset 128 answers 255 at once: counted, never sent to
  // the plug-in, no helper started for it.
  EXPECT_EQ(LoggedCalls(), std::vector<std::string>{"GetPicture 0"});
  // One count for the crash at offset 0 and one for the retry at offset 128. The empty name asks
  // for the total over all functions.
  EXPECT_EQ(crash.ErrorCount(u"GetPicture"), 2);
  EXPECT_EQ(crash.ErrorCount(u""), 2);
  EXPECT_EQ(loader_.HelperPid(), 0);
  EXPECT_EQ(loader_.LastCall().status, spi::CallStatus::kSetAside);
  // The retry was answered after the crash, yet the log must still give the crash as the reason.
  EXPECT_NE(Reason(u"crash.spi", u"GetPicture").find(u"補助プロセスが異常終了しました"), std::u16string::npos);

  clsSusie ppm(loader_);
  ppm.SetDllName(Spi("ppm24.spi"));
  ppm.SetFile(Write("b.ppm", test::Ppm(1, 1, [](int, int) { return 0xABCDEFu; })));
  ASSERT_EQ(ppm.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<uint32_t>(image->dwGetPixel(0, 0)), 0xABCDEFu);
  // The crashed module stays set aside; the new helper never sees it.
  const pid_t helper = loader_.HelperPid();
  ASSERT_NE(helper, 0);
  // Another function of the same module is refused too, so setting aside covers the module and not
  // just the call that crashed.
  EXPECT_EQ(crash.FileSupported(test::Sys(dir_ / "a.crash"), 0), 0);
  EXPECT_EQ(loader_.LastCall().status, spi::CallStatus::kSetAside);
  EXPECT_EQ(loader_.HelperPid(), helper);
  EXPECT_EQ(crash.ErrorCount(u"IsSupported"), 1);
  // Still the one entry from the crash: neither the retry nor this last question reached the
  // plug-in.
  EXPECT_EQ(LoggedCalls().size(), 1u);
}

TEST_F(HelperTest, AHangingPluginIsEndedAtTheCallLimit) {
  clsSusie s(loader_);
  s.SetDllName(Spi("crash.spi"));
  s.SetFile(Write("hang.crash", "x"));
  // Loading and SetFile must have succeeded under the normal limit; otherwise the failure below
  // could come from them and not from the hanging read.
  ASSERT_EQ(s.file(), test::Sys(dir_ / "hang.crash"));
  // Only the hanging call runs under the short limit.
  loader_.SetCallLimitMs(100);
  std::unique_ptr<CtwBBI> image;
  EXPECT_EQ(static_cast<uint32_t>(s.GetCtwBBI(image)), spierr::kBadHandle);
  // The timeout counts once, and the retry, answered for the module now set aside, counts again.
  EXPECT_EQ(s.ErrorCount(u"GetPicture"), 2);
  EXPECT_EQ(s.ErrorString(), u"メモリーハンドルが不正です");
  EXPECT_EQ(loader_.HelperPid(), 0);
  EXPECT_NE(Reason(u"crash.spi", u"GetPicture").find(u"100 ミリ秒以内に応答しませんでした"),
            std::u16string::npos);
}

TEST_F(HelperTest, AHelperThatIsKilledBetweenCallsIsStartedAgain) {
  clsSusie s(loader_);
  s.SetDllName(Spi("ppm24.spi"));
  const pid_t helper = loader_.HelperPid();
  ASSERT_NE(helper, 0);
  // The signal takes effect some time after kill returns, so the loop below polls for up to 200 x
  // 10 ms = 2 s. An unreaped process counts as ended, so the wait does not depend on the loader
  // reaping it.
  kill(helper, SIGKILL);
  // Dead before the next call: no module is to blame.
  for (int i = 0; i < 200 && Running(helper); ++i) usleep(10000);
  s.SetFile(Write("c.ppm", test::Ppm(2, 2, [](int, int) { return 0x010203u; })));
  // The first call finds the helper gone and runs in a new one.
  EXPECT_EQ(s.file(), test::Sys(dir_ / "c.ppm"));
  EXPECT_NE(loader_.HelperPid(), helper);
  std::unique_ptr<CtwBBI> image;
  ASSERT_EQ(s.GetCtwBBI(image), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(s.ErrorCount(u""), 0);
}

TEST_F(HelperTest, APluginsOwn255AndMinusOneAreItsAnswersNotFaults) {
  const uint32_t m = loader_.SPILoadLibrary(Spi("answers.spi"));
  ASSERT_NE(m, 0u);
  const spi::Source src = FileSource("x.ans");
  // Taken after loading, when the helper is up, so the comparison at the end can show it was never
  // replaced.
  const pid_t helper = loader_.HelperPid();
  struct Case {
    const char* entry;
    std::function<int32_t()> call;
    int32_t value;
  } cases[] = {
      {"GetPicture",
       [&] {
         SpiHandle a = 0, b = 0;
         return loader_.GetPicture(m, false, src, 0, a, b, nullptr);
       },
       255},
      {"GetPictureInfo",
       [&] {
         SpiPictureInfo info{};
         return loader_.GetPictureInfo(m, src, 0, info);
       },
       -1},
  };
  // A module set aside after its first 255 would fail the second round with kSetAside and be
  // missing from the log.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry);
      EXPECT_EQ(c.call(), c.value);
      EXPECT_EQ(loader_.LastCall().status, spi::CallStatus::kAnswered);
      EXPECT_EQ(loader_.LastCall().reason, u"");
    }
  }
  // Every call reached the plug-in, in the same helper.
  EXPECT_EQ(LoggedCalls(), (std::vector<std::string>{"GetPicture 0", "GetPictureInfo 0", "GetPicture 0",
                                                     "GetPictureInfo 0"}));
  EXPECT_EQ(loader_.HelperPid(), helper);
  // A missing entry point is the call not made.
  SpiHandle h = 0;
  // The value equals the plug-in's own -1 above; only the status tells the two apart.
  EXPECT_EQ(loader_.GetArchiveInfo(m, src, 0, h), -1);
  EXPECT_EQ(loader_.LastCall().status, spi::CallStatus::kNotCalled);
}

TEST_F(HelperTest, APluginsOwn255IsCountedButTheModuleStaysInUse) {
  clsSusie s(loader_);
  s.SetDllName(Spi("answers.spi"));
  s.SetFile(Write("x.ans", "anything"));
  ASSERT_EQ(s.file(), test::Sys(dir_ / "x.ans"));
  const pid_t helper = loader_.HelperPid();
  for (int round = 1; round <= 2; ++round) {
    std::unique_ptr<CtwBBI> image;
    EXPECT_EQ(static_cast<uint32_t>(s.GetCtwBBI(image)), spierr::kBadHandle);
    // Each read tries offset 0 and then 128, and both answers of 255 count: 2 after the first
    // round, 4 after the second.
    EXPECT_EQ(s.ErrorCount(u"GetPicture"), 2 * round);
    EXPECT_EQ(LoggedCalls().size(), 2u * round);
  }
  EXPECT_EQ(LoggedCalls()[1], "GetPicture 128");
  EXPECT_EQ(Reason(u"answers.spi", u"GetPicture"), u"プラグインが 255 を返しました");
  EXPECT_EQ(loader_.HelperPid(), helper);
  // -1 is neither counted nor logged.
  EXPECT_EQ(s.Width(), -1);
  EXPECT_EQ(s.ErrorCount(u"GetPictureInfo"), 0);
  EXPECT_EQ(Reason(u"answers.spi", u"GetPictureInfo"), u"");
  // Four GetPicture calls from the two rounds, plus two that Width made before giving -1.
  EXPECT_EQ(LoggedCalls().size(), 6u);
}

TEST_F(HelperTest, AModuleThatHungIsNotCalledAgainInTheSession) {
  struct Case {
    const char* spi;
    const char* call;  // the call that hangs, as logged
  } cases[] = {{"hang_picture.spi", "GetPicture 0"}, {"hang_info.spi", "GetPluginInfo 2"},
               {"hang_open.spi", "open 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spi);
    // Empties the log so that each case compares only its own calls.
    ForgetCalls();
    // A loader of its own per case, since modules set aside are remembered by the loader.
    spi::IsolatedLoader loader(TW_SPI_HOST);
    loader.SetAdmittedFolders({test::FaultSpiDir().string()});
    loader.SetCallLimitMs(2000);
    const std::u16string file = Write("a.png", "x");
    // What a start of the program does with a plug-in and a picture.
    auto start = [&] {
      // A new clsSusie at every start, so what carries over to the second start is held by the
      // loader alone.
      clsSusie s(loader);
      s.SetDllName(test::FaultSpi(c.spi));
      s.SetFile(file);
      std::unique_ptr<CtwBBI> image;
      EXPECT_NE(s.GetCtwBBI(image), 0);
      // The report is copied out before s is destroyed, so it describes the read just made.
      return loader.LastCall();
    };
    start();
    EXPECT_EQ(LoggedCalls(), std::vector<std::string>{c.call});
    EXPECT_EQ(loader.HelperPid(), 0);
    // Started again in the same session: the module answers at once
    // without a helper.
    const spi::CallReport again = start();
    EXPECT_EQ(LoggedCalls(), std::vector<std::string>{c.call});
    EXPECT_EQ(loader.HelperPid(), 0);
    EXPECT_EQ(again.status, spi::CallStatus::kSetAside);
    EXPECT_NE(again.reason.find(u"2000 ミリ秒以内に応答しませんでした"), std::u16string::npos);
  }
}

TEST_F(HelperTest, AHelperThatDiesIsNoticedWhateverItsChildrenHold) {
  // Far beyond the test's run, far below the child's sleep: a wait for
  // the socket's end shows as a hang.
  loader_.SetCallLimitMs(30000);
  const uint32_t m = loader_.SPILoadLibrary(test::FaultSpi("forks.spi"));
  ASSERT_NE(m, 0u);
  SpiHandle a = 0, b = 0;
  // 255 could also be the plug-in's own answer; the status below shows that it stands for a crash
  // here.
  EXPECT_EQ(loader_.GetPicture(m, false, FileSource("a.x"), 0, a, b, nullptr), 255);
  EXPECT_EQ(loader_.LastCall().status, spi::CallStatus::kCrashed);
  EXPECT_EQ(loader_.HelperPid(), 0);
  // The child the plug-in left is ended with the helper.
  const std::vector<std::string> calls = LoggedCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The entry is a word, a space and the child's process id: the text after the first space is
  // converted, so "word 4711" gives 4711.
  const pid_t child = static_cast<pid_t>(std::stol(calls[0].substr(calls[0].find(' ') + 1)));
  for (int i = 0; i < 200 && Running(child); ++i) usleep(10000);
  EXPECT_FALSE(Running(child));
}

TEST_F(HelperTest, AnswersBeyondWhatTheCallCarriesAreFaults) {
  // The largest block the call accepts: exactly this size is answered, one byte more is a bad
  // answer.
  const size_t record = sizeof(SpiPictureInfo);
  struct Case {
    std::string answer;
    spi::CallStatus status;
  } cases[] = {
      {"frame 2147483648", spi::CallStatus::kBadAnswer},
      {"frame " + std::to_string(spi::wire::kMaxAnswer + 1), spi::CallStatus::kBadAnswer},
      {"block " + std::to_string(record + 1), spi::CallStatus::kBadAnswer},
      {"block 1048576", spi::CallStatus::kBadAnswer},
      {"block " + std::to_string(record), spi::CallStatus::kAnswered},
  };
  const spi::Source src = FileSource("a.x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Set before the loader exists, so that the helper it starts inherits this case's answer.
    setenv("TW_FAKE_SPIHOST_ANSWER", c.answer.c_str(), 1);
    spi::IsolatedLoader fake(TW_FAKE_SPIHOST);
    fake.SetAdmittedFolders({test::SpiDir().string()});
    const uint32_t m = fake.SPILoadLibrary(Spi("ppm24.spi"));
    ASSERT_NE(m, 0u);
    SpiPictureInfo info{};
    const int32_t r = fake.GetPictureInfo(m, src, 0, info);
    EXPECT_EQ(fake.LastCall().status, c.status);
    if (c.status == spi::CallStatus::kAnswered) {
      EXPECT_EQ(r, 0);
      EXPECT_NE(fake.HelperPid(), 0);
      continue;
    }
    EXPECT_EQ(r, 255);
    EXPECT_EQ(fake.HelperPid(), 0);
    // The module is set aside; no helper is started for it.
    EXPECT_EQ(fake.GetPictureInfo(m, src, 0, info), 255);
    EXPECT_EQ(fake.LastCall().status, spi::CallStatus::kSetAside);
    EXPECT_EQ(fake.HelperPid(), 0);
  }
  unsetenv("TW_FAKE_SPIHOST_ANSWER");
}

TEST_F(HelperTest, AModuleOutsideTheFoldersIsNeverSentToTheHelper) {
  // A copy of the plug-in that loads in the other tests, so only its folder can be the reason for
  // the refusal.
  fs::copy_file(test::SpiDir() / "ppm24.spi", dir_ / "x.spi");
  EXPECT_EQ(loader_.SPILoadLibrary(test::Sys(dir_ / "x.spi")), 0u);
  EXPECT_EQ(loader_.HelperPid(), 0);
}

}  // namespace
}  // namespace tw
