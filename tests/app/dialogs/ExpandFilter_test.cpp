// Edge-preserving blur: neutral defaults, presets, the preview window
// and its panning, the parameters stored on every unload.
#include "dialogs/ExpandFilter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/image/function_images.h"
#include "documents/AppConfig.h"

namespace tw {
namespace {

using test::Bytes;
using test::Noise;
using test::Px;

// The stored parameters put back at the end; the test starts from none.
struct SavedParams {
  SavedParams() { AppConfig.ExpandFilterParams.clear(); }
  ~SavedParams() { AppConfig.ExpandFilterParams = saved; }
  // Member initializers run before the constructor body, so this copy is taken before the clear.
  // The destructor can then put back the parameters that were there before the test.
  std::u16string saved = AppConfig.ExpandFilterParams;
};

TEST(ExpandFilter, DefaultsChangeNothing) {
  SavedParams keep;
  const CtwBBI original = Noise(31, 27, 1);
  CtwBBI b;
  b.CreateBBICopy(original);
  ExpandFilter f;
  f.Setup(b);
  EXPECT_EQ(f.Params, DefaultExpandParams());
  f.Confirm();
  EXPECT_EQ(Bytes(b), Bytes(original));
}

TEST(ExpandFilter, PresetsAndTheirEffect) {
  SavedParams keep;
  const CtwBBI original = Noise(300, 260, 2);
  CtwBBI b;
  b.CreateBBICopy(original);
  ExpandFilter f;
  f.Setup(b);
  // The preview under the defaults. Preset(0) must bring back exactly these bytes after two other
  // presets, which holds only if each preview is rendered from the unfiltered image and not on top
  // of the last one.
  const BBIBlock neutral = Bytes(f.WindowBBI);
  f.Preset(1);
  ExpandParamArray one{};
  const int32_t set[7] = {4, 16, 8, 2, 12, 12, 23};
  for (int i = 0; i < 7; ++i) one[static_cast<size_t>(i)] = set[i];
  EXPECT_EQ(f.Params, one);
  EXPECT_NE(Bytes(f.WindowBBI), neutral);
  f.Preset(2);
  EXPECT_EQ(f.GetParamText(), u"4;16;16;2;12;12;22;0;0;0;0;0;0;0;0;0;0;0;0;0");
  f.Preset(0);
  EXPECT_EQ(f.Params, DefaultExpandParams());
  EXPECT_EQ(Bytes(f.WindowBBI), neutral);
  EXPECT_EQ(Bytes(b), Bytes(original)) << "the preview leaves the image alone";
}

TEST(ExpandFilter, BrightnessAndWhiteLevel) {
  struct Case {
    int32_t slot, value;
    // Slot 5 is neutral at 12, so 10 means two steps down: 0x50 - 20 = 0x3C. Slot 6 at 12 doubles:
    // 0x50 becomes 0xA0. The top byte 0x40 stays as it is.
    uint32_t expected;
  };
  // Pixel 0x40506070; brightness steps of 10; white 12/24 stretches
  // 0..0x80 onto 0..255.
  const Case cases[] = {{5, 10, 0x403C4C5Cu}, {5, 14, 0x40647484u}, {6, 12, 0x40A0C0E0u}};
  for (const Case& c : cases) {
    CtwBBI b = test::Flat(3, 3, 0x40506070);
    ExpandFilter f;
    f.Params[static_cast<size_t>(c.slot)] = c.value;
    f.Mage(b);
    EXPECT_EQ(Px(b, 1, 1), c.expected) << "slot " << c.slot << " = " << c.value;
  }
}

TEST(ExpandFilter, SmallImageSitsTopLeftOnGrey) {
  SavedParams keep;
  const CtwBBI original = Noise(100, 100, 3);
  CtwBBI b;
  b.CreateBBICopy(original);
  ExpandFilter f;
  f.Setup(b);
  EXPECT_EQ(Px(f.WindowBBI, 0, 0), Px(original, 0, 0));
  // Pixel 99 is the last of the image in either direction and column 100 the first beside it, so
  // the checks meet exactly at the edge.
  EXPECT_EQ(Px(f.WindowBBI, 99, 99), Px(original, 99, 99));
  EXPECT_EQ(Px(f.WindowBBI, 100, 5), 0x00808080u);
  EXPECT_EQ(Px(f.WindowBBI, 239, 239), 0x00808080u);
}

TEST(ExpandFilter, DragMovesTheViewOnRelease) {
  SavedParams keep;
  CtwBBI b = Noise(600, 500, 4);
  ExpandFilter f;
  f.Setup(b);
  // The window is 240 pixels square and starts centred: (600 - 240) / 2 = 180 and (500 - 240) / 2
  // = 130.
  EXPECT_EQ(f.ViewX, 180);
  EXPECT_EQ(f.ViewY, 130);
  f.Press(100.4, 50);
  // The picture follows the pointer, so a drag of 30 to the right takes 30 off the view: 180 - 30
  // = 150.
  f.Release(130.4, 50);
  EXPECT_EQ(f.ViewX, 150);
  EXPECT_EQ(f.ViewY, 130);
  // The window shows the image from the view.
  EXPECT_EQ(Px(f.WindowBBI, 0, 0), Px(b, 150, 130));
  // Held inside: at most width - 220, at least -20.
  f.Press(0, 0);
  // Unbounded, the view would go to 150 + 1000 = 1150 and 130 - 1000 = -870. The limits 600 - 220
  // = 380 and -20 let it pass the image's edge by 20 pixels.
  f.Release(-1000, 1000);
  EXPECT_EQ(f.ViewX, 380);
  EXPECT_EQ(f.ViewY, -20);
}

TEST(ExpandFilter, ParameterTextAndStore) {
  SavedParams keep;
  AppConfig.ExpandFilterParams = u"30;-5;x";
  CtwBBI b = Noise(8, 8, 5);
  ExpandFilter f;
  f.Setup(b);
  ExpandParamArray expected{};
  expected[0] = 24;
  EXPECT_EQ(f.Params, expected);
  // Store writes all slots as they were read and held, so the stored 30 comes back as 24, next to
  // the 7 set here.
  f.SetParam(3, 7);
  f.Store();
  EXPECT_EQ(AppConfig.ExpandFilterParams, u"24;0;0;7;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0");
}

}  // namespace
}  // namespace tw
