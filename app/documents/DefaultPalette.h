// The colour palette's default cells: a row of greys, twelve hue rows
// (rows 4..14) and twelve eight-step ramps (rows 15..22), columns 0..11.
#pragma once

#include "documents/AppConfig.h"

namespace tw {

// Fills palette cells 0..9999 with the default palette; every other
// element is left alone. False, nothing changed, when the array does not
// hold cells 0..9999.
bool InitColorPalette(ConfigStringArray& cells);

}  // namespace tw
