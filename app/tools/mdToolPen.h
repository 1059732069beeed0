// The freehand pens and the straight-line tool: each mouse event of a
// stroke draws one step into the document's image through the line
// helpers, repaints that step and grows the stroke's rectangle; the
// release records the stroke as one undo step named after the tool.
#pragma once

#include <cstdint>

namespace tw {
class BWork;
}

namespace tw::mdTool {

// Width limits of the pencil family.
inline constexpr int32_t kPencilLimit = 6;
inline constexpr int32_t kChopsticksLimit = 12;
inline constexpr int32_t kSoftPencilLimit = 3;

void ApplyPen(BWork& document, int32_t& tool);
void ApplySmoothPen(BWork& document, int32_t& tool);
void ApplyPencil(BWork& document, int32_t& tool);
void ApplyChopsticks(BWork& document, int32_t& tool);
void ApplySoftPencil(BWork& document, int32_t& tool);
// Tools 60 and 61: the right button pans after 19 drag events; the left
// picks the pencil, or with black the smooth pen (60) or soft pencil (61).
void ApplyPenP(BWork& document, int32_t& tool);
void ApplyPenW(BWork& document, int32_t& tool);
// Phase 0 a mouse event, 4 the XOR preview over the repainted image.
void ApplyLine(BWork& document, int32_t& tool, int32_t phase);

// The pencil family's mark width: a distance rounded (halves to even)
// and held within 0..limit.
int32_t MarkWidth(float length, int32_t limit);
// The line preview's pen width (at least 1) and half zoomed pixel.
void LinePreviewPen(int32_t zoom, int32_t size, int32_t& width, int32_t& half);

}  // namespace tw::mdTool
