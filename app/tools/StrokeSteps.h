// Pieces shared by the freehand tools: the repaint of one step and the
// end of a stroke (their rings are in StrokeState.h).
#pragma once

#include <cstdint>

#include "documents/BWork.h"
#include "tools/StrokeState.h"
#include "tools/mdTool.h"
#include "util/CRect.h"

namespace tw::mdTool {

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
