/*
 * Runs a fixed chain of noise, saturation, brightness and white level steps over an image, and the
 * same chain over a small window of it as a preview. Setup has to come first, since it supplies
 * the source. Every change of parameter, preset or view ends in UpdatePreview, which copies the
 * window afresh before Mage filters it in place, so effects do not pile up.
 */
#include "dialogs/ExpandFilter.h"

#include <algorithm>

#include "documents/AppConfig.h"
#include "util/ApiMath.h"
#include "util/numbers.h"

namespace tw {

namespace {
// The empty text selects the defaults in SetParamText; the other two name seven slots and leave
// the remaining thirteen at 0.
constexpr const char16_t* kPresets[3] = {u"", u"4;16;8;2;12;12;23", u"4;16;16;2;12;12;22"};
constexpr int32_t kMiddle = 12;
}  // namespace

ExpandFilter::ExpandFilter(CtwBBIFunction& ops) : ops_(ops) {
  WindowBBI.CreateBBI(kBlurWindowSide, kBlurWindowSide, 0);
}

void ExpandFilter::Setup(CtwBBI& b) {
  SetParamText(AppConfig.ExpandFilterParams);
  SrcBBI = &b;
  // Half the window side is taken off the middle: a width of 1000 gives 380.
  ViewX = NearestInt(b.Width() / 2.0 - 120.0);
  ViewY = NearestInt(b.Height() / 2.0 - 120.0);
  UpdatePreview();
}

void ExpandFilter::Mage(CtwBBI& b) {
  const auto& p = Params;
  ops_.AntiColorNoise(b, p[0], static_cast<float>(p[1] / 24.0));
  ops_.AntiContrastNoise(b, p[2], static_cast<float>(p[3] / 96.0));
  if (p[4] != kMiddle) {
    // Two slopes meet at 1.0 in the middle: 6 gives 0.5, 18 gives 2.0 and 24 gives 3.0.
    const double vivit = p[4] < kMiddle ? p[4] / 12.0 : (p[4] - 12) / 6.0 + 1.0;
    ops_.BBIExpandChooseBlt(b, b, 0, 0, {}, {}, 0, 0, {}, {}, 1.0f, false, false, false, false,
                            static_cast<float>(vivit), 0, 0xFFFFFF, 0, -1, 0, 0);
  }
  if (p[5] != kMiddle) {
    scratch_.CreateBBI(b.Width(), b.Height(), 0);
    // The level is the distance from the middle times 10, never negative, because the choice of
    // subtracting or adding carries the sign: 9 subtracts 30 and 15 adds 30.
    const int32_t level = p[5] < kMiddle ? 120 - 10 * p[5] : 10 * p[5] - 120;
    ops_.ChooseColor(scratch_, level, level, level, 0);
    if (p[5] < kMiddle) {
      ops_.BBIBltSub(b, scratch_);
    } else {
      ops_.BBIBltAdd(b, scratch_);
    }
  }
  if (p[6] != kExpandParamMax) {
    const int32_t colors[2] = {0, 0xFFFFFF};
    const int32_t g = ApiMath::Math_Color(static_cast<float>(p[6] / 24.0), colors);
    ops_.BBIExpandChooseBlt(b, b, 0, 0, {}, {}, 0, 0, {}, {}, 1.0f, false, false, false, false,
                            1.0f, 0, g, 0, -1, 0, 0);
  }
}

void ExpandFilter::Preset(int32_t i) {
  if (i < 0 || i > 2) return;
  SetParamText(kPresets[i]);
  UpdatePreview();
}

void ExpandFilter::SetParam(int32_t i, int32_t value) {
  if (i < 0 || i >= kExpandParamCount) return;
  Params[static_cast<size_t>(i)] = std::clamp(value, 0, kExpandParamMax);
  UpdatePreview();
}

void ExpandFilter::UpdatePreview(bool original) {
  if (SrcBBI == nullptr) return;
  const int32_t w = SrcBBI->Width(), h = SrcBBI->Height();
  // The view may pass each edge by the 20 pixel border, so the visible middle can reach the
  // outermost pixels: at width 1000 the limit is 780, and columns 800 to 999 are shown.
  ApiMath::Math_Bound(ViewX, -kBlurWindowBorder, w - 220);
  ApiMath::Math_Bound(ViewY, -kBlurWindowBorder, h - 220);
  // If either side is under 240 the image is copied from its own origin over grey, and the view
  // position has no effect.
  if (w < kBlurWindowSide || h < kBlurWindowSide) {
    ops_.ChooseColor(WindowBBI, 128, 128, 128, 0);
    ops_.BBIBlt(WindowBBI, *SrcBBI, 0, 0, 0, 0, 0, 0, 1.0f);
  } else {
    ops_.BBIBlt(WindowBBI, *SrcBBI, 0, 0, kBlurWindowSide, kBlurWindowSide, ViewX, ViewY, 1.0f);
  }
  if (!original) Mage(WindowBBI);
}

void ExpandFilter::Press(double x, double y) {
  PressX = NearestInt(x);
  PressY = NearestInt(y);
}

void ExpandFilter::Release(double x, double y) {
  // The view moves against the pointer: a drag from 100 to 130 takes 380 to 350. UpdatePreview
  // then applies the limits.
  ViewX = NearestInt(ViewX - (x - PressX));
  ViewY = NearestInt(ViewY - (y - PressY));
  UpdatePreview();
}

void ExpandFilter::Confirm() {
  if (SrcBBI != nullptr) Mage(*SrcBBI);
}

void ExpandFilter::Store() const { AppConfig.ExpandFilterParams = GetParamText(); }

}  // namespace tw
