// The document view: zoom and offset properties, the derived geometry,
// margins and the zoomed image in the client, region repaints and the
// overlays drawn over the image.
#include <gtest/gtest.h>

#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

CRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  CRect r;
  r.Create(x, y, w, h);
  return r;
}

// Pixels of the client as 0xRRGGBB.
std::vector<uint32_t> ClientPixels(const platform::PictureBox& c) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < c.Height(); ++y)
    for (int32_t x = 0; x < c.Width(); ++x) v.push_back(c.Pixel(x, y) & 0xFFFFFF);
  return v;
}

class BWorkView : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing().OverlayState = kOverlayNone;
    Editing().SelectionRect.Delete();
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    Editing().OverlayState = kOverlayNone;
  }
  // An image whose pixel (x, y) is 0x00yyxx, in a client of cw x ch.
  void Setup(int32_t w, int32_t h, int32_t cw, int32_t ch) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, (y << 8) | x);
    doc.ct.SetClientSize(cw, ch);
    ASSERT_NE(doc.Client(), nullptr);
    ASSERT_EQ(doc.Client()->Width(), cw);
    doc.Client()->SetBackColor(platform::kSysAppWorkspace);
  }
  uint32_t At(int32_t x, int32_t y) const { return doc.Client()->Pixel(x, y) & 0xFFFFFF; }

  test::FakeMainWindow app;
  BWork doc;
};

TEST_F(BWorkView, ZoomAndOffsetsAreClamped) {
  Setup(10, 10, 50, 50);
  const struct { int32_t in, out; } zooms[] = {{10, 25}, {5000, 1600}, {25, 25}, {1600, 1600},
                                               {400, 400}, {INT32_MIN, 25}, {INT32_MAX, 1600}};
  for (const auto& z : zooms) {
    doc.SetZoom(z.in);
    EXPECT_EQ(doc.Zoom(), z.out) << z.in;
  }
  doc.SetCX(2);
  EXPECT_EQ(doc.CX(), 1.0f);
  doc.SetCY(-7);
  EXPECT_EQ(doc.CY(), -1.0f);
  doc.SetCX(0.25f);
  EXPECT_EQ(doc.CX(), 0.25f);
}

TEST_F(BWorkView, ZoomLabelsShowTheCurrentZoom) {
  Setup(10, 10, 50, 50);
  doc.SetZoom(400);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(app.zoomLabelBack[i], i == 2 ? 0x909090u : platform::kSysButtonFace) << i;
  doc.SetZoom(25);
  EXPECT_EQ(app.zoomLabelBack[5], 0x909090u);
  EXPECT_EQ(app.zoomLabelBack[2], platform::kSysButtonFace);
}

TEST_F(BWorkView, Geometry) {
  Setup(100, 100, 300, 200);
  EXPECT_EQ(doc.tw(), 100);
  EXPECT_EQ(doc.th(), 100);
  EXPECT_EQ(doc.tx(), 100);
  EXPECT_EQ(doc.ty(), 50);
  doc.SetCX(1);
  EXPECT_EQ(doc.tx(), 50);
  doc.SetCX(-1);
  EXPECT_EQ(doc.tx(), 150);
  doc.SetCY(1);
  EXPECT_EQ(doc.ty(), 0);
  doc.SetZoom(25);
  EXPECT_EQ(doc.tw(), 25);
  // -12.5 * -1 + 150 - 12 = 150.5: halves go to even.
  EXPECT_EQ(doc.tx(), 150);
  doc.SetCX(0.5f);
  EXPECT_EQ(doc.tx(), 132);  // -6.25 + 150 - 12
}

TEST_F(BWorkView, SetupViewClearsMarginsAndDrawsTheZoomedImage) {
  Setup(10, 6, 60, 40);
  doc.Client()->SetBackColor(0x123456);  // toolkit order: 0x563412 on screen
  doc.Client()->FillBox(0, 0, 59, 39, 0xFFFFFF);
  doc.SetZoom(400);  // 40 x 24 at (10, 8)
  ASSERT_EQ(doc.tx(), 10);
  ASSERT_EQ(doc.ty(), 8);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool in = x >= 10 && x < 50 && y >= 8 && y < 32;
      const uint32_t want = in ? static_cast<uint32_t>((((y - 8) / 4) << 8) | ((x - 10) / 4))
                               : 0x563412u;
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(app.itemBits & kItemMessageRealSize);
}

// The client shows what the image's stretch transfer draws, at every
// zoom and offset, for the whole view and for region repaints.
TEST_F(BWorkView, ViewMatchesTheImagesStretchTransfer) {
  Setup(37, 29, 150, 90);
  for (int32_t zoom : {25, 33, 50, 100, 150, 300, 1600}) {
    for (float cx : {0.0f, 0.7f, -1.0f}) {
      SCOPED_TRACE(zoom);
      doc.SetCX(cx);
      doc.SetCY(-cx / 2);
      doc.SetZoom(zoom);
      platform::DeviceContext dc;
      dc.SelectObject(platform::CreateBitmap(150, 90));
      const auto copy = [&] {
        for (int32_t y = 0; y < 90; ++y)
          for (int32_t x = 0; x < 150; ++x) dc.Row(y)[x] = doc.Client()->Pixel(x, y);
      };
      const auto same = [&] {
        for (int32_t y = 0; y < 90; ++y)
          for (int32_t x = 0; x < 150; ++x)
            ASSERT_EQ(dc.Row(y)[x], doc.Client()->Pixel(x, y)) << x << "," << y << " cx " << cx;
      };
      copy();
      doc.b.BltToDIBStretch(&dc, doc.tx(), doc.ty(), doc.tw(), doc.th(), 0, 0, 0, 0);
      same();
      doc.Client()->Cls();
      copy();
      CRect r = Rect(5, 9, 13, 3);
      doc.RePaintRgn(r);
      doc.b.BltToDIBStretch(&dc, doc.tx() + zoom * r.Left / 100, doc.ty() + zoom * r.Top / 100,
                            zoom * r.Width / 100, zoom * r.Height / 100, r.Left, r.Top, r.Width,
                            r.Height);
      same();
    }
  }
}

TEST_F(BWorkView, RegionRepaintAlignsTrimsAndDrawsOnlyThatRectangle) {
  Setup(64, 64, 64, 64);
  CRect r = Rect(13, 3, 5, 2);
  doc.RePaintRgn(r);
  EXPECT_EQ(r.Left, 8);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Width, 16);
  EXPECT_EQ(r.Height, 16);

  // Trimmed to the image.
  r = Rect(60, 58, 10, 10);
  doc.RePaintRgn(r);
  EXPECT_EQ(r.Left, 56);
  EXPECT_EQ(r.Top, 56);
  EXPECT_EQ(r.Width, 8);
  EXPECT_EQ(r.Height, 8);

  // Only the aligned rectangle reaches the client.
  doc.Client()->Cls();
  r = Rect(20, 20, 1, 1);
  doc.RePaintRgn(r);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool in = x >= 16 && x < 32 && y >= 16 && y < 32;
      ASSERT_EQ(At(x, y), in ? static_cast<uint32_t>((y << 8) | x) : 0xABABABu) << x << "," << y;
    }
}

TEST_F(BWorkView, RegionOutsideTheImageDrawsNothingNotEvenTheOverlay) {
  Setup(32, 32, 48, 48);
  Editing().OverlayState = kOverlaySelection;
  Editing().SelectionRect = Rect(2, 2, 8, 8);
  doc.Client()->Cls();
  const auto before = ClientPixels(*doc.Client());
  for (CRect r : {Rect(40, 0, 8, 8), Rect(-40, -40, 16, 16), Rect(0, 100, 5, 5), Rect(33, 4, 1, 9)}) {
    doc.RePaintRgn(r);
    EXPECT_TRUE(r.IsZero());
    EXPECT_EQ(ClientPixels(*doc.Client()), before);
  }
}

TEST_F(BWorkView, BelowFullSizeInReferenceModeEveryRepaintIsWhole) {
  Setup(64, 64, 64, 64);
  doc.SetZoom(50);
  AppConfig.Reference = 1;
  app.itemMessages.clear();
  doc.Client()->Cls();
  CRect r = Rect(1, 1, 1, 1);
  doc.RePaintRgn(r);
  // The whole reduced view was drawn (nearest pixels of the 2x reduction)
  // and the real-size view was told.
  EXPECT_EQ(app.itemMessages, std::vector<int32_t>{kItemMessageRealSize});
  const uint32_t corner = At(16 + 31, 16 + 31);
  EXPECT_GE(corner & 0xFF, 62u);
  EXPECT_GE((corner >> 8) & 0xFF, 62u);

  AppConfig.Reference = 0;
  app.itemMessages.clear();
  doc.Client()->Cls();
  r = Rect(1, 1, 1, 1);
  doc.RePaintRgn(r);
  EXPECT_TRUE(app.itemMessages.empty());
  EXPECT_NE(At(16, 16), 0xABABABu);      // inside the aligned 16 x 16 (8 x 8 on screen)
  EXPECT_EQ(At(16 + 31, 16 + 31), 0xABABABu);  // outside it
}

// Rows of column x (or columns of row y) that the outline flipped.
int32_t FlippedRun(const platform::PictureBox& c, int32_t x, int32_t y, int32_t dx, int32_t dy,
                   uint32_t base) {
  int32_t n = 0;
  while ((c.Pixel(x, y) & 0xFFFFFF) == (base ^ 0xFFFFFF)) {
    ++n;
    x += dx;
    y += dy;
  }
  return n;
}

TEST_F(BWorkView, SelectionOutlineIsAsThickAsOneZoomedPixel) {
  const struct { int32_t zoom, thick; } cases[] = {{400, 4}, {100, 1}, {50, 1}, {25, 1}, {800, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    Setup(40, 40, 400, 400);
    // A single-colour image shows the XOR as the colour's complement.
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) doc.b.dwSetPixel(x, y, 0x202020);
    Editing().OverlayState = kOverlaySelecting;
    Editing().SelectionRect = Rect(4, 4, 24, 24);
    doc.SetZoom(c.zoom);
    const int32_t x0 = doc.tx() + 4 * doc.tw() / 40, y0 = doc.ty() + 4 * doc.th() / 40;
    // Along the left edge (a little below the top edge's rows) inward,
    // along the top edge downward.
    EXPECT_EQ(FlippedRun(*doc.Client(), x0, y0 + c.thick + 2, 1, 0, 0x202020), c.thick);
    EXPECT_EQ(FlippedRun(*doc.Client(), x0 + c.thick + 2, y0, 0, 1, 0x202020), c.thick);
    Editing().OverlayState = kOverlayNone;
  }
}

TEST_F(BWorkView, SelectionBoxIsCutAtTheZoomedImageEdge) {
  Setup(20, 20, 100, 100);  // image at (40, 40) to (59, 59)
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) doc.b.dwSetPixel(x, y, 0);
  Editing().OverlayState = kOverlaySelection;
  Editing().SelectionRect = Rect(10, 5, 30, 4);
  doc.SetupView();
  // Box from (49, 44): right edge cut to the image's last column 59.
  EXPECT_EQ(At(49, 44), 0xFFFFFFu);
  EXPECT_EQ(At(59, 44), 0xFFFFFFu);
  EXPECT_EQ(At(59, 47), 0xFFFFFFu);  // right edge at the image's edge
  EXPECT_EQ(At(60, 44), 0xABABABu);  // nothing past it
  EXPECT_EQ(At(58, 49), 0xFFFFFFu);  // bottom edge: y 44 + 6 - 1
  EXPECT_EQ(At(52, 46), 0u);         // inside untouched
}

TEST_F(BWorkView, FloatingPasteIsComposedOverACopy) {
  Setup(16, 16, 16, 16);
  Editing().PasteImage.CreateBBI(4, 4, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) Editing().PasteImage.dwSetPixel(x, y, 0xFF0000);
  Editing().SelectionRect = Rect(2, 2, 4, 4);
  Editing().OverlayState = kOverlayPaste;
  const auto image = doc.b.dwGetPixel(3, 3);
  doc.SetupView();
  EXPECT_EQ(doc.b.dwGetPixel(3, 3), image);  // the document keeps its pixels
  EXPECT_NE(At(3, 3), static_cast<uint32_t>(image) & 0xFFFFFF);  // the client shows the paste
  EXPECT_EQ(At(10, 10), static_cast<uint32_t>((10 << 8) | 10));
  Editing().OverlayState = kOverlayNone;
  Editing().PasteImage.CreateBBI(1, 1, 0);
}

TEST_F(BWorkView, ActivationShowsInTheBorderAndTellsTheMainWindow) {
  Setup(8, 8, 20, 20);
  app.itemBits = 0;
  ToolContainer other;
  other.Connect(app.form);
  doc.ct.Container->ZOrder(1);
  ASSERT_EQ(doc.ct.Container->StackIndex(), 0);
  doc.Active();
  EXPECT_TRUE(doc.IsActive());
  EXPECT_EQ(doc.ct.WindowBorder(), 0u);
  EXPECT_EQ(app.itemBits, kItemMessageHistory | kItemMessageDocument | kItemMessageRealSize);
  ASSERT_FALSE(app.busy.empty());
  EXPECT_EQ(app.busy.back(), std::make_pair(std::u16string(), true));
  // Multi-document mode brings the frame to the front.
  EXPECT_EQ(doc.ct.Container->StackIndex(), 1);
  doc.DisActive();
  EXPECT_FALSE(doc.IsActive());
  EXPECT_EQ(doc.ct.WindowBorder(), platform::kSysAppWorkspace);
}

// Records what the documents hand to the dispatcher.
struct RecordingDispatch : ToolDispatch {
  std::vector<int32_t> phases;
  int32_t right = 0;
  RecordingDispatch() { SetToolDispatch(this); }
  ~RecordingDispatch() override { SetToolDispatch(nullptr); }
  void ApplyTool(BWork&, int32_t phase) override { phases.push_back(phase); }
  void ApplyToolRightButton(BWork&) override { ++right; }
};

TEST_F(BWorkView, ToolPreviewsDrawThroughTheDispatcher) {
  Setup(16, 16, 16, 16);
  RecordingDispatch d;
  Editing().OverlayState = kOverlayPreview;
  doc.RePaint();
  CRect r = Rect(0, 0, 4, 4);
  doc.RePaintRgn(r);
  EXPECT_EQ(d.phases, (std::vector<int32_t>{4, 4}));
  Editing().OverlayState = kOverlayNone;
}

}  // namespace
}  // namespace tw
