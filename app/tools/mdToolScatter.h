// The scatter tools: freehand tools whose marks are random or taken from
// the image itself. The fork sprays copies of each movement around the
// pointer, the pinch pulls the colours of a random ring inward, the bling
// blends enlarged faint copies of the image centred on the pointer, and
// the Moira scribble draws a smoothed random walk around the last point.
// Each call handles one mouse event of the document (BWork.mL).
#pragma once

#include <cstdint>

namespace tw {
class BWork;
class CRect;
}  // namespace tw

namespace tw::mdTool {

// Spray offsets reach (size - 0.6) x this many pixels on each axis.
inline constexpr int32_t kForkReach = 24;
// Passes of one pinch step and of one Moira step.
inline constexpr int32_t kPinchPasses = 1001;
inline constexpr int32_t kMoiraPasses = 401;

// The repaint box of a pinch step, d = 10 x size: squares of side 2d with
// left-top corners (ix - d, iy - d), (ox - d, oy - d) and (-d, -d), the
// last pass's inner and outer points and the image origin.
CRect PinchStepRect(int32_t ix, int32_t iy, int32_t ox, int32_t oy, int32_t size);

void ApplyFork(BWork& document, int32_t& tool);   // 30
void ApplyPinch(BWork& document, int32_t& tool);  // 43
void ApplyBling(BWork& document, int32_t& tool);  // 52
void ApplyMoira(BWork& document, int32_t& tool);  // 53

}  // namespace tw::mdTool
