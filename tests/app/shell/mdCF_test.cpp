/*
 * Checks the binary configuration format and the default colour palette, first as bytes in memory
 * and then through real files. Most tests send a record through EncodeConfig, often patch the
 * resulting bytes, and look at what DecodeConfig returns: a record, with out-of-range values
 * pulled to a limit, or nothing when the bytes are inconsistent. The layout test ties the offset
 * constants to real output, and later tests rely on them to know which byte to patch. The disk
 * tests add ReadConfig, LoadConfig, WriteConfig and SaveConfig, where unreadable input gives the
 * defaults instead of an error. They share the global AppConfig and the registered ConfigLocation,
 * so both have to be put back between tests.
 */
#include "shell/mdCF.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/util/util_fixture.h"
#include "platform/window.h"
#include "support/test_seed.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Offsets in the file of a record whose strings are all empty.
constexpr size_t kEmptyRecordBytes = 2950;
// 34 is the head: a 4-byte tag, six 4-byte numbers and three 2-byte flags (4 + 24 + 6). The next 4
// are the length prefixes of two empty strings. The 52 covers eight numbers, the 4-byte zoom and
// the four numbers in front of ToolGrid (32 + 4 + 16), giving offset 90.
constexpr size_t kToolGridOffset = 34 + 4 + 52;
// Passes ToolGrid itself (52 + 4 = 56), then two 2-byte flags and Interpolation, which gives 102.
constexpr size_t kAnchorOffset = 34 + 4 + 56 + 8;
// The 4 bytes of Anchor end at 106. Seventeen empty strings (34 bytes), one flag (2) and four more
// empty strings (8) bring the head to 150.
constexpr size_t kFirstItemOffset = 150;
// One 2-byte flag, six 4-byte numbers and the 2-byte dimension count d. An array that has been
// sized adds its descriptor and elements after d, so fixed steps of 28 hold only while the items
// before are unsized.
constexpr size_t kItemBytes = 28;  // fields and d = 0

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  // Low byte first. The top byte is widened to unsigned before the shift, so a value of 0x80 or
  // more can reach bit 31 without overflowing a signed int.
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}
int16_t I16At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  // Overwrites four bytes in place and does not grow the vector, so at + 3 must already exist. The
  // cast to unsigned makes the shift of a negative value bring in zeros.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void PutI16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// A record with every member set to something other than its zero value,
// within the ranges the reader keeps, and ToolGrid 0.
AppConfigRecord FullRecord() {
  AppConfigRecord c;
  c.Color = 0x123456;
  c.BKColor = 0xFEDCBA;
  // 99 is the highest Tool the reader keeps. ToolSize 20, RightButtonMode 3, Interpolation 2 and
  // Anchor 8 sit on their upper limits too, so a limit set one too low would break the round trip.
  c.Tool = 99;
  c.ToolSize = 20;
  c.NewSize = {640, 3};
  c.SDI = true;
  c.FullScreen = false;
  c.Maximized = true;
  c.ExpandFilterParams = u"4;16;8;2;12;12;23";
  c.FilterValues = u" .5, 1,";
  c.SpareLong = -7;
  c.RightButtonMode = 3;
  c.NoSave2Bit = 1;
  c.NoSave8Bit = 0;
  c.NoSave24Bit = 1;
  c.ViewTiling = 1;
  c.ViewMirroring = 0;
  c.ViewAntiAreasColorkey = 1;
  // 2.75 has an exact binary form, so the value read back can be compared with ==.
  c.ItemZoom = 2.75f;
  c.FillMode = 2;
  c.AddBlend = 1;
  c.Seamless = 1;
  c.Reference = 0;
  c.SizeOptions = {true, false, 2, 8};
  // The texts grow by one character per index, so two entries that changed places would not
  // compare equal.
  for (size_t i = 0; i < c.SpareTexts.size(); ++i) c.SpareTexts[i] = u"spare" + std::u16string(i, u'x');
  c.AnimePaletteSettings = u"アニメ;1;2;3";
  c.AnimePaletteOpen = true;
  c.SpareText1 = u"一";
  c.SpareText2 = u"";
  c.SpareText3 = u"ｶﾀｶﾅ";
  c.SpareText4 = u"\\path\\名前";
  for (int i = 0; i < kItemCount; ++i) {
    ItemSetting& it = c.Items[i];
    it.Visible = i % 3 == 0;
    it.Key = i;
    it.Left = i * 7 - 50;
    it.Top = i * 3;
    it.Width = 100 + i;
    it.Height = 200 - i;
    // DataCount is chosen without regard to the size of Data: item 12 says 2 but holds four
    // strings. The round trip therefore also shows that the reader takes the two separately.
    it.DataCount = i % 5;
  }
  // Both bounds are inclusive, so 0 to 3 makes four elements. The empty second one must survive as
  // an element of its own.
  c.Items[12].Data.Resize(0, 3);
  c.Items[12].Data.Items = {u"5", u"", u"7", u"筆"};
  // Equal bounds make a single element, here at index -2, which checks that a negative lower bound
  // is kept.
  c.Items[13].Data.Resize(-2, -2);
  c.Items[13].Data.Items[0] = u"16777215";
  // Differs from an array that was never sized: the file has to carry d = 1 with a count of 0, or
  // Sized would come back false.
  c.Items[20].Data.Sized = true;  // sized, but no elements
  c.Items[20].Data.LowerBound = 9;
  c.Items[99].Data.Resize(1, 1);
  c.Items[99].Data.Items[0] = u"last";
  return c;
}

// Every scalar member distinct, every string empty: the head of the file
// spelled out field by field, then 100 items of 28 bytes.
TEST(ConfigFileTest, EmptyRecordIsTheFixedLayout) {
  AppConfigRecord c;
  // Repeating one byte four times makes each number easy to spot in a dump, and a swapped pair of
  // fields shows at once. Byte order is settled elsewhere, by the tag, the zoom and the item
  // numbers.
  int32_t next = 0x01010101;
  // Nearly all of these values are far outside what the reader keeps. That does no harm here,
  // because the encoder writes members as they are and the limits are applied on reading.
  for (int32_t* v : {&c.Color, &c.BKColor, &c.Tool, &c.ToolSize, &c.NewSize.Width,
                     &c.NewSize.Height, &c.SpareLong, &c.RightButtonMode, &c.NoSave2Bit,
                     &c.NoSave8Bit, &c.NoSave24Bit, &c.ViewTiling, &c.ViewMirroring,
                     &c.ViewAntiAreasColorkey, &c.FillMode, &c.AddBlend, &c.Seamless,
                     &c.Reference, &c.ToolGrid, &c.SizeOptions.Interpolation,
                     &c.SizeOptions.Anchor}) {
    *v = next;
    next += 0x01010101;
  }
  c.FullScreen = true;
  c.SizeOptions.ScaleImage = true;
  c.ItemZoom = 1.5f;  // 0x3FC00000
  for (int i = 0; i < kItemCount; ++i) {
    // The ranges are 1000 apart with 100 items, so no two of the last five numbers coincide in any
    // item. The empty braces leave Data unsized.
    c.Items[i] = {i % 2 == 1, i, 1000 + i, 2000 + i, 3000 + i, 4000 + i, 5000 + i, {}};
  }

  std::vector<uint8_t> want;
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) want.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  };
  auto i16 = [&](int16_t v) {
    want.push_back(static_cast<uint8_t>(v));
    want.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  };
  i32(160);
  for (int32_t v : {c.Color, c.BKColor, c.Tool, c.ToolSize, c.NewSize.Width, c.NewSize.Height}) i32(v);
  // A true flag is stored as -1, that is FF FF, and a false one as 0.
  i16(0), i16(-1), i16(0);  // SDI, FullScreen, Maximized
  i16(0), i16(0);           // two empty strings
  for (int32_t v : {c.SpareLong, c.RightButtonMode, c.NoSave2Bit, c.NoSave8Bit, c.NoSave24Bit,
                    c.ViewTiling, c.ViewMirroring, c.ViewAntiAreasColorkey})
    i32(v);
  // The zoom goes out as the raw bits of the float, low byte first: 00 00 C0 3F.
  i32(0x3FC00000);
  for (int32_t v : {c.FillMode, c.AddBlend, c.Seamless, c.Reference, c.ToolGrid}) i32(v);
  i16(0), i16(-1), i32(c.SizeOptions.Interpolation), i32(c.SizeOptions.Anchor);
  for (int k = 0; k < 16 + 1; ++k) i16(0);  // SpareTexts, AnimePaletteSettings
  i16(0);                                   // AnimePaletteOpen
  for (int k = 0; k < 4; ++k) i16(0);       // SpareText1..4
  // Checks the expected bytes against the constant before the items are added, so a miscounted
  // head is reported here and not as a mismatch somewhere in the items.
  ASSERT_EQ(want.size(), kFirstItemOffset);
  for (int i = 0; i < kItemCount; ++i) {
    i16(i % 2 == 1 ? -1 : 0);
    for (int32_t v : {i, 1000 + i, 2000 + i, 3000 + i, 4000 + i, 5000 + i}) i32(v);
    i16(0);  // Data never sized: d = 0 and nothing else
  }
  ASSERT_EQ(want.size(), kEmptyRecordBytes);

  const std::vector<uint8_t> b = EncodeConfig(c);
  ASSERT_EQ(b.size(), kEmptyRecordBytes);
  for (size_t k = 0; k < b.size(); ++k) ASSERT_EQ(b[k], want[k]) << "byte " << k;
  // Confirms the two hand-computed offsets against real output. The ToolGrid test further down
  // depends on the first of them.
  EXPECT_EQ(I32At(b, kToolGridOffset), c.ToolGrid);
  EXPECT_EQ(I32At(b, kAnchorOffset), c.SizeOptions.Anchor);
}

TEST(ConfigFileTest, EncodeThenDecodeIsTheIdentity) {
  const AppConfigRecord full = FullRecord();
  std::optional<AppConfigRecord> back = DecodeConfig(EncodeConfig(full));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == full);
  EXPECT_EQ(back->Items[12].Data.Items[3], u"筆");
  EXPECT_EQ(back->Items[13].Data.LowerBound, -2);
  EXPECT_TRUE(back->Items[20].Data.Sized);
  EXPECT_TRUE(back->Items[20].Data.Items.empty());

  AppConfigRecord defaults;
  SetDefaultConfig(defaults);
  // The defaults carry the full palette array and have to lie inside the reader's limits,
  // otherwise decoding would change them.
  back = DecodeConfig(EncodeConfig(defaults));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == defaults);
}

TEST(ConfigFileTest, PaletteArrayIsOneDimensionOf10001) {
  AppConfigRecord c;
  SetDefaultConfig(c);
  const std::vector<uint8_t> b = EncodeConfig(c);
  // Items 0..10 are empty; item 11's array starts after its 26 bytes.
  const size_t at = kFirstItemOffset + 11 * kItemBytes + 26;
  // DataCount is the last number before d, hence 4 bytes back. It says 10000 while the array holds
  // 10001 elements, since the bounds 0 and 10000 are both included.
  EXPECT_EQ(I32At(b, at - 4), 10000);  // DataCount
  // The descriptor takes ten bytes: d = 1, the element count, then the lower bound. The elements
  // follow directly, each a 2-byte length and its text, so cell 0 has its length at at + 10 and
  // its one character at at + 12.
  EXPECT_EQ(I16At(b, at), 1);
  EXPECT_EQ(I32At(b, at + 2), 10001);
  EXPECT_EQ(I32At(b, at + 6), 0);
  EXPECT_EQ(I16At(b, at + 10), 1);  // cell 0: "0"
  EXPECT_EQ(b[at + 12], '0');
}

TEST(ConfigFileTest, StringsStoreTheirCp932ByteLength) {
  AppConfigRecord c;
  c.ExpandFilterParams = u"あｱa";  // 82 A0, B1, 61
  c.FilterValues = u"日本";        // 93 FA, 96 7B
  const std::vector<uint8_t> b = EncodeConfig(c);
  // The two length prefixes are already part of the empty record, so just the text adds bytes: 2 +
  // 1 + 1 for the first string and 2 + 2 for the second.
  ASSERT_EQ(b.size(), kEmptyRecordBytes + 8);
  // The prefix counts bytes and not characters: three characters give 4. The second prefix moves
  // from 36 to 40 because of the text in front of it.
  EXPECT_EQ(I16At(b, 34), 4);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 36, b.begin() + 40),
            (std::vector<uint8_t>{0x82, 0xA0, 0xB1, 0x61}));
  EXPECT_EQ(I16At(b, 40), 4);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 42, b.begin() + 46),
            (std::vector<uint8_t>{0x93, 0xFA, 0x96, 0x7B}));
}

TEST(ConfigFileTest, OverlongStringIsCutAtACharacterBoundary) {
  // The length prefix has 16 bits, so at most 65535 bytes of a string can be stored. A two-byte
  // character that would straddle that limit has to be dropped whole, which is why some cases stop
  // at 65534.
  struct Case {
    std::u16string text;
    size_t stored;
  } cases[] = {
      {std::u16string(70000, u'a'), 65535},
      {std::u16string(65535, u'a'), 65535},
      {std::u16string(40000, u'あ'), 65534},                // 2 bytes each
      {u"a" + std::u16string(40000, u'あ'), 65535},         // 1 + 2 * 32767
      {u"ab" + std::u16string(40000, u'あ'), 65534},        // 2 + 2 * 32766
      {std::u16string(32767, u'あ') + u"ｱｱ", 65535},        // the half-width one fits
  };
  for (const Case& k : cases) {
    AppConfigRecord c;
    c.AnimePaletteSettings = k.text;
    // This flag comes straight after the string in the file. If the prefix and the bytes written
    // disagreed, the reader would take it from the wrong place.
    c.AnimePaletteOpen = true;
    const std::vector<uint8_t> b = EncodeConfig(c);
    const std::optional<AppConfigRecord> back = DecodeConfig(b);
    ASSERT_TRUE(back.has_value()) << k.text.size();
    EXPECT_EQ(b.size(), kEmptyRecordBytes + k.stored) << k.text.size();
    // The fields after it are where they belong.
    EXPECT_TRUE(back->AnimePaletteOpen);
    // Compares with a prefix of the input as long as what came back, so the text may be shortened
    // but not altered. How much was stored is settled by the size check above.
    EXPECT_EQ(back->AnimePaletteSettings, k.text.substr(0, back->AnimePaletteSettings.size()));
  }
}

TEST(ConfigFileTest, ToolGridIsZeroAfterEveryRead) {
  AppConfigRecord small;
  small.ToolGrid = 50;
  const std::vector<uint8_t> b = EncodeConfig(small);
  // The writer does store the value; it is the reader that drops it. The pair of checks shows on
  // which side the 50 becomes 0.
  EXPECT_EQ(I32At(b, kToolGridOffset), 50);
  std::optional<AppConfigRecord> back = DecodeConfig(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ToolGrid, 0);

  AppConfigRecord c = FullRecord();
  c.ToolGrid = 50;
  back = DecodeConfig(EncodeConfig(c));
  ASSERT_TRUE(back.has_value());
  // With ToolGrid cleared the two records must match, so dropping it is the one difference reading
  // makes.
  c.ToolGrid = 0;
  EXPECT_TRUE(*back == c);
}

TEST(ConfigFileTest, ReadValuesAreBroughtIntoRange) {
  // Each case plants one bad value, which the encoder passes through unchanged, and names the
  // value the reader must turn it into. Numbers go to the nearest limit (150 to 99, -3 to 0),
  // while a zoom that is not finite becomes 0.
  struct Case {
    const char* what;
    void (*set)(AppConfigRecord&);
    bool (*check)(const AppConfigRecord&);
  } cases[] = {
      {"Tool high", [](AppConfigRecord& c) { c.Tool = 150; }, [](const AppConfigRecord& c) { return c.Tool == 99; }},
      {"Tool low", [](AppConfigRecord& c) { c.Tool = -3; }, [](const AppConfigRecord& c) { return c.Tool == 0; }},
      {"ToolSize 0", [](AppConfigRecord& c) { c.ToolSize = 0; }, [](const AppConfigRecord& c) { return c.ToolSize == 1; }},
      {"ToolSize 21", [](AppConfigRecord& c) { c.ToolSize = 21; }, [](const AppConfigRecord& c) { return c.ToolSize == 20; }},
      {"RightButtonMode", [](AppConfigRecord& c) { c.RightButtonMode = 7; }, [](const AppConfigRecord& c) { return c.RightButtonMode == 3; }},
      {"FillMode", [](AppConfigRecord& c) { c.FillMode = INT32_MIN; }, [](const AppConfigRecord& c) { return c.FillMode == 0; }},
      {"Interpolation", [](AppConfigRecord& c) { c.SizeOptions.Interpolation = 5; }, [](const AppConfigRecord& c) { return c.SizeOptions.Interpolation == 2; }},
      {"Anchor", [](AppConfigRecord& c) { c.SizeOptions.Anchor = 9; }, [](const AppConfigRecord& c) { return c.SizeOptions.Anchor == 8; }},
      {"ItemZoom NaN", [](AppConfigRecord& c) { c.ItemZoom = std::nanf(""); }, [](const AppConfigRecord& c) { return c.ItemZoom == 0; }},
      {"ItemZoom inf", [](AppConfigRecord& c) { c.ItemZoom = -std::numeric_limits<float>::infinity(); }, [](const AppConfigRecord& c) { return c.ItemZoom == 0; }},
  };
  for (const Case& k : cases) {
    AppConfigRecord c = FullRecord();
    k.set(c);
    const std::optional<AppConfigRecord> back = DecodeConfig(EncodeConfig(c));
    ASSERT_TRUE(back.has_value()) << k.what;
    EXPECT_TRUE(k.check(*back)) << k.what;
    // Everything else as written.
    AppConfigRecord rest = *back;
    AppConfigRecord want = FullRecord();
    // The members the cases touch are set back to their original values, so the final comparison
    // covers the rest of the record. One bad number must not cause the file to be refused or other
    // fields to be reset.
    rest.Tool = want.Tool;
    rest.ToolSize = want.ToolSize;
    rest.RightButtonMode = want.RightButtonMode;
    rest.FillMode = want.FillMode;
    rest.SizeOptions = want.SizeOptions;
    rest.ItemZoom = want.ItemZoom;
    EXPECT_TRUE(rest == want) << k.what;
  }
}

// A screen of a given size in pixels at 15 twips per pixel.
class FixedDesktop final : public platform::Desktop {
 public:
  FixedDesktop(int32_t w, int32_t h) : w_(w), h_(h) {}
  // The width is in twips: 1280 pixels give 19200.
  double ScreenWidthTwips() override { return w_ * 15.0; }
  double ScreenHeightTwips() override { return h_ * 15.0; }

 private:
  int32_t w_, h_;
};

TEST(ConfigFileTest, HugeGeometryIsBroughtWithinTheDesktop) {
  struct Case {
    const char* what;
    // With no desktop registered, the reader is expected to use 8192 x 8192 pixels as its bounds.
    bool screen;
    int32_t w, h;  // the desktop the sizes are bounded by
  } cases[] = {{"a 1280 x 1024 screen", true, 1280, 1024}, {"no screen", false, 8192, 8192}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FixedDesktop desk(k.w, k.h);
    // The object is registered by address and lives for one pass of the loop.
    if (k.screen) platform::SetDesktop(&desk);
    AppConfigRecord c = FullRecord();
    for (ItemSetting& it : c.Items) {
      // Sizes are limited in pixels but positions in twips, in either direction. On the 1280 x
      // 1024 screen Width becomes 1280, Left 1280 * 15 = 19200 and Top -1024 * 15 = -15360.
      it.Width = it.Height = INT32_MAX;
      it.Left = INT32_MAX;
      it.Top = INT32_MIN;
    }
    c.Items[3].Width = -5;
    c.NewSize = {INT32_MAX, INT32_MAX};
    std::optional<AppConfigRecord> back = DecodeConfig(EncodeConfig(c));
    // A second decode is needed to see the lower limits, since a record has one NewSize. Both
    // INT32_MIN and 0 must come back as 1.
    c.NewSize = {INT32_MIN, 0};
    const std::optional<AppConfigRecord> low = DecodeConfig(EncodeConfig(c));
    // Unregisters the desktop before the assertions below, because a failing ASSERT leaves the
    // function at once and would leave a pointer to a destroyed object behind.
    platform::SetDesktop(nullptr);
    ASSERT_TRUE(back.has_value());
    ASSERT_TRUE(low.has_value());
    for (int i = 0; i < kItemCount; ++i) {
      const ItemSetting& it = back->Items[i];
      EXPECT_EQ(it.Width, i == 3 ? 0 : k.w) << i;
      EXPECT_EQ(it.Height, k.h) << i;
      EXPECT_EQ(it.Left, k.w * 15) << i;
      EXPECT_EQ(it.Top, -k.h * 15) << i;
    }
    // The limits of NewSize, 1 to 8191 by 1 to 32767, are the same in both cases and so do not
    // depend on the screen.
    EXPECT_EQ(back->NewSize.Width, 8191);
    EXPECT_EQ(back->NewSize.Height, 32767);
    EXPECT_EQ(low->NewSize.Width, 1);
    EXPECT_EQ(low->NewSize.Height, 1);
    // Everything else as written.
    AppConfigRecord rest = *back;
    const AppConfigRecord want = FullRecord();
    rest.Items = want.Items;
    rest.NewSize = want.NewSize;
    EXPECT_TRUE(rest == want);
  }
}

TEST(ConfigFileTest, EveryTruncationIsRefused) {
  AppConfigRecord c = FullRecord();
  const std::vector<uint8_t> b = EncodeConfig(c);
  // Tries every length from 0 to one byte short. A cut in the middle of a field, a string or an
  // array must give no record at all, not a partly filled one.
  for (size_t n = 0; n < b.size(); ++n)
    ASSERT_FALSE(DecodeConfig(std::span(b.data(), n)).has_value()) << "length " << n;
  std::vector<uint8_t> longer = b;
  for (int i = 0; i < 300; ++i) longer.push_back(static_cast<uint8_t>(i * 37));
  const std::optional<AppConfigRecord> back = DecodeConfig(longer);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == c);  // bytes after the last item are not read
}

TEST(ConfigFileTest, InconsistentFieldsAreRefused) {
  const size_t d0 = kFirstItemOffset + 26;  // item 0's dimension count
  struct Case {
    const char* what;
    // The second argument passes in d0, since a lambda that captures a local could not convert to
    // a plain function pointer. The two cases with a bad d show that just 0 and 1 are accepted;
    // the string cases use lengths that do not fit, explained by the numbers: -1 reads as 65535
    // with 2914 bytes left, and size - 38 is 2912, which swallows exactly all that remains and
    // leaves nothing for SpareLong.
    void (*edit)(std::vector<uint8_t>&, size_t);
  } cases[] = {
      {"tag 161", [](std::vector<uint8_t>& b, size_t) { PutI32(b, 0, 161); }},
      {"tag 0", [](std::vector<uint8_t>& b, size_t) { PutI32(b, 0, 0); }},
      {"d = 2", [](std::vector<uint8_t>& b, size_t at) { PutI16(b, at, 2); }},
      {"d = -1", [](std::vector<uint8_t>& b, size_t at) { PutI16(b, at, -1); }},
      {"string past the end", [](std::vector<uint8_t>& b, size_t) { PutI16(b, 34, -1); }},
      {"string runs into the next fields",
       [](std::vector<uint8_t>& b, size_t) { PutI16(b, 36, static_cast<int16_t>(b.size() - 38)); }},
  };
  const std::vector<uint8_t> good = EncodeConfig(AppConfigRecord{});
  for (const Case& k : cases) {
    std::vector<uint8_t> b = good;
    k.edit(b, d0);
    EXPECT_FALSE(DecodeConfig(b).has_value()) << k.what;
  }

  // An array descriptor at item 0: d = 1, count, lower bound, and what
  // follows in the file.
  struct ArrayCase {
    const char* what;
    int32_t count;
    int32_t lower;
    bool accepted;
  } arrays[] = {
      {"negative count", -1, 0, false},
      {"count beyond the bytes there", 1 << 30, 0, false},
      {"count of half the rest plus one", -2, 0, false},  // filled in below
      {"last index past 32 bits", 2, INT32_MAX, false},
      {"last index at the 32-bit limit", 1, INT32_MAX, true},
      {"no elements", 0, -5, true},
  };
  // Swaps the 2-byte d of item 0 for a ten-byte descriptor plus elements and keeps the rest of the
  // file behind it.
  for (ArrayCase& k : arrays) {
    std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<long>(d0));
    const std::vector<uint8_t> tail(good.begin() + static_cast<long>(d0) + 2, good.end());
    std::vector<uint8_t> desc(10);
    PutI16(desc, 0, 1);
    int32_t count = k.count;
    std::vector<uint8_t> elements;
    // An empty string is just a zero prefix, so 2 * count zero bytes are count valid elements.
    // Refused cases get none.
    if (k.accepted) elements.assign(static_cast<size_t>(2 * count), 0);
    // -2 stands for a count worked out here. The tail is 2950 - 178 = 2772 bytes and an element
    // needs at least 2, so 1387 elements would need 2774 and cannot fit.
    if (count == -2) count = static_cast<int32_t>((elements.size() + tail.size()) / 2 + 1);
    PutI32(desc, 2, count);
    PutI32(desc, 6, k.lower);
    b.insert(b.end(), desc.begin(), desc.end());
    b.insert(b.end(), elements.begin(), elements.end());
    b.insert(b.end(), tail.begin(), tail.end());
    const std::optional<AppConfigRecord> back = DecodeConfig(b);
    EXPECT_EQ(back.has_value(), k.accepted) << k.what;
    if (back) {
      EXPECT_TRUE(back->Items[0].Data.Sized) << k.what;
      // With lower bound INT32_MAX, a count of 1 puts the last index exactly on the limit and is
      // accepted, while a count of 2 would pass it.
      EXPECT_EQ(back->Items[0].Data.LowerBound, k.lower) << k.what;
      EXPECT_EQ(back->Items[0].Data.Items.size(), static_cast<size_t>(k.count)) << k.what;
    }
  }
}

TEST(ConfigFileTest, InvalidCp932ReadsAsQuestionMarks) {
  std::vector<uint8_t> b = EncodeConfig(AppConfigRecord{});
  // ExpandFilterParams becomes "a", a lone lead byte at its end.
  const std::vector<uint8_t> text = {3, 0, 'a', 0x82, 0xA0};
  // Takes out the zero prefix of the empty string so that the new prefix and its three bytes can
  // go in at the same place.
  b.erase(b.begin() + 34, b.begin() + 36);
  b.insert(b.begin() + 34, text.begin(), text.end());
  std::optional<AppConfigRecord> back = DecodeConfig(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ExpandFilterParams, u"aあ");
  // Shortens the prefix to 2 and removes the trail byte at 38 (prefix at 34, 'a' at 36, 0x82 at
  // 37). The lead byte must turn into a question mark without taking a byte of the next field as
  // its second half.
  b[34] = 2;  // "a" and the lead byte alone
  b.erase(b.begin() + 38);
  back = DecodeConfig(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ExpandFilterParams, u"a?");
}

// ---- Default palette ----

struct Rgb {
  int r, g, b;
};
Rgb CellColor(const ConfigStringArray& cells, int row, int column) {
  // Cells hold decimal text, so copying the UTF-16 units into a narrow string is enough for
  // digits. The index assumes a lower bound of 0, and an empty cell would make stoi throw, so call
  // this for filled cells.
  const int32_t v = std::stoi(std::string(cells.Items[row * 100 + column].begin(),
                                          cells.Items[row * 100 + column].end()));
  // Red is in the high byte: 16761024 is FFC0C0 and gives 255, 192, 192.
  return {v >> 16 & 255, v >> 8 & 255, v & 255};
}

TEST(DefaultPaletteTest, CellsOfTheDefaultPalette) {
  ConfigStringArray cells;
  cells.Resize(0, 10000);
  // Filling the table first shows that cells without a colour are emptied and not merely skipped.
  for (std::u16string& s : cells.Items) s = u"junk";
  ASSERT_TRUE(InitColorPalette(cells));
  const auto& at = cells.Items;
  EXPECT_EQ(at[0], u"0");
  EXPECT_EQ(at[1], u"8421504");
  EXPECT_EQ(at[3], u"16777215");
  EXPECT_EQ(at[400], u"16761024");  // FFC0C0
  EXPECT_EQ(at[604], u"65280");     // 00FF00
  EXPECT_EQ(at[1411], u"4730944");  // row 14, (e, d, c) = 72, 48, 64
  EXPECT_EQ(at[10000], u"junk");    // past the cells: never touched

  // Which cells hold a colour: 4 greys, 11 hue rows and 8 ramp rows of 12.
  int filled = 0;
  for (int row = 0; row < 100; ++row)
    for (int col = 0; col < 100; ++col) {
      // Everything outside these two blocks must be empty: four cells in row 0, and twelve in each
      // of the rows 4 to 22, which makes 4 + 19 * 12 = 232.
      const bool want = (row == 0 && col < 4) || (row >= 4 && row <= 22 && col < 12);
      EXPECT_EQ(!at[row * 100 + col].empty(), want) << row << "," << col;
      filled += !at[row * 100 + col].empty();
    }
  EXPECT_EQ(filled, 4 + 19 * 12);

  // Ramps: row 22 is a ninth of the way from the darkest stop, row 15
  // eight ninths; the grey ramp stays grey and gets lighter upwards.
  for (int row = 15; row <= 22; ++row) {
    const Rgb g = CellColor(cells, row, 0);
    EXPECT_TRUE(g.r == g.g && g.g == g.b) << row;
    if (row > 15) {
      EXPECT_LT(g.r, CellColor(cells, row - 1, 0).r) << row;
    }
  }
  // The ramp has three equal segments between its stops, so one ninth of the whole is a third of
  // the first segment: 255 / 3 = 85. Eight ninths is two thirds into the last segment, where blue
  // reaches 170. The tolerance of 2 allows for rounding.
  const Rgb dark = CellColor(cells, 22, 6);   // 1/3 of the way from 000000 to FF0000
  const Rgb light = CellColor(cells, 15, 6);  // 2/3 of the way from FFFF00 to FFFFFF
  EXPECT_NEAR(dark.r, 85, 2);
  EXPECT_EQ(dark.g, 0);
  EXPECT_EQ(dark.b, 0);
  EXPECT_EQ(light.r, 255);
  EXPECT_EQ(light.g, 255);
  EXPECT_NEAR(light.b, 170, 2);
}

TEST(DefaultPaletteTest, TooSmallATableIsLeftAlone) {
  ConfigStringArray cells;
  EXPECT_FALSE(InitColorPalette(cells));  // never sized
  // Bounds 0 to 9998 lack the last cell, 9999. The marker in cell 0 shows that the size is checked
  // before anything is written.
  cells.Resize(0, 9998);
  cells.Items[0] = u"x";
  EXPECT_FALSE(InitColorPalette(cells));
  EXPECT_EQ(cells.Items[0], u"x");
  // Has 10000 elements, enough by count, yet indices 1 to 10000 do not cover cell 0. The bounds
  // decide, not the number of elements.
  cells.Resize(1, 10000);  // cell 0 missing
  EXPECT_FALSE(InitColorPalette(cells));
  // A table may start below 0 as long as it covers 0 to 9999. Cell 0 is then Items[1], so the
  // function has to allow for the lower bound when it picks an element.
  cells.Resize(-1, 9999);
  cells.Items[0] = u"x";
  EXPECT_TRUE(InitColorPalette(cells));
  EXPECT_EQ(cells.Items[0], u"x");  // element -1 is not a cell
  EXPECT_EQ(cells.Items[1], u"0");
}

// ---- Files ----

class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char tmpl[] = "/tmp/tw_config_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "config.fig").string();
  }
  void TearDown() override {
    // The location is registered by address and belongs to the test body, so it is already gone by
    // now and must be dropped before anything loads or saves again.
    SetConfigLocation(nullptr);
    AppConfig = AppConfigRecord{};
    std::error_code ec;
    // Gives back owner rights so the folder can be removed even if a test took them away. Errors
    // land in ec and do not throw during cleanup.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const std::vector<uint8_t>& b) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Counts direct entries, not those in subfolders. The save tests use it to notice a leftover
  // temporary file.
  size_t EntriesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  // LoadConfig and SaveConfig on this folder's file.
  ConfigLocation Here() const {
    // Both functions capture a copy of the path and so do not refer to the fixture.
    const std::string p = path_;
    return {[p]() -> std::optional<std::vector<uint8_t>> {
              std::ifstream in(p, std::ios::binary);
              // Opening a folder as a stream can succeed on some systems, so it is ruled out
              // explicitly and treated like a missing file.
              if (!in || fs::is_directory(p)) return std::nullopt;
              return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
            },
            [p] { return p; }};
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(ConfigFileOnDisk, LongThenShortAnimePaletteSettingsReadsBack) {
  AppConfigRecord c = FullRecord();
  c.AnimePaletteSettings = std::u16string(3000, u'長');
  ASSERT_TRUE(WriteConfig(c, path_));
  const size_t long_size = FileBytes().size();
  c.AnimePaletteSettings = u"short";
  ASSERT_TRUE(WriteConfig(c, path_));
  const std::vector<uint8_t> b = FileBytes();
  EXPECT_LT(b.size(), long_size);
  // DecodeConfig ignores bytes after the last item, so the old tail of a longer file would go
  // unnoticed when read back. Comparing the bytes on disk is what catches it.
  EXPECT_EQ(b, EncodeConfig(c));
  AppConfigRecord read;
  ReadConfig(read, b);
  EXPECT_TRUE(read == c);
  EXPECT_EQ(EntriesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(ConfigFileOnDisk, Tag161GivesTheDefaultsAndThePalette) {
  AppConfigRecord c = FullRecord();
  std::vector<uint8_t> b = EncodeConfig(c);
  PutI32(b, 0, 161);
  AppConfigRecord read;
  // ReadConfig fills a record that already exists. When the bytes are refused it applies the
  // defaults on top, so what the record held before still matters.
  read.Seamless = 1;  // members the defaults do not name keep their values
  read.ItemZoom = 3;
  ReadConfig(read, b);
  EXPECT_EQ(read.Color, 0);
  EXPECT_EQ(read.BKColor, 0xFFFFFF);
  EXPECT_EQ(read.Tool, 0);
  EXPECT_EQ(read.ToolSize, 1);
  EXPECT_EQ(read.NewSize.Width, 512);
  EXPECT_EQ(read.NewSize.Height, 512);
  EXPECT_TRUE(read.SDI);
  EXPECT_EQ(read.FillMode, 1);
  EXPECT_EQ(read.Reference, 1);
  EXPECT_EQ(read.Seamless, 1);
  EXPECT_EQ(read.ItemZoom, 3);
  EXPECT_TRUE(read.AnimePaletteSettings.empty());
  for (int i = 0; i < kItemCount; ++i) {
    const bool open = i >= 10 && i <= 16;
    EXPECT_EQ(read.Items[i].Visible, open) << i;
    // The open items are stacked 20 apart: item 10 gets Top 20 and item 16 gets 140. The others
    // are expected at 0.
    EXPECT_EQ(read.Items[i].Top, open ? 20 * (i - 9) : 0) << i;
    EXPECT_EQ(read.Items[i].Key, open ? i : 0) << i;
  }
  const ItemSetting& palette = read.Items[kItemColorPalette];
  EXPECT_EQ(palette.DataCount, 10000);
  ASSERT_EQ(palette.Data.Items.size(), 10001u);
  EXPECT_EQ(palette.Data.LowerBound, 0);
  EXPECT_EQ(palette.Data.Items[0], u"0");
  AppConfigRecord defaults;
  SetDefaultConfig(defaults);
  EXPECT_EQ(palette, defaults.Items[kItemColorPalette]);
}

TEST_F(ConfigFileOnDisk, BadFilesStartWithTheDefaultsAndTheNextSaveIsGood) {
  std::mt19937 rng = test::TestRng(1);
  const std::vector<uint8_t> good = EncodeConfig(FullRecord());
  std::vector<std::vector<uint8_t>> files = {
      {},
      {160, 0},
      std::vector<uint8_t>(good.begin(), good.begin() + 1000),
  };
  std::vector<uint8_t> noise(5000);
  for (uint8_t& x : noise) x = static_cast<uint8_t>(rng());
  // Sets a valid tag of 160, low byte first, so the random bytes are not turned away at the tag
  // and reach the checks on the fields behind it.
  noise[0] = 160, noise[1] = noise[2] = noise[3] = 0;
  files.push_back(noise);

  AppConfigRecord defaults;
  SetDefaultConfig(defaults);
  const ConfigLocation here = Here();
  SetConfigLocation(&here);
  for (const std::vector<uint8_t>& f : files) {
    WriteFile(f);
    // Blanked before every load, because the defaults leave some members alone and a value from
    // the previous pass would carry over into the comparison.
    AppConfig = AppConfigRecord{};
    LoadConfig();
    EXPECT_TRUE(AppConfig == defaults) << f.size();
  }

  // Missing file, then a folder in its place.
  fs::remove(path_);
  AppConfig = AppConfigRecord{};
  LoadConfig();
  EXPECT_TRUE(AppConfig == defaults);
  AppConfig.Color = 0x0000FF;
  // Saving has to work with no file present and produce one that loads back with the changed
  // colour, so a bad start does not last.
  ASSERT_TRUE(SaveConfig());
  AppConfig = AppConfigRecord{};
  LoadConfig();
  AppConfigRecord saved = defaults;
  saved.Color = 0x0000FF;
  EXPECT_TRUE(AppConfig == saved);

  fs::remove(path_);
  fs::create_directory(path_);
  AppConfig = AppConfigRecord{};
  LoadConfig();
  EXPECT_TRUE(AppConfig == defaults);
}

TEST_F(ConfigFileOnDisk, FailedSaveLeavesTheTargetAsItWas) {
  // A folder where the file should be: the save fails and leaves it.
  fs::create_directory(path_);
  // Puts something inside the folder, so a save that cleared the target out of its way would be
  // seen.
  fs::create_directory(fs::path(path_) / "inside");
  EXPECT_FALSE(WriteConfig(FullRecord(), path_));
  EXPECT_TRUE(fs::is_directory(fs::path(path_) / "inside"));
  // One entry, the folder itself, means the failed save also removed whatever it had written
  // beside it.
  EXPECT_EQ(EntriesInFolder(), 1u);
  // A folder that does not exist.
  EXPECT_FALSE(WriteConfig(FullRecord(), (dir_ / "missing" / "config.fig").string()));

  // An existing file keeps its permissions across a save.
  fs::remove_all(path_);
  ASSERT_TRUE(WriteConfig(AppConfigRecord{}, path_));
  // Sets a particular mode on the file, then saves over it. A save that swaps in a new file has to
  // carry the mode over to pass.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteConfig(FullRecord(), path_));
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FileBytes(), EncodeConfig(FullRecord()));
}

// The utility layer's base folder: the file is read through the pack that
// stands in for the folder, and written loose beside the program.
class ConfigInBaseFolder : public testing_util::TempProgram {};

TEST_F(ConfigInBaseFolder, ReadThroughThePackWrittenLoose) {
  AppConfigRecord defaults;
  SetDefaultConfig(defaults);
  AppConfig = AppConfigRecord{};
  LoadConfig();  // nothing there yet
  EXPECT_TRUE(AppConfig == defaults);

  // A pack beside the program folder stands in for it; the entry's bytes
  // end where the entry ends, not where the pack does.
  AppConfigRecord packed = FullRecord();
  packed.Color = 0xABCDEF;
  const std::vector<uint8_t> b = EncodeConfig(packed);
  // The second entry puts 500 further bytes of 0x7F into the pack, so the configuration is not its
  // sole content.
  testing_util::WriteBytes(root_ / "prog.pak",
                           testing_util::BuildPak({{u"config.fig", std::string(b.begin(), b.end())},
                                                   {u"zzz.bin", std::string(500, '\x7F')}}));
  AppConfig = AppConfigRecord{};
  LoadConfig();
  EXPECT_TRUE(AppConfig == packed);

  AppConfig.Color = 0x000001;
  ASSERT_TRUE(SaveConfig());
  // Compares with a fresh encoding of AppConfig: the save must write the whole record as a loose
  // file in the program folder, although the load came from the pack.
  EXPECT_EQ(testing_util::ReadBytes(prog_ / "config.fig"),
            testing_util::ToBytes(EncodeConfig(AppConfig)));
  // The class adds no teardown of its own, so the shared record is blanked here for the tests that
  // follow.
  AppConfig = AppConfigRecord{};
}

}  // namespace
}  // namespace tw
