/*
 * Converts the blur parameters to a text joined by semicolons and back, holding each slot to its
 * range on reading.
 */
#include "dialogs/ExpandFilterParams.h"

#include <vector>

#include "util/ApiStrings.h"
#include "util/text_helpers.h"

namespace tw {

ExpandParamArray DefaultExpandParams() {
  ExpandParamArray p{};
  // With 12, 12 and 24 in these slots, ExpandFilter::Mage skips its saturation, brightness and
  // white level steps.
  p[4] = 12;
  p[5] = 12;
  p[6] = 24;
  return p;
}

std::u16string GetParamText(const ExpandParamArray& params) {
  std::u16string text;
  for (int i = 0; i < kExpandParamCount; ++i) {
    if (i > 0) text += u';';
    text += DecimalText(params[static_cast<size_t>(i)]);
  }
  return text;
}

ExpandParamArray SetParamText(std::u16string_view text) {
  const std::vector<std::u16string> parts = ApiStrings::SplitEx(text, u";", kExpandParamCount);
  ExpandParamArray params{};
  for (int i = 0; i < kExpandParamCount; ++i)
    params[static_cast<size_t>(i)] =
        ApiStrings::LValBound(parts[static_cast<size_t>(i)], 0, kExpandParamMax);
  // Empty parts read as 0, which is not the default for slots 4 to 6, so the defaults are put in
  // here.
  if (text.empty()) {
    const ExpandParamArray d = DefaultExpandParams();
    for (int i = 0; i <= 6; ++i) params[static_cast<size_t>(i)] = d[static_cast<size_t>(i)];
  }
  return params;
}

}  // namespace tw
