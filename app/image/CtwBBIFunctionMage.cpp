// The operations library's parametric colour filter: a fixed chain of
// colour, blur and blend stages, each driven by one or two values 0..1 of
// a 22-value array.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "image/CtwBBIFunction.h"
#include "image/CtwBBIFunction_p.h"
#include "platform/draw_surface.h"
#include "util/error.h"
#include "util/numbers.h"

namespace tw {

using namespace ops;

namespace {

// Indices of the value array.
enum MageValue : size_t {
  kSaturation = 0,
  kLowR = 1, kLowG = 2, kLowB = 3,
  kHighR = 4, kHighG = 5, kHighB = 6,
  kBlurX = 7, kBlurY = 8,
  kBloom = 9,
  kBrightness = 10,
  kScreen = 11,
  kLow = 12, kHigh = 13,
  kBlur = 14,
  kLighter = 15, kDarker = 16, kDifference = 17,
  kGreyXor = 18,
  kMosaic = 19,
  kBlendBack = 20,
  kHue = 21,
};

// T filled with grey nearest(g x 255) and alpha 0; the product in the
// precision asked for.
void GreyFill(CtwBBIFunction& f, CtwBBI& T, double g, CtwBBIFunction::MageGrey grey) {
  const double x = grey == CtwBBIFunction::MageGrey::Single
                       ? static_cast<double>(static_cast<float>(g) * 255.0f)
                       : g * 255.0;
  const int32_t level = RoundToInt(x);
  f.ChooseColor(T, level, level, level, 0);
}

// A whole-image scaled blit of Src over Dst with the levels left neutral.
void PlainExpand(CtwBBIFunction& f, CtwBBI& Dst, const CtwBBI& Src, float Reality,
                 bool ColorAdd, int32_t DstMask) {
  f.BBIExpandChooseBlt(Dst, Src, 0, 0, {}, {}, 0, 0, {}, {}, Reality, false, ColorAdd, false,
                       false, 1.0f, 0, 0xFFFFFF, DstMask, -1, 0, 0);
}

// W: the result being built from bbi, which is only read; T: a scratch
// image.
void RunChain(CtwBBIFunction& f, const CtwBBI& bbi, std::span<const float> v, CtwBBI& W,
              CtwBBI& T, CtwBBIFunction::MageGrey grey) {
  // 1. Both take the size of bbi. Their pixels need no copy: the levels
  // write every pixel of W, and every stage writes T before reading it.
  const int32_t w = bbi.Width();
  const int32_t h = bbi.Height();
  W.CreateBBI(w, h, 0);
  T.CreateBBI(w, h, 0);

  // 2. Input levels and saturation.
  double s = 1.0;
  if (v[kSaturation] <= 0.499f) {
    s = v[kSaturation] * 2.004008016;
  } else if (v[kSaturation] >= 0.501f) {
    const double t = v[kSaturation] * 1.996007984;
    s = t * t;
  }
  const int32_t low = platform::CreateColorRGBA(
      std::max(v[kLow], v[kLowR]), std::max(v[kLow], v[kLowG]), std::max(v[kLow], v[kLowB]), 0.0f);
  const int32_t high = platform::CreateColorRGBA(std::min(v[kHigh], v[kHighR]),
                                                 std::min(v[kHigh], v[kHighG]),
                                                 std::min(v[kHigh], v[kHighB]), 0.0f);
  f.BBIExpandChooseBlt(W, bbi, 0, 0, {}, {}, 0, 0, {}, {}, 1.0f, false, false, false, false,
                       static_cast<float>(s), low, high, 0, -1, 0, 0);

  // 3. Brightness: subtract or add a grey (T's alpha 0 keeps W's alpha).
  const float bright = v[kBrightness];
  if (!(bright > 0.49f && bright < 0.51f)) {
    if (bright < 0.5f) {
      GreyFill(f, T, 1.0 - 2.0 * bright, grey);
      f.BBIBltSub(W, T);
    } else {
      GreyFill(f, T, 2.0 * bright - 1.0, grey);
      f.BBIBltAdd(W, T);
    }
  }

  // 4. Hue: a turn of the colour channels blended over W.
  const float hue = v[kHue];
  if (!(hue > 0.49f && hue < 0.51f)) {
    const auto J = static_cast<float>(hue < 0.5f ? hue + 0.5 : hue - 0.5);
    double b = 0.0;
    if (J <= 0.33f) {
      f.BBIChooseRGBA(T, W, 1, 2, 0, 3);
      b = J * 3.1;
    } else if (J <= 0.66f) {
      f.BBIChooseRGBA(T, W, 2, 0, 1, 3);
      f.BBIChooseRGBA(W, W, 1, 2, 0, 3);
      b = (J - 0.33) * 3.1;
    } else {
      f.BBIBlt(T, W);
      f.BBIChooseRGBA(W, W, 2, 0, 1, 3);
      b = (J - 0.66) * 3.1;
    }
    f.BBIBlt(W, T, 0, 0, 0, 0, 0, 0, static_cast<float>(b));
  }

  // 5, 6. Blurs, twice each way; both radii follow the width.
  const double bx = std::max(v[kBlur], v[kBlurX]);
  if (bx > 0) {
    const int32_t r = RoundToInt(bx * bx * w / 15.0);
    for (int i = 0; i < 2; ++i) f.BBIBltUBlur(W, W, 0, 0, 0, 0, 0, 0, r);
  }
  const double by = std::max(v[kBlur], v[kBlurY]);
  if (by > 0) {
    const int32_t r = RoundToInt(by * by * w / 15.0);
    for (int i = 0; i < 2; ++i) f.BBIBltVBlur(W, W, 0, 0, 0, 0, 0, 0, r);
  }

  // 7. Bloom: W blended with itself enlarged by an eighth about its
  // centre, weaker at every pass.
  for (float c = v[kBloom]; c > 0; c = static_cast<float>(c / 1.1 - 0.05)) {
    f.BBIBlt(T, W);
    f.BBIExpandChooseBlt(W, T, -(w / 16), -(h / 16), w + w / 8, h + h / 8, 0, 0, {}, {},
                         static_cast<float>(c / 3.0), false, false, false, false, 1.0f, 0,
                         0xFFFFFF, 0, -1, 0, 0);
  }

  // 8. Mosaic: n x n cells, each blurred inside its own rectangle.
  if (v[kMosaic] > 0) {
    const int32_t n = RoundToInt((1.0 - v[kMosaic]) * 49.0 + 1.0);
    if (n >= 1) {
      const int32_t cw = RoundToInt(static_cast<double>(w) / n + 1.0);
      const int32_t ch = RoundToInt(static_cast<double>(h) / n + 1.0);
      const int32_t length = RoundToInt(v[kMosaic] * 50.0);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t y = RoundToInt(static_cast<double>(h) * i / n);
        for (int32_t j = 0; j < n; ++j) {
          const int32_t x = RoundToInt(static_cast<double>(w) * j / n);
          f.BBIBltUBlur(W, W, x, y, cw, ch, x, y, length);
          f.BBIBltVBlur(W, W, x, y, cw, ch, x, y, length);
        }
      }
    }
  }

  // 9. Grey exclusive-or.
  if (v[kGreyXor] > 0) {
    GreyFill(f, T, v[kGreyXor], grey);
    f.BBIBltXor(W, T);
  }

  // 10. Screen: the unfiltered colour added.
  if (v[kScreen] > 0) PlainExpand(f, W, bbi, v[kScreen], true, 0);

  // 11. Toward the lighter, the darker and the difference of filtered and
  // unfiltered, keeping W's alpha.
  static constexpr std::pair<size_t, int32_t> kCompare[] = {
      {kLighter, 3}, {kDarker, 4}, {kDifference, 5}};
  for (const auto& [k, mode] : kCompare) {
    if (!(v[k] > 0)) continue;
    f.BBIBlt(T, W);
    f.BBIBltFX(T, bbi, 0, 0, 0, 0, 0, 0, mode, 1.0f);
    PlainExpand(f, W, T, v[k], false, static_cast<int32_t>(0xFF000000u));
  }

  // 12. Back toward the unfiltered image.
  if (v[kBlendBack] > 0) f.BBIBltFX(W, bbi, 0, 0, 0, 0, 0, 0, 0, v[kBlendBack]);
}

}  // namespace

void CtwBBIFunction::MageGetDefaultValue(std::vector<float>& ResultBuffer) {
  ResultBuffer.assign(100, 0.0f);
  ResultBuffer[kSaturation] = 0.5f;
  ResultBuffer[kHighR] = ResultBuffer[kHighG] = ResultBuffer[kHighB] = 1.0f;
  ResultBuffer[kBrightness] = 0.5f;
  ResultBuffer[kHigh] = 1.0f;
  ResultBuffer[kHue] = 0.5f;
}

bool CtwBBIFunction::MageChain(const CtwBBI& Src, CtwBBI& Result, CtwBBI& Scratch,
                               std::span<const float> Value, MageGrey grey) {
  if (Value.size() < kMageValueCount || !UsableImage(Src)) return false;
  // A value that is not finite would make the bloom loop run for ever.
  for (size_t k = 0; k < kMageValueCount; ++k) {
    if (!std::isfinite(Value[k])) return false;
  }
  try {
    RunChain(*this, Src, Value.first(kMageValueCount), Result, Scratch, grey);
  } catch (const Error&) {
    // A radius or grey past 32 bits.
    return false;
  }
  return true;
}

void CtwBBIFunction::Mage(CtwBBI& bbi, std::span<const float> Value) {
  if (!mage_w_) mage_w_ = std::make_unique<CtwBBI>();
  if (!mage_t_) mage_t_ = std::make_unique<CtwBBI>();
  // bbi is written only once the whole chain has run.
  if (MageChain(bbi, *mage_w_, *mage_t_, Value, MageGrey::Double)) BBIBlt(bbi, *mage_w_);
  if (int64_t{bbi.Width()} * bbi.Height() > kMageKeepPixels) {
    mage_w_.reset();
    mage_t_.reset();
  }
}

}  // namespace tw
