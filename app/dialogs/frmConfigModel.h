// The settings pop-up's model: a copy of the settings record that every
// control edits, assigned back whole on OK. The control tables give each
// check box and option button its caption and member.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "documents/AppConfig.h"

namespace tw {

class frmConfigModel {
 public:
  // A check box and the member of the copy it edits: a check value (0 or
  // 1) or a Boolean.
  struct CheckSpec {
    const char* name;
    const char16_t* caption;
    int32_t AppConfigRecord::*value;
    bool AppConfigRecord::*flag;
  };
  static const std::array<CheckSpec, 11> kChecks;
  static const std::array<const char16_t*, 4> kRightButtonCaptions;  // Option1
  static const std::array<const char16_t*, 3> kFillModeCaptions;     // Option2
  static constexpr int32_t kToolGridMax = 200;

  // Copies AppConfig and sets every control from it, as the controls'
  // events would: checks become 0 or 1, the options are selected within
  // their ranges, the grid field shows at least 1.
  void Reset();

  bool Checked(size_t check) const;
  void SetChecked(size_t check, bool ticked);
  int32_t RightButtonMode() const { return copy.RightButtonMode; }
  void SetRightButtonMode(int32_t index);
  int32_t FillMode() const { return copy.FillMode; }
  void SetFillMode(int32_t index);
  // The additive blend box is enabled for the gradation fill modes only.
  bool CheckToolsEnabled() const { return copy.FillMode == 1 || copy.FillMode == 2; }
  // The grid field's text changed: ToolGrid 1..200, no number gives 1.
  void SetToolGridText(std::u16string_view text);
  const std::u16string& ToolGridText() const { return tool_grid_text_; }
  // The reset button: the field becomes "1".
  void ResetText1() { SetToolGridText(u"1"); }

  // OK: AppConfig becomes the copy, whole. True when full screen or
  // single-document mode changed, so the mode job has to run.
  bool Ok();

  AppConfigRecord copy;

 private:
  std::u16string tool_grid_text_;
};

}  // namespace tw
