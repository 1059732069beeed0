// The coordinate-line dialog: grids of the five patterns drawn with a
// one-pixel brush, corners at the nearest pixel, one undo step named
// after the pattern, nothing without a document.
#include "dialogs/frmLineToolModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "app/tools/tool_doc.h"

namespace tw {
namespace {

constexpr int32_t kInk = 0x000000;
constexpr int32_t kPaper = 0xFFFFFF;

class FrmLineTool : public test::ToolDocTest {
 protected:
  void SetUp() override {
    ToolDocTest::SetUp();
    DotBrush();
    AppConfig.Color = kInk;
    dialog.Form_Load();
  }
  // The inked pixels of the image.
  std::set<std::pair<int32_t, int32_t>> Inked() const {
    std::set<std::pair<int32_t, int32_t>> s;
    for (int32_t y = 0; y < doc.b.Height(); ++y)
      for (int32_t x = 0; x < doc.b.Width(); ++x)
        if ((doc.b.dwGetPixel(x, y) & 0xFFFFFF) == kInk) s.insert({x, y});
    return s;
  }
  frmLineToolModel dialog;
};

using Points = std::set<std::pair<int32_t, int32_t>>;

// What the one-pixel brush line inks for a straight or diagonal segment:
// from (xa, ya) up to, not including, (xb, yb); a point for zero length.
void Seg(Points& s, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  const int32_t n = std::max(std::abs(xb - xa), std::abs(yb - ya));
  if (n == 0) s.insert({xa, ya});
  for (int32_t k = 0; k < n; ++k) s.insert({xa + (xb - xa) * k / n, ya + (yb - ya) * k / n});
}

TEST_F(FrmLineTool, BoxesPatternDrawsTheCellGrid) {
  Open(120, 60, kPaper);
  app.active = &doc;
  const int32_t before = doc.History.ItemCount();
  dialog.Text1 = {u"0", u"0", u"100", u"50", u"2", u"4"};
  dialog.Pattern = 1;
  dialog.Command1_Click();
  // 4 x 2 boxes of 25 x 25, shared edges drawn twice.
  Points want;
  for (int32_t y0 : {0, 25})
    for (int32_t x0 : {0, 25, 50, 75}) {
      const int32_t x1 = x0 + 25, y1 = y0 + 25;
      Seg(want, x0, y0, x0, y1);
      Seg(want, x0, y0, x1, y0);
      Seg(want, x1, y0, x1, y1);
      Seg(want, x0, y1, x1, y1);
    }
  EXPECT_EQ(Inked(), want);
  EXPECT_EQ(doc.History.ItemCount(), before + 1);
  EXPECT_EQ(LastCaption(), u"四角");
}

TEST_F(FrmLineTool, PatternsAndFractionalCorners) {
  const struct {
    int32_t pattern;
    const char16_t* caption;
    std::array<std::u16string, 6> fields;
    Points (*want)();
  } cases[] = {
      // One cell: the rising diagonal from the bottom-left corner.
      {4, u"逆向き", {u"0", u"0", u"10", u"10", u"", u""}, [] {
         Points s;
         Seg(s, 0, 10, 10, 0);
         return s;
       }},
      {0, u"線分", {u"0", u"0", u"10", u"10", u"", u""}, [] {
         Points s;
         Seg(s, 0, 0, 10, 10);
         return s;
       }},
      // Width 10 in 4 columns: corners at 0, 2, 5, 8, 10 (halves to even).
      {3, u"縦線", {u"0", u"0", u"10", u"5", u"1", u"4"}, [] {
         Points s;
         const int32_t xs[] = {0, 2, 5, 8, 10};
         for (int j = 0; j < 4; ++j) {
           Seg(s, xs[j], 0, xs[j], 5);
           Seg(s, xs[j + 1], 0, xs[j + 1], 5);
         }
         return s;
       }},
      {2, u"横線", {u"0", u"0", u"6", u"10", u"4", u"1"}, [] {
         Points s;
         const int32_t ys[] = {0, 2, 5, 8, 10};
         for (int i = 0; i < 4; ++i) {
           Seg(s, 0, ys[i], 6, ys[i]);
           Seg(s, 0, ys[i + 1], 6, ys[i + 1]);
         }
         return s;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Open(16, 16, kPaper);
    app.active = &doc;
    dialog.Text1 = c.fields;
    dialog.Pattern = c.pattern;
    dialog.Command1_Click();
    EXPECT_EQ(Inked(), c.want());
    EXPECT_EQ(LastCaption(), c.caption);
  }
}

TEST_F(FrmLineTool, EmptyFieldsStillRecordOneStep) {
  Open(8, 8, kPaper);
  app.active = &doc;
  const int32_t before = doc.History.ItemCount();
  dialog.Command1_Click();
  EXPECT_EQ(doc.History.ItemCount(), before + 1);
  EXPECT_EQ(LastCaption(), u"線分");
  EXPECT_EQ(Inked(), (std::set<std::pair<int32_t, int32_t>>{{0, 0}}));
  // The union of the segment boxes, also outside the image.
  CtwBBI scratch;
  scratch.CreateBBI(8, 8, 0);
  const CRect box = frmLineToolModel::DrawGrid(scratch, 1, -40, 0, 60, 0, 1, 1, kInk);
  EXPECT_EQ(box.Left, -56);
  EXPECT_EQ(box.Top, -16);
  EXPECT_EQ(box.Width, 132);
  EXPECT_EQ(box.Height, 32);
}

TEST_F(FrmLineTool, OutOfRangeFieldsAreClampedAndNoDocumentDrawsNothing) {
  Open(8, 8, kPaper);
  app.active = nullptr;
  const int32_t before = doc.History.ItemCount();
  dialog.Text1 = {u"0", u"0", u"7", u"7", u"", u""};
  dialog.Command1_Click();
  EXPECT_EQ(doc.History.ItemCount(), before);
  EXPECT_TRUE(Inked().empty());
  app.active = &doc;
  // 99999 rows are 100; a far point is 10000: only the clipped part shows.
  dialog.Text1 = {u"-99999", u"3", u"99999", u"3", u"99999", u"1e9"};
  dialog.Pattern = 2;
  dialog.Command1_Click();
  std::set<std::pair<int32_t, int32_t>> row;
  for (int32_t x = 0; x < 8; ++x) row.insert({x, 3});
  EXPECT_EQ(Inked(), row);
}

}  // namespace
}  // namespace tw
