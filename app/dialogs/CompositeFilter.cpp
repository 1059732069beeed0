/*
 * Holds the slider values and runs one filter chain over either a reduced preview or the full
 * image. work_ selects the input: Connect points it at the preview and Confirm at the source,
 * while DoFilter writes into result_ with sub_ beside it, both sized after work_. Before Connect,
 * DoFilter returns false and SetValue merely stores. The settings file callbacks change the same
 * values and then filter again.
 */
#include "dialogs/CompositeFilter.h"

#include <span>

#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "util/ApiMath.h"
#include "util/CApi.h"
#include "util/numbers.h"

namespace tw {

namespace {
constexpr int32_t kPreviewSide = 640;
constexpr int32_t kMaxRatioTerm = 128;
}  // namespace

CompositeFilter::CompositeFilter(CtwBBIFunction& ops) : ops_(ops) {}

std::optional<CompositeFilter::Ratio> CompositeFilter::PreviewRatio(int32_t w, int32_t h) {
  if (w < kPreviewSide && h < kPreviewSide) return std::nullopt;
  const int32_t L = w > h ? w : h;
  const int32_t g = ApiMath::Math_MaxDiv(kPreviewSide, L);
  if (g <= 0) return std::nullopt;
  // For a longer side of 1920 the common divisor is 640 and the ratio 1/3. For 4001 it is 1, so
  // 640/4001 is halved five times to 20/125, which is close to the exact ratio but not equal. A
  // side of exactly 640 gives 1/1.
  Ratio r{kPreviewSide / g, L / g};
  while (r.d > kMaxRatioTerm || r.n > kMaxRatioTerm) {
    r.n /= 2;
    r.d /= 2;
  }
  return r;
}

CRect CompositeFilter::PreviewPlacement(int32_t W, int32_t H, int32_t SW, int32_t SH) {
  CRect r;
  if (W <= 0 || H <= 0) return r;
  const int32_t dx = SW - W, dy = SH - H;
  // A 400 x 300 image in a 200 x 200 box has a = 0.5, so it is drawn 200 x 150 with its top at 25.
  if (dx < 0) {
    const float a = static_cast<float>(SW) / static_cast<float>(W);
    r.Create(0, NearestInt((SH - H * static_cast<double>(a)) / 2), SW,
             NearestInt(static_cast<double>(a) * H));
  } else if (dy < 0) {
    const float a = static_cast<float>(SH) / static_cast<float>(H);
    r.Create(NearestInt((SW - W * static_cast<double>(a)) / 2), 0,
             NearestInt(static_cast<double>(a) * W), SH);
  } else {
    r.Create(NearestInt(dx / 2.0), NearestInt(dy / 2.0), W, H);
  }
  return r;
}

void CompositeFilter::Connect(CtwBBI& cg) {
  src_ = &cg;
  if (const auto r = PreviewRatio(cg.Width(), cg.Height())) {
    // The scaling changes its image in place, so it gets a copy and the source stays whole for
    // Confirm.
    preview_copy_.CreateBBICopy(cg);
    ops_.EfectScale(preview_copy_, r->n, r->d);
    preview_ = &preview_copy_;
  } else {
    // A small image serves as its own preview; this leaves it unchanged because the chain's output
    // goes to result_.
    preview_ = &cg;
  }
  work_ = preview_;
  DoFilter();
}

CtwBBI& CompositeFilter::NewWorkBBI() {
  if (work_ != nullptr) result_.CreateBBI(work_->Width(), work_->Height(), 0);
  return result_;
}

CtwBBI& CompositeFilter::NewWorkBBI2() {
  if (work_ != nullptr) sub_.CreateBBI(work_->Width(), work_->Height(), 0);
  return sub_;
}

bool CompositeFilter::DoFilter() {
  if (work_ == nullptr) return false;
  return ops_.MageChain(*work_, NewWorkBBI(), NewWorkBBI2(), std::span<const float>(values_),
                 CtwBBIFunction::MageGrey::Single);
}

void CompositeFilter::Confirm() {
  if (src_ == nullptr) return;
  // work_ stays on the source afterwards, so a later SetValue filters at full size until Connect
  // is called again.
  work_ = src_;
  if (DoFilter()) ops_.BBIBlt(*src_, result_, 0, 0, 0, 0, 0, 0, 1.0f);
}

void CompositeFilter::SetValue(int i, float v) {
  if (i < 0 || i >= kFilterValueCount) return;
  values_[static_cast<size_t>(i)] = ClampFilterValue(v);
  DoFilter();
}

void CompositeFilter::LoadValues(std::u16string_view text) { values_ = tw::LoadValues(text); }

bool CompositeFilter::DragAllowed(uint32_t t) {
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF8 to 0x00000010 is 24, which is enough.
  // A refused move leaves last_bar_time_ alone, so the interval runs from the last accepted one.
  if (t - last_bar_time_ < kBarDragInterval) return false;
  last_bar_time_ = t;
  return true;
}

std::optional<float> CompositeFilter::BarValue(double x, double w) {
  const int32_t width = NearestInt(w);
  if (width == 0) return std::nullopt;
  // x = 50 on a bar of 200 gives 0.25. A pointer beyond either end gives a value outside 0..1,
  // which SetValue clamps.
  return static_cast<float>(static_cast<double>(NearestInt(x)) / width);
}

void CompositeFilter::SetupFileDialog(platform::Form* owner) {
  // The setup runs once per object, so the owner passed first stays connected. The callbacks
  // capture this, which is sound only because the class cannot be copied.
  if (file_ready_) return;
  file_ready_ = true;
  file_.ConnectedForm(owner, false);
  file_.DialogFilter = u"*.fsc";
  file_.DialogType = u"フィルター設定ファイル";
  file_.DialogExtForSave = u"*.fsc";
  file_.LoadData = [this](const std::u16string& name) {
    const std::optional<std::u16string> text = Api().LoadTextUpTo(name, kMaxSettingsFileBytes);
    if (!text) {
      platform::Ask().Message(std::u16string(kReadFailedText), std::u16string(kCannotOpenTitle),
                              platform::MessageButtons::Ok);
      return;
    }
    LoadValues(*text);
    DoFilter();
    read_ = true;
  };
  file_.SaveData = [this](const std::u16string& name) {
    if (Api().SaveText(name, SaveValues()) != 0) {
      platform::Ask().Message(std::u16string(kWriteFailedText), platform::ProgramTitle(),
                              platform::MessageButtons::Ok);
    }
  };
}

bool CompositeFilter::OpenSettings(platform::Form* owner) {
  SetupFileDialog(owner);
  // The load callback only ever sets read_ to true, so it is cleared here; a cancelled dialog or a
  // failed read then returns false.
  read_ = false;
  file_.LoadDocument(u"");
  return read_;
}

void CompositeFilter::SaveSettings(platform::Form* owner) {
  SetupFileDialog(owner);
  file_.SaveDocumentReName();
}

}  // namespace tw
