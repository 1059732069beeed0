// The brush shape from the size icon and the line helpers: what each draws
// on small images, with the real library, and the rectangles they report.
#include "tools/mdToolBrush.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "tool_grid.h"
#include "util/CRect.h"

namespace tw {
namespace {

// A main window whose brush-size icon is a picture the test draws.
class IconWindow final : public MainWindowPort {
 public:
  IconWindow() { SetMainWindowPort(this); }
  ~IconWindow() override { SetMainWindowPort(nullptr); }
  std::unique_ptr<CtwBBI> GetToolSizeImage(int32_t size, int32_t backColor) override {
    sizes.push_back(size);
    backs.push_back(backColor);
    if (!haveIcon) return nullptr;
    auto im = std::make_unique<CtwBBI>();
    im->CreateBBICopy(icon);
    return im;
  }
  CtwBBI icon;
  bool haveIcon = true;
  std::vector<int32_t> sizes, backs;
};

constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kInk = 0x123456;  // top byte 0, as the foreground colour

class BrushHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    mdTool::BrushShape = {};
  }
  void TearDown() override {
    AppConfig = AppConfigRecord{};
    mdTool::BrushShape = {};
  }
  static void Blank(CtwBBI& im, int32_t w, int32_t h) {
    im.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) im.dwSetPixel(x, y, kWhite);
  }
  // A one-pixel brush at offset (0, 0).
  static void DotBrush() {
    mdTool::BrushShape.Count = 1;
    mdTool::BrushShape.dx[0] = 0;
    mdTool::BrushShape.dy[0] = 0;
  }
};

TEST_F(BrushHelpers, ShapeComesFromTheIconsBlackPixelsInsideItsFrame) {
  IconWindow app;
  app.icon.CreateBBI(32, 32, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) app.icon.dwSetPixel(x, y, 0xC0C0C0);
  // The frame (row or column 0 or 31) is never read.
  for (int32_t i = 0; i < 32; ++i) {
    app.icon.dwSetPixel(i, 0, 0);
    app.icon.dwSetPixel(i, 31, 0);
    app.icon.dwSetPixel(0, i, 0);
    app.icon.dwSetPixel(31, i, 0);
  }
  app.icon.dwSetPixel(16, 14, 0);
  app.icon.dwSetPixel(15, 15, 0);
  app.icon.dwSetPixel(1, 30, 0);
  app.icon.dwSetPixel(30, 1, 0);
  app.icon.dwSetPixel(14, 15, static_cast<int32_t>(0xFF000000u));  // opaque black is not packed 0
  AppConfig.ToolSize = 7;
  mdTool::BuildBrushShape();
  EXPECT_EQ(app.sizes, std::vector<int32_t>{7});
  EXPECT_EQ(app.backs, std::vector<int32_t>{0xC0C0C0});
  ASSERT_EQ(mdTool::BrushShape.Count, 4);
  const int32_t want[4][2] = {{15, -14}, {1, -1}, {0, 0}, {-14, 15}};  // row-major
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(mdTool::BrushShape.dx[k], want[k][0]) << k;
    EXPECT_EQ(mdTool::BrushShape.dy[k], want[k][1]) << k;
  }

  // A full black interior uses 900 entries; no icon empties the shape.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) app.icon.dwSetPixel(x, y, 0);
  mdTool::BuildBrushShape();
  EXPECT_EQ(mdTool::BrushShape.Count, 900);
  app.haveIcon = false;
  mdTool::BuildBrushShape();
  EXPECT_EQ(mdTool::BrushShape.Count, 0);
  // A smaller icon: only its own pixels, not the zeros read beyond it.
  app.haveIcon = true;
  app.icon.CreateBBI(4, 3, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) app.icon.dwSetPixel(x, y, 0);
  mdTool::BuildBrushShape();
  EXPECT_EQ(mdTool::BrushShape.Count, 6);  // x 1..3, y 1..2
  EXPECT_EQ(mdTool::BrushShape.dx[0], -14);
  EXPECT_EQ(mdTool::BrushShape.dy[0], -14);
}

TEST_F(BrushHelpers, BrushLineRepeatsTheShapeAndReportsBothEndBoxes) {
  CtwBBI im;
  Blank(im, 12, 8);
  CRect r;
  r.Create(100, 100, 1, 1);
  // Empty shape: nothing drawn, the rectangle still set.
  mdTool::DrawBrushLine(im, 2, 3, 9, 5, kInk, r);
  EXPECT_EQ(test::Window(im, 0, 0, 12, 8, kInk), std::vector<std::string>(8, "............"));
  EXPECT_EQ(r.Left, -14);
  EXPECT_EQ(r.Top, -13);
  EXPECT_EQ(r.Width, 39);   // -14 .. 9 + 16
  EXPECT_EQ(r.Height, 34);  // -13 .. 5 + 16

  // A plus-shaped brush at one point stamps the shape once there. The
  // library's line leaves out its first point, which is the second end.
  const int32_t plus[5][2] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  mdTool::BrushShape.Count = 5;
  for (int32_t k = 0; k < 5; ++k) {
    mdTool::BrushShape.dx[k] = plus[k][0];
    mdTool::BrushShape.dy[k] = plus[k][1];
  }
  mdTool::DrawBrushLine(im, 2, 2, 2, 2, kInk, r);
  mdTool::DrawBrushLine(im, 6, 5, 10, 5, kInk, r);
  EXPECT_EQ(test::Window(im, 0, 0, 12, 8, kInk), (std::vector<std::string>{
                                                     "............",
                                                     "..#.........",
                                                     ".###........",
                                                     "..#.........",
                                                     "......####..",
                                                     ".....######.",
                                                     "......####..",
                                                     "............"}));
  EXPECT_EQ(im.dwGetPixel(6, 5), kInk);  // the colour goes in unchanged, top byte 0
  EXPECT_EQ(r.Left, -10);
  EXPECT_EQ(r.Width, 36);
  EXPECT_EQ(r.Top, -11);
  EXPECT_EQ(r.Height, 32);

  // Far outside: clipped, nothing drawn, no overflow.
  mdTool::DrawBrushLine(im, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, kInk, r);
  EXPECT_EQ(im.dwGetPixel(0, 0), kWhite);
}

TEST_F(BrushHelpers, ThickAndSmoothLinesCoverTheirPens) {
  CtwBBI im;
  Blank(im, 10, 7);
  mdTool::DrawThickLine(im, 3, 3, 6, 3, kInk);
  EXPECT_EQ(test::Window(im, 0, 0, 10, 7, kInk), (std::vector<std::string>{
                                                     "..........",
                                                     "..........",
                                                     "....###...",
                                                     "...#####..",
                                                     "....###...",
                                                     "..........",
                                                     ".........."}));
  Blank(im, 10, 7);
  CRect r;
  mdTool::DrawSmoothLine(im, 2, 1, 5, 1, kInk, r);  // FillMode 0: a 2 x 2 pen of plain lines
  EXPECT_EQ(test::Window(im, 0, 0, 10, 4, kInk), (std::vector<std::string>{
                                                     "..........",
                                                     "..####....",
                                                     "..####....",
                                                     ".........."}));
  EXPECT_EQ(r.Left, -14);
  EXPECT_EQ(r.Top, -15);
  EXPECT_EQ(r.Width, 35);
  EXPECT_EQ(r.Height, 32);
}

TEST_F(BrushHelpers, SoftLineKeepsTheTopBitsOfTheOldPixelByDistance) {
  CtwBBI im;
  Blank(im, 9, 9);
  mdTool::DrawSoftLine(im, 4, 4, 4, 4, 0);  // one point: every offset a pixel of its own
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      const int32_t d = std::abs(x - 4) + std::abs(y - 4);
      const int32_t want[] = {0, 0x808080, 0xC0C0C0, 0xE0E0E0};
      EXPECT_EQ(im.dwGetPixel(x, y), d <= 3 ? want[d] : kWhite) << x << "," << y;
    }
  }
  // With FillMode set the smooth line draws soft lines: the 2 x 2 centre
  // takes the colour, the rim keeps top bits.
  AppConfig.FillMode = 1;
  Blank(im, 9, 9);
  CRect r;
  mdTool::DrawSmoothLine(im, 4, 4, 4, 4, 0, r);
  EXPECT_EQ(im.dwGetPixel(4, 4), 0);
  EXPECT_EQ(im.dwGetPixel(5, 5), 0);
  EXPECT_EQ(im.dwGetPixel(8, 5), 0xE0E0E0);  // 3 from (5, 5) only
  EXPECT_EQ(im.dwGetPixel(0, 0), kWhite);
}

TEST_F(BrushHelpers, SeamlessStrokeDrawsTheCopiesNearTheImage) {
  CtwBBI im;
  CRect r;
  // Off: the segment alone, clipped at the right edge.
  Blank(im, 64, 64);
  mdTool::DrawStrokeLine(im, 60, 10, 70, 10, kInk, r);
  EXPECT_EQ(test::Window(im, 56, 10, 8, 1, kInk)[0], ".....###");
  EXPECT_EQ(test::Window(im, 0, 10, 8, 1, kInk)[0], "........");
  EXPECT_EQ(r.Left, 44);
  EXPECT_EQ(r.Width, 43);
  EXPECT_EQ(r.Top, -6);
  EXPECT_EQ(r.Height, 33);

  // On: the copies moved by (-64, 0) and (0, 0) have an end in the image
  // grown by 8; the rectangle covers both boxes.
  AppConfig.Seamless = 1;
  Blank(im, 64, 64);
  r.Delete();
  mdTool::DrawStrokeLine(im, 60, 10, 70, 10, kInk, r);
  EXPECT_EQ(test::Window(im, 56, 10, 8, 1, kInk)[0], ".....###");
  EXPECT_EQ(test::Window(im, 0, 10, 8, 1, kInk)[0], "#######.");
  EXPECT_EQ(r.Left, -20);
  EXPECT_EQ(r.Width, 107);
  EXPECT_EQ(r.Top, -6);
  EXPECT_EQ(r.Height, 33);
  // Nothing else: the rows of the copies moved up or down are far away.
  int32_t inked = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) inked += im.dwGetPixel(x, y) != kWhite;
  EXPECT_EQ(inked, 3 + 7);

  // The caller's rectangle grows: an earlier box stays inside.
  r.Create(200, 200, 1, 1);
  mdTool::DrawStrokeLine(im, 60, 10, 70, 10, kInk, r);
  EXPECT_EQ(r.Left, -20);
  EXPECT_EQ(r.Left + r.Width, 201);

  // Ends far outside every copy's area: nothing drawn, nothing united.
  r.Delete();
  mdTool::DrawStrokeLine(im, INT32_MIN, 0, INT32_MIN + 5, 0, kInk, r);
  EXPECT_TRUE(r.IsZero());
}

TEST_F(BrushHelpers, AntiAliasedStrokesAreOpaquePlainOnesKeepTheColour) {
  CtwBBI im;
  CRect r;
  AppConfig.FillMode = 1;
  Blank(im, 16, 8);
  mdTool::DrawStrokeLine(im, 2, 3, 13, 3, kInk, r);
  EXPECT_EQ(static_cast<uint32_t>(im.dwGetPixel(7, 3)), 0xFF000000u | kInk);
  AppConfig.FillMode = 0;
  Blank(im, 16, 8);
  mdTool::DrawStrokeLine(im, 2, 3, 13, 3, kInk, r);
  EXPECT_EQ(im.dwGetPixel(7, 3), kInk);
}

}  // namespace
}  // namespace tw
