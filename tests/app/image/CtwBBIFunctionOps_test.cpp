// The operations library's wrappers: which export each member calls and
// with which arguments (through the recording fake of the library table),
// the mode dispatcher, the dirty rectangle of the flood fill, the soft
// keying with its edge table, and images whose block cannot be handed on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image/CtwBBIFunction.h"
#include "app/image/function_images.h"
#include "app/image/raster_recorder.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::ExpectRgn;
using test::Flat;
using test::H;

using test::Args;
using test::RasterRecorder;

// An opacity of exactly 1.0 picks the plain export. The values just below 1, above it and below 0
// go to the flip exports, which receive the number as given, not clamped to 0..1.
TEST(CtwBBIFunctionOps, OpacityChoosesTheExport) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI dst = Noise(8, 7, 1);
  const CtwBBI src = Noise(6, 5, 2);
  struct Case {
    float reality;
    const char* plain;  // the export for the member BBIBlt
    const char* blend;  // and for BBIBltBlend
  };
  // 0.99999994f is the largest float below 1, so a comparison with a tolerance would send this row
  // to the wrong export.
  for (const Case& c : {Case{1.0f, "BBIBlt", "BBIBltBlend"},
                        Case{0.99999994f, "BBIFlip", "BBIFlipBlend"},
                        Case{1.5f, "BBIFlip", "BBIFlipBlend"},
                        Case{-0.1f, "BBIFlip", "BBIFlipBlend"}}) {
    SCOPED_TRACE(c.reality);
    rec.Clear();
    f.BBIBlt(dst, src, 1, 2, 0, 0, 0, 0, c.reality);
    const auto& blt = rec.Only(c.plain);
    // The sizes passed as 0 arrive as 6 and 5, the size of src; the flip export takes the same
    // eight arguments and the opacity as a ninth.
    std::vector<test::Arg> want = Args(H(dst), H(src), 1, 2, 6, 5, 0, 0);
    if (std::string(c.plain) == "BBIFlip") want.push_back(c.reality);
    EXPECT_EQ(blt.args, want);

    rec.Clear();
    f.BBIBltBlend(dst, src, 0, 0, 0, 0, 0, 0, c.reality);
    const auto& blend = rec.Only(c.blend);
    ASSERT_EQ(blend.args.size(), 9u);
    // Both blend exports take nine arguments, but the last differs in meaning: the opaque one gets
    // the MMX switch as -1 or 0, the flip one gets the opacity.
    EXPECT_EQ(blend.args[8], std::string(c.blend) == "BBIBltBlend"
                                 ? test::ToArg(f.MMXEnabled() ? -1 : 0)
                                 : test::ToArg(c.reality));
  }
  // Keying: exactly 1.0 keys plainly, 0.5 mixes with the level 128
  // (127.5 rounds to even), 0.25 with 64 (63.75).
  rec.Clear();
  f.BBIBltKeying(dst, src);
  EXPECT_EQ(rec.Only("BBIBltKeying").args, Args(H(dst), H(src), 0, 0, 6, 5, 0, 0));
  for (auto [reality, level] : {std::pair{0.5f, 128}, std::pair{0.25f, 64}}) {
    rec.Clear();
    f.BBIBltKeying(dst, src, 0, 0, 0, 0, 0, 0, reality);
    EXPECT_EQ(rec.Only("BBIBltKeyingFX").args, Args(H(dst), H(src), 0, 0, 6, 5, 0, 0, 1, level));
  }
}

// Each row names the export a mode must end in and the arguments that follow the shared eight, so
// a mode sent to the wrong member or a lost reality shows up in the name or in the list.
TEST(CtwBBIFunctionOps, ModeDispatcher) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const CtwBBI src = Noise(6, 5, 3);
  struct Case {
    int32_t mode;
    float reality;
    const char* name;
    std::vector<test::Arg> tail;  // arguments after the eight of the rectangle
  };
  // The switch is read from f, so the expected list holds with MMX on or off. Booleans reach the
  // library as -1 and 0.
  const int32_t mmx = f.MMXEnabled() ? -1 : 0;
  // What reality means depends on the mode: an opacity for 0, 8 and 9, a blur length for 10 and
  // 11. A length that rounds to 0 or lies below it gives an opaque copy, so 0.4 ends in BBIBlt and
  // not in BBIFlip. The unknown modes 12 and -1 act as mode 0, opacity included: -1 with 0.75
  // gives BBIFlip.
  const std::vector<Case> cases = {
      {0, 1.0f, "BBIBlt", {}},
      {0, 0.5f, "BBIFlip", Args(0.5f)},
      {1, 1.0f, "BBIBltAdd", {}},
      {2, 1.0f, "BBIBltSub", {}},
      {3, 1.0f, "BBIBltMax", {}},
      {4, 1.0f, "BBIBltMin", {}},
      {5, 1.0f, "BBIBltXor", {}},
      {6, 1.0f, "BBIBltNot", {}},
      {7, 1.0f, "BBIBltHalfBlend", {}},
      {8, 1.0f, "BBIBltBlend", Args(mmx)},
      {8, 0.5f, "BBIFlipBlend", Args(0.5f)},
      {9, 1.0f, "BBIBltKeying", {}},
      {9, 0.5f, "BBIBltKeyingFX", Args(1, 128)},
      {10, 2.5f, "BBIBltUBlur", Args(2)},  // 2.5 rounds to even
      {10, 3.5f, "BBIBltUBlur", Args(4)},
      {11, 2.5f, "BBIBltVBlur", Args(2)},
      {10, 0.4f, "BBIBlt", {}},  // length 0: a plain copy
      {11, -3.0f, "BBIBlt", {}},
      {12, 1.0f, "BBIBlt", {}},
      {-1, 1.0f, "BBIBlt", {}},
      {-1, 0.75f, "BBIFlip", Args(0.75f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " reality " << c.reality);
    // A fresh target for every row keeps the pixels drawn by one mode out of the next.
    CtwBBI dst = Noise(9, 9, 4);
    rec.Clear();
    f.BBIBltFX(dst, src, 2, 1, 3, 4, 1, 1, c.mode, c.reality);
    std::vector<test::Arg> want = Args(H(dst), H(src), 2, 1, 3, 4, 1, 1);
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(rec.Only(c.name).args, want);
    // The dirty rectangle is in target coordinates, position (2, 1) and size 3 x 4, and is
    // recorded for the fallback copies too.
    ExpectRgn(f, 2, 1, 3, 4);
  }
  // Sizes left 0: the called member takes the whole source, the dirty
  // rectangle keeps the 0 it was given.
  CtwBBI dst = Noise(9, 9, 4);
  rec.Clear();
  f.BBIBltFX(dst, src, 1, 1);
  EXPECT_EQ(rec.Only("BBIBlt").args, Args(H(dst), H(src), 1, 1, 6, 5, 0, 0));
  ExpectRgn(f, 1, 1, 0, 0);
  EXPECT_TRUE(f.Rgn()->IsZero());
  // The last source pixel (5, 4) lands at (1 + 5, 1 + 4) = (6, 5): the whole source was drawn
  // although the recorded rectangle is empty. Code that redraws by this rectangle has to pass real
  // sizes.
  EXPECT_EQ(dst.dwGetPixel(6, 5), src.dwGetPixel(5, 4));
  // One rectangle object, overwritten by later members.
  CRect* first = f.Rgn();
  // The pointer was taken before this call and now shows the new values, so a caller that needs
  // the earlier rectangle must copy it first.
  f.BBIBltFX(dst, src, 3, 3, 1, 1, 1);
  EXPECT_EQ(f.Rgn(), first);
  ExpectRgn(f, 3, 3, 1, 1);
}

// For these members an omitted size and a 0 are different things. Only the omitted one is replaced
// by an image's size, unlike the plain blits, where 0 stands for the whole source.
TEST(CtwBBIFunctionOps, OmittedSizesAgainstExplicitZero) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI dst = Noise(9, 8, 5);
  const CtwBBI src = Noise(4, 3, 6);
  rec.Clear();
  f.BBIExpandBlt(dst, src);
  EXPECT_EQ(rec.Only("BBIExpandBlt").args, Args(H(dst), H(src), 0, 0, 9, 8, 0, 0, 4, 3, 1.0f));
  rec.Clear();
  // The explicit widths stay 0 while the omitted heights are filled in, 8 from dst and 3 from src,
  // so each size gets its default on its own.
  f.BBIExpandBlt(dst, src, 1, 2, 0, std::nullopt, 1, 1, 0, std::nullopt, 0.5f);
  EXPECT_EQ(rec.Only("BBIExpandBlt").args, Args(H(dst), H(src), 1, 2, 0, 8, 1, 1, 0, 3, 0.5f));
  rec.Clear();
  f.BBILinearBlt(dst, src, 0, 0, std::nullopt, 0, 0, 0, std::nullopt, 0);
  EXPECT_EQ(rec.Only("BBILinearBlt").args, Args(H(dst), H(src), 0, 0, 9, 0, 0, 0, 4, 0));
  rec.Clear();
  // Negative target positions are handed on as they are; the wrapper neither clips them nor shifts
  // the source to match.
  f.BBILinearBlt(dst, src, -1, -2, 5, 6, 2, 1, 2, 2);
  EXPECT_EQ(rec.Only("BBILinearBlt").args, Args(H(dst), H(src), -1, -2, 5, 6, 2, 1, 2, 2));
  // The alpha blit's sizes come from Dst when omitted.
  rec.Clear();
  // The omitted width becomes 9; a default taken from the source would have given 4.
  f.BBIBltAlpha(dst, src, 0, 0, std::nullopt, 0);
  EXPECT_EQ(rec.Only("BBIBltAlpha").args, Args(H(dst), H(src), 0, 0, 9, 0, 0, 0, 0, 0, 0, 0));
  // An explicit 0 reaches the library, which draws nothing.
  const BBIBlock before = Bytes(dst);
  // Only the target width is 0 here. The omitted height still becomes 8, and one empty side is
  // enough to leave the image unchanged.
  f.BBIExpandBlt(dst, src, 0, 0, 0);
  EXPECT_EQ(Bytes(dst), before);
}

TEST(CtwBBIFunctionOps, ScaledBlitArgumentOrder) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI dst = Noise(9, 8, 7);
  const CtwBBI src = Noise(4, 3, 8);
  // Every argument distinct: the four booleans go last, after the colours.
  rec.Clear();
  // The booleans sit before the second opacity and the colours in the member but after them in the
  // export, so passing the parameters straight through would shift everything from there on.
  f.BBIExpandChooseBlt(dst, src, 1, 2, 3, 4, 0, 1, 2, 2, 0.75f, true, false, true, false, 0.5f,
                       0x101010, 0xE0E0E0, 0x0F, 0xF0, 0x123456, 0x654321);
  EXPECT_EQ(rec.Only("BBIExpandChooseBlt").args,
            Args(H(dst), H(src), 1, 2, 3, 4, 0, 1, 2, 2, 0.75f, 0.5f, 0x101010, 0xE0E0E0, 0x0F,
                 0xF0, 0x123456, 0x654321, -1, 0, -1, 0));
  rec.Clear();
  // The booleans are the reverse of the first call's, so each one has been seen both as 0 and as
  // -1. The sizes and colours show their defaults.
  f.BBIExpandChooseBlt(dst, src, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt,
                       std::nullopt, 1.0f, false, true, false, true);
  EXPECT_EQ(rec.Only("BBIExpandChooseBlt").args,
            Args(H(dst), H(src), 0, 0, 9, 8, 0, 0, 4, 3, 1.0f, 1.0f, 0, 0xFFFFFF, 0, -1, 0, 0, 0,
                 -1, 0, -1));
  // The colour blit's defaults: opacity 1, masks 0 and -1, blend on.
  rec.Clear();
  f.BBIExpandColorBlt(dst, src);
  EXPECT_EQ(rec.Only("BBIExpandColorBlt").args,
            Args(H(dst), H(src), 0, 0, 9, 8, 0, 0, 4, 3, 1.0f, 0, -1, 0, 0, 0, 0, -1));
  rec.Clear();
  // 0xFF000000 is above the largest int32_t, so this mask checks that the top bit survives the way
  // to the library. The closing false turns off the blend that is on by default.
  f.BBIExpandColorBlt(dst, src, 0, 0, 5, 5, 0, 0, 2, 2, 0.5f, 0xFF000000, 0x00FFFFFF, 1, 2, 3, 4,
                      false);
  EXPECT_EQ(rec.Only("BBIExpandColorBlt").args,
            Args(H(dst), H(src), 0, 0, 5, 5, 0, 0, 2, 2, 0.5f, 0xFF000000u, 0x00FFFFFF, 1, 2, 3,
                 4, 0));
}

TEST(CtwBBIFunctionOps, BlursWithoutLengthCopy) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  const CtwBBI src = Noise(7, 6, 9);
  const CtwBBI base = Noise(7, 6, 10);
  using Blur = void (CtwBBIFunction::*)(CtwBBI&, const CtwBBI&, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, int32_t);
  struct Case {
    Blur member;
    int32_t length;
    const char* name;
  };
  // Zero and negative lengths must end in the plain copy, and a length of 1 is already a real
  // blur. Member pointers let both directions share the checks below.
  for (const Case& c : {Case{&CtwBBIFunction::BBIBltUBlur, 0, "BBIBlt"},
                        Case{&CtwBBIFunction::BBIBltUBlur, -3, "BBIBlt"},
                        Case{&CtwBBIFunction::BBIBltVBlur, 0, "BBIBlt"},
                        Case{&CtwBBIFunction::BBIBltUBlur, 2, "BBIBltUBlur"},
                        Case{&CtwBBIFunction::BBIBltVBlur, 1, "BBIBltVBlur"}}) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.length);
    // Starting from a copy of base makes it possible to check that pixels outside the rectangle
    // were left alone.
    CtwBBI dst = base;
    rec.Clear();
    (f.*c.member)(dst, src, 1, 1, 0, 3, 0, 2, c.length);
    // The width 0 becomes the 7 of src and the height 3 stays. The length is an argument only when
    // a blur export is called.
    std::vector<test::Arg> want = Args(H(dst), H(src), 1, 1, 7, 3, 0, 2);
    if (c.length > 0) want.push_back(test::ToArg(c.length));
    EXPECT_EQ(rec.Only(c.name).args, want);
    if (c.length <= 0) {  // the rectangle copied unblurred
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x) {
          // The rectangle starts at column 1 and is 7 wide, so its last column falls off the
          // 7-column target and columns 1 to 6 remain. Source rows start at 2 and target rows at
          // 1, hence y + 1: target (1, 1) shows source (0, 2).
          const bool in = x >= 1 && y >= 1 && y < 4;
          EXPECT_EQ(dst.dwGetPixel(x, y), in ? src.dwGetPixel(x - 1, y + 1) : base.dwGetPixel(x, y));
        }
    }
  }
  // Scales take their sizes from Src, the half size from Dst.
  CtwBBI dst = Noise(3, 2, 11);
  rec.Clear();
  // The target is 3 x 2 and the source 7 x 6, so the recorded sizes tell which image they came
  // from.
  f.BBIBltUScale(dst, src, 0, 0, 0, 0, 0, 0, 1, 2);
  EXPECT_EQ(rec.Only("BBIBltUScale").args, Args(H(dst), H(src), 0, 0, 7, 6, 0, 0, 1, 2));
  rec.Clear();
  f.BBIBltVScale(dst, src, 0, 0, 0, 0, 0, 0, 3, 1);
  EXPECT_EQ(rec.Only("BBIBltVScale").args, Args(H(dst), H(src), 0, 0, 7, 6, 0, 0, 3, 1));
  rec.Clear();
  f.BBIBltHalfSize(dst, src);
  EXPECT_EQ(rec.Only("BBIBltHalfSize").args, Args(H(dst), H(src), 0, 0, 3, 2, 0, 0));
}

// No recorder is attached here; the filled pixels and the rectangle are checked directly.
TEST(CtwBBIFunctionOps, FloodFillRecordsItsBox) {
  CtwBBIFunction f;
  // One colour: everything filled, the box is the whole image.
  CtwBBI flat = Flat(3, 3, 0x11);
  f.BBIPaint(flat, 1, 1, 0x22);
  ExpectRgn(f, 0, 0, 3, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(flat.dwGetPixel(x, y), 0x22);
  CRect* rgn = f.Rgn();

  // A region of a larger image: the box is exactly its bounds; the
  // diagonal pixel at (5, 5) is not 4-connected and stays.
  CtwBBI im = Flat(8, 8, 0);
  // The first six pixels span columns 2 to 4 and rows 2 to 4, which gives the box (2, 2) with size
  // 3 x 3. (5, 5) touches (4, 4) only at a corner; counting it would stretch the box to 4 x 4.
  for (auto [x, y] : {std::pair{2, 3}, {3, 3}, {4, 3}, {3, 2}, {3, 4}, {4, 4}, {5, 5}}) {
    im.dwSetPixel(x, y, 7);
  }
  f.BBIPaint(im, 3, 3, 9);
  ExpectRgn(f, 2, 2, 3, 3);
  EXPECT_EQ(im.dwGetPixel(4, 4), 9);
  EXPECT_EQ(im.dwGetPixel(5, 5), 7);
  // The box may contain pixels that were not filled: (2, 2) lies inside it but was never part of
  // the region.
  EXPECT_EQ(im.dwGetPixel(2, 2), 0);
  EXPECT_EQ(f.Rgn(), rgn);

  // Nothing filled (the start already has the colour, or lies outside):
  // the box is the 1 x 1 rectangle at (0, 0).
  for (auto [x, y] : {std::pair{4, 4}, {-1, 0}, {8, 2}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const BBIBlock before = Bytes(im);
    f.BBIPaint(im, x, y, 9);
    // The box of the previous fill is replaced even when nothing changes, so a 1 x 1 box at the
    // origin is no proof that a pixel was painted.
    ExpectRgn(f, 0, 0, 1, 1);
    EXPECT_EQ(Bytes(im), before);
  }
}

TEST(CtwBBIFunctionOps, ColourEditsAndChannels) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  // Islands: a 2-pixel and a 5-pixel island of 1 with limit 4 -> 1 painted.
  CtwBBI im = Flat(8, 3, 0);
  im.dwSetPixel(0, 0, 1);
  im.dwSetPixel(1, 0, 1);
  for (int32_t x = 3; x < 8; ++x) im.dwSetPixel(x, 2, 1);
  rec.Clear();
  // The result counts islands, not pixels: the 2-pixel island turns to 9 and counts once, and the
  // 5-pixel one is over the limit and keeps its 1.
  EXPECT_EQ(f.BBIPaintChoose(im, 5, 9, 1, 4), 1);
  EXPECT_EQ(rec.Only("BBIPaintChoose").args, Args(H(im), 5, 9, 1, 4, 0));
  EXPECT_EQ(im.dwGetPixel(1, 0), 9);
  EXPECT_EQ(im.dwGetPixel(3, 2), 1);
  rec.Clear();
  EXPECT_EQ(f.BBIPaintChoose(im, 0), 0);
  EXPECT_EQ(rec.Only("BBIPaintChoose").args, Args(H(im), 0, 0, 0, 0, 0));

  rec.Clear();
  // The key's top byte is passed on but plays no part in the match: the pixel 0x00000009 still
  // matches 0xFF000009 and ends with alpha 0. Pixels that do not match get alpha 255, as the 0 at
  // (2, 0) shows.
  f.BBIKeying(im, static_cast<int32_t>(0xFF000009u));
  EXPECT_EQ(rec.Only("BBIKeying").args, Args(H(im), 0xFF000009u));
  EXPECT_EQ(static_cast<uint32_t>(im.dwGetPixel(0, 0)), 0x00000009u);
  EXPECT_EQ(static_cast<uint32_t>(im.dwGetPixel(2, 0)), 0xFF000000u);
  rec.Clear();
  f.BBIKeyingFilter(im);
  EXPECT_EQ(rec.Only("BBIKeyingFilter").args, Args(H(im)));
  rec.Clear();
  f.BBIAutoLevelWB(im, 3);
  f.BBIAutoLevelRGB(im, 4);
  // Two different exports were called, so the list is checked in order; the assertion stops the
  // test before a missing entry is indexed.
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].name, "BBIAutoLevelWB");
  EXPECT_EQ(rec.calls[0].args, Args(H(im), 3));
  EXPECT_EQ(rec.calls[1].name, "BBIAutoLevelRGB");
  EXPECT_EQ(rec.calls[1].args, Args(H(im), 4));

  // Channel choice defaults.
  const CtwBBI src = Noise(8, 3, 12);
  rec.Clear();
  f.BBIChooseCA(im, src);
  EXPECT_EQ(rec.Only("BBIChooseCA").args, Args(H(im), H(src), 0, 1));
  rec.Clear();
  f.BBIChooseCATR(im, src, 1, 0);
  EXPECT_EQ(rec.Only("BBIChooseCATR").args, Args(H(im), H(src), 1, 0));
  rec.Clear();
  f.BBIChooseRGBA(im, src);
  EXPECT_EQ(rec.Only("BBIChooseRGBA").args, Args(H(im), H(src), 0, 1, 2, 3));
  rec.Clear();
  f.BBILinear(im, src);
  EXPECT_EQ(rec.Only("BBILinear").args, Args(H(im), H(src)));
}

TEST(CtwBBIFunctionOps, MapsAndStencils) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI dst = Noise(9, 9, 13);
  const CtwBBI src = Noise(5, 4, 14);
  // This image is 256 x 2, unlike the 5 x 4 source, so a size default taken from the wrong image
  // would show.
  const CtwBBI cmp = Noise(256, 2, 15);
  const CtwBBI alp = Noise(5, 4, 16);
  using Map = void (CtwBBIFunction::*)(CtwBBI&, const CtwBBI&, const CtwBBI&, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t);
  // Each member is paired with the name of its export, which catches two of these look-alike
  // wrappers being swapped.
  const std::pair<Map, const char*> maps[] = {
      {&CtwBBIFunction::BBIMapUC, "BBIMapUC"},         {&CtwBBIFunction::BBIMapUCVA, "BBIMapUCVA"},
      {&CtwBBIFunction::BBIMapUDVA, "BBIMapUDVA"},     {&CtwBBIFunction::BBIMapMCUCVA, "BBIMapMCUCVA"},
      {&CtwBBIFunction::BBIMapMCUDVA, "BBIMapMCUDVA"}, {&CtwBBIFunction::BBIMapUCVC, "BBIMapUCVC"},
      {&CtwBBIFunction::BBIMapUDVC, "BBIMapUDVC"},     {&CtwBBIFunction::BBIMapUCVX, "BBIMapUCVX"},
      {&CtwBBIFunction::BBIMapUCVY, "BBIMapUCVY"},
  };
  for (const auto& [member, name] : maps) {
    SCOPED_TRACE(name);
    rec.Clear();
    (f.*member)(dst, src, cmp, 1, 2, 0, 3, 0, 1);
    EXPECT_EQ(rec.Only(name).args, Args(H(dst), H(src), H(cmp), 1, 2, 5, 3, 0, 1));
  }
  const int32_t mmx = f.MMXEnabled() ? -1 : 0;
  rec.Clear();
  f.BBIStencilFlip(dst, src, cmp);
  EXPECT_EQ(rec.Only("BBIStencilFlip").args,
            Args(H(dst), H(src), H(cmp), 0, 0, 5, 4, 0, 0, 0.0f, 0.0f, mmx));
  rec.Clear();
  // With the fourth image the export takes no MMX switch, so its list ends with the two numbers.
  // The height left 0 becomes 4.
  f.BBIStencilFlipLE(dst, src, cmp, alp, 0, 0, 2, 0, 0, 0, 0.5f, 0.25f);
  EXPECT_EQ(rec.Only("BBIStencilFlipLE").args,
            Args(H(dst), H(src), H(cmp), H(alp), 0, 0, 2, 4, 0, 0, 0.5f, 0.25f));

  // Rectangle forms: the same place in every image, no size defaults,
  // nothing for an empty rectangle.
  CRect empty;
  // A width of 0 would mean the whole source in the plain forms, so the rectangle forms have to
  // stop before calling them.
  empty.Create(2, 2, 0, 5);
  rec.Clear();
  f.BBIStencilFlipRect(dst, src, cmp, empty, 0.5f, 0.5f);
  f.BBIStencilFlipLERect(dst, src, cmp, alp, empty, 0.5f, 0.5f);
  EXPECT_TRUE(rec.calls.empty());
  CRect r;
  r.Create(1, 2, 3, 4);
  rec.Clear();
  // The corner (1, 2) is used twice, as the target and as the source position.
  f.BBIStencilFlipRect(dst, src, cmp, r, 0.5f, 0.75f);
  EXPECT_EQ(rec.Only("BBIStencilFlip").args,
            Args(H(dst), H(src), H(cmp), 1, 2, 3, 4, 1, 2, 0.5f, 0.75f, mmx));
  rec.Clear();
  f.BBIStencilFlipLERect(dst, src, cmp, alp, r);
  EXPECT_EQ(rec.Only("BBIStencilFlipLE").args,
            Args(H(dst), H(src), H(cmp), H(alp), 1, 2, 3, 4, 1, 2, 0.0f, 0.0f));

  // Signed add: sizes from its second image, opacity 1 by default.
  rec.Clear();
  f.BBIStencilAddSigned(dst, alp);
  // The export is spelled with a small s in "signed", unlike the member, and the recorded name has
  // to match that exactly.
  EXPECT_EQ(rec.Only("BBIStencilAddsigned").args, Args(H(dst), H(alp), 0, 0, 5, 4, 0, 0, 1.0f, 0));
  rec.Clear();
  f.BBIStencilAddSigned(dst, alp, 1, 1, 2, 0, 0, 0, 0.5f, 0x010203);
  EXPECT_EQ(rec.Only("BBIStencilAddsigned").args,
            Args(H(dst), H(alp), 1, 1, 2, 4, 0, 0, 0.5f, 0x010203));
}

// Edge table rows as the library reads them: row n, entries 0..n.
std::vector<int> Row(const uint8_t* table, int n) {
  return std::vector<int>(table + 256 * n, table + 256 * n + n + 1);
}

TEST(CtwBBIFunctionOps, SoftKeyingAndItsEdgeTable) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  // A red square with a stair on a key-coloured ground.
  const int32_t key = 0x00FF00;
  // The square has a sloping right edge: row 2 covers columns 2 to 4 and row 7 columns 2 to 9,
  // with key colour left on all sides.
  CtwBBI im = Flat(12, 10, key);
  for (int32_t y = 2; y < 8; ++y)
    for (int32_t x = 2; x < 3 + y; ++x) im.dwSetPixel(x, y, 0xFF0000);
  // Copied before the keying, so that the library can be run directly on the same input further
  // down.
  CtwBBI direct = im;

  rec.Clear();
  f.BBIKeyingAntiAreas(im, key);
  const auto& call = rec.Only("BBIKeyingEfect");
  ASSERT_EQ(call.args.size(), 7u);
  // The pointer is taken out of the recorded call because the record is cleared later, while the
  // table itself is still compared after the second call.
  const auto* table = static_cast<const uint8_t*>(std::get<const void*>(call.args[2]));
  EXPECT_EQ(call.args[0], test::ToArg(H(im)));
  EXPECT_EQ(std::vector<test::Arg>(call.args.begin() + 3, call.args.end()), Args(key, -1, -1, 63));
  // The work image is two pixels larger than the image.
  CtwBBI& wrk = f.Wrk(14, 12);
  EXPECT_EQ(call.args[1], test::ToArg(H(wrk)));

  // Rows given as examples, then every row against the formula in doubles.
  EXPECT_EQ(Row(table, 0), (std::vector<int>{32}));
  EXPECT_EQ(Row(table, 1), (std::vector<int>{85, 11}));
  EXPECT_EQ(Row(table, 2), (std::vector<int>{102, 51, 6}));
  EXPECT_EQ(Row(table, 3), (std::vector<int>{110, 73, 37, 5}));
  const std::vector<int> last = Row(table, 63);
  EXPECT_EQ(last[0], 127);
  EXPECT_EQ(last[1], 125);
  EXPECT_EQ(last[2], 123);
  EXPECT_EQ(last[61], 4);
  EXPECT_EQ(last[62], 2);
  EXPECT_EQ(last[63], 0);
  for (int n = 0; n < 64; ++n) {
    for (int i = 0; i < 256; ++i) {
      int want = 0;
      // Row n falls linearly and its own entry is 32 / (2n + 1): for n = 2 that is 102.4, 51.2 and
      // 6.4, stored as 102, 51 and 6. The divisor is odd, so no quotient ends in exactly one half
      // and the rounding rule for halves does not matter.
      if (i < n) want = static_cast<int>(std::lround(256.0 * (n - i) / (2 * n + 1)));
      if (i == n) want = static_cast<int>(std::lround(32.0 / (2 * n + 1)));
      ASSERT_EQ(table[256 * n + i], want) << "row " << n << " entry " << i;
    }
  }
  // 64 rows of 256 fill the indexes 0 to 16383, so the table holds at least one more byte, and
  // that byte is 0.
  EXPECT_EQ(table[16384], 0);

  // The pixels are the library's with that table.
  CtwBBI work;
  work.CreateBBI(14, 12, 0);
  // The same export is called without the wrapper, on the untouched copy and a zeroed work image,
  // so any difference in pixels would come from the wrapper.
  Tolvo().BBIKeyingEfect(direct.GetBBIHandle(), work.GetBBIHandle(), table, key, -1, -1, 63);
  EXPECT_EQ(Bytes(im), Bytes(direct));
  EXPECT_EQ(static_cast<uint32_t>(im.dwGetPixel(0, 0)) >> 24, 0u);

  // A second call keeps the table; options reach the library.
  CtwBBI again = Flat(3, 2, key);
  rec.Clear();
  f.BBIKeyingAntiAreas(again, key, false, true, 5);
  const auto& second = rec.Only("BBIKeyingEfect");
  // The same address shows that the table is reused between calls, and the smaller limit of 5 does
  // not rebuild or shorten it.
  EXPECT_EQ(second.args[2], test::ToArg(table));
  EXPECT_EQ(std::vector<test::Arg>(second.args.begin() + 3, second.args.end()),
            Args(key, 0, -1, 5));
  EXPECT_EQ(Row(table, 1), (std::vector<int>{85, 11}));
}

TEST(CtwBBIFunctionOps, SoftKeyingOfAnImageAtTheWidthLimitOnlyKeys) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  // 8190 + 2 columns would pass the row limit of the work image.
  CtwBBI wide = Flat(8190, 2, 0x0000FF);
  wide.dwSetPixel(5, 1, 0x123456);
  // Taken before the call, so a keying that resized or drew on the work image before giving up
  // would be noticed.
  CtwBBI& wrk = f.Wrk(4, 4);
  const BBIBlock wrk_before = Bytes(wrk);
  rec.Clear();
  f.BBIKeyingAntiAreas(wide, 0x0000FF);
  EXPECT_EQ(rec.Only("BBIKeying").args, Args(H(wide), 0x0000FF));
  EXPECT_EQ(static_cast<uint32_t>(wide.dwGetPixel(0, 0)), 0x000000FFu);
  // The plain keying still sets alpha: the one pixel that differs from the key becomes opaque, the
  // ground transparent.
  EXPECT_EQ(static_cast<uint32_t>(wide.dwGetPixel(5, 1)), 0xFF123456u);
  EXPECT_EQ(Bytes(wrk), wrk_before);
  // A tall image likewise.
  CtwBBI tall = Flat(1, 32766, 0x0000FF);
  rec.Clear();
  f.BBIKeyingAntiAreas(tall, 0x0000FF);
  EXPECT_EQ(rec.Only("BBIKeying").args, Args(H(tall), 0x0000FF));
}

TEST(CtwBBIFunctionOps, ImagesWithoutAUsableBlockCallNothing) {
  RasterRecorder rec;
  CtwBBIFunction f(&rec.hooks);
  CtwBBI none;
  none.SetBBI({});
  CtwBBI broken = Noise(4, 4, 3);
  BBIBlock b = Bytes(broken);
  const int16_t rows = 400;
  // The header now claims 400 rows while the bytes are still those of a 4 x 4 image, so trusting
  // it would read past the block.
  std::memcpy(b.data() + 6, &rows, 2);
  broken.SetBBI(b);
  const CtwBBI good = Noise(4, 4, 8);
  CRect r;
  r.Create(0, 0, 2, 2);
  for (CtwBBI* bad : {&none, &broken}) {
    const BBIBlock before = Bytes(*bad);
    CtwBBI other = good;
    // A marker rectangle: even a fill that paints nothing sets the box to 1 x 1, so finding the
    // sevens again proves that the fill returned before touching it.
    f.MakeRgn().Create(7, 7, 7, 7);
    rec.Clear();
    f.BBIPaint(*bad, 0, 0, 1);
    EXPECT_EQ(f.BBIPaintChoose(*bad, 5, 1, 2, 3), 0);
    f.BBIKeying(*bad, 0);
    f.BBIKeyingFilter(*bad);
    f.BBIKeyingAntiAreas(*bad, 0);
    f.BBIAutoLevelRGB(*bad, 1);
    // From here the bad image takes each role in turn, as target, source, map or alpha image,
    // since one unusable image must stop the call whatever the others are.
    f.BBIBltUBlur(*bad, good, 0, 0, 0, 0, 0, 0, 2);
    f.BBIBltVBlur(other, *bad);
    f.BBIBltHalfSize(other, *bad);
    f.BBIBltUScale(*bad, good, 0, 0, 0, 0, 0, 0, 1, 2);
    f.BBIChooseRGBA(other, *bad);
    f.BBILinear(*bad, good);
    f.BBIExpandBlt(other, *bad);
    f.BBIExpandChooseBlt(*bad, good);
    f.BBIExpandColorBlt(other, *bad);
    f.BBILinearBlt(*bad, good);
    f.BBIMapUC(other, good, *bad);
    f.BBIStencilFlip(other, *bad, good);
    f.BBIStencilFlipLE(other, good, good, *bad);
    // r is not empty, so the missing call is due to the image and not to the shortcut for empty
    // rectangles.
    f.BBIStencilFlipRect(other, good, *bad, r);
    f.BBIStencilFlipLERect(other, good, good, *bad, r);
    f.BBIStencilAddSigned(other, *bad);
    // The message is built only when the check fails, so calls[0] is not read from an empty list.
    EXPECT_TRUE(rec.calls.empty()) << rec.calls.size() << " calls, first " << rec.calls[0].name;
    ExpectRgn(f, 7, 7, 7, 7);  // the fill did not run
    EXPECT_EQ(Bytes(*bad), before);
    EXPECT_EQ(Bytes(other), Bytes(good));
    // The dispatcher still records the rectangle it was given.
    f.BBIBltFX(other, *bad, 1, 2, 3, 4, 8);
    EXPECT_TRUE(rec.calls.empty());
    ExpectRgn(f, 1, 2, 3, 4);
  }
}

}  // namespace
}  // namespace tw
