#include "tools/mdTool.h"

#include <optional>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"
#include "tools/mdToolFill.h"
#include "tools/mdTool_Exp1.h"
#include "tools/mdToolPen.h"
#include "tools/mdToolScatter.h"
#include "tools/mdToolSelect.h"
#include "tools/StrokeState.h"
#include "util/ApiStrings.h"

namespace tw::mdTool {

std::array<ToolEntry, kToolCount> ToolTable;

namespace {

// The hand tool pans the document's view.
void ApplyHand(BWork& document, int32_t& /*tool*/, int32_t /*phase*/) { document.Hand(); }

// Tools that take no phase act on mouse events only: a preview repaint
// must not run a stroke step (whose own repaint would come back here).
template <void (*F)(BWork&, int32_t&)>
void NoPhase(BWork& document, int32_t& tool, int32_t phase) {
  if (phase == 0) F(document, tool);
}

// The built-in tools: number, name and procedure (nullptr until the tool
// is built).
struct BuiltIn {
  int32_t number;
  const char16_t* name;
  ToolProcedure procedure;
};

constexpr BuiltIn kBuiltIns[] = {
    {0, u"ReadOnly", nullptr},
    {1, u"ハンド", ApplyHand},
    {2, u"選択", NoPhase<ApplySelect>},
    {3, u"数値入力", NoPhase<ApplyNumericSelect>},
    {10, u"ペン", NoPhase<ApplyPen>},
    {11, u"鉛筆", NoPhase<ApplyPencil>},
    {12, u"割り箸", NoPhase<ApplyChopsticks>},
    {13, u"直線", ApplyLine},
    {20, u"塗りつぶし", NoPhase<ApplyFill>},
    {21, u"置き換え", NoPhase<ApplyReplace>},
    {22, u"境界線(内)", NoPhase<ApplyBorderInner>},
    {23, u"境界線(外)", NoPhase<ApplyBorderOuter>},
    {30, u"フォーク", NoPhase<ApplyFork>},
    {31, u"土星", mdTool_Exp1::ApplySaturn},
    {32, u"球", mdTool_Exp1::ApplySphere},
    {33, u"光線", mdTool_Exp1::ApplyRay},
    {40, u"円柱", mdTool_Exp1::ApplyCylinder},
    {41, u"閃光", mdTool_Exp1::ApplyFlash},
    {42, u"ビーム", mdTool_Exp1::ApplyBeam},
    {43, u"ピンチ", NoPhase<ApplyPinch>},
    {50, u"コロナ", mdTool_Exp1::ApplyCorona},
    {51, u"粒子", mdTool_Exp1::ApplyParticles},
    {52, u"ブリング", NoPhase<ApplyBling>},
    {53, u"モイラ", NoPhase<ApplyMoira>},
    {60, u"----p", NoPhase<ApplyPenP>},
    {61, u"----w", NoPhase<ApplyPenW>},
};

// Right-button tools.
constexpr int32_t kToolPenP = 60;
constexpr int32_t kToolPenW = 61;

bool g_built = false;
std::array<ToolProcedure, kToolCount> g_procedures{};
// Made on first use and again by every InitToolTable.
std::optional<StrokeStateRecord> g_strokes;

class Dispatcher final : public ToolDispatch {
 public:
  void ApplyTool(BWork& document, int32_t phase) override { mdTool::ApplyTool(document, phase); }
  void ApplyToolRightButton(BWork& document) override { mdTool::ApplyToolRightButton(document); }
};
Dispatcher g_dispatcher;

bool InTable(int32_t number) { return number >= 0 && number < kToolCount; }

// What the tools window asks of the table: a name and the icon cell.
bool NamedToolIcon(int32_t number, int32_t& iconX, int32_t& iconY) {
  if (!InTable(number)) return false;
  const ToolEntry& e = ToolTable[static_cast<size_t>(number)];
  if (e.Name.empty()) return false;
  iconX = e.IconX;
  iconY = e.IconY;
  return true;
}

// v minus its remainder by grid (sign of v): toward zero.
int32_t Snap(int32_t v, int32_t grid) { return v - v % grid; }

}  // namespace

StrokeStateRecord& Strokes() {
  if (!g_strokes) g_strokes.emplace();
  return *g_strokes;
}

void InitToolTable() {
  g_strokes.emplace();
  if (g_built) return;
  g_built = true;
  std::array<std::u16string, kToolCount> names;
  for (const BuiltIn& t : kBuiltIns) {
    names[static_cast<size_t>(t.number)] = t.name;
    g_procedures[static_cast<size_t>(t.number)] = t.procedure;
  }
  for (int32_t i = 0; i < kToolCount; ++i) {
    ToolEntry& e = ToolTable[static_cast<size_t>(i)];
    std::u16string name = names[static_cast<size_t>(i)];
    e.Name = ApiStrings::Divide(name, u"/");
    e.Index = i;
    e.IconX = (i % 10) * 32;
    e.IconY = (i / 10) * 32;
  }
  SetToolDispatch(&g_dispatcher);
  SetToolIconSource(&NamedToolIcon);
}

std::u16string ToolName(int32_t number) {
  return InTable(number) ? ToolTable[static_cast<size_t>(number)].Name : std::u16string();
}

ToolProcedure ProcedureOf(int32_t number) {
  return InTable(number) ? g_procedures[static_cast<size_t>(number)] : nullptr;
}

void ApplyTool(BWork& document, int32_t phase) {
  if (AppConfig.ToolGrid > 1) {
    document.mx = Snap(document.mx, AppConfig.ToolGrid);
    document.my = Snap(document.my, AppConfig.ToolGrid);
  }
  int32_t tool = AppConfig.Tool;
  if (ToolProcedure p = ProcedureOf(tool)) p(document, tool, phase);
}

void ApplyToolRightButton(BWork& document) {
  int32_t tool = AppConfig.Tool;
  if (tool != kToolPenP && tool != kToolPenW) return;
  if (ToolProcedure p = ProcedureOf(tool)) p(document, tool, 0);
}

}  // namespace tw::mdTool
