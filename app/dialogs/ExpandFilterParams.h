// The edge-preserving blur's parameters (20 slots, the first seven on
// scroll bars 0..24) and their text form: the slots as plain decimal
// numbers joined by ";".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

constexpr int kExpandParamCount = 20;
constexpr int32_t kExpandParamMax = 24;
using ExpandParamArray = std::array<int32_t, kExpandParamCount>;

// Slots 4 and 5 are 12, slot 6 is 24, the rest 0.
ExpandParamArray DefaultExpandParams();

// "0;0;0;0;12;12;24;0;...": 19 separators, none at the end.
std::u16string GetParamText(const ExpandParamArray& params);

// Slots from a text: split at ";" into 20 parts (extra dropped, missing
// empty), each read as a number clamped to 0..24 and rounded (not a
// number: 0). The empty text gives the defaults.
ExpandParamArray SetParamText(std::u16string_view text);

}  // namespace tw
