// Audio sample operations: conversions, format and rate conversion, the
// stereo frame helpers and the synthesiser, each inside guarded buffers.
#include "sample_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/test_seed.h"
#include "tolvo.h"

namespace {

using tolvo::SynthPartial;
using tolvo::SynthVoiceHead;

// Fills the guards; a stray write shows up as any other value there.
constexpr int16_t kCanary = 0x5A5A;
constexpr size_t kGuard = 8;

// 16-bit samples with guard samples on both sides.
struct Samples {
  std::vector<int16_t> words;
  // The whole vector starts as guard value and the middle n samples are then overwritten, leaving
  // kGuard samples untouched at each end.
  explicit Samples(size_t n, int16_t fill = 0) : words(2 * kGuard + n, kCanary) {
    for (size_t i = 0; i < n; ++i) words[kGuard + i] = fill;
  }
  // Braces choose this constructor and parentheses the sized one: Samples{8} would hold one sample
  // of value 8, Samples(8) eight zeros.
  Samples(std::initializer_list<int16_t> v) : Samples(v.size()) {
    size_t i = 0;
    for (int16_t s : v) words[kGuard + i++] = s;
  }
  // Points past the front guard; this is the pointer handed to the library.
  int16_t* data() { return words.data() + kGuard; }
  int16_t operator[](size_t i) const { return words[kGuard + i]; }
  size_t size() const { return words.size() - 2 * kGuard; }
  std::vector<int16_t> values() const { return {words.begin() + kGuard, words.end() - kGuard}; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (words[i] != kCanary || words[words.size() - 1 - i] != kCanary) return false;
    return true;
  }
};

TEST(Samples, ByteConversions) {
  struct Row {
    int32_t sample;
    uint8_t byte;
  };
  // The byte is the sample plus 32768, divided by 256 and rounded down: -1 gives 32767 / 256 =
  // 127, and -257 gives 126.
  const Row to_byte[] = {{-32768, 0}, {-1, 127}, {0, 128}, {32767, 255}, {256, 129}, {-257, 126}};
  for (const Row& r : to_byte) {
    // Index 1 of three bytes, so that a write to either neighbour shows.
    uint8_t buf[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(SetIntToByte(buf, 1, r.sample), r.byte) << r.sample;
    EXPECT_EQ(buf[1], r.byte);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[2], 0xEE);
  }
  const uint8_t bytes[] = {0, 128, 255, 1};
  // The way back is (byte - 128) x 256, so 255 gives 32512 and not 32767: the low bits are lost.
  EXPECT_EQ(GetIntByByte(bytes, 0), -32768);
  EXPECT_EQ(GetIntByByte(bytes, 1), 0);
  EXPECT_EQ(GetIntByByte(bytes, 2), 32512);
  EXPECT_EQ(GetIntByByte(bytes, 3), -32512);
}

// ---- SeFormat ----

struct FormatCase {
  std::string name;
  int32_t src_bits, src_channels, dst_channels;
  std::vector<uint8_t> src;     // raw source bytes
  // The number of frames to convert is this size divided by dst_channels.
  std::vector<int16_t> expect;  // output samples for frames = expect frames
};

// Copies each sample in the machine's own byte order, so the bytes can be read back as native
// 16-bit samples.
std::vector<uint8_t> Bytes16(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> out;
  for (int16_t s : v) {
    uint8_t b[2];
    std::memcpy(b, &s, 2);
    out.push_back(b[0]);
    out.push_back(b[1]);
  }
  return out;
}

TEST(Samples, FormatModes) {
  // In the last row each channel is halved, rounding down, before the two are added: 3 and 3 give
  // 1 + 1 = 2, -3 and -3 give -2 - 2 = -4, and the extremes cannot overflow.
  const FormatCase cases[] = {
      {"8 mono to stereo", 8, 1, 2, {0, 128, 255}, {-32768, -32768, 0, 0, 32512, 32512}},
      {"8 stereo to stereo", 8, 2, 2, {0, 255, 129, 127}, {-32768, 32512, 256, -256}},
      {"16 mono to stereo", 16, 1, 2, Bytes16({-5, 7}), {-5, -5, 7, 7}},
      {"16 stereo to stereo", 16, 2, 2, Bytes16({1, -2, 3, -4}), {1, -2, 3, -4}},
      {"8 mono to mono", 8, 1, 1, {0, 200}, {-32768, 18432}},
      {"8 stereo to mono keeps the first channel", 8, 2, 1, {255, 0, 0, 255}, {32512, -32768}},
      {"16 mono to mono", 16, 1, 1, Bytes16({-32768, 32767}), {-32768, 32767}},
      {"16 stereo to mono", 16, 2, 1, Bytes16({3, 3, -3, -3, 32767, 32767, -32768, -32768}),
       {2, -4, 32766, -32768}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 77 so that an output sample left unwritten fails the comparison.
    Samples out(c.expect.size(), 77);
    const int32_t frames = static_cast<int32_t>(c.expect.size() / c.dst_channels);
    EXPECT_EQ(SeFormat(out.data(), c.src.data(), frames, 8000, 16, c.dst_channels, 8000,
                       c.src_bits, c.src_channels),
              0);
    EXPECT_EQ(out.values(), c.expect);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(Samples, FormatRateStepping) {
  const std::vector<uint8_t> src = Bytes16({10, 20, 30, 40, 50, 60, 70, 80});
  Samples up(8);
  // Output frame k reads source frame k x source rate / output rate, rounded down; at twice the
  // rate each source sample appears twice.
  EXPECT_EQ(SeFormat(up.data(), src.data(), 8, 44100, 16, 1, 22050, 16, 1), 0);
  EXPECT_EQ(up.values(), (std::vector<int16_t>{10, 10, 20, 20, 30, 30, 40, 40}));
  Samples down(4);
  EXPECT_EQ(SeFormat(down.data(), src.data(), 4, 22050, 16, 1, 44100, 16, 1), 0);
  EXPECT_EQ(down.values(), (std::vector<int16_t>{10, 30, 50, 70}));
  // 3 output frames for every 2 source frames: 0, 0, 1, 2, 2, 3.
  Samples odd(6);
  EXPECT_EQ(SeFormat(odd.data(), src.data(), 6, 3, 16, 1, 2, 16, 1), 0);
  EXPECT_EQ(odd.values(), (std::vector<int16_t>{10, 10, 20, 30, 30, 40}));
  // A source rate far above the destination's skips at once, no loop.
  Samples skip(2);
  // Output frame 1 reads source frame 7, the last of the eight.
  EXPECT_EQ(SeFormat(skip.data(), src.data(), 2, 1, 16, 1, 7, 16, 1), 0);
  EXPECT_EQ(skip.values(), (std::vector<int16_t>{10, 80}));
  EXPECT_TRUE(up.GuardsIntact() && down.GuardsIntact() && odd.GuardsIntact() && skip.GuardsIntact());
}

TEST(Samples, FormatRefusalsWriteNothing) {
  struct Refusal {
    std::string name;
    int32_t dst_rate, dst_bits, dst_channels, src_bits, src_channels;
  };
  const Refusal cases[] = {
      {"8-bit output", 8000, 8, 2, 16, 2},
      {"mode below 0", 8000, 16, 2, 4, 1},
      {"mode above 7", 8000, 16, 1, 16, 3},
      {"seven channels", 8000, 16, 2, 16, 7},
      {"destination rate 0", 0, 16, 2, 16, 2},
      {"negative destination rate", -44100, 16, 1, 8, 1},
  };
  // Four frames of seven 16-bit channels need 56 bytes, so even the widest case has enough source
  // here.
  const std::vector<uint8_t> src(64, 9);
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Samples out(8, 77);
    EXPECT_EQ(SeFormat(out.data(), src.data(), 4, c.dst_rate, c.dst_bits, c.dst_channels, 8000,
                       c.src_bits, c.src_channels),
              1);
    // A refusal must leave the old contents, not zeros.
    EXPECT_EQ(out.values(), std::vector<int16_t>(8, 77));
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// ---- fade, attenuation, clear, copy, mix ----

std::vector<int16_t> RefRid(const std::vector<int16_t>& src, int32_t count, int32_t type) {
  std::vector<int16_t> out(src);
  if (type != 1 && type != 2) return out;
  // The number of frames for one gain step, with 256 steps over the whole fade. It is 0 for a
  // count of 0, which would never end the inner loop, but then the outer loop does not run.
  const double b = count / 256.0;
  double g = 1.0, c = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    // Runs as many steps as fall due in this frame: one for 256 frames, about 51 for 5 frames, and
    // sometimes none for 300. After 256 steps g is close to 2, so the factor 2 - g falls from 1 to
    // about 0.
    for (c += 1.0; c >= b; c -= b) g *= 1.002711275;
    // Both samples of a stereo frame get the same gain, so type doubles as the channel count.
    for (int32_t s = 0; s < type; ++s) {
      const size_t i = size_t(k) * type + s;
      out[i] = static_cast<int16_t>(std::trunc(src[i] * (2.0 - g)));
    }
  }
  return out;
}

TEST(Samples, FadeOut) {
  std::mt19937 gen = tw::test::TestRng(1);
  // Types 0 and 3 are not fades: the call still returns 0 but must write nothing.
  for (int32_t type : {1, 2, 0, 3}) {
    for (int32_t count : {0, 1, 5, 256, 300}) {
      SCOPED_TRACE("type " + std::to_string(type) + " count " + std::to_string(count));
      Samples src(size_t(count) * 2), dst(size_t(count) * 2, 3);
      for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<int16_t>(gen());
      const std::vector<int16_t> want =
          (type == 1 || type == 2) ? [&] {
            // Starts from the old destination and replaces only count x type samples. With type 1
            // the second half of the buffer must keep its 3s.
            std::vector<int16_t> v = dst.values();
            const std::vector<int16_t> r = RefRid(src.values(), count, type);
            for (size_t i = 0; i < size_t(count) * type; ++i) v[i] = r[i];
            return v;
          }()
                                   : dst.values();
      EXPECT_EQ(CpRid(dst.data(), src.data(), count, type), 0);
      EXPECT_EQ(dst.values(), want);
      EXPECT_TRUE(dst.GuardsIntact());
    }
  }
  // 256 frames: frame 0 already scaled once, the last nearly silent.
  Samples full(512, 20000);
  // Source and destination are the same buffer, so this also covers fading in place.
  CpRid(full.data(), full.data(), 256, 2);
  EXPECT_EQ(full[0], static_cast<int16_t>(std::trunc(20000 * (2 - 1.002711275))));
  EXPECT_EQ(full[1], full[0]);
  EXPECT_LE(std::abs(full[511]), 1);
  EXPECT_GT(full[100], full[400]);
}

TEST(Samples, LowZeroMoveAdd) {
  Samples a{-3, 3, 32767, -32768, 1, -1};
  EXPECT_EQ(CpLow(a.data(), a.data(), 3), 0);
  // Three quarters of each sample, truncated towards zero: -3 gives -2.25 and so -2, while 1 and
  // -1 both become 0. The count of 3 is in stereo frames, hence six samples.
  EXPECT_EQ(a.values(), (std::vector<int16_t>{-2, 2, 24575, -24576, 0, 0}));
  EXPECT_TRUE(a.GuardsIntact());

  Samples d{30000, -30000, 100, -100, 5, 6}, s{10000, -10000, 200, 50, 7, 8};
  EXPECT_EQ(CpAdd(d.data(), s.data(), 2), 0);
  // Sums saturate: 40000 becomes 32767 and -40000 becomes -32768. Two frames are four samples, so
  // 5 and 6 stay.
  EXPECT_EQ(d.values(), (std::vector<int16_t>{32767, -32768, 300, -50, 5, 6}));
  // Adding a buffer to itself must double it, with each sample read before it is overwritten.
  EXPECT_EQ(CpAdd(s.data(), s.data(), 3), 0);
  EXPECT_EQ(s.values(), (std::vector<int16_t>{20000, -20000, 400, 100, 14, 16}));
  EXPECT_TRUE(d.GuardsIntact() && s.GuardsIntact());

  Samples z{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CpZro(z.data(), nullptr, 2), 0);
  EXPECT_EQ(z.values(), (std::vector<int16_t>{0, 0, 0, 0, 5, 6}));
  // Zero and negative counts succeed without writing.
  EXPECT_EQ(CpZro(z.data(), nullptr, 0), 0);
  EXPECT_EQ(CpZro(z.data(), nullptr, -4), 0);
  EXPECT_EQ(z.values(), (std::vector<int16_t>{0, 0, 0, 0, 5, 6}));
  EXPECT_TRUE(z.GuardsIntact());

  Samples m(6, 9), from{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CpMov(m.data(), from.data(), 3), 0);
  EXPECT_EQ(m.values(), from.values());
  // The source is shifted by one frame, so a copy that ignored the count of 0 would change m.
  EXPECT_EQ(CpMov(m.data(), from.data() + 2, 0), 0);
  EXPECT_EQ(m.values(), from.values());
  EXPECT_TRUE(m.GuardsIntact());
}

// ---- CpMusic ----

struct Voice {
  SynthVoiceHead head{};
  std::vector<SynthPartial> partials;
  std::vector<uint32_t> words;  // the record as passed, with a guard word after it

  // Builds the record from head and partials and sets PartialCount to match. Call it again after
  // any edit, since CpMusic reads only words; it also rebuilds Active and the guard word.
  void Pack() {
    head.PartialCount = static_cast<int32_t>(partials.size());
    words.assign(tolvo::kVoiceWords + partials.size() * tolvo::kPartialWords + 1, 0xA5A5A5A5u);
    std::memcpy(words.data(), &head, sizeof head);
    if (!partials.empty()) {
      std::memcpy(words.data() + tolvo::kVoiceWords, partials.data(),
                  partials.size() * sizeof(SynthPartial));
    }
  }
  // Reads the first word of the packed record, where the call stores its result; head.Active keeps
  // the value from before the call.
  int32_t Active() const {
    int32_t a;
    std::memcpy(&a, words.data(), 4);
    return a;
  }
};

SynthPartial FlatPartial() {
  // The envelope climbs to 1000 at 0.5 s, stays level until 0.7 s and falls to 0 at 1 s, so
  // expected values can be worked out by hand.
  SynthPartial p{};
  p.Kind = 99;  // no table: wave value 1
  p.Time1 = 0.5f;
  p.Time2 = 0.6f;
  p.Time3 = 0.7f;
  p.Level1 = p.Level2 = p.Level3 = 1000.0f;
  p.Pan1 = p.Pan2 = 1.0f;
  return p;
}

Voice FlatVoice() {
  Voice v;
  v.head.Active = 1;
  v.head.Start = 0;
  v.head.Length = 100;
  v.head.Volume = 1.0f;
  v.head.Pan = 0.0f;
  v.head.Period = 10.0f;
  v.partials.push_back(FlatPartial());
  // Already packed with these defaults; a test that changes a field must pack again.
  v.Pack();
  return v;
}

// The synthesiser written out from the rules, one frame at a time.
double RefEnvelope(double h, const SynthPartial& p) {
  // Straight lines from 0 at the start through the three levels at their times and back to 0 at 1
  // second, with h in seconds. For FlatPartial, h = 0.85 gives (1 - 0.15 / 0.3) x 1000 = 500.
  const double t1 = p.Time1, t2 = p.Time2, t3 = p.Time3;
  if (h < t1) return t1 == 0 ? 0 : h / t1 * p.Level1;
  if (h < t2) {
    // Here t1 <= h < t2, so the divisor is above zero; the same holds for the next segment.
    const double x = (h - t1) / (t2 - t1);
    return (1 - x) * p.Level1 + x * p.Level2;
  }
  if (h < t3) {
    const double x = (h - t2) / (t3 - t2);
    return (1 - x) * p.Level2 + x * p.Level3;
  }
  // Past 1 second the line goes negative, and RefMusic skips such a partial. A last point at
  // exactly 1 would divide by zero.
  return t3 == 1 ? 0 : (1 - (h - t3) / (1 - t3)) * p.Level3;
}

double RefWave(const SynthPartial& p, double g) {
  // Wave is filled with 33 entries elsewhere in these tests, so a clamp to 32 keeps idx + 1
  // inside: the phase g is below 1 and idx is at most 31.
  const int n = std::min(32, std::max(0, p.TableLength));
  const int idx = static_cast<int>(g * n);
  const double f = g * n - idx;
  switch (p.Kind) {
    case 0: return p.Wave[idx];
    case 1: return (1 - f) * p.Wave[idx] + f * p.Wave[idx + 1];
    case 2: {
      // A weight that eases from 1 at f = 0 to nearly 0 at f = 1, where kind 1 goes in a straight
      // line.
      const double c = (std::cos(f * 3.141592) + 1) * 0.5;
      return c * p.Wave[idx] + (1 - c) * p.Wave[idx + 1];
    }
    case 3: return (1 - f) * p.Wave[idx];
    case 4: return f * p.Wave[idx + 1];
    default: return 1;
  }
}

// Wraps round at 16 bits where CpAdd saturates: 32768 becomes -32768.
int16_t Wrap(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// Returns the expected output and Active after the call.
std::pair<std::vector<int16_t>, int32_t> RefMusic(std::vector<int16_t> out, int32_t start,
                                                  int32_t count, float rate, float volume,
                                                  const Voice& v) {
  const SynthVoiceHead& hd = v.head;
  int32_t active = hd.Active;
  // A block that ends before the note starts changes nothing, and Active is returned as given. The
  // 64-bit sum cannot overflow.
  if (int64_t{start} + count - hd.Start < 0 || v.partials.empty() || count == 0) return {out, active};
  double gain = volume;
  for (int32_t k = 0; k < count; ++k) {
    const int64_t t = int64_t{start} + k - hd.Start;
    // The block may begin before the note; those frames keep what they hold.
    if (t < 0) continue;
    if (t >= hd.Length) {
      // The release lasts 0.04 seconds, in samples. At 1000 Hz with length 100 it is 40 samples,
      // so t = 120 has half the gain and t = 140 ends the voice.
      const double r = 0.04 * rate;
      if (t >= hd.Length + r) {
        active = 0;
        // The remaining frames keep their contents.
        break;
      }
      gain = volume * (1 - (t - hd.Length) / r);
    }
    const double h = t / double{rate};
    // Position within the note, used to slide from Pan1 to Pan2; it goes beyond 1 during the
    // release.
    const double o = double(t) / hd.Length;
    const double q = t / double{hd.Period};
    // The phase within the current period, from 0 up to but not including 1.
    const double g = q - std::floor(q);
    double first = 0, second = 0;
    for (const SynthPartial& p : v.partials) {
      // Written as a negation so that a NaN period is skipped as well as zero and negative ones.
      if (!(hd.Period > 0)) continue;
      double e = RefEnvelope(h, p);
      if (e <= 0) continue;
      e = e * hd.Volume * RefWave(p, g);
      // The mean of the partial's pan and the voice's. The two channel weights add up to 2, and a
      // pan of 1 makes them equal.
      const double pan = ((1 - o) * p.Pan1 + o * p.Pan2 + hd.Pan) * 0.5;
      first += e * (2 - pan);
      second += e * pan;
    }
    // The sum of all partials is truncated once, after the gain, and added to what the buffer
    // already holds.
    out[2 * k] = Wrap(out[2 * k] + static_cast<int64_t>(std::trunc(gain * first)));
    out[2 * k + 1] = Wrap(out[2 * k + 1] + static_cast<int64_t>(std::trunc(gain * second)));
  }
  return {out, active};
}

TEST(Music, FixedFrameValues) {
  Voice v = FlatVoice();
  Samples out(2, 10);
  // t = 250 at 1000 Hz: h = 0.25, envelope 0.25 / 0.5 x 1000 = 500; the
  // pans give p = 0.5, so 750 and 250, doubled by the call's volume.
  v.head.Length = 1000;
  v.Pack();
  EXPECT_EQ(CpMusic(out.data(), 250, 1, 1000.0f, 2.0f, v.words.data()), 0);
  EXPECT_EQ(out.values(), (std::vector<int16_t>{1510, 510}));
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_EQ(v.Active(), 1);
}

TEST(Music, PansOfOneWeighBothChannelsEqually) {
  Voice v = FlatVoice();
  v.head.Length = 1000;
  v.head.Pan = 1.0f;
  v.Pack();
  Samples out(2);
  CpMusic(out.data(), 250, 1, 1000.0f, 1.0f, v.words.data());
  // The pan is (1 + 1) / 2 = 1, so both channels get the envelope value 500 with weight 1.
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], 500);
}

TEST(Music, WaveKindsAtHalfAStep) {
  // Period 4 at t = 1: phase 0.25, so with two table entries the frame
  // lies halfway (f = 0.5) between entries 0 and 1. The envelope is
  // 0.001 / 0.5 x 500000 = 1000 and the pan weights are 1.5 and 0.5.
  struct Case {
    int32_t kind;
    int16_t first, second;
  };
  const Case cases[] = {
      {0, 30000, 10000},  // entry 0 (20 x 1000 x 1.5)
      {1, 7500, 2500},    // halfway: (20 - 10) / 2
      {2, 14, 4},         // cosine weight from cos(0.5 x 3.141592): 30 x 3.27e-7 x 1500
      {3, 15000, 5000},   // falling ramp: 0.5 x entry 0
      {4, -7500, -2500},  // rising ramp: 0.5 x entry 1
      {7, 1500, 500},     // no table: 1
  };
  for (const Case& c : cases) {
    Voice v = FlatVoice();
    // Long enough that the frame is far from the release.
    v.head.Length = 100000;
    v.head.Period = 4.0f;
    SynthPartial& p = v.partials[0];
    p.Kind = c.kind;
    p.TableLength = 2;
    p.Wave[0] = 20.0f;
    p.Wave[1] = -10.0f;
    // The cosine weights at the middle almost cancel, so only a large table value leaves something
    // above zero after truncation.
    if (c.kind == 2) p.Wave[0] = 30000.0f, p.Wave[1] = -30000.0f;
    p.Level1 = 500000.0f;
    p.Pan1 = p.Pan2 = 0.0f;  // with the voice's pan 1: p = 0.5 exactly
    v.head.Pan = 1.0f;
    v.Pack();
    Samples out(2);
    EXPECT_EQ(CpMusic(out.data(), 1, 1, 1000.0f, 1.0f, v.words.data()), 0);
    EXPECT_EQ(out[0], c.first) << "kind " << c.kind;
    EXPECT_EQ(out[1], c.second) << "kind " << c.kind;
  }
}

TEST(Music, BlockBeforeTheNoteAddsNothing) {
  Voice v = FlatVoice();
  v.head.Start = 5000;
  v.Pack();
  Samples out(64, 3);
  // The block covers samples 100 to 131, long before the start at 5000.
  EXPECT_EQ(CpMusic(out.data(), 100, 32, 1000.0f, 1.0f, v.words.data()), 0);
  EXPECT_EQ(out.values(), std::vector<int16_t>(64, 3));
  EXPECT_EQ(v.Active(), 1);
}

TEST(Music, ReleaseEndsTheVoiceAtItsFrame) {
  // Length 100 at 1000 Hz: the release lasts 40 samples, so t = 140 stops.
  Voice v = FlatVoice();
  Samples out(40);
  EXPECT_EQ(CpMusic(out.data(), 130, 20, 1000.0f, 1.0f, v.words.data()), 0);
  EXPECT_EQ(v.Active(), 0);
  // Even the quietest sample survives truncation: at t = 139 the second channel is 278 x 0.025 x
  // 0.5 = 3.475, written as 3.
  for (size_t i = 0; i < 20; ++i) EXPECT_NE(out[i], 0) << i;  // t = 130..139 sound
  for (size_t i = 20; i < 40; ++i) EXPECT_EQ(out[i], 0) << i;
  EXPECT_TRUE(out.GuardsIntact());
  // The gain falls through the release.
  EXPECT_GT(out[0], out[18]);
}

TEST(Music, RandomVoicesMatchTheReference) {
  std::mt19937 gen = tw::test::TestRng(2);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 60; ++trial) {
    Voice v;
    v.head.Active = 1;
    // Starts, lengths and block positions are drawn so that blocks can fall before the note,
    // across its start, inside it, in the release or after its end.
    v.head.Start = static_cast<int32_t>(gen() % 200);
    v.head.Length = 1 + static_cast<int32_t>(gen() % 400);
    v.head.Volume = unit(gen) * 2;
    v.head.Pan = unit(gen) - 0.5f;
    v.head.Period = 1.0f + unit(gen) * 50;
    const int np = 1 + static_cast<int>(gen() % 4);
    for (int n = 0; n < np; ++n) {
      SynthPartial p{};
      // Kinds 0 to 4 use the table; 5 takes the constant wave.
      p.Kind = static_cast<int32_t>(gen() % 6);
      p.TableLength = static_cast<int32_t>(gen() % 33);
      for (float& w : p.Wave) w = unit(gen) * 2 - 1;
      p.Time1 = unit(gen) * 0.01f;
      // The small constant keeps the times strictly rising even when the random part is 0.
      p.Time2 = p.Time1 + unit(gen) * 0.01f + 0.0001f;
      p.Time3 = p.Time2 + unit(gen) * 0.01f + 0.0001f;
      p.Level1 = unit(gen) * 20000;
      p.Level2 = unit(gen) * 20000;
      p.Level3 = unit(gen) * 20000;
      p.Pan1 = unit(gen) * 2;
      p.Pan2 = unit(gen) * 2;
      v.partials.push_back(p);
    }
    v.Pack();
    const int32_t start = static_cast<int32_t>(gen() % 700);
    const int32_t count = static_cast<int32_t>(gen() % 64);
    const float rate = 8000.0f + static_cast<float>(gen() % 40000);
    const float volume = unit(gen);
    Samples out(size_t(count) * 2);
    // Random contents show that the call adds to the buffer, and let sums wrap.
    for (size_t i = 0; i < out.size(); ++i) out.data()[i] = static_cast<int16_t>(gen());
    // Worked out before the call, which changes the output buffer.
    const auto want = RefMusic(out.values(), start, count, rate, volume, v);
    EXPECT_EQ(CpMusic(out.data(), start, count, rate, volume, v.words.data()), 0);
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_EQ(out.values(), want.first);
    EXPECT_EQ(v.Active(), want.second);
    EXPECT_TRUE(out.GuardsIntact());
    // The guard word after the last partial must survive.
    EXPECT_EQ(v.words.back(), 0xA5A5A5A5u);
  }
}

TEST(Music, BadVoiceValuesAreSkippedNotRead) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    // Applied before Pack, so each case can change partials as well as head fields.
    void (*edit)(Voice&);
    int32_t start;  // at 1000 Hz: 250 is h = 0.25, 1000 is h = 1
    bool silent;
  };
  // The first case is a control: without it, a call that never made a sound would pass all the
  // others.
  const Case cases[] = {
      {"a valid voice sounds", [](Voice&) {}, 250, false},
      {"period 0", [](Voice& v) { v.head.Period = 0.0f; }, 250, true},
      {"negative period", [](Voice& v) { v.head.Period = -3.0f; }, 250, true},
      {"period not a number", [](Voice& v) { v.head.Period = kNaN; }, 250, true},
      {"last envelope point at 1 second, h = 1",
       [](Voice& v) { v.partials[0].Time3 = 1.0f; }, 1000, true},
      {"envelope times not numbers",
       [](Voice& v) { v.partials[0].Time1 = v.partials[0].Time2 = v.partials[0].Time3 = kNaN; },
       250, true},
      {"no partials", [](Voice& v) { v.partials.clear(); }, 250, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voice v = FlatVoice();
    v.head.Length = 100000;
    c.edit(v);
    v.Pack();
    Samples out(8, 4);
    EXPECT_EQ(CpMusic(out.data(), c.start, 4, 1000.0f, 1.0f, v.words.data()), 0);
    EXPECT_EQ(out.values() == std::vector<int16_t>(8, 4), c.silent);
    EXPECT_TRUE(out.GuardsIntact());
    // A voice with bad values stays silent but is not ended.
    EXPECT_EQ(v.Active(), 1);
  }
}

TEST(Music, TableLengthIsClampedToTheTable) {
  Voice base = FlatVoice();
  base.head.Length = 100000;
  base.partials[0].Kind = 1;
  // All 33 entries differ, so using another table length would change the samples.
  for (int i = 0; i < 33; ++i) base.partials[0].Wave[i] = static_cast<float>(i + 1);
  struct Pair {
    int32_t given, same_as;
  };
  // Lengths above 32 must act as 32 and negative ones as 0. The smallest integer is written as a
  // difference because its digits alone do not fit an int.
  for (const Pair& p : {Pair{40, 32}, Pair{1 << 30, 32}, Pair{-7, 0}, Pair{-2147483647 - 1, 0}}) {
    SCOPED_TRACE(p.given);
    Voice a = base, b = base;
    a.partials[0].TableLength = p.given;
    b.partials[0].TableLength = p.same_as;
    a.Pack();
    b.Pack();
    Samples oa(40), ob(40);
    // Twenty frames at period 10 are two full cycles, so the whole phase range is read in steps of
    // a tenth.
    CpMusic(oa.data(), 100, 20, 1000.0f, 1.0f, a.words.data());
    CpMusic(ob.data(), 100, 20, 1000.0f, 1.0f, b.words.data());
    EXPECT_EQ(oa.values(), ob.values());
    EXPECT_TRUE(oa.GuardsIntact());
  }
}

}  // namespace
