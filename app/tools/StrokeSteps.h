// Pieces shared by the freehand tools: the ring of recent points, the
// repaint of one step and the end of a stroke.
#pragma once

#include <cstdint>
#include <vector>

#include "documents/BWork.h"
#include "tools/mdTool.h"
#include "util/ApiStrings.h"
#include "util/CRect.h"

namespace tw::mdTool {

// A pair of rings: entry 0 the newest point.
struct Ring {
  std::vector<int32_t> x, y;
  explicit Ring(int32_t n) : x(static_cast<size_t>(n)), y(static_cast<size_t>(n)) {}
  void Push(int32_t px, int32_t py) {
    ApiStrings::ArrayCue(x, 0, static_cast<int32_t>(x.size()) - 1, px);
    ApiStrings::ArrayCue(y, 0, static_cast<int32_t>(y.size()) - 1, py);
  }
};

// The repaint region is the document's own copy: RePaintRgn aligns it.
inline void RepaintStep(BWork& d, const CRect& step) {
  CRect copy;
  copy.CreateCopy(step);
  d.RePaintRgn(copy);
}

// Repaints the view and records the stroke's region for undo under the
// tool's name.
inline void EndStroke(BWork& d, int32_t tool, const CRect& stroke) {
  d.RePaintView();
  d.History.SetUndoRgn(ToolName(tool), stroke);
}

}  // namespace tw::mdTool
