// The colour tools: the flood fill (dragging fills further areas of the
// colour picked at the press), the colour replace and the inner and outer
// borders. Colours compare as whole packed pixels; the foreground colour
// is written unchanged.
#pragma once

#include <cstdint>

namespace tw {
class BWork;
}

namespace tw::mdTool {

void ApplyFill(BWork& document, int32_t& tool);
void ApplyReplace(BWork& document, int32_t& tool);
void ApplyBorderInner(BWork& document, int32_t& tool);
void ApplyBorderOuter(BWork& document, int32_t& tool);

}  // namespace tw::mdTool
