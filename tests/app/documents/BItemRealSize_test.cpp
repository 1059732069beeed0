// The real-size view (stretched and composed views, colour key, tiling,
// mirroring, the view past the image limits, the eyedropper) and its zoom
// buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "engine/spLibInput.h"
#include "platform/gdi.h"
#include "app/documents/item_doc_fixture.h"

namespace tw {
namespace {

using test::kMarker;

class ItemRealSizeView : public test::ItemDocFixture {};

TEST_F(ItemRealSizeView, AtTwiceTheSizeTheViewIsStretchedWithoutComposing) {
  for (int32_t keyed : {0, 1}) {
    AppConfig.ViewAntiAreasColorkey = keyed;
    Image(600, 400);
    Open(kItemRealSize, 160, 160, 200);
    item->ViewImage.CreateBBI(3, 3, 0);
    item->SetupView();
    EXPECT_EQ(item->ViewImage.Width(), 3) << keyed;
    // Centred: the view's left edge is at 80 - 600.
    ASSERT_EQ(item->GetViewX(), -520);
    ASSERT_EQ(item->GetViewY(), -320);
    for (int32_t y : {0, 1, 77, 159})
      for (int32_t x : {0, 1, 2, 3, 100, 159})
        ASSERT_EQ(At(x, y), Rgb((x + 520) / 2, (y + 320) / 2))
            << x << "," << y;
  }
}

// Views that are not composed show the pixels of the device's stretch of
// the whole image, whatever the zoom and offset.
TEST_F(ItemRealSizeView, UncomposedViewsMatchTheDeviceStretch) {
  const struct {
    int32_t w, h;
    float zoom, cx, cy;
    int32_t reference;
  } cases[] = {{37, 23, 100, 0, 0, 1},      {37, 23, 200, 0.4f, -0.3f, 1},
               {37, 23, 400, -1, 1, 1},     {37, 23, 12.5f, 0, 0, 0},
               {37, 23, 16.66f, 0.2f, 0, 0}, {301, 157, 25, 1, -1, 0},
               {301, 157, 50, -0.6f, 0.9f, 0}, {5, 3, 400, 0, 0, 0}};
  for (const auto& c : cases) {
    AppConfig.Reference = c.reference;
    Image(c.w, c.h);
    Open(kItemRealSize, 41, 29, c.zoom);
    item->SetCX(c.cx);
    item->SetCY(c.cy);
    item->SetupView();
    const int32_t vw = item->GetViewWidth(), vh = item->GetViewHeight();
    const int32_t vx = item->GetViewX(), vy = item->GetViewY();
    platform::DeviceContext ref;
    ref.SelectObject(platform::CreateBitmap(41, 29));
    doc.b.BltToDIBStretch(&ref, vx, vy, vw, vh, 0, 0, c.w, c.h);
    for (int32_t y = std::max(vy, 0); y < std::min(vy + vh, 29); ++y)
      for (int32_t x = std::max(vx, 0); x < std::min(vx + vw, 41); ++x)
        ASSERT_EQ(At(x, y), ref.Row(y)[x] & 0xFFFFFF)
            << c.w << "x" << c.h << " at " << c.zoom << " (" << x << "," << y << ")";
  }
}

TEST_F(ItemRealSizeView, MarginsAroundASmallViewTakeTheBackColour) {
  Image(20, 10);
  Open(kItemRealSize, 60, 40, 100);
  Mark();
  item->Client->FillBox(0, 0, 59, 39, 0x00FF00);
  item->SetupView();
  // The 20 x 10 view sits at (20, 15).
  EXPECT_EQ(At(20, 15), Rgb(0, 0));
  EXPECT_EQ(At(39, 24), Rgb(19, 9));
  for (auto [x, y] : {std::pair{0, 0}, {19, 20}, {40, 20}, {25, 14}, {25, 25}, {59, 39}})
    EXPECT_EQ(At(x, y), kMarker) << x << "," << y;
}

TEST_F(ItemRealSizeView, ReducedViewsAreComposedOnlyWithReference) {
  // A 16 x 8 image at 50 %: the composed copy takes the even columns of
  // the even rows, the stretch the pixel under each centre (the odd ones).
  const struct {
    int32_t reference;
    int32_t first;
  } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    AppConfig.Reference = c.reference;
    Image(16, 8);
    Open(kItemRealSize, 8, 4, 50);
    item->SetupView();
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(x, y), Rgb(2 * x + c.first, 2 * y + c.first))
            << c.reference << " " << x << "," << y;
  }
}

TEST_F(ItemRealSizeView, SmoothedKeyBelowTwentyFivePercentIsAnEighth) {
  // Blue with a white corner pixel, the key colour.
  doc.b.CreateBBI(80, 80, 0);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 80; ++x) doc.b.dwSetPixel(x, y, static_cast<int32_t>(0xFF0000FFu));
  doc.b.dwSetPixel(0, 0, static_cast<int32_t>(0xFFFFFFFFu));
  AppConfig.ViewAntiAreasColorkey = 1;
  Open(kItemRealSize, 16, 16, 20);
  item->SetupView();
  ASSERT_EQ(item->ViewImage.Width(), 16);
  ASSERT_EQ(item->ViewImage.Height(), 16);
  ASSERT_EQ(item->HalfImage.Width(), 10);
  // Outside the eighth the view keeps the keyed corner's new value, which
  // is not opaque; inside it the picture covers it.
  const uint32_t key = static_cast<uint32_t>(item->ViewImage.dwGetPixel(15, 15));
  EXPECT_LT(key >> 24, 0xFFu);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const uint32_t v = static_cast<uint32_t>(item->ViewImage.dwGetPixel(x, y));
      if (x >= 10 || y >= 10) {
        EXPECT_EQ(v, key) << x << "," << y;
      } else if (x >= 1 && y >= 1) {
        EXPECT_GT(v >> 24, key >> 24) << x << "," << y;
        EXPECT_EQ(v & 0xFFFFFF, 0x0000FFu) << x << "," << y;
      }
      // The client shows the composed view (16 x 16 fills it).
      EXPECT_EQ(At(x, y), v & 0xFFFFFF) << x << "," << y;
    }
  }
}

TEST_F(ItemRealSizeView, SmoothedKeyAtFullSizeBlendsOverTheKeyColour) {
  // White (the corner's colour, keyed out) on the left, red on the right.
  doc.b.CreateBBI(32, 8, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 32; ++x)
      doc.b.dwSetPixel(x, y, static_cast<int32_t>(x < 4 ? 0xFFFFFFFFu : 0xFFFF0000u));
  AppConfig.ViewAntiAreasColorkey = 1;
  Open(kItemRealSize, 64, 16, 200);
  item->SetupView();
  ASSERT_EQ(item->ViewImage.Width(), 64);
  ASSERT_EQ(item->ViewImage.Height(), 16);
  // Under the keyed pixels the view keeps the keyed corner's value; the
  // red side is blended over it.
  EXPECT_EQ(item->ViewImage.dwGetPixel(0, 0), item->KeyedImage.dwGetPixel(0, 0));
  EXPECT_EQ(item->KeyedImage.dwGetPixel(0, 0) >> 24, 0);
  const uint32_t red = static_cast<uint32_t>(item->ViewImage.dwGetPixel(63, 15));
  EXPECT_EQ(red & 0xFF0000, 0xFF0000u);
  EXPECT_NE(red, static_cast<uint32_t>(item->KeyedImage.dwGetPixel(0, 0)));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(At(x, y), static_cast<uint32_t>(item->ViewImage.dwGetPixel(x, y)) & 0xFFFFFF);
}

TEST_F(ItemRealSizeView, AZeroSizeViewDrawsNothing) {
  for (int32_t tiling : {1, 0}) {
    AppConfig.ViewTiling = tiling;
    Image(2, 2);
    Open(kItemRealSize, 30, 30, 12.5f);
    ASSERT_EQ(item->GetViewWidth(), 0);
    Mark();
    item->Client->FillBox(0, 0, 29, 29, 0x00FF00);
    item->SetupView();
    // Tiling draws no tile; otherwise only the margins are filled.
    const uint32_t want = tiling ? 0x00FF00u : kMarker;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(At(x, y), want) << tiling << " " << x << "," << y;
  }
}

// Tiles cover the whole client with the view repeated from its place.
TEST_F(ItemRealSizeView, TilesRepeatTheViewOverTheClient) {
  const struct {
    int32_t mirror;
    float zoom;
    float cx, cy;
  } cases[] = {{0, 100, 0, 0}, {1, 100, 0.3f, -0.7f}, {0, 200, 1, 1}, {1, 400, -1, 0.5f}};
  for (const auto& c : cases) {
    AppConfig.ViewTiling = 1;
    AppConfig.ViewMirroring = c.mirror;
    Image(5, 3);
    Open(kItemRealSize, 37, 23, c.zoom);
    item->SetCX(c.cx);
    item->SetCY(c.cy);
    Mark();
    item->SetupView();
    const int32_t vw = item->GetViewWidth(), vh = item->GetViewHeight();
    const int32_t vx = item->GetViewX(), vy = item->GetViewY();
    const int32_t scale = static_cast<int32_t>(c.zoom) / 100;
    for (int32_t y = 0; y < 23; ++y) {
      for (int32_t x = 0; x < 37; ++x) {
        int32_t u = ((x - vx) % vw + vw) % vw;
        const int32_t v = ((y - vy) % vh + vh) % vh;
        if (c.mirror) u = vw - 1 - u;
        ASSERT_EQ(At(x, y), Rgb(u / scale, v / scale))
            << c.mirror << " " << c.zoom << " at " << x << "," << y;
      }
    }
  }
}

// Mirrored 400 % of a 2048-wide image passes the image limits: the part in
// the client is composed, tiled or not.
TEST_F(ItemRealSizeView, AViewPastTheImageLimitsShowsItsVisiblePart) {
  for (int32_t tiling : {0, 1}) {
    AppConfig.ViewMirroring = 1;
    AppConfig.ViewTiling = tiling;
    Image(2048, 2);
    Open(kItemRealSize, 160, 40, 400);
    ASSERT_EQ(item->GetViewWidth(), 8192);
    item->ViewImage.CreateBBI(3, 3, 0);
    Mark();
    item->SetupView();
    EXPECT_EQ(item->ViewImage.Width(), 3);
    const int32_t vx = item->GetViewX(), vy = item->GetViewY();
    ASSERT_EQ(vx, 80 - 4096);
    ASSERT_EQ(vy, 20 - 4);
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 160; ++x) {
        int32_t v = y - vy;
        if (tiling) v = ((v % 8) + 8) % 8;
        const uint32_t want = v < 0 || v >= 8 ? kMarker : Rgb((8191 - (x - vx)) / 4, v / 4);
        ASSERT_EQ(At(x, y), want) << tiling << " at " << x << "," << y;
      }
    }
  }
}

// The full-size unmirrored view copies image rows whole. Drawn into a
// context over lent pixels with guard words around it, at offsets that
// clip it on every side: the image's own pixels where it shows, the
// guards untouched, and the same pixels as the general (mirrored) path
// read backwards.
TEST_F(ItemRealSizeView, FullSizeRowsMatchTheImageAndTheMirroredPath) {
  constexpr uint32_t kGuard = 0xA5C3A5C3u;
  constexpr int32_t kDw = 27, kDh = 9, kPitch = 31, kLead = kPitch + 2;
  Open(kItemRealSize, 16, 16);
  for (auto [w, h] : {std::pair{23, 7}, {1, 3}, {40, 12}}) {
    Image(w, h);
    for (bool centred : {true, false}) {
      for (int32_t x : {-30, -5, 0, 3, 26, 27}) {
        for (int32_t y : {-9, -2, 0, 4}) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << x << "," << y
                                          << " centred " << centred);
          std::vector<uint32_t> got(kLead + kPitch * (kDh + 1), kGuard), mirrored = got;
          platform::DeviceContext dc(got.data() + kLead, kDw, kDh, kPitch);
          platform::DeviceContext mc(mirrored.data() + kLead, kDw, kDh, kPitch);
          item->DrawViewPart(dc, doc.b, x, y, w, h, false, centred);
          item->DrawViewPart(mc, doc.b, x, y, w, h, true, centred);
          for (size_t i = 0; i < got.size(); ++i) {
            const int64_t at = static_cast<int64_t>(i) - kLead;
            const int32_t r = static_cast<int32_t>(at >= 0 ? at / kPitch : -1);
            const int32_t c = static_cast<int32_t>(at >= 0 ? at % kPitch : -1);
            const bool shown = r >= 0 && r < kDh && c >= 0 && c < kDw && c - x >= 0 &&
                               c - x < w && r - y >= 0 && r - y < h;
            const uint32_t want =
                shown ? static_cast<uint32_t>(doc.b.dwGetPixel(c - x, r - y)) : kGuard;
            ASSERT_EQ(got[i], want) << "row " << r << " column " << c;
            const int32_t mcol = 2 * x + w - 1 - c;  // the same image pixel, mirrored
            if (shown && mcol >= 0 && mcol < kDw) {
              ASSERT_EQ(got[i], mirrored[kLead + r * kPitch + mcol]) << "row " << r << " column " << c;
            }
          }
        }
      }
    }
  }
}

TEST_F(ItemRealSizeView, NoDocumentClearsTheView) {
  Image(4, 4);
  Open(kItemRealSize, 20, 20);
  Mark();
  item->Client->FillBox(0, 0, 19, 19, 0x00FF00);
  app.active = nullptr;
  item->SetupView();
  EXPECT_EQ(At(10, 10), kMarker);
  Click(kButtonRight, 0, 10, 10);
  EXPECT_TRUE(app.colors.empty());
}

// ---- Eyedropper ----

TEST_F(ItemRealSizeView, AltLeftPicksAndOtherModifiersPan) {
  Image(20, 10);
  Open(kItemRealSize, 60, 40);
  // The view sits at (20, 15); (25, 17) is pixel (5, 2).
  const struct {
    int16_t shift;
    bool space;
    bool picks;
  } cases[] = {{4, false, true}, {0, false, false}, {1, false, false},
               {2, false, false}, {5, false, false}, {4, true, false}};
  for (const auto& c : cases) {
    app.colors.clear();
    spLibInput::KeySpace = c.space ? 1 : 0;
    item->Client->FireMouseDown(kButtonLeft, c.shift, 25, 17);
    spLibInput::KeySpace = 0;
    item->Client->FireMouseMove(kButtonLeft, c.shift, 26, 17);
    item->Client->FireMouseUp(kButtonLeft, c.shift, 26, 17);
    if (c.picks) {
      // Press, move and release each pick under the pointer.
      ASSERT_EQ(app.colors.size(), 3u) << c.shift;
      EXPECT_EQ(app.colors[0], static_cast<int32_t>(Rgb(5, 2)));
      EXPECT_EQ(app.colors[2], static_cast<int32_t>(Rgb(6, 2)));
    } else {
      EXPECT_TRUE(app.colors.empty()) << c.shift;
    }
  }
  // The right button always picks; outside the image nothing is picked.
  app.colors.clear();
  Click(kButtonRight, 0, 39, 24);
  ASSERT_EQ(app.colors.size(), 2u);
  EXPECT_EQ(app.colors[0], static_cast<int32_t>(Rgb(19, 9)));
  app.colors.clear();
  Click(kButtonRight, 0, 40, 24);
  Click(kButtonRight, 0, 19, 15);
  Click(kButtonRight, 0, 30, 25);
  EXPECT_TRUE(app.colors.empty());
}

TEST_F(ItemRealSizeView, MirroredPicksTakeTheUnmirroredPixel) {
  AppConfig.ViewMirroring = 1;
  Image(20, 10);
  Open(kItemRealSize, 60, 40);
  item->SetupView();
  // The view's left edge shows the image's right column ...
  EXPECT_EQ(At(20, 17), Rgb(19, 2));
  // ... but a pick there takes the left column.
  item->Client->FireMouseDown(kButtonRight, 0, 20, 17);
  ASSERT_EQ(app.colors.size(), 1u);
  EXPECT_EQ(app.colors[0], static_cast<int32_t>(Rgb(0, 2)));
  // The eyedropper pointer while picking, the default one after.
  EXPECT_EQ(item->Client->MousePointer(), platform::kPointerCustom);
  item->Client->FireMouseUp(kButtonRight, 0, 20, 17);
  EXPECT_EQ(item->Client->MousePointer(), platform::kPointerDefault);
}

// ---- Zoom buttons ----

TEST_F(ItemRealSizeView, ZoomButtonsSetTheZoomSaveItAndRetitle) {
  Image(40, 40);
  Open(kItemRealSize, 160, 160, 50);
  ASSERT_NE(item->ToolBox, nullptr);
  EXPECT_EQ(item->ct.WindowTitle(), u"50%");
  const struct {
    float x;
    float zoom;
    const char16_t* caption;
  } cases[] = {{2, 12.5f, u"12.5%"},  {30, 12.5f, u"12.5%"},  {32, 16.66f, u"16.66%"},
               {75, 20, u"20%"},      {120, 25, u"25%"},      {122, 50, u"50%"},
               {152, 100, u"実寸表示"}, {200.5f, 200, u"200%"}, {240, 400, u"400%"}};
  for (const auto& c : cases) {
    AppConfig.ItemZoom = -1;
    ToolBoxClick(c.x, 5, kButtonLeft);
    EXPECT_EQ(item->Zoom(), c.zoom) << c.x;
    EXPECT_EQ(AppConfig.ItemZoom, c.zoom) << c.x;
    EXPECT_EQ(item->ct.WindowTitle(), c.caption) << c.x;
  }
  // Between buttons the zoom stays but is saved and the caption reset.
  item->SetZoom(100);
  AppConfig.ItemZoom = -1;
  item->ct.SetContainerCaption(u"x");
  ToolBoxClick(31, 15.5f, kButtonLeft);
  EXPECT_EQ(item->Zoom(), 100.0f);
  EXPECT_EQ(AppConfig.ItemZoom, 100.0f);
  EXPECT_EQ(item->ct.WindowTitle(), u"実寸表示");
  // Below the buttons or with the right button: nothing.
  for (auto [button, y] : {std::pair<int16_t, float>{kButtonLeft, 16}, {kButtonRight, 5}}) {
    AppConfig.ItemZoom = -1;
    ToolBoxClick(5, y, button);
    EXPECT_EQ(item->Zoom(), 100.0f);
    EXPECT_EQ(AppConfig.ItemZoom, -1.0f);
  }
}

TEST_F(ItemRealSizeView, AZoomButtonRepaintsTheView) {
  Image(40, 40);
  Open(kItemRealSize, 160, 160, 100);
  Mark();
  ToolBoxClick(190, 5, kButtonLeft);  // 200 %
  // The 80 x 80 view is centred: its corner pixel is at (40, 40).
  EXPECT_EQ(At(40, 40), Rgb(0, 0));
  EXPECT_EQ(At(119, 119), Rgb(39, 39));
  EXPECT_EQ(At(39, 39), kMarker);
}

TEST_F(ItemRealSizeView, ToolBoxShowsTheButtonStrip) {
  Image(4, 4);
  Open(kItemRealSize, 160, 160);
  item->PaintViewToolBox();
  const int32_t h = item->ToolBox->Height();
  EXPECT_EQ(h, 12);
  EXPECT_EQ(item->ToolBox->Pixel(100, h - 1) & 0xFFFFFF, 0xA0A0A0u);
  EXPECT_EQ(item->ToolBox->font.name, u"ＭＳ ゴシック");
}

}  // namespace
}  // namespace tw
