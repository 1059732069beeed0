// The one check a pixel block passes before the program hands it to tolvo.
// The library trusts the header it is given; every caller that passes a
// block checks it here first and passes nothing when the check fails.
#pragma once

#include <cstdint>
#include <span>

namespace tw {

class CtwBBI;

// True when the library can be handed the block: the header words it reads
// (Head, Pict, width, height, bytes per row) lie inside the block, the
// offsets and the row length are non-negative multiples of 4, the row holds
// its width, and every pixel row the header describes lies inside the
// block and clear of the header words. The signed 16-bit words keep a fitting block within width + extra
// columns <= 8191 and height <= 32767. An image with no columns or no rows
// fits once its header does.
bool BlockFits(std::span<const uint8_t> block);

// True when the image has a block and the block fits.
bool UsableImage(const CtwBBI& im);

}  // namespace tw
