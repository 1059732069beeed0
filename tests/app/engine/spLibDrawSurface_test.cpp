// Drawing on surfaces: clipped blits and fills, shapes and text through
// the surface's drawing state, the debug text and the video-memory report.
#include <gtest/gtest.h>

#include <vector>

#include "app/engine/display_fixture.h"

namespace tw {
namespace {

using platform::ShapeKind;
using test::Pixel;
namespace draw = spLibDraw;

// Keeps every call with the state it was drawn in.
class RecordingPainter : public platform::SurfacePainter {
 public:
  // Registers itself with the platform by raw pointer, so building the object is enough to catch
  // shapes and text; the destructor sets the pointer back to null so that no later draw reaches a
  // dead painter.
  RecordingPainter() { platform::SetSurfacePainter(this); }
  ~RecordingPainter() override { platform::SetSurfacePainter(nullptr); }
  // Leaves the pixel buffer alone and reports success. Shape and state are copied, so a record
  // still holds the state of the moment after the surface has its old settings back.
  bool Paint(const platform::SurfaceShape& shape, const platform::SurfaceDrawState& state,
             uint32_t*, int32_t, int32_t, int32_t) override {
    calls.push_back({shape, state});
    return true;
  }
  struct Call {
    platform::SurfaceShape shape;
    platform::SurfaceDrawState state;
  };
  std::vector<Call> calls;
};

class Drawing : public test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Init(64, 48);
  }
  // A 32-bit surface whose pixel (x, y) holds y * 256 + x.
  DDS Numbered(int32_t w, int32_t h) {
    // The value tells the source pixel apart for widths up to 256: (60, 8) holds 8 * 256 + 60 =
    // 2108. A probe on the target therefore shows which source pixel landed there.
    DDS s = draw::CreateDDS32(w, h);
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    EXPECT_EQ(s->Lock(mem, pitch), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = static_cast<uint32_t>(y * 256 + x);
        // Rows are found through the pitch, which may be larger than w * 4 bytes.
        std::memcpy(mem + static_cast<size_t>(y) * pitch + x * 4, &v, 4);
      }
    s->Unlock();
    return s;
  }
  RecordingPainter painter;
};

// The source is 101 by 9, both odd, so that centring has a half pixel to round. Its values end at
// 2148, far below the 0x7F7F7F7F fill, so an untouched pixel cannot pass for a copied one.
TEST_F(Drawing, BltCopiesClippedAndCentred) {
  const DDS src = Numbered(101, 9);
  struct Case {
    int32_t dx, dy, w, h, sx, sy;
    bool center;
    int32_t probeX, probeY;  // destination pixel
    uint32_t want;
  } cases[] = {
      {3, 4, 0, 0, 0, 0, false, 3, 4, 0},                        // whole source at (3, 4)
      {3, 4, 0, 0, 0, 0, false, 63, 12, 8 * 256 + 60},           // clipped at the right
      {100, 20, 0, 0, 0, 0, true, 50, 16, 0},                    // 100 - 50.5 -> 50 (even)
      {100, 20, 0, 0, 0, 0, true, 50 + 13, 16, 13},
      {-10, -2, 20, 5, 0, 0, false, 0, 0, 2 * 256 + 10},          // cut left and top
      {5, 5, 4, 4, 99, 7, false, 6, 6, 8 * 256 + 100},            // source cut at its edge
  };
  // Cutting the left or top of the target moves the source start by the same amount: at (-10, -2)
  // ten columns and two rows go, and target (0, 0) gets source (10, 2) = 522. From source (99, 7)
  // only 2 by 2 pixels remain, the last being (100, 8) = 2148.
  for (const Case& c : cases) {
    draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x7F7F7F7F, false);
    draw::BltDDS(Shared().DG, src, c.dx, c.dy, c.w, c.h, c.sx, c.sy, false, c.center);
    EXPECT_EQ(Pixel(Shared().DG, c.probeX, c.probeY), c.want) << c.dx << "," << c.dy;
  }
  // Centring moves by half the size, halves to even.
  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x7F7F7F7F, false);
  draw::BltDDS(Shared().DG, src, 100, 20, 0, 0, 0, 0, false, true);
  // Column 49 keeps the fill and column 50 has source column 0, which pins the left edge at 50.
  // Checking pixel 50 alone would not show a copy that began too far left.
  EXPECT_EQ(Pixel(Shared().DG, 49, 16), 0x7F7F7F7Fu);
  EXPECT_EQ(Pixel(Shared().DG, 50, 16), 0u);

  // Nothing left, or no surface: nothing drawn, no fault.
  for (auto [dx, sx] : {std::pair{64, 0}, {-200, 0}, {0, 101}, {0, -500}}) {
    draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x11, false);
    draw::BltDDS(Shared().DG, src, dx, 0, 0, 0, sx, 0, false, false);
    EXPECT_EQ(Pixel(Shared().DG, 0, 0), 0x11u);
  }
  draw::BltDDS(Shared().DG, nullptr, 0, 0, 0, 0, 0, 0, false, false);
  draw::BltDDS(nullptr, src, 0, 0, 0, 0, 0, 0, false, false);
  // Has no expectation: the call just has to return. Adding position and size here would overflow
  // a 32-bit int, which is undefined for signed values, and the centring and colour key paths are
  // switched on as well.
  draw::BltDDS(Shared().DG, src, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0, true, true);
}

TEST_F(Drawing, BltSkipsTheSourceColourKey) {
  const DDS src = Numbered(4, 1);
  draw::SetDDSColorKey(src, false, 0);  // the pixel at (0, 0): value 0
  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0x55, false);
  // The next-to-last argument turns the key on. The key belongs to the source and stays set, yet
  // the second blit, with the flag off, copies the 0 it matches.
  draw::BltDDS(Shared().DG, src, 0, 0, 0, 0, 0, 0, true, false);
  EXPECT_EQ(Pixel(Shared().DG, 0, 0), 0x55u);
  EXPECT_EQ(Pixel(Shared().DG, 1, 0), 1u);
  draw::BltDDS(Shared().DG, src, 0, 0, 0, 0, 0, 0, false, false);
  EXPECT_EQ(Pixel(Shared().DG, 0, 0), 0u);
}

TEST_F(Drawing, FillClipsAndDefaultsToWholeRows) {
  struct Case {
    int32_t x, y, w, h;
    bool center;
    int32_t inX, inY, outX, outY;  // a pixel filled, one left alone (-1: none)
  } cases[] = {
      {30, 10, 0, 2, false, 0, 10, 0, 12},     // width 0: whole rows from x = 0
      {30, 10, 4, 0, false, 30, 47, 34, 0},    // height 0: whole columns from y = 0
      {10, 10, 5, 5, true, 8, 8, 7, 8},        // centred: 10 - 2.5 -> 8 (even)
      {60, 40, 100, 100, false, 63, 47, 59, 47},
      {-5, -5, 7, 7, false, 1, 1, 2, 2},
  };
  // The all-zero call clears the whole surface, since zero width and height together mean
  // everything. In the last case -5 + 7 = 2, so columns and rows 0 and 1 are filled and pixel (2,
  // 2) is the first left alone.
  for (const Case& c : cases) {
    draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0, false);
    draw::FillDDS(Shared().DG, c.x, c.y, c.w, c.h, 0x00C0FFEE, c.center);
    EXPECT_EQ(Pixel(Shared().DG, c.inX, c.inY), 0x00C0FFEEu) << c.x << "," << c.y;
    EXPECT_EQ(Pixel(Shared().DG, c.outX, c.outY), 0u) << c.x << "," << c.y;
  }
  draw::FillDDS(Shared().DG, 0, 0, 0, 0, 0, false);
  // These fills miss the surface: one starts at its right edge, one ends at column 0 (-10 + 10),
  // one has an end beyond 32 bits, and one has a negative width, which draws nothing where a zero
  // would mean the whole row.
  for (auto [x, w] : {std::pair{64, 5}, {-10, 10}, {INT32_MAX, INT32_MAX}, {0, -3}})
    draw::FillDDS(Shared().DG, x, 0, w, 5, 0x1, false);
  EXPECT_EQ(Pixel(Shared().DG, 0, 0), 0u);
  EXPECT_EQ(Pixel(Shared().DG, 63, 4), 0u);
  draw::FillDDS(nullptr, 0, 0, 0, 0, 1, false);
}

TEST_F(Drawing, ShapesUseTheirStateAndPutItBack) {
  const DDS& dg = Shared().DG;
  // Values that differ from those passed to the calls below, so that a setting left behind shows
  // up in the getters at the end.
  dg->SetDrawWidth(2);
  dg->SetForeColor(0x123456);
  dg->SetFillStyle(1);
  dg->SetFillColor(0x999999);
  draw::DrawDDSShape(dg, 5, 6, 45, 200, draw::kShapeRoundedBox, 0x0000FF, 5, 0, false, 0);
  draw::DrawDDSShape(dg, 5, 6, 20, 10, draw::kShapeBox, 0x00FF00, 2, 3, true, 0x0000AA);
  draw::DrawDDSShape(dg, 5, 6, 20, 10, draw::kShapeEllipse, 0x123456, 1, 0, false, 0);
  draw::DrawDDSShape(dg, 5, 6, -20, 10, draw::kShapeLine, 0, 1, 0, false, 0);
  draw::DrawDDSShape(dg, 5, 6, 20, 10, 7, 0, 1, 0, false, 0);  // no such shape
  // Five calls but four records: the unknown kind 7 never reaches the painter. The references
  // taken below point into the vector, so they must not be used once more shapes are drawn.
  ASSERT_EQ(painter.calls.size(), 4u);
  const auto& round = painter.calls[0];
  EXPECT_EQ(round.shape.kind, ShapeKind::RoundedBox);
  EXPECT_EQ(round.shape.cornerW, 4) << "min(45, 200) \\ 10";
  EXPECT_EQ(round.shape.cornerH, 4);
  // The numbers passed are a width and a height: 5 + 45 = 50 and 6 + 200 = 206. The second corner
  // reaches the painter unclipped, though the surface has 48 rows.
  EXPECT_EQ(round.shape.x2, 50);
  EXPECT_EQ(round.shape.y2, 206);
  EXPECT_EQ(round.state.drawWidth, 5);
  EXPECT_EQ(round.state.foreColor, 0x0000FFu);
  EXPECT_EQ(round.state.fillStyle, 1) << "unfilled keeps the surface's fill";
  const auto& box = painter.calls[1];
  EXPECT_EQ(box.shape.kind, ShapeKind::Box);
  EXPECT_EQ(box.state.drawStyle, 3);
  // A filled shape switches to fill style 0 and takes its last argument as the fill colour, in
  // place of the style 1 and 0x999999 set above.
  EXPECT_EQ(box.state.fillStyle, 0);
  EXPECT_EQ(box.state.fillColor, 0x0000AAu);
  EXPECT_EQ(painter.calls[2].shape.kind, ShapeKind::Ellipse);
  const auto& line = painter.calls[3];
  EXPECT_EQ(line.shape.kind, ShapeKind::Line);
  EXPECT_EQ(line.shape.x1, 5);
  // A negative width is kept as it is, 5 - 20 = -15; the end points are not swapped.
  EXPECT_EQ(line.shape.x2, -15);
  EXPECT_EQ(line.shape.y2, 16);
  // Everything set back.
  EXPECT_EQ(dg->GetDrawWidth(), 2);
  EXPECT_EQ(dg->GetDrawStyle(), 0);
  EXPECT_EQ(dg->GetForeColor(), 0x123456u);
  EXPECT_EQ(dg->GetFillStyle(), 1);
  EXPECT_EQ(dg->GetFillColor(), 0x999999u);

  // Shapes need DG ready, whatever surface they draw on.
  const DDS other = draw::CreateDDS32(8, 8);
  // The target itself is not lost, so a skipped draw can come only from DG. Of the two identical
  // calls one is recorded, which takes the count from 4 to 5.
  dg->SetLost(true);
  draw::DrawDDSShape(other, 0, 0, 4, 4, draw::kShapeBox, 0, 1, 0, false, 0);
  dg->SetLost(false);
  draw::DrawDDSShape(other, 0, 0, 4, 4, draw::kShapeBox, 0, 1, 0, false, 0);
  EXPECT_EQ(painter.calls.size(), 5u);
}

TEST_F(Drawing, TextLinesStepDownAndSkipEmptyPieces) {
  const DDS& dg = Shared().DG;
  platform::SurfaceFont font;
  font.name = u"MS UI Gothic";
  font.size = 12;
  // The text ends in a line break, so splitting leaves an empty last piece, which is not painted.
  // The step of 18 puts the second line at 10 + 18 = 28.
  draw::DrawDDSTextLines(dg, 4, 10, 18, u"一行目\r\ntwo\r\n", 0x00FF00, &font);
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[0].shape.text, u"一行目");
  EXPECT_EQ(painter.calls[0].shape.y1, 10);
  EXPECT_EQ(painter.calls[1].shape.text, u"two");
  EXPECT_EQ(painter.calls[1].shape.y1, 28);
  EXPECT_EQ(painter.calls[1].shape.x1, 4);
  EXPECT_EQ(painter.calls[1].state.font, font);
  EXPECT_EQ(dg->GetForeColor(), 0x00FF00u) << "colour and font stay set";
  EXPECT_EQ(dg->GetFont(), font);

  painter.calls.clear();
  // Empty text paints nothing but still sets the colour, so a caller can rely on the colour
  // afterwards.
  draw::DrawDDSText(dg, 1, 2, u"", 0x0000FF);
  EXPECT_TRUE(painter.calls.empty());
  EXPECT_EQ(dg->GetForeColor(), 0x0000FFu);
}

TEST_F(Drawing, DebugTextIsWhiteOnTheBackgroundAndRestoresTheState) {
  const DDS& dg = Shared().DG;
  draw::Globals().BackColor = 0x102030;
  // Set to values the debug text does not use, because unlike the plain text calls it must put
  // colour, background and transparency back.
  dg->SetForeColor(0x444444);
  dg->SetFontBackColor(0x555555);
  dg->SetFontTransparency(true);
  draw::DrawDebugText(u"FPS = 60\r\nInitCount = 1", 8, 16);
  ASSERT_EQ(painter.calls.size(), 2u);
  for (const auto& c : painter.calls) {
    EXPECT_EQ(c.state.foreColor, 0xFFFFFFu);
    EXPECT_EQ(c.state.textBackColor, 0x302010u) << "red and blue swapped for the window";
    EXPECT_FALSE(c.state.fontTransparent);
  }
  EXPECT_EQ(painter.calls[1].shape.y1, 34);
  EXPECT_EQ(dg->GetForeColor(), 0x444444u);
  EXPECT_EQ(dg->GetFontBackColor(), 0x555555u);
  EXPECT_TRUE(dg->GetFontTransparency());

  dg->SetLost(true);
  draw::DrawDebugText(u"x", 0, 0);
  EXPECT_EQ(painter.calls.size(), 2u);
}

TEST_F(Drawing, VideoMemoryReport) {
  test::MovingClock clock;
  clock.ms = 185000;  // three minutes
  // The fixture has already initialised once, so this makes the count 2 in the report. The last
  // argument asks for the device that the texture line depends on.
  Init(64, 48, false, true);
  // 256 * 64 * 4 bytes is 65536, the 64KB in the report. The handle is not read again but has to
  // stay alive while the report is made, or the memory would no longer be in use.
  const DDS keep = draw::CreateOffscreenDDS(256, 64, false, 0);  // 64 KB of video memory
  draw::Globals().TextureLimit = 256;
  draw::ReportVRAM();
  std::u16string text;
  // The bar marks where one painted line ends, so the comparison also checks how the report is
  // split.
  for (const auto& c : painter.calls) text += c.shape.text + u"|";
  EXPECT_EQ(text,
            u"GetTime = 3min|InitCount = 2|PixelBits = 32|BackBuffer = SystemMemory|"
            u"Texture = Exhausted : Limit256x256|Total LocalVRAM    = 32768KB|"
            u"Use   LocalVRAM    =    64KB|Total nonLocalVRAM = 65536KB|Use   nonLocalVRAM =     0KB|");
  EXPECT_EQ(painter.calls[0].shape.x1, 32);
  EXPECT_EQ(painter.calls[0].shape.y1, 72 + 18) << "the report opens with an empty line";

  struct Case {
    int32_t limit;
    const char16_t* line;
  } cases[] = {{0, u"Texture = True"}, {1, u"Exhausted : TextureManage"}};
  for (const Case& c : cases) {
    painter.calls.clear();
    draw::Globals().TextureLimit = c.limit;
    draw::ReportVRAM();
    bool found = false;
    for (const auto& call : painter.calls) found = found || call.shape.text.find(c.line) != std::u16string::npos;
    EXPECT_TRUE(found) << c.limit;
  }
  // Without a device the texture line is left out.
  Init(64, 48);
  painter.calls.clear();
  draw::ReportVRAM();
  for (const auto& call : painter.calls) EXPECT_EQ(call.shape.text.find(u"Texture"), std::u16string::npos);
}

}  // namespace
}  // namespace tw
