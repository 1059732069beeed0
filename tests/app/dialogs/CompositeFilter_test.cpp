// Composite filter pipeline: the preview copy's ratio, the chain against
// the operations library's filter on a copy, the stages' numbers through
// the recording fake, the drag's rate limit and the settings files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/image/function_images.h"
#include "app/image/raster_recorder.h"
#include "dialogs/CompositeFilter.h"
#include "support/scripted_dialogs.h"
#include "support/test_seed.h"
#include "util/CApi.h"
#include "util/fs_path.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Px;

// Starts from the defaults, so a test names just the values it changes. If an index appears twice,
// the later pair wins.
FilterValueArray Preset(std::initializer_list<std::pair<int, float>> set) {
  FilterValueArray v = DefaultFilterValues();
  for (const auto& [k, x] : set) v[static_cast<size_t>(k)] = x;
  return v;
}

// The result of the dialog's chain on a small image (no preview copy).
CtwBBI Filtered(const CtwBBI& source, const FilterValueArray& v) {
  // Connect takes a non-const image, so the const source is copied first. The values are set
  // before Connect, and the result is copied out because it belongs to f, which ends with this
  // function.
  CtwBBI src;
  src.CreateBBICopy(source);
  CompositeFilter f;
  for (int i = 0; i < kFilterValueCount; ++i) f.SetValue(i, v[static_cast<size_t>(i)]);
  f.Connect(src);
  CtwBBI out;
  out.CreateBBICopy(f.ResultBBI());
  return out;
}

// The reference result: Mage filters its argument in place, hence the copy.
CtwBBI Maged(const CtwBBI& source, const FilterValueArray& v) {
  CtwBBI copy;
  copy.CreateBBICopy(source);
  BBIFunction().Mage(copy, v);
  return copy;
}

// True when a grey g gives the same level in both precisions.
bool SameGrey(double g) {
  // nearbyint in the default rounding mode sends ties to the even number, so a product that rounds
  // to exactly 2.5 as a float gives 2, while one slightly above 2.5 as a double gives 3.
  return std::nearbyint(g * 255.0) == std::nearbyint(static_cast<float>(g) * 255.0f);
}

TEST(CompositeFilter, PreviewRatios) {
  struct Case {
    int32_t w, h;
    bool reduced;
    int32_t n, d;
  };
  // The ratio is 640 over the longer side: 640 / 1000 = 16 / 25. The pair 80 / 127 is 640 and 1023
  // each divided by 8 and rounded down. In the same way 641 gives 80 / 80, which is not shortened
  // to 1 / 1. A longer side of 640 already has a ratio; 639 has none.
  const Case cases[] = {
      {1000, 30, true, 16, 25}, {30, 800, true, 4, 5},   {1024, 1000, true, 5, 8},
      {900, 1023, true, 80, 127}, {641, 641, true, 80, 80}, {640, 1, true, 1, 1},
      {639, 639, false, 0, 0},  {1, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto r = CompositeFilter::PreviewRatio(c.w, c.h);
    ASSERT_EQ(r.has_value(), c.reduced) << c.w << " x " << c.h;
    // Cases without a ratio end here, since r holds nothing to compare.
    if (!r) continue;
    EXPECT_EQ(r->n, c.n) << c.w << " x " << c.h;
    EXPECT_EQ(r->d, c.d) << c.w << " x " << c.h;
  }
}

TEST(CompositeFilter, PreviewPlacement) {
  struct Case {
    int32_t W, H, SW, SH;
    int32_t left, top, width, height;
  };
  // Offsets are half of the space left over, and negative when the image overflows: (100 - 200) /
  // 2 = -50. The last two cases pin the rounding of halves: (301 - 100) / 2 = 100.5 goes to 100,
  // but (303 - 100) / 2 = 101.5 goes to 102.
  const Case cases[] = {
      // Narrower box than the image: fitted to the width, centred
      // vertically even though it then overflows the height.
      {400, 200, 200, 300, 0, 100, 200, 100},
      {400, 400, 200, 100, 0, -50, 200, 200},
      // Only taller: fitted to the height.
      {100, 400, 300, 200, 125, 0, 50, 200},
      // Fits: unscaled and centred (halves to even).
      {100, 50, 301, 151, 100, 50, 100, 50},
      {100, 50, 303, 153, 102, 52, 100, 50},
  };
  for (const Case& c : cases) {
    const CRect r = CompositeFilter::PreviewPlacement(c.W, c.H, c.SW, c.SH);
    EXPECT_EQ((std::vector<int32_t>{r.Left, r.Top, r.Width, r.Height}),
              (std::vector<int32_t>{c.left, c.top, c.width, c.height}))
        << c.W << " x " << c.H << " in " << c.SW << " x " << c.SH;
  }
}

TEST(CompositeFilter, SmallImagesArePreviewedThemselvesLargeOnesReduced) {
  CtwBBI small = Noise(639, 3, 1);
  CompositeFilter f;
  f.Connect(small);
  // Comparing addresses, not pixels, shows that the small image is used directly without a copy.
  EXPECT_EQ(f.PreviewBBI(), &small);
  EXPECT_EQ(f.WorkBBI(), &small);

  CtwBBI wide = Noise(1000, 10, 2);
  // Taken before Connect, so the comparison below would reveal a write into the caller's pixels.
  const BBIBlock before = Bytes(wide);
  CompositeFilter g;
  g.Connect(wide);
  ASSERT_NE(g.PreviewBBI(), &wide);
  EXPECT_EQ(g.PreviewBBI()->Width(), 640);
  EXPECT_EQ(g.ResultBBI().Width(), 640);
  EXPECT_EQ(Bytes(wide), before) << "the caller's image is only read";

  // 641 gives 80/80: a copy at full size.
  CtwBBI odd = Noise(641, 2, 3);
  CompositeFilter h;
  h.Connect(odd);
  // The address has to differ even though the bytes are equal, so this size does take the copying
  // path.
  ASSERT_NE(h.PreviewBBI(), &odd);
  EXPECT_EQ(Bytes(*h.PreviewBBI()), Bytes(odd));
}

TEST(CompositeFilter, DefaultsGiveTheSource) {
  const CtwBBI src = Noise(33, 17, 4);
  EXPECT_EQ(Bytes(Filtered(src, DefaultFilterValues())), Bytes(src));
}

TEST(CompositeFilter, ChainEqualsTheLibraryFilterOnACopy) {
  const CtwBBI src = Noise(41, 29, 5);
  // Index and value pairs on top of the defaults. The random sets added below fill each value, so
  // they also reach combinations the fixed ones miss.
  std::vector<std::pair<std::string, FilterValueArray>> sets = {
      {"defaults", DefaultFilterValues()},
      {"50", Preset({{0, 1.0f}, {14, 0.3f}, {17, 0.6f}, {18, 0.66f}})},
      {"51", Preset({{0, 0.75f}, {18, 0.7f}, {21, 0.624358f}})},
      {"52", Preset({{0, 0.45f}, {10, 0.55f}, {14, 0.1f}, {15, 0.2f}, {16, 0.15f}, {17, 0.8f},
                     {18, 0.8f}})},
      {"53", Preset({{0, 0.531f}, {10, 0.6f}, {14, 0.4f}, {17, 0.8f}, {18, 0.8f}, {21, 0.531f}})},
      {"54", Preset({{0, 0.44f}, {1, 0.01f}, {2, 0.04f}, {3, 0.01f}, {4, 0.96f}, {5, 0.98f},
                     {6, 0.99f}, {10, 0.51f}, {21, 0.531f}})},
      {"57", Preset({{0, 0.1f}, {1, 0.02f}, {2, 0.05f}, {3, 0.09f}, {4, 0.96f}, {5, 0.98f},
                     {6, 0.995f}, {20, 0.5f}, {21, 0.57f}})},
      {"58", Preset({{0, 0.61f}, {1, 0.1f}, {2, 0.14f}, {3, 0.26f}, {4, 0.88f}, {5, 0.71f},
                     {6, 0.84f}, {10, 0.62f}, {11, 0.1f}, {20, 0.5f}, {21, 0.63f}})},
  };
  auto rng = test::TestRng(6);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int k = 0; k < 12; ++k) {
    FilterValueArray v;
    for (float& x : v) x = unit(rng);
    v[9] *= 0.3f;  // a few glow passes keep the run short
    sets.emplace_back("random " + std::to_string(k), v);
  }
  size_t compared = 0;
  for (const auto& [name, v] : sets) {
    // The grey made from value 10 is its distance from the middle: 0 at 0.5 and 1 at either end,
    // so 0.55 gives 0.1. Sets whose greys round differently in single and double precision are
    // skipped, because there the two chains are expected to differ.
    const double b = v[10] < 0.5f ? 1.0 - 2.0 * v[10] : 2.0 * v[10] - 1.0;
    if (!SameGrey(b) || !SameGrey(v[18])) continue;  // the pinned case below
    EXPECT_EQ(Bytes(Filtered(src, v)), Bytes(Maged(src, v))) << name;
    ++compared;
  }
  // Of the 20 sets at most two may be skipped, so the skip above cannot quietly empty the test.
  EXPECT_GE(compared, sets.size() - 2);
}

TEST(CompositeFilter, GreyFormedAsSingleWhereTheLibraryUsesDouble) {
  // v x 255 is 2.5 in single precision, just above 2.5 in double.
  const float v = 0x1.414142p-7f;
  ASSERT_FALSE(SameGrey(v));
  const CtwBBI src = test::Flat(5, 4, static_cast<int32_t>(0x40102030u));
  const FilterValueArray values = Preset({{18, v}});
  // The product is exactly 2.5 here and the tie goes to 2. The double product in the next line
  // lies just above 2.5 and gives 3.
  const auto single = static_cast<int32_t>(std::nearbyint(v * 255.0f));
  const auto dbl = static_cast<int32_t>(std::nearbyint(v * 255.0));
  // The level is subtracted from each colour and alpha 0x40 is kept: level 2 gives 0x400E1E2E and
  // level 3 gives 0x400D1D2D.
  auto expect = [](int32_t level) {
    return 0x40000000u | (static_cast<uint32_t>(0x10 - level) << 16) |
           (static_cast<uint32_t>(0x20 - level) << 8) | static_cast<uint32_t>(0x30 - level);
  };
  EXPECT_EQ(Px(Filtered(src, values), 2, 2), expect(single));
  EXPECT_EQ(Px(Maged(src, values), 2, 2), expect(dbl));
}

TEST(CompositeFilter, BrightnessBandEnds) {
  const CtwBBI src = test::Flat(6, 3, static_cast<int32_t>(0x09647896u));
  // 0.49 as a 32-bit float lies outside the open band: grey 5 subtracted.
  EXPECT_EQ(Px(Filtered(src, Preset({{10, 0.49f}})), 1, 1), 0x095F7391u);
  // 0.495 would give a grey of about 0.01 * 255, which rounds to 3, so unchanged pixels show that
  // the band suppresses it. For 0.49 above, 0.02 * 255 rounds to 5, and 0x64 - 5 = 0x5F.
  EXPECT_EQ(Px(Filtered(src, Preset({{10, 0.495f}})), 1, 1), 0x09647896u);
}

TEST(CompositeFilter, HueEndsAgree) {
  const CtwBBI src = Noise(19, 11, 7);
  const CtwBBI a = Filtered(src, Preset({{21, 0.0f}}));
  EXPECT_EQ(Bytes(a), Bytes(Filtered(src, Preset({{21, 1.0f}}))));
  // Without this check the equality above would also hold if hue did nothing at either end.
  EXPECT_NE(Bytes(a), Bytes(src));
}

std::vector<test::RasterCall> CallsOf(const test::RasterRecorder& rec, const std::string& name) {
  std::vector<test::RasterCall> out;
  for (const auto& c : rec.calls)
    if (c.name == name) out.push_back(c);
  return out;
}

TEST(CompositeFilter, BlurRadiiAndCells) {
  struct Case {
    const char* name;
    int32_t w, h;
    FilterValueArray v;
    const char* blur;
    size_t calls;
    int32_t radius;
  };
  // Each row gives the call to look for, how many times it must occur and its radius.
  const Case cases[] = {
      // The vertical radius follows the width: nearest(300 / 15).
      {"vertical", 300, 100, Preset({{8, 1.0f}}), "BBIBltVBlur", 2, 20},
      {"horizontal by the larger", 150, 40, Preset({{7, 0.3f}, {14, 0.5f}}), "BBIBltUBlur", 2, 2},
      // One cell over the whole image, radius 50.
      {"one cell", 60, 30, Preset({{19, 1.0f}}), "BBIBltUBlur", 1, 50},
  };
  for (const Case& c : cases) {
    test::RasterRecorder rec;
    // The operations object is built on the recorder's hooks, and the filter uses that object, so
    // the calls can be read back from rec.
    CtwBBIFunction ops(&rec.hooks);
    CompositeFilter f(ops);
    for (int i = 0; i < kFilterValueCount; ++i) f.SetValue(i, c.v[static_cast<size_t>(i)]);
    CtwBBI src = Noise(c.w, c.h, 8);
    // Drops whatever was recorded while setting up, so the counts cover just the run started by
    // Connect.
    rec.Clear();
    f.Connect(src);
    const auto calls = CallsOf(rec, c.blur);
    ASSERT_EQ(calls.size(), c.calls) << c.name;
    for (const auto& call : calls) {
      EXPECT_EQ(std::get<int32_t>(call.args.back()), c.radius) << c.name;
      // A single call marks the one-cell case; the other rows expect two and have no cell
      // rectangle to check.
      if (c.calls == 1) {
        // The cell rectangle covers the image: (0, 0, w + 1, h + 1).
        EXPECT_EQ(std::get<int32_t>(call.args[2]), 0) << c.name;
        EXPECT_EQ(std::get<int32_t>(call.args[4]), c.w + 1) << c.name;
        EXPECT_EQ(std::get<int32_t>(call.args[5]), c.h + 1) << c.name;
      }
    }
  }
}

TEST(CompositeFilter, WorkImagesAreKeptBetweenRuns) {
  CtwBBI src = Noise(24, 24, 9);
  CompositeFilter f;
  f.Connect(src);
  // The raw pixel pointers are kept to compare after the value changes: equal addresses mean the
  // images were not allocated anew.
  const uint8_t* result = f.ResultBBI().GetBBIHandle();
  const uint8_t* sub = f.NewWorkBBI2().GetBBIHandle();
  f.SetValue(14, 0.7f);
  f.SetValue(17, 0.4f);
  EXPECT_EQ(f.ResultBBI().GetBBIHandle(), result);
  EXPECT_EQ(f.NewWorkBBI2().GetBBIHandle(), sub);
}

TEST(CompositeFilter, ConfirmFiltersTheWholeImage) {
  // 700 pixels wide, so the dialog works on a reduced preview and the difference between preview
  // and full image matters.
  const CtwBBI original = Noise(700, 9, 10);
  CtwBBI src;
  src.CreateBBICopy(original);
  CompositeFilter f;
  f.SetValue(0, 0.2f);
  f.SetValue(16, 0.6f);
  f.Connect(src);
  // Connecting must leave the source alone; Confirm is the step that changes it.
  EXPECT_EQ(Bytes(src), Bytes(original));
  f.Confirm();
  // The expected image is filtered at full size, so merely enlarging the preview's result would
  // not pass.
  EXPECT_EQ(Bytes(src), Bytes(Maged(original, f.Values())));
}

TEST(CompositeFilter, ValuesAreClamped) {
  CompositeFilter f;
  f.SetValue(3, 2.0f);
  f.SetValue(4, -1.0f);
  // NaN compares false with both ends of the range, so simple comparisons could let it through; it
  // has to be stored as 0.
  f.SetValue(5, std::nanf(""));
  EXPECT_EQ(f.Value(3), 1.0f);
  EXPECT_EQ(f.Value(4), 0.0f);
  EXPECT_EQ(f.Value(5), 0.0f);
}

TEST(CompositeFilter, DragChangesAtMostEvery20Milliseconds) {
  struct Step {
    uint32_t t;
    bool allowed;
  };
  // Starting near the top of the 32-bit clock, so that it wraps.
  const Step steps[] = {{0xFFFFFFF0u, true}, {0xFFFFFFF5u, false}, {0x00000003u, false},
                        {0x00000004u, true}, {0x00000017u, false}, {0x00000018u, true}};
  // One object for the whole sequence, since each answer depends on the time of the last allowed
  // change.
  CompositeFilter f;
  for (const Step& s : steps) EXPECT_EQ(f.DragAllowed(s.t), s.allowed) << s.t;
}

TEST(CompositeFilter, BarValueFromPointer) {
  // The position 50.4 counts as 50 before the division by the length. A length of 0.4 gives no
  // value at all.
  EXPECT_EQ(CompositeFilter::BarValue(50.4, 101.0), 50.0f / 101.0f);
  EXPECT_EQ(CompositeFilter::BarValue(3, 0.4), std::nullopt);
}

// Gives each settings test a folder of its own for real files and deletes it afterwards.
class CompositeFilterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests running at the same time do not share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("tw_fsc_" + std::to_string(test::SeedFor(11)) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // GoogleTest also calls this after a failed assertion, so the folder is removed either way.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::u16string Path(const char* name) { return FromNativePath((dir_ / name).string()); }
  std::filesystem::path dir_;
};

TEST_F(CompositeFilterFiles, SaveAndOpenRoundTrip) {
  test::ScriptedDialogs ask;
  const std::u16string file = Path("a.fsc");
  CompositeFilter f;
  f.SetValue(2, 0.25f);
  // 37 / 101 has no short decimal or binary form, so the round trip also tests how precisely the
  // text keeps a value.
  f.SetValue(19, 37.0f / 101.0f);
  // Answers are queued before the call that opens the dialog; the dialogs shown are then listed in
  // ask.asked in order.
  ask.files.push_back(file);
  f.SaveSettings(nullptr);
  ASSERT_EQ(ask.asked.size(), 1u);
  EXPECT_EQ(ask.asked[0].title, u"名前を付けて保存");
  // The file must hold exactly the text that SaveValues returns.
  EXPECT_EQ(Api().LoadText(file), f.SaveValues());

  CompositeFilter g;
  CtwBBI src = Noise(9, 9, 12);
  g.Connect(src);
  ask.files.push_back(file);
  EXPECT_TRUE(g.OpenSettings(nullptr));
  EXPECT_EQ(ask.asked[1].title, u"開く");
  // Entry 0 is the save dialog and entry 1 the open dialog; both must offer the same file type.
  for (size_t k : {size_t{0}, size_t{1}}) {
    const auto& filters = ask.asked[k].file.filters;
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters[0].description, u"フィルター設定ファイル(*.fsc)") << k;
    EXPECT_EQ(filters[0].patterns, std::vector<std::u16string>{u"*.fsc"}) << k;
  }
  EXPECT_EQ(g.SaveValues(), f.SaveValues());
  // g was connected before the file was opened, so its result must already reflect the loaded
  // values.
  EXPECT_EQ(Bytes(g.ResultBBI()), Bytes(Filtered(src, g.Values())));

  // A cancelled dialog changes nothing.
  ask.files.push_back(std::nullopt);
  EXPECT_FALSE(g.OpenSettings(nullptr));
  EXPECT_EQ(g.SaveValues(), f.SaveValues());
  // A queued answer left over would mean that an expected dialog never appeared.
  EXPECT_TRUE(ask.Spent());
}

TEST_F(CompositeFilterFiles, GarbledFileReadsAsTheTextFormSays) {
  test::ScriptedDialogs ask;
  const std::u16string file = Path("b.fsc");
  ASSERT_EQ(Api().SaveText(file, u"2,-1,x"), 0);
  CompositeFilter f;
  ask.files.push_back(file);
  EXPECT_TRUE(f.OpenSettings(nullptr));
  // The 2 is held to the upper end of the range. The -1, the unreadable x and the values absent
  // from the text read as 0, not as their defaults.
  EXPECT_EQ(f.Value(0), 1.0f);
  for (int i = 1; i < kFilterValueCount; ++i) EXPECT_EQ(f.Value(i), 0.0f) << i;
}

TEST_F(CompositeFilterFiles, AFileTooLongForSettingsIsNotRead) {
  // Valid settings padded with blanks (a number reads up to what follows
  // it), so a file that is read shows its values.
  const std::string head = " .25, .75,";
  // The first two sizes sit on either side of the limit, pinning it as inclusive. The third turns
  // negative if cut to a signed 32-bit number, so it would slip under the limit if the size were
  // narrowed before the comparison.
  struct Case {
    int64_t size;
    bool refused;
  } cases[] = {{kMaxSettingsFileBytes, false},
               {kMaxSettingsFileBytes + 1, true},
               {(int64_t{1} << 31) + 5, true}};  // beyond what a file number opens
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::filesystem::path native = dir_ / "big.fsc";
    {
      std::ofstream out(native, std::ios::binary);
      out << head;
    }
    // Blanks up to 1 MiB; beyond, a sparse tail costs no disk.
    if (c.size <= kMaxSettingsFileBytes + 1) {
      // Opened for appending so that the head stays, with blanks filling up to the exact size.
      std::ofstream(native, std::ios::binary | std::ios::app)
          << std::string(static_cast<size_t>(c.size) - head.size(), ' ');
    } else {
      std::filesystem::resize_file(native, static_cast<uintmax_t>(c.size));
    }
    // Confirms that the setup worked; otherwise a wrong size could make the checks below pass or
    // fail for another reason.
    ASSERT_EQ(std::filesystem::file_size(native), static_cast<uintmax_t>(c.size));

    test::ScriptedDialogs ask;
    CompositeFilter f;
    // A marker: a file that is read resets value 3 to 0, while a refused one must leave 0.5 in
    // place.
    f.SetValue(3, 0.5f);
    const std::u16string before = f.SaveValues();
    ask.files.push_back(FromNativePath(native.string()));
    // The message answer is queued just for refused files, so Spent() below fails if the error box
    // is not shown.
    if (c.refused) ask.messages.push_back(platform::MessageAnswer::Ok);
    EXPECT_EQ(f.OpenSettings(nullptr), !c.refused);
    EXPECT_TRUE(ask.Spent());
    if (c.refused) {
      // Two dialogs are expected: the file choice and then the error message.
      ASSERT_EQ(ask.asked.size(), 2u);
      EXPECT_EQ(ask.asked[1].text, kReadFailedText);
      EXPECT_EQ(ask.asked[1].title, kCannotOpenTitle);
      EXPECT_EQ(f.SaveValues(), before);
    } else {
      EXPECT_EQ(f.Value(0), 0.25f);
      EXPECT_EQ(f.Value(1), 0.75f);
      EXPECT_EQ(f.Value(3), 0.0f);
    }
    // Removes the file now, so a file of over 2 GiB does not remain until TearDown.
    std::filesystem::remove(native);
  }
}

TEST_F(CompositeFilterFiles, FailedSaveSaysSo) {
  test::ScriptedDialogs ask;
  // A folder that does not exist: the write fails for any user.
  const std::u16string file = Path("missing") + u"/c.fsc";
  CompositeFilter f;
  ask.files.push_back(file);
  // Answers the error box that must follow the failed write.
  ask.messages.push_back(platform::MessageAnswer::Ok);
  f.SaveSettings(nullptr);
  ASSERT_EQ(ask.asked.size(), 2u);
  EXPECT_EQ(ask.asked[1].text, kWriteFailedText);
  // The failed save must not have created the folder on its own.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace tw
