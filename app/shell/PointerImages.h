// The main window's five hidden pointer images: 0 panning (an open hand),
// 1 picking a colour (a dropper), 2 a cross, 3 moving, 4 a selection box.
// 32 x 32 pixels, transparent around the drawing (alpha 0), the point
// that acts at the centre (16, 16).
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace tw {

inline constexpr int32_t kPointerImages = 5;
inline constexpr int32_t kPointerSide = 32;

// A new image of pointer index; nullptr for any other index.
platform::GdiBitmapRef PointerImage(int32_t index);

}  // namespace tw
