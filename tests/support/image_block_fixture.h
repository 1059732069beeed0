// Test blocks as the image layer holds them.
#pragma once

#include <cstdint>
#include <span>

#include "image/BBIHeader.h"
#include "support/block_fixture.h"

namespace tw::test {

// Bytes as an image's block.
inline BBIBlock AsBlock(std::span<const uint8_t> b) { return {b.begin(), b.end()}; }

}  // namespace tw::test
