/*
 * Prepares the size choices for one document and applies the chosen size to its image. Form_Load
 * derives limits, ratio and list from the document, List1_Click and typed text both pass through
 * SetText, and Ok reads the fields again and calls Resize. Editing marks writes made by the model
 * itself, which keeps the two linked fields from updating each other endlessly. The options travel
 * from the settings record into the controls on loading and back on Ok.
 */
#include "dialogs/frmSizeModel.h"

#include <algorithm>
#include <utility>

#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "util/ApiStrings.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// The "--" entries are separators, which List1_Click skips by their first character.
constexpr const char16_t* kPresets[] = {
    u"--",        u"64x64",     u"128x128",   u"256x256",   u"512x512",   u"1024x1024",
    u"--",        u"640x480",   u"800x600",   u"1024x768",  u"1280x960",  u"1600x1200",
    u"--",        u"1400x1400", u"1800x1800", u"2000x2000", u"--",        u"1800x2100",
    u"2400x2800", u"3000x3500", u"--",        u"88x31",     u"200x40",    u"234x60"};

}  // namespace

void frmSizeModel::Form_Load(BWork* document) {
  doc_ = document;
  const int32_t w = doc_ ? doc_->b.Width() : 0;
  const int32_t h = doc_ ? doc_->b.Height() : 0;
  // The limit grows with the image: 800 wide gives 4000, 5000 wide gives 5000, so the present size
  // can always be entered.
  MaxWidth = std::max(w, kMinLimit);
  MaxHeight = std::max(h, kMinLimit);
  // Height per width, so 800x600 gives 0.75; a width of 0 would divide by zero and gives 1
  // instead.
  Ratio = w > 0 ? static_cast<float>(h) / static_cast<float>(w) : 1.0f;
  List1.clear();
  List1.push_back(u"--");
  List1.push_back(DecimalText(w / 2) + u"x" + DecimalText(h / 2) + u" (半分)");
  // The doubled size is listed when both sides fit: 2000x1500 offers 4000x3000, but 2100x1500
  // would need 4200 and gets no such line.
  if (2 * int64_t{w} <= MaxWidth && 2 * int64_t{h} <= MaxHeight)
    List1.push_back(DecimalText(2 * int64_t{w}) + u"x" + DecimalText(2 * int64_t{h}) + u" (２倍)");
  for (const char16_t* p : kPresets) List1.push_back(p);
  Editing = true;
  Text1[0] = DecimalText(w);
  Text1[1] = DecimalText(h);
  Editing = false;
  const ConfigSizeOptions& o = AppConfig.SizeOptions;
  Option1 = std::clamp(o.Anchor, 0, 8);
  Option2 = std::clamp(o.Interpolation, 0, 2);
  Check0 = o.KeepRatio;
  Check1 = o.ScaleImage;
}

void frmSizeModel::List1_Click(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(List1.size())) return;
  const std::u16string& line = List1[static_cast<size_t>(index)];
  if (line.empty() || line[0] == u'-') return;
  // Cuts off the note after the blank, so "400x300 (半分)" becomes "400x300" before it is split at
  // the x.
  const std::u16string size = line.substr(0, line.find(u' '));
  const size_t x = size.find(u'x');
  const std::u16string width = size.substr(0, x);
  const std::u16string height = x == std::u16string::npos ? u"" : size.substr(x + 1);
  // With the ratio lock the last field set decides. At ratio 0.75, "512x512" first gives height
  // 512 and width 683, then width 512 gives height 384.
  SetText(1, height);
  SetText(0, width);
}

void frmSizeModel::SetText(int32_t index, std::u16string_view text) {
  if (index < 0 || index > 1) return;
  Text1[static_cast<size_t>(index)] = text;
  // A nested call stores its text and stops here, so the field being corrected is not parsed
  // again.
  if (Editing) return;
  Editing = true;
  const int32_t limit = index == 0 ? MaxWidth : MaxHeight;
  const int32_t v = ApiStrings::LValBound(text, 0, limit);
  Text1[static_cast<size_t>(index)] = v == 0 ? u"" : DecimalText(v);
  if (Check0) {
    // At ratio 0.75 a height of 300 gives width 400, and a width of 400 gives height 300. The
    // other side is kept at 1 or more, even when v is 0.
    const double ratio = Ratio > 0 ? Ratio : 1.0;
    if (index == 1) Text1[0] = DecimalText(std::clamp(NearestInt(v / ratio), 1, MaxWidth));
    else Text1[1] = DecimalText(std::clamp(NearestInt(v * ratio), 1, MaxHeight));
  }
  Editing = false;
}

void frmSizeModel::Resize(CtwBBI& image, int32_t w, int32_t h, bool scale, int32_t interpolation,
                          int32_t anchor, int32_t backColor) {
  CtwBBIFunction& f = BBIFunction();
  // The old pixels move out (no copy); the image gets its new block.
  CtwBBI copy = std::move(image);
  image = CtwBBI();
  const int32_t ow = copy.Width(), oh = copy.Height();
  image.CreateBBI(w, h, 0);
  if (scale) {
    switch (interpolation) {
      case 1: f.BBILinearAverage(image, copy); break;
      case 2: f.BBILinear(image, copy); break;
      default: f.BBIExpandBlt(image, copy); break;
    }
    return;
  }
  anchor = std::clamp(anchor, 0, 8);
  f.BBIDrawColorFill(image, 0, 0, 0, 0, 0, backColor & 0xFFFFFF);
  // The anchor counts row by row through a 3 x 3 square: the remainder is the column and the
  // quotient the row, each turned into 0, 0.5 or 1.
  const float fx = static_cast<float>(anchor % 3) / 2.0f;
  const float fy = static_cast<float>(anchor / 3) / 2.0f;
  // The anchor's share of the size difference is the offset. At anchor 4, going from 60 to 100
  // wide gives x = 20; going from 100 to 60 gives -20, which crops both sides.
  const int32_t x = NearestInt(fx * static_cast<double>(int64_t{w} - ow));
  const int32_t y = NearestInt(fy * static_cast<double>(int64_t{h} - oh));
  f.BBIBlt(image, copy, x, y, 0, 0, 0, 0, 1.0f);
}

void frmSizeModel::Ok() {
  // The options are stored before the checks below, so they are kept even when no image changes.
  ConfigSizeOptions& o = AppConfig.SizeOptions;
  o.Anchor = std::clamp(Option1, 0, 8);
  o.Interpolation = std::clamp(Option2, 0, 2);
  o.KeepRatio = Check0;
  o.ScaleImage = Check1;
  // Only the document the dialog was loaded for, while it is still the
  // active one (a closed document is never touched).
  if (doc_ == nullptr || TheApp().Act() != doc_) return;
  const int32_t w = std::max(1, ApiStrings::LValBound(Text1[0], 1, MaxWidth));
  const int32_t h = std::max(1, ApiStrings::LValBound(Text1[1], 1, MaxHeight));
  if (w == doc_->b.Width() && h == doc_->b.Height()) return;
  Resize(doc_->b, w, h, o.ScaleImage, o.Interpolation, o.Anchor, AppConfig.BKColor);
  doc_->SetupWork();
  doc_->History.SetUndo(kUndoCaption, false);
}

}  // namespace tw
