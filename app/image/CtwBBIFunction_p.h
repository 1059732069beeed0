// Helpers shared by the files of the operations library.
#pragma once

#include <bit>
#include <cstdint>

#include "image/BlockCheck.h"
#include "image/CtwBBI.h"

namespace tw::ops {

// A size of 0 takes the default.
inline int32_t Or(int32_t v, int32_t dflt) { return v == 0 ? dflt : v; }

// Compared bit for bit: only exactly 1.0 selects the unblended export.
inline bool ExactlyOne(float r) {
  return std::bit_cast<uint32_t>(r) == std::bit_cast<uint32_t>(1.0f);
}

// Booleans reach the library as -1 and 0.
inline int32_t Flag(bool v) { return v ? -1 : 0; }

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace tw::ops
