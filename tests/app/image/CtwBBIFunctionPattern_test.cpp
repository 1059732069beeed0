// Pattern script: pixel goldens of small scripts, tile sizes and grey
// levels read through the drawing calls, tiles repeated over odd image
// sizes, half-blending of later commands, commands that draw nothing, the
// alpha form, and the random script writer on a fixed generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "app/image/raster_recorder.h"
#include "image/CtwBBIFunction.h"
#include "app/image/function_images.h"
#include "platform/random_source.h"
#include "support/test_seed.h"

namespace tw {
namespace {

using test::Bytes;
using test::Px;

using test::RasterRecorder;

CtwBBI Flat(int32_t w, int32_t h, uint32_t color) {
  CtwBBI im;
  im.CreateBBI(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, static_cast<int32_t>(color));
  return im;
}

// A grey level in all four channels.
constexpr uint32_t G4(uint32_t g) { return g * 0x01010101u; }

// The image as rows of grey levels (the blue byte), after checking that
// every pixel is a grey in all four channels.
std::vector<std::vector<uint32_t>> Greys(const CtwBBI& im) {
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < im.Height(); ++y) {
    rows.emplace_back();
    for (int32_t x = 0; x < im.Width(); ++x) {
      const uint32_t p = Px(im, x, y);
      EXPECT_EQ(p, G4(p & 0xFF)) << "at " << x << ", " << y;
      rows.back().push_back(p & 0xFF);
    }
  }
  return rows;
}

using Grid = std::vector<std::vector<uint32_t>>;

TEST(CtwBBIFunctionPattern, Goldens) {
  struct Case {
    const char16_t* script;
    int32_t w, h;
    Grid want;
  };
  const Case cases[] = {
      // One gradient over the whole image: 0, 255 on top, 255, 0 below.
      {u"[box 1,1,08,80]", 8, 4,
       {{0x00, 0x24, 0x48, 0x6D, 0x91, 0xB6, 0xDA, 0xFF},
        {0x55, 0x61, 0x6D, 0x79, 0x85, 0x91, 0x9D, 0xA9},
        {0xAA, 0x9D, 0x91, 0x85, 0x79, 0x6D, 0x61, 0x54},
        {0xFF, 0xDA, 0xB6, 0x91, 0x6D, 0x48, 0x24, 0x00}}},
      // Half sides: a 4 x 2 tile repeated twice each way.
      {u"[box #5,#5,08,80]", 8, 4,
       {{0x00, 0x55, 0xAA, 0xFF, 0x00, 0x55, 0xAA, 0xFF},
        {0xFF, 0xA9, 0x54, 0x00, 0xFF, 0xA9, 0x54, 0x00},
        {0x00, 0x55, 0xAA, 0xFF, 0x00, 0x55, 0xAA, 0xFF},
        {0xFF, 0xA9, 0x54, 0x00, 0xFF, 0xA9, 0x54, 0x00}}},
      // A 2-pixel checker of black and white, in any letter case.
      {u"[tile 4,4,0F,F0]", 6, 6,
       {{0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 0},
        {255, 255, 0, 0, 255, 255},
        {255, 255, 0, 0, 255, 255},
        {0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 0}}},
      {u"[TILE 4,4,0f,f0]", 6, 6,
       {{0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 0},
        {255, 255, 0, 0, 255, 255},
        {255, 255, 0, 0, 255, 255},
        {0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 0}}},
      // A 4 x 4 checker of one pixel per cell; hexadecimal greys x 17.
      {u"[tile 4,4,0123,4567,89AB,CDEF]", 5, 4,
       {{0x00, 0x11, 0x22, 0x33, 0x00},
        {0x44, 0x55, 0x66, 0x77, 0x44},
        {0x88, 0x99, 0xAA, 0xBB, 0x88},
        {0xCC, 0xDD, 0xEE, 0xFF, 0xCC}}},
      // Three rows of three decimal greys: four quadrants of 1 x 1 on a 2 x 2
      // tile, each the top-left corner of its own gradient.
      {u"[box 2,2,012,345,678]", 3, 3,
       {{0, 32, 0}, {96, 128, 96}, {0, 32, 0}}},
      // Four rows of four: each quadrant has its own corners.
      {u"[box 2,2,0123,4567,8765,4321]", 2, 2, {{0, 64}, {255, 191}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script, c.script + std::char_traits<char16_t>::length(c.script)));
    CtwBBIFunction f;
    CtwBBI im = Flat(c.w, c.h, 0x12345678);
    f.Transer(im, c.script);
    EXPECT_EQ(Greys(im), c.want);
    EXPECT_EQ(im.Width(), c.w);
    EXPECT_EQ(im.Height(), c.h);
  }
}

TEST(CtwBBIFunctionPattern, GreyLevelsAndMissingCharacters) {
  // On a 2 x 2 image a full-size gradient shows its four corners exactly.
  struct Case {
    const char16_t* script;
    uint32_t tl, tr, bl, br;
  };
  const Case cases[] = {
      {u"[box 1,1,49,x4]", 128, 255, 0, 128},   // 4 -> 127.5 -> 128; 9 -> 287 clamped
      {u"[box 1,1,8,8]", 255, 0, 255, 0},       // missing characters are 0
      {u"[box 1,1,,]", 0, 0, 0, 0},
      {u"[box 1,1, 18 , 81 ]", 32, 255, 255, 32},  // arguments are trimmed
      {u"[tile 2,2,aF,Fz]", 170, 255, 255, 0},  // a to f as A to F; others 0
      {u"[tile 2,2,F,]", 255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script, c.script + std::char_traits<char16_t>::length(c.script)));
    CtwBBIFunction f;
    CtwBBI im = Flat(2, 2, 0x12345678);
    f.Transer(im, c.script);
    EXPECT_EQ(Greys(im), (Grid{{c.tl, c.tr}, {c.bl, c.br}}));
  }
}

// The box the first gradient of "[box <w>,<h>,08,80]" spans on a 64 x 32
// image: its far corner is (tile width - 1, tile height - 1).
TEST(CtwBBIFunctionPattern, TileSides) {
  struct Case {
    const char16_t* w;
    const char16_t* h;
    int32_t tw, th;
  };
  const Case cases[] = {
      {u"1", u"1", 64, 32},          // 1 is the whole side
      {u"#5", u"#25", 32, 8},        // "#" stands for "0."
      {u"0.25", u".5", 16, 16},
      {u"0", u"-3", 64, 32},         // not above 0: the whole side
      {u"100", u"33", 64, 32},       // above the side: the whole side
      {u"2.5", u"3.5", 2, 4},        // halves to even
      {u"1.4", u"1.5", 1, 2},
      {u"12px", u"7 ", 12, 7},       // the number the text begins with
      {u"abc", u"", 64, 32},
      {u"1e1", u"+2E+1", 10, 20},
      {u"1e999", u"1e-999", 64, 32},
      {u"0.001", u"-0", 64, 32},     // a fraction that rounds below 1
      {u"#", u"5.", 64, 5},
  };
  for (const Case& c : cases) {
    std::u16string script = u"[box ";
    script += c.w;
    script += u",";
    script += c.h;
    script += u",08,80]";
    SCOPED_TRACE(std::string(script.begin(), script.end()));
    RasterRecorder rec;
    CtwBBIFunction f(&rec.hooks);
    CtwBBI im = Flat(64, 32, 0);
    rec.Clear();
    f.Transer(im, script);
    ASSERT_FALSE(rec.calls.empty());
    const auto& box = rec.calls[0];
    ASSERT_EQ(box.name, "BBIDrawGradationBox");
    EXPECT_EQ(box.args[2], test::Args(0)[0]);
    EXPECT_EQ(box.args[3], test::Args(0)[0]);
    EXPECT_EQ(box.args[4], test::Args(c.tw - 1)[0]);
    EXPECT_EQ(box.args[5], test::Args(c.th - 1)[0]);
  }
}

TEST(CtwBBIFunctionPattern, OddHalfWidthLeavesAColumn) {
  // Half of 5 rounds to the even 2: cells cover columns 0-3 of each tile;
  // column 4 keeps what was there, in every tile.
  CtwBBIFunction f;
  CtwBBI im = Flat(12, 4, 0x11223344);
  f.Transer(im, u"[tile 5,4,0F,F0]");
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const int32_t col = x % 5;
      if (col == 4) {
        EXPECT_EQ(Px(im, x, y), 0x11223344u);
      } else {
        EXPECT_EQ(Px(im, x, y), (col / 2 + y / 2) % 2 ? G4(255) : G4(0));
      }
    }
  }
}

TEST(CtwBBIFunctionPattern, TilesRepeatOverOddSizes) {
  // Every pixel equals the pixel at its place in the corner tile.
  struct Case {
    const char16_t* script;
    int32_t w, h, tw, th;
  };
  const Case cases[] = {
      {u"[box 3,2,08,80]", 17, 9, 3, 2},
      {u"[box 5,7,012,345,678]", 23, 31, 5, 7},
      {u"[tile 6,3,0123,4567,89AB,CDEF]", 13, 40, 6, 3},
      {u"[mul 4,9,0808,84]", 9, 30, 4, 9},
      {u"[xor 7,2,08,80]", 50, 5, 7, 2},
      {u"[circle 9,9,0,48]", 19, 19, 9, 9},
      {u"[box 1.4,1.4,08,80]", 33, 21, 1, 1},
      {u"[box 2,40,08,80]", 11, 40, 2, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script, c.script + std::char_traits<char16_t>::length(c.script)));
    CtwBBIFunction f;
    CtwBBI im = Flat(c.w, c.h, 0x12345678);
    f.Transer(im, c.script);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        ASSERT_EQ(Px(im, x, y), Px(im, x % c.tw, y % c.th)) << "at " << x << ", " << y;
    EXPECT_NE(Px(im, 0, 0), 0x12345678u);
  }
}

TEST(CtwBBIFunctionPattern, RampsThroughThePen) {
  // MUL: the product of pen row 0 along x and row 1 along y; XOR: their
  // reflected sum. The pen keeps the ramps, so the expectation reads them.
  struct Case {
    const char16_t* script;
    bool mul;
  };
  for (const Case& c : {Case{u"[mul 6,5,08,8]", true}, Case{u"[xor 6,5,048,80]", false},
                        Case{u"[MUL 6,5,,9]", true}}) {
    SCOPED_TRACE(std::string(c.script, c.script + std::char_traits<char16_t>::length(c.script)));
    CtwBBIFunction f;
    CtwBBI im = Flat(6, 5, 0);
    f.Transer(im, c.script);
    const CtwBBI& pen = f.Pen();
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 6; ++x) {
        const auto X = static_cast<uint32_t>(pen.dwGetPixel(static_cast<int32_t>(x / 5.0 * 255), 0)) & 0xFF;
        const auto Y = static_cast<uint32_t>(pen.dwGetPixel(static_cast<int32_t>(y / 4.0 * 255), 1)) & 0xFF;
        const uint32_t s = X + Y;
        const uint32_t want = c.mul ? X * Y / 255 : (s < 256 ? s : 510 - s);
        EXPECT_EQ(Px(im, x, y), G4(want)) << "at " << x << ", " << y;
      }
    }
  }
  // The ramp's ends: "08" runs from 0 to 255; a single "8" from 255 to 0;
  // an empty ramp from 0 to 255.
  CtwBBIFunction f;
  CtwBBI im = Flat(4, 4, 0);
  f.Transer(im, u"[mul 4,4,08,8]");
  EXPECT_EQ(f.Pen().dwGetPixel(0, 0) & 0xFF, 0);
  EXPECT_EQ(f.Pen().dwGetPixel(255, 0) & 0xFF, 255);
  EXPECT_EQ(f.Pen().dwGetPixel(0, 1) & 0xFF, 255);
  EXPECT_EQ(f.Pen().dwGetPixel(255, 1) & 0xFF, 0);
}

TEST(CtwBBIFunctionPattern, RingFromRimToCentre) {
  // An empty ramp: black transparent at the rim, white opaque at the centre.
  CtwBBIFunction f;
  CtwBBI im = Flat(10, 10, 0x12345678);
  f.Transer(im, u"[circle 10,10,]");
  EXPECT_EQ(Px(im, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Px(im, 0, 0), 0u);  // outside the ellipse: the ring image's own 0
  uint32_t last = 0;
  for (int32_t x = 0; x <= 5; ++x) {  // brighter toward the centre
    const uint32_t p = Px(im, x, 5);
    EXPECT_EQ(p, G4(p & 0xFF));
    EXPECT_GE(p & 0xFF, last);
    last = p & 0xFF;
  }
}

TEST(CtwBBIFunctionPattern, CommandsThatDrawNothing) {
  // Wrong argument counts, unknown words, and text that is not a command.
  for (const char16_t* script :
       {u"[mul 16,16,08]", u"[mul 16,16,08,80,8]", u"[box 16,16,08,80,08,80,08]",
        u"[box 16,16,08]", u"[box 16]", u"[box]", u"[box ]", u"[tile 4,4,0F,F0,FF]",
        u"[circle 4,4]", u"[line 4,4,08,80]", u"box 1,1,08,80", u"[ box 1,1,08,80]",
        u"", u"]]][[", u"[box,1,1,08,80]"}) {
    SCOPED_TRACE(std::string(script, script + std::char_traits<char16_t>::length(script)));
    RasterRecorder rec;
    CtwBBIFunction f(&rec.hooks);
    CtwBBI im = Flat(16, 16, 0x12345678);
    const BBIBlock before = Bytes(im);
    rec.Clear();
    f.Transer(im, script);
    EXPECT_TRUE(rec.calls.empty()) << rec.calls.size() << " calls, first " << rec.calls[0].name;
    EXPECT_EQ(Bytes(im), before);
  }
}

TEST(CtwBBIFunctionPattern, LaterCommandsAreHalfBlended) {
  // Text between commands is ignored and the last command needs no "]".
  const std::u16string box = u"[box 8,8,08,80]";
  const std::u16string mul = u"[mul 8,8,08,08]";
  struct Case {
    std::u16string script;
    bool box_first;  // else the first known command draws nothing
  };
  for (const Case& c : {Case{box + u" and then " + mul, true},
                        Case{box + u"xx[mul 8,8,08,08", true},
                        Case{u"[mul 16,16,08]" + box, false}}) {
    SCOPED_TRACE(std::string(c.script.begin(), c.script.end()));
    CtwBBIFunction f;
    const CtwBBI base = Flat(8, 8, 0x40404040);
    CtwBBI got = base;
    f.Transer(got, c.script);
    // By hand: each command alone, then the library's half blend.
    CtwBBI want = base;
    if (c.box_first) {
      f.Transer(want, box);
      CtwBBI second = Flat(8, 8, 0);
      f.Transer(second, mul);
      Tolvo().BBIBltHalfBlend(want.GetBBIHandle(), second.GetBBIHandle(), 0, 0, 8, 8, 0, 0);
    } else {
      CtwBBI second = Flat(8, 8, 0);
      f.Transer(second, box);
      Tolvo().BBIBltHalfBlend(want.GetBBIHandle(), second.GetBBIHandle(), 0, 0, 8, 8, 0, 0);
    }
    EXPECT_EQ(Bytes(got), Bytes(want));
  }
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI im = Flat(8, 8, 0);
  rec.Clear();
  f.Transer(im, box + mul + mul);
  int blends = 0;
  for (const auto& call : rec.calls) blends += call.name == "BBIBltHalfBlend";
  EXPECT_EQ(blends, 2);
  EXPECT_EQ(rec.calls.back().name, "BBIBltHalfBlend");
}

TEST(CtwBBIFunctionPattern, AlphaFormKeepsTheColour) {
  CtwBBIFunction f;
  CtwBBI im = Flat(6, 6, 0x80112233);
  f.TranserAlpha(im, u"[tile 4,4,0F,F0]");
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const uint32_t a = (x / 2 + y / 2) % 2 ? 0xFF000000u : 0u;
      EXPECT_EQ(Px(im, x, y), a | 0x112233u) << "at " << x << ", " << y;
    }
  }
}

TEST(CtwBBIFunctionPattern, UnusableImageIsLeftAlone) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI none;
  none.SetBBI({});
  CtwBBI broken = Flat(4, 4, 0x12345678);
  BBIBlock b = Bytes(broken);
  const int16_t rows = 400;  // more rows than the block holds
  std::memcpy(b.data() + 6, &rows, 2);
  broken.SetBBI(b);
  for (CtwBBI* bad : {&none, &broken}) {
    const BBIBlock before = Bytes(*bad);
    rec.Clear();
    f.Transer(*bad, u"[box 1,1,08,80][tile 4,4,0F,F0]");
    f.TranserAlpha(*bad, u"[box 1,1,08,80]");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(Bytes(*bad), before);
  }
}

// A generator that hands out queued numbers first, then seeded ones.
class QueuedRandom : public RandomSource {
 public:
  explicit QueuedRandom(uint32_t seed) : rng_(seed) { SetGeneralRandom(this); }
  ~QueuedRandom() override { SetGeneralRandom(nullptr); }
  QueuedRandom(const QueuedRandom&) = delete;
  QueuedRandom& operator=(const QueuedRandom&) = delete;

  // Queues the number that makes Math_Rnd(lo, hi) give v.
  void Pick(int32_t v, int32_t lo, int32_t hi) {
    queue_.push_back(static_cast<float>((v - lo + 0.5) / (hi - lo + 1.0)));
  }
  float Next() override {
    if (queue_.empty()) return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
    const float r = queue_.front();
    queue_.pop_front();
    return r;
  }
  void Seed(uint32_t seed) override { rng_.seed(seed); }
  bool Drained() const { return queue_.empty(); }

 private:
  std::mt19937 rng_;
  std::deque<float> queue_;
};

TEST(CtwBBIFunctionPattern, RandomScriptText) {
  CtwBBIFunction f;
  QueuedRandom rnd(test::SeedFor(1));
  rnd.Pick(1, 0, 2);    // two commands
  rnd.Pick(10, 2, 24);  // v = 40
  rnd.Pick(0, 0, 8);    // box of v x 40 by v x 30, v now 20
  for (int32_t d : {1, 2, 3, 4, 5, 6, 7, 8, 0}) rnd.Pick(d, 0, 8);
  rnd.Pick(4, 0, 8);    // tile with two random sides
  rnd.Pick(3, 1, 16);
  rnd.Pick(16, 1, 16);
  for (int32_t d : {0, 15, 10, 5, 1, 2, 3, 4, 9, 11, 12, 13, 14, 6, 7, 8}) rnd.Pick(d, 0, 15);
  EXPECT_EQ(f.TranserGetRndScript(),
            u"[box  800, 600,123,456,780][tile  12, 64,0FA5,1234,9BCD,E678]");
  EXPECT_TRUE(rnd.Drained());

  rnd.Pick(0, 0, 2);    // one command
  rnd.Pick(2, 2, 24);   // v = 8
  rnd.Pick(7, 0, 8);    // XOR with two numbers 8..160
  rnd.Pick(0, 0, 152);
  rnd.Pick(152, 0, 152);
  for (int32_t d : {8, 8, 0, 0, 4, 4}) rnd.Pick(d, 0, 8);
  EXPECT_EQ(f.TranserGetRndScript(), u"[XOR 8,160,880,044]");
  EXPECT_TRUE(rnd.Drained());
}

TEST(CtwBBIFunctionPattern, RandomScriptsAreAccepted) {
  // One to three commands, each of which draws: on a grey image every
  // command alone changes the corner pixel, which no grey can keep.
  CtwBBIFunction f;
  QueuedRandom rnd(test::SeedFor(2));
  for (int i = 0; i < 200; ++i) {
    const std::u16string script = f.TranserGetRndScript();
    SCOPED_TRACE(std::string(script.begin(), script.end()));
    size_t commands = 0;
    for (size_t at = 0; (at = script.find(u'[', at)) != std::u16string::npos; ++at) {
      const size_t end = script.find(u']', at);
      ASSERT_NE(end, std::u16string::npos);
      ++commands;
      CtwBBI im = Flat(40, 30, 0x12345678);
      f.Transer(im, script.substr(at, end - at + 1));
      EXPECT_NE(Px(im, 0, 0), 0x12345678u);
    }
    EXPECT_GE(commands, 1u);
    EXPECT_LE(commands, 3u);
  }
}

}  // namespace
}  // namespace tw
