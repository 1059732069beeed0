/*
 * Checks how the sound start-up fills a wave format and which DirectSound objects it leaves in
 * Shared(). The fixture connects a headless form first, since DirectSoundInit builds new objects
 * only while the engine has a main form and a DirectX root. The later tests take away one of these
 * conditions at a time and look at what remains in the shared state.
 */
#include "engine/spLibSound.h"

#include <gtest/gtest.h>

#include "engine/spLib.h"
#include "engine/spLibShared.h"

namespace tw {
namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spLib::SetCpuProbe([] { return 1; });
    ReopenSpLibShared();
    spLibShared()->Connect(&form);
  }
  // A released engine is not recreated until ReopenSpLibShared, so both calls are needed to leave
  // the next test a usable one. The release comes while form is still alive.
  void TearDown() override {
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Shared() = {};
    spLib::SetCpuProbe(nullptr);
  }
  platform::HeadlessForm form;
};

// The byte rate is not the sample rate times the block alignment. For 44100 Hz, 12 bits, mono, it
// is 44100 * 12 / 8 = 66150, while the alignment truncates 12 / 8 to 1.
TEST(WaveFormat, RatesAndAlignmentTruncate) {
  struct Case {
    int32_t hz, bits, channels;
    uint32_t avg;
    uint16_t align;
  };
  const Case cases[] = {
      {44100, 16, 2, 176400, 4},
      {22050, 8, 1, 22050, 1},
      {44100, 12, 1, 66150, 1},  // 12 / 8 truncated
  };
  for (const Case& c : cases) {
    const auto f = spLibSound::MakeWaveFormat(c.hz, c.bits, c.channels);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, static_cast<uint32_t>(c.hz));
    EXPECT_EQ(f.avgBytesPerSec, c.avg) << c.hz << "/" << c.bits;
    EXPECT_EQ(f.blockAlign, c.align) << c.hz << "/" << c.bits;
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.extraSize, 0);
  }
}

TEST_F(SoundTest, StartUpMakesPrimaryBufferAndListener) {
  spLibSound::DirectSoundInit(44100, 16, 2);
  EngineShared& s = Shared();
  ASSERT_TRUE(s.DSound);
  EXPECT_EQ(s.DSound->level, platform::kDSSCLPriority);
  EXPECT_EQ(s.DSound->window, form.handle);
  ASSERT_TRUE(s.DSPrimary);
  EXPECT_EQ(s.DSPrimary->desc.flags, 17);
  EXPECT_EQ(s.DSPrimary->desc.bufferBytes, 0);
  EXPECT_EQ(s.DSPrimary->desc.format, platform::WaveFormat{}) << "created with an all-zero format";
  EXPECT_EQ(s.DSPrimary->format.avgBytesPerSec, 176400u);
  EXPECT_EQ(s.DSPrimary->format.blockAlign, 4);
  ASSERT_TRUE(s.DSListener);
  EXPECT_EQ(s.DSListener->commits, 1);

  // A second start-up replaces the objects after telling the listeners.
  auto first = s.DSound;
  int terminated = 0;
  const int32_t id = spLibShared()->OnTerminateSound.Listen([&] { ++terminated; });
  spLibSound::DirectSoundInit(22050, 8, 1);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(first->level, platform::kDSSCLNormal);
  EXPECT_NE(s.DSound, first);
  EXPECT_EQ(s.DSPrimary->format.blockAlign, 1);
  spLibShared()->OnTerminateSound.Unlisten(id);
}

TEST_F(SoundTest, WithoutAMainFormEarlierObjectsStay) {
  spLibSound::DirectSoundInit(44100, 16, 2);
  auto sound = Shared().DSound;
  auto primary = Shared().DSPrimary;
  // Disconnecting releases them; bring back a set to see it survives.
  spLibShared()->UnConnect();
  // The two locals kept the objects alive through UnConnect. With no main form, the next start-up
  // must return without replacing them, so the primary buffer keeps its 44100 Hz format.
  Shared().DSound = sound;
  Shared().DSPrimary = primary;
  spLibSound::DirectSoundInit(22050, 8, 1);
  EXPECT_EQ(Shared().DSound, sound);
  EXPECT_EQ(Shared().DSPrimary, primary);
  EXPECT_EQ(primary->format.samplesPerSec, 44100u);
}

TEST_F(SoundTest, NoDirectXRootLeavesSoundOff) {
  // The engine made in SetUp already has a working root. The empty factory therefore has to be in
  // place before that engine is released and a new one is created.
  platform::SetDirectX7Factory([] { return nullptr; });
  ReleaseSpLibShared();
  ReopenSpLibShared();
  spLibShared()->Connect(&form);
  spLibSound::DirectSoundInit(44100, 16, 2);
  EXPECT_FALSE(Shared().DSound);
  EXPECT_FALSE(Shared().DSPrimary);
  // The fixture's TearDown does not reset this factory, so the test does it itself.
  platform::SetDirectX7Factory(nullptr);
}

}  // namespace
}  // namespace tw
