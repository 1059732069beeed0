/*
 * Checks the timing, logging, date and sound helpers of ApiTime against a fake clock whose counter
 * and local date are set by hand, so results do not depend on real time. The FakeClock is
 * constructed before the first ApiTime call and takes effect for static and instance calls alike.
 * StepTime, FPS and DebugStep keep their state in the ApiTime object, so the order of calls and
 * clock changes within a test determines the expected numbers. The sound test swaps in a recording
 * player in the same way.
 */
#include "util/ApiTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sound.h"
#include "support/fake_clock.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

using test::FakeClock;

TEST(ApiTime, GetTimeIsTheClockAsASigned32BitCounter) {
  FakeClock clock;
  clock.ms = 1234;
  EXPECT_EQ(ApiTime::GetTime(), 1234);
  // This is 2^32 - 16, which reads as -16 in a signed 32-bit value.
  clock.ms = 0xFFFFFFF0u;
  EXPECT_EQ(ApiTime::GetTime(), -16);
}

TEST(ApiTime, StepTimeCapsAndTreatsABackwardClockAsZero) {
  FakeClock clock;
  clock.ms = 5000;
  ApiTime t;
  EXPECT_EQ(t.StepTime(100), 100);  // the first call measures from 0
  clock.Advance(250);
  // The result is capped but the stored time moves on the full 250 to 5250. Had it moved by the
  // capped 100, the next call would see 190 ms and return 100 instead of 40.
  EXPECT_EQ(t.StepTime(100), 100);
  clock.Advance(40);
  EXPECT_EQ(t.StepTime(100), 40);
  clock.ms = 1000;  // backwards
  EXPECT_EQ(t.StepTime(100), 0);
  clock.Advance(7);
  // The backward call stored 1000 as the new base, so counting resumes from there at once.
  EXPECT_EQ(t.StepTime(100), 7);
}

TEST(ApiTime, StepTimeAcrossTheSignedWrapCountsAsBackwards) {
  FakeClock clock;
  clock.ms = 0x7FFFFFF0u;
  ApiTime t;
  t.StepTime(1000);
  clock.ms = 0x80000010u;  // negative as a signed value: below the stored time
  EXPECT_EQ(t.StepTime(1000), 0);
  clock.Advance(16);
  // The call across the wrap returned 0 but stored the new time, so the next 16 ms are measured
  // normally.
  EXPECT_EQ(t.StepTime(1000), 16);
}

TEST(ApiTime, FpsReportsTheCallsOfEachCompletedSecond) {
  FakeClock clock;
  ApiTime t;
  // Calls every 10 ms: nothing during the first second.
  std::vector<int32_t> seen;
  for (int i = 0; i < 100; ++i) {
    clock.Advance(10);
    seen.push_back(t.FPS());
  }
  for (int i = 0; i < 99; ++i) ASSERT_EQ(seen[i], 0) << "call " << i;
  // The 100th call completes 1000 ms and reports the 99 calls before it.
  EXPECT_EQ(seen[99], 99);
  for (int i = 0; i < 99; ++i) {
    clock.Advance(10);
    ASSERT_EQ(t.FPS(), 99) << "call " << i;
  }
  clock.Advance(10);
  // The call that closed the first second was not in its own report. It counts toward the next
  // period with the 99 after it: 1 + 99 = 100.
  EXPECT_EQ(t.FPS(), 100);  // a whole period of 100 calls
}

TEST(ApiTime, FpsDropsTheRemainderAboveASecondAndSurvivesABackwardClock) {
  FakeClock clock;
  clock.ms = 100;
  ApiTime t;
  EXPECT_EQ(t.FPS(), 0);  // 100 ms accumulated
  clock.ms = 50;          // backwards: adds nothing
  EXPECT_EQ(t.FPS(), 0);
  clock.Advance(1500);  // 1600 accumulated: reset to 0, the two earlier calls reported
  EXPECT_EQ(t.FPS(), 2);
  clock.Advance(999);
  EXPECT_EQ(t.FPS(), 2);  // the 500 above 1000 were dropped
  clock.Advance(1);
  // The period began when the call at 1550 reset the sum, and it needs 999 + 1 ms to complete. The
  // calls at 1550 and 2549 are the two reported. A carried remainder would have ended it one call
  // earlier with a report of 1.
  EXPECT_EQ(t.FPS(), 2);
}

TEST(ApiTime, FpsFirstCallFarFromZeroDoesNotOverflow) {
  FakeClock clock;
  clock.ms = 0x7FFF0000u;
  ApiTime t;
  EXPECT_EQ(t.FPS(), 0);  // the whole distance from 0 is one period with no calls
  clock.Advance(0);
  EXPECT_EQ(t.FPS(), 0);
  clock.Advance(1000);
  // The first call ended a period and then counted toward the new one, as did the call with no
  // time passed, which makes two.
  EXPECT_EQ(t.FPS(), 2);
}

TEST(ApiTime, SleepAsksTheClockAndNeverWaitsHere) {
  FakeClock clock;
  ApiTime::Sleep(30);
  ApiTime::Sleep(0);
  ApiTime::Sleep(-5);
  // The total stays at 30, so a wait of zero or less adds nothing.
  EXPECT_EQ(clock.slept, 30u);
}

TEST(ApiTime, DebugStepLogsTimesFromOneStart) {
  FakeClock clock;
  clock.ms = 500;
  ApiTime t;
  // The second argument restarts the timer and logs the text without a time; an empty text makes
  // no entry. From the start at 500, load is at 515 (15ms) and draw at 520 (20ms). Then mark
  // restarts at 520, so after at 523 shows 3ms.
  t.DebugStep(u"", true, false);  // starts the timer, adds nothing
  EXPECT_EQ(t.DebugLogCount(), 0);
  EXPECT_EQ(t.DebugLogCapacity(), 100);
  clock.Advance(15);
  t.DebugStep(u"load", false, false);
  clock.Advance(5);
  t.DebugStep(u"draw", false, false);
  t.DebugStep(u"mark", true, false);
  clock.Advance(3);
  t.DebugStep(u"after", false, false);
  ASSERT_EQ(t.DebugLogCount(), 4);
  EXPECT_EQ(t.DebugLog()[0], u"load : 15ms");
  EXPECT_EQ(t.DebugLog()[1], u"draw : 20ms");
  EXPECT_EQ(t.DebugLog()[2], u"mark");
  EXPECT_EQ(t.DebugLog()[3], u"after : 3ms");
  t.DebugStep(u"x", true, true);  // printing empties the log, keeps the room
  EXPECT_EQ(t.DebugLogCount(), 0);
  EXPECT_EQ(t.DebugLogCapacity(), 100);
}

TEST(ApiTime, DebugStepGrowsTheLogWhenFull) {
  FakeClock clock;
  ApiTime t;
  for (int i = 0; i < 100; ++i) t.DebugStep(u"e", true, false);
  EXPECT_EQ(t.DebugLogCapacity(), 100);
  t.DebugStep(u"e101", true, false);
  EXPECT_EQ(t.DebugLogCount(), 101);
  // The hundredth entry still fits; the next one enlarges the log and leaves the earlier entries
  // in place.
  EXPECT_EQ(t.DebugLogCapacity(), 201);
  EXPECT_EQ(t.DebugLog()[100], u"e101");
  EXPECT_EQ(t.DebugLog()[99], u"e");
}

TEST(ApiTime, DateAndTimeTexts) {
  FakeClock clock;
  clock.local = {2026, 3, 5, 7, 4, 9};
  EXPECT_EQ(ApiTime::GetTimeWide(), u"2026年3月5日7時4分9秒");
  // Each flag governs a part together with the text behind it, so false drops both. These forms
  // pad the year to four digits and the other parts to two, while GetTimeWide pads nothing.
  EXPECT_EQ(ApiTime::GetTimeWideYearMD(true, u"/", true, u"/", true, u""), u"2026/03/05");
  EXPECT_EQ(ApiTime::GetTimeWideYearMD(false, u"/", false, u"/", true, u"日"), u"05日");
  EXPECT_EQ(ApiTime::GetTimeWideYearMD(false, u"-", false, u"-", false, u"-"), u"");
  EXPECT_EQ(ApiTime::GetTimeWideHourMS(true, u":", true, u":", true, u""), u"07:04:09");
  EXPECT_EQ(ApiTime::GetTimeWideHourMS(false, u"", true, u"分", false, u""), u"04分");
  clock.local = {987, 12, 31, 23, 59, 58};
  EXPECT_EQ(ApiTime::GetTimeWideYearMD(true, u".", true, u".", true, u""), u"0987.12.31");
  EXPECT_EQ(ApiTime::GetTimeWide(), u"987年12月31日23時59分58秒");
}

// Installs itself as the player for the whole process and uninstalls itself on destruction, so no
// pointer to a dead object remains for later tests.
class RecordingSound final : public platform::SoundPlayer {
 public:
  RecordingSound() { platform::SetSoundPlayer(this); }
  ~RecordingSound() override { platform::SetSoundPlayer(nullptr); }
  void PlayFile(const std::string& path) override { files.push_back(path); }
  void PlayMemory(std::vector<uint8_t>) override { ++memory; }
  std::vector<std::string> files;
  int memory = 0;
};

// The names that must stay silent include numbers, since a name may also mean a resource. 1e999 is
// beyond the range of a double and &HFFFFFFFFFF beyond 32 bits, and neither may throw.
TEST(ApiTime, PlaySoundFilePlaysAnExistingFileAndNothingElse) {
  RecordingSound sound;
  const auto dir = std::filesystem::temp_directory_path() / "tw_apitime_sound";
  std::filesystem::create_directories(dir);
  const auto wav = dir / "ping.wav";
  std::ofstream(wav) << "RIFF";
  ApiTime::PlaySoundFile(FromNativePath(wav.string()));
  ASSERT_EQ(sound.files.size(), 1u);
  EXPECT_EQ(sound.files[0], wav.string());
  // Neither a file nor a resource: nothing, silently.
  for (const char16_t* name : {u"no such sound.wav", u"12", u"", u"1e999", u"&HFFFFFFFFFF"})
    ApiTime::PlaySoundFile(name);
  ApiTime::PlaySoundFile(FromNativePath(dir.string()));  // a folder is not a sound
  EXPECT_EQ(sound.files.size(), 1u);
  EXPECT_EQ(sound.memory, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tw
