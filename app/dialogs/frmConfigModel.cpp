/*
 * Edits the settings on a private copy of AppConfig, so that leaving without Ok changes nothing.
 * Reset takes the copy and passes each edited setting through its own setter, the setters keep the
 * copy within range, and Ok writes it back as a whole.
 */
#include "dialogs/frmConfigModel.h"

#include <algorithm>

#include "util/ApiStrings.h"
#include "util/text_helpers.h"

namespace tw {

// Each entry names one settings member, either an integer or a bool, and leaves the other pointer
// null. Checked and SetChecked address the entries by position and test the integer pointer first.
const std::array<frmConfigModel::CheckSpec, 11> frmConfigModel::kChecks = {{
    {"CheckTools", u"加算合成を有効にする", &AppConfigRecord::AddBlend, nullptr},
    {"CheckSeamless", u"Seamlessを有効にする", &AppConfigRecord::Seamless, nullptr},
    {"Check1", u"フルスクリーン", nullptr, &AppConfigRecord::FullScreen},
    {"Check2", u"SDI (シングルドキュメント)", nullptr, &AppConfigRecord::SDI},
    {"CheckReference", u"REF (リファレンスモード)", &AppConfigRecord::Reference, nullptr},
    {"bit2", u"2 bit Bitmap で保存しない", &AppConfigRecord::NoSave2Bit, nullptr},
    {"bit8", u"8 bit Bitmap で保存しない", &AppConfigRecord::NoSave8Bit, nullptr},
    {"bit24", u"24 bit Bitmap で保存しない (32bitで保存されます)", &AppConfigRecord::NoSave24Bit,
     nullptr},
    {"CheckViewTiling", u"実寸表示をタイリングにする", &AppConfigRecord::ViewTiling, nullptr},
    {"CheckViewMirroring", u"実寸表示をミラーにする", &AppConfigRecord::ViewMirroring, nullptr},
    {"CheckViewAntiAreasColorkey", u"実寸表示をスムーズカラーキー表示にする (512x512以下)",
     &AppConfigRecord::ViewAntiAreasColorkey, nullptr},
}};

const std::array<const char16_t*, 4> frmConfigModel::kRightButtonCaptions = {
    u"スポイト", u"選択色と背景色を交換する", u"選択色を白あるいは黒にする", u"背景色で描画する"};

const std::array<const char16_t*, 3> frmConfigModel::kFillModeCaptions = {
    u"単色塗り", u"グラデーション(粗い)で描画する", u"グラデーション(精細)で描画する"};

void frmConfigModel::Reset() {
  copy = AppConfig;
  // Writing each state back to itself normalises the integers: a stored 5 counts as ticked and
  // becomes 1.
  for (size_t i = 0; i < kChecks.size(); ++i) SetChecked(i, Checked(i));
  SetRightButtonMode(copy.RightButtonMode);
  SetFillMode(copy.FillMode);
  SetToolGridText(DecimalText(std::max(1, copy.ToolGrid)));
}

bool frmConfigModel::Checked(size_t check) const {
  if (check >= kChecks.size()) return false;
  const CheckSpec& c = kChecks[check];
  return c.value ? copy.*c.value != 0 : copy.*c.flag;
}

void frmConfigModel::SetChecked(size_t check, bool ticked) {
  if (check >= kChecks.size()) return;
  const CheckSpec& c = kChecks[check];
  if (c.value) copy.*c.value = ticked ? 1 : 0;
  else copy.*c.flag = ticked;
}

void frmConfigModel::SetRightButtonMode(int32_t index) {
  // Keeps the index inside the caption list: -1 becomes 0 and 7 becomes 3.
  copy.RightButtonMode = std::clamp<int32_t>(index, 0, kRightButtonCaptions.size() - 1);
}

void frmConfigModel::SetFillMode(int32_t index) {
  copy.FillMode = std::clamp<int32_t>(index, 0, kFillModeCaptions.size() - 1);
}

void frmConfigModel::SetToolGridText(std::u16string_view text) {
  // The text is kept as typed, while the copy gets the bounded number, which is at least 1.
  tool_grid_text_ = text;
  copy.ToolGrid = std::max(1, ApiStrings::LValBound(text, 1, kToolGridMax));
}

bool frmConfigModel::Ok() {
  // Compared before the assignment, after which both sides would be equal. The result tells the
  // caller that the full-screen or SDI mode has changed.
  const bool modes = copy.FullScreen != AppConfig.FullScreen || copy.SDI != AppConfig.SDI;
  AppConfig = copy;
  return modes;
}

}  // namespace tw
