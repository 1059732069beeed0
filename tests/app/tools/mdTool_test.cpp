// The tool table and the dispatcher: names and icon cells, the grid snap
// toward zero, numbers without a procedure (or outside the table), the
// right-button hook and the stroke state the table owns, driven through a
// document's own mouse events.
#include "tools/mdTool.h"

#include <gtest/gtest.h>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "support/fake_main_window.h"
#include "tool_doc.h"
#include "tools/StrokeState.h"

namespace tw {
namespace {

class MdTool : public ::testing::Test {
 protected:
  // AppConfig and Editing() are globals shared by every test in the process, so they are reset
  // before the document is used. ClearUndo comes last and leaves one base item in the history,
  // which is the count that later checks compare against.
  void SetUp() override {
    AppConfig = AppConfigRecord{};
    Editing().PanFlag = 0;
    mdTool::InitToolTable();
    doc.b.CreateBBI(16, 16, 0);
    doc.ct.SetClientSize(16, 16);  // 100%: tx = ty = 0
    doc.Active();
    doc.History.ClearUndo(u"新規作成");
  }
  void TearDown() override { AppConfig = AppConfigRecord{}; }

  test::FakeMainWindow app;
  BWork doc;
};

TEST_F(MdTool, TableNamesAndIconCells) {
  const struct { int32_t n; const char16_t* name; } named[] = {
      {0, u"ReadOnly"}, {1, u"ハンド"},   {2, u"選択"},       {3, u"数値入力"},   {10, u"ペン"},
      {11, u"鉛筆"},    {12, u"割り箸"},  {13, u"直線"},       {20, u"塗りつぶし"}, {21, u"置き換え"},
      {22, u"境界線(内)"}, {23, u"境界線(外)"}, {30, u"フォーク"}, {31, u"土星"}, {32, u"球"},
      {33, u"光線"},    {40, u"円柱"},    {41, u"閃光"},       {42, u"ビーム"},     {43, u"ピンチ"},
      {50, u"コロナ"},  {51, u"粒子"},    {52, u"ブリング"},   {53, u"モイラ"},     {60, u"----p"},
      {61, u"----w"}};
  int32_t count = 0;
  for (int32_t i = 0; i < mdTool::kToolCount; ++i) {
    const mdTool::ToolEntry& e = mdTool::ToolTable[static_cast<size_t>(i)];
    EXPECT_EQ(e.Index, i);
    // Ten cells make a row of the icon sheet, so tool 43 sits at column 3, row 4, which gives x =
    // 96 and y = 128.
    EXPECT_EQ(e.IconX, (i % 10) * 32);
    EXPECT_EQ(e.IconY, (i / 10) * 32);
    EXPECT_EQ(mdTool::ToolName(i), e.Name);
    if (!e.Name.empty()) ++count;
  }
  // The named list also has 26 entries, so this count together with the name checks below shows
  // that no other slot carries a name.
  EXPECT_EQ(count, 26);
  for (const auto& t : named) EXPECT_EQ(mdTool::ToolName(t.n), t.name) << t.n;
  EXPECT_EQ(mdTool::ToolTable[99].IconX, 288);
  EXPECT_EQ(mdTool::ToolTable[99].IconY, 288);
  // These values lie just outside the table on both sides and at the integer limits; each must
  // give an empty name and a null procedure instead of indexing the array.
  for (int32_t bad : {-1, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(mdTool::ToolName(bad), u"") << bad;
    EXPECT_EQ(mdTool::ProcedureOf(bad), nullptr) << bad;
  }
  // A second build leaves the table as it is.
  mdTool::ToolTable[5].Name = u"marker";
  mdTool::InitToolTable();
  EXPECT_EQ(mdTool::ToolTable[5].Name, u"marker");
  // InitToolTable keeps names that are already there, so the marker must be cleared by hand, or a
  // later test in the same process would find a named tool 5.
  mdTool::ToolTable[5].Name.clear();
  EXPECT_NE(InstalledToolDispatch(), nullptr);
}

TEST_F(MdTool, GridSnapsTowardZero) {
  // Division truncates: with grid 8, -3 becomes 0 and -9 becomes -8, where rounding down would
  // give -8 and -16. Grids of 1, 0 and below leave the point alone. INT32_MIN is a multiple of 8,
  // while INT32_MAX leaves a remainder of 7.
  const struct { int32_t grid, x, y, sx, sy; } cases[] = {
      {8, 13, 22, 8, 16}, {8, -3, -9, 0, -8}, {4, -3, -5, 0, -4}, {1, 13, -3, 13, -3},
      {0, 13, 22, 13, 22}, {-8, 13, 22, 13, 22}, {8, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 7}};
  for (const auto& c : cases) {
    AppConfig.ToolGrid = c.grid;
    // Tools 0, 99 and 1000 have no procedure, yet their points are snapped too, so the snap does
    // not depend on finding one. The point is set again on each pass because ApplyTool rewrites it
    // in place.
    for (int32_t tool : {0, 10, 99, 1000}) {
      AppConfig.Tool = tool;
      doc.mx = c.x;
      doc.my = c.y;
      mdTool::ApplyTool(doc, tool == 10 ? 4 : 0);
      EXPECT_EQ(doc.mx, c.sx) << c.grid << " " << c.x << " tool " << tool;
      EXPECT_EQ(doc.my, c.sy) << c.grid << " " << c.y << " tool " << tool;
    }
  }
}

TEST_F(MdTool, NumbersWithoutAProcedureDoNothing) {
  for (int32_t tool : {0, 4, 14, 99, -1, 100, 12345, INT32_MIN}) {
    SCOPED_TRACE(tool);
    AppConfig.Tool = tool;
    for (int16_t button : {1, 2}) {
      doc.Client()->FireMouseDown(button, 0, 3, 3);
      doc.Client()->FireMouseMove(button, 0, 5, 5);
      doc.Client()->FireMouseUp(button, 0, 5, 5);
    }
    // The single item is the base step from SetUp; a second one would mean that a stroke was
    // recorded.
    EXPECT_EQ(doc.History.ItemCount(), 1);
    EXPECT_EQ(Editing().PanFlag, 0);
    EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
  }
}

TEST_F(MdTool, HandToolPansAndTheRightButtonReachesOnlyPenTools) {
  AppConfig.Tool = 1;
  AppConfig.RightButtonMode = 7;  // no right-button action of the document
  doc.Client()->FireMouseDown(1, 0, 3, 3);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerCustom);
  EXPECT_EQ(Editing().PanFlag, 1);
  doc.Client()->FireMouseUp(1, 0, 3, 3);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
  // Cleared by hand so that the right-button check below starts from 0, whatever the release left
  // behind.
  Editing().PanFlag = 0;
  // The right button with the hand tool reaches no procedure.
  doc.Client()->FireMouseDown(2, 0, 3, 3);
  doc.Client()->FireMouseUp(2, 0, 3, 3);
  EXPECT_EQ(Editing().PanFlag, 0);
  EXPECT_EQ(doc.Client()->MousePointer(), platform::kPointerDefault);
}

class StrokeRecord : public test::ToolDocTest {};

TEST_F(StrokeRecord, EveryTableBuildStartsEachToolAfresh) {
  using mdTool::StrokeStateRecord;
  constexpr int32_t kInk = 0x204060;
  const struct {
    int32_t tool;
    int32_t colour;
    // Captureless lambdas convert to plain function pointers. Each one reads a value that a stroke
    // makes nonzero and a fresh record holds as 0; the Bling image is 1 wide when fresh, hence the
    // subtraction.
    int32_t (*held)(const StrokeStateRecord&);
  } cases[] = {
      {2, kInk, [](const StrokeStateRecord& s) { return s.Select.x; }},
      {3, kInk, [](const StrokeStateRecord& s) { return s.NumericSelect.y; }},
      {10, kInk, [](const StrokeStateRecord& s) { return s.Pen.stroke.Width; }},
      {11, kInk, [](const StrokeStateRecord& s) { return s.Pencil.stroke.Height; }},
      {12, kInk, [](const StrokeStateRecord& s) { return s.Chopsticks.stroke.Width; }},
      {13, kInk, [](const StrokeStateRecord& s) { return s.Line.endX; }},
      {20, kInk, [](const StrokeStateRecord& s) { return s.Fill.picked; }},
      {30, kInk, [](const StrokeStateRecord& s) { return s.Fork.stroke.Width; }},
      {43, kInk, [](const StrokeStateRecord& s) { return s.Pinch.stroke.Width; }},
      {52, kInk, [](const StrokeStateRecord& s) { return s.Bling.copy.Width() - 1; }},
      {53, kInk, [](const StrokeStateRecord& s) { return s.Moira.ring.x[0]; }},
      {60, 0, [](const StrokeStateRecord& s) { return s.SmoothPen.lastX; }},
      {61, 0, [](const StrokeStateRecord& s) { return s.SoftPencil.stroke.Width; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // Every case gets a new image and undo list, so the pixels left by one tool cannot influence
    // the next.
    Open(16, 16, static_cast<int32_t>(0xFFFFFFFFu));
    DotBrush();
    AppConfig.Tool = c.tool;
    AppConfig.Color = c.colour;
    AppConfig.ToolSize = 1;
    // The stroke stays away from coordinate 0, so a remembered position cannot be mistaken for a
    // cleared one.
    Down(5, 5);
    Move(9, 9);
    Up(9, 9);
    // Without this check the zero test after the rebuild would also pass for a tool that never
    // stored anything.
    EXPECT_NE(c.held(mdTool::Strokes()), 0) << "the stroke left nothing in the record";
    mdTool::InitToolTable();
    EXPECT_EQ(c.held(mdTool::Strokes()), 0);
  }
}

}  // namespace
}  // namespace tw
