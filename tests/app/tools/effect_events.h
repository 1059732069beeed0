// Mouse events handed straight to an effect tool's procedure, as the
// document's dispatcher hands them: the phase, the pointer in image pixels
// and the modifier word.
#pragma once

#include <cstdint>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "tools/mdTool.h"

namespace tw::test {

inline void EffectEvent(BWork& doc, int32_t tool, int32_t mL, int32_t x, int32_t y,
                        int32_t mS = 0) {
  AppConfig.Tool = tool;
  doc.mL = mL;
  doc.mx = x;
  doc.my = y;
  doc.mS = mS;
  int32_t t = tool;
  mdTool::ProcedureOf(tool)(doc, t, 0);
}

// Press at (x, y), drag to (x + dx, y + dy), release there.
inline void EffectStroke(BWork& doc, int32_t tool, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  EffectEvent(doc, tool, 1, x, y);
  EffectEvent(doc, tool, 2, x + dx, y + dy);
  EffectEvent(doc, tool, -1, x + dx, y + dy);
}

}  // namespace tw::test
