// The operations library's whole-image effects: noise cleaners, outline,
// drop shadow, thickening and thinning, glows and exact-ratio resizing.
// Each works on temporary images of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/BBIHeader.h"
#include "image/CtwBBIFunction.h"
#include "image/CtwBBIFunction_p.h"
#include "util/ApiMath.h"
#include "util/numbers.h"

namespace tw {

using namespace ops;

namespace {

// A new image of w x h (zeroed).
CtwBBI Sized(int32_t w, int32_t h) {
  CtwBBI im;
  im.CreateBBI(w, h, 0);
  return im;
}

// A size within the image limits.
bool Fits(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kBBIMaxColumns && h <= kBBIMaxRows;
}

}  // namespace

void CtwBBIFunction::BlurBy(CtwBBI& Dst, const CtwBBI& Src, float s) {
  const int32_t length = RoundToInt(s);
  BBIBltUBlur(Dst, Src, 0, 0, 0, 0, 0, 0, length);
  BBIBltVBlur(Dst, Dst, 0, 0, 0, 0, 0, 0, length);
}

// ---- Noise cleaners ----

void CtwBBIFunction::AntiColorNoise(CtwBBI& b, std::optional<int32_t> Power, float Blend) {
  if (!UsableImage(b)) return;
  CtwBBI t1 = Sized(b.Width(), b.Height());
  CtwBBI t2 = Sized(b.Width(), b.Height());
  if (!Power) {
    const double m = (b.Width() + b.Height()) / 2.0;
    Power = m < 1024 ? 4 : m < 1536 ? 6 : m < 2048 ? 8 : 10;
  }
  BBIBlt(t1, b);
  BBIBlt(t2, b);
  BlurBy(t1, t1, static_cast<float>(*Power));
  BBIBltTone(t2, t1);
  BBIBlt(b, t2, 0, 0, 0, 0, 0, 0, Blend);
}

void CtwBBIFunction::AntiContrastNoise(CtwBBI& b, int32_t Power, float Blend) {
  if (!UsableImage(b)) return;
  CtwBBI t1 = Sized(b.Width(), b.Height());
  CtwBBI t2 = Sized(b.Width(), b.Height());
  for (int32_t i = 0; i < Power; ++i) {
    BBIBlt(t1, b);
    BBIBlt(t2, b);
    BlurBy(t1, t1, 2.0f);
    BBIBltToneWB(t2, t1, 0, 0, 0, 0, 0, 0, 80.0f);
    BBIBlt(b, t2, 0, 0, 0, 0, 0, 0, Blend);
  }
}

// ---- Outline and shadow ----

void CtwBBIFunction::EfectOutLine(CtwBBI& bbi, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                  int32_t Size) {
  if (!UsableImage(bbi)) return;
  const int32_t size = OutLineSize(bbi, Size);
  if (size < 1) return;  // not even a 1-pixel outline fits the image limits
  const CtwBBI copy = *TempBBI(bbi);
  CreateOutLine(bbi, copy, c1, c2, c3, c4, size);
  BBIExpandColorBlt(bbi, copy, size, size, copy.Width(), copy.Height(), 0, 0, std::nullopt,
                    std::nullopt, 1.0f, static_cast<int32_t>(0xFF000000u), -1, 0, 0, 0, 0, true);
}

void CtwBBIFunction::EfectDropShadow(CtwBBI& Dst, const CtwBBI& Src, int32_t r, int32_t g,
                                     int32_t b, float Size, float homing, float length) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  const double L = length;
  // The work images grow by the shadow's length; beyond the image limits
  // the effect does nothing.
  if (!std::isfinite(L) || !Fits(std::llround(Src.Width() + L), std::llround(Src.Height() + L))) {
    return;
  }
  const int32_t l = RoundToInt(L);
  CtwBBI s = Sized(RoundToInt(Src.Width() + L), RoundToInt(Src.Height() + L));
  CtwBBI p = Sized(s.Width(), s.Height());
  BBIBlt(s, Src, l, l);
  BBIClear(p, r, g, b, 0);
  BBIChooseRGBA(s, p, 0, 1, 2, 7);
  BBIBlt(p, Src, l, l);
  BlurBy(s, s, Size);
  BBIClear(Dst, 0, 0, 0, 0);
  const double h = homing;
  BBIBlt(Dst, s, RoundToInt(L * std::cos(h) - L), RoundToInt(-L * std::sin(h) - L));
  BBIBltAdd(Dst, p, RoundToInt(-L), RoundToInt(-L));
}

// ---- Thickening, thinning, glows ----

void CtwBBIFunction::EfectFat(CtwBBI& Dst, const CtwBBI& Src, float Size) {
  BlurBy(Dst, Src, Size);
  BBIBltAdd(Dst, Dst);
}

void CtwBBIFunction::EfectThin(CtwBBI& Dst, const CtwBBI& Src, float Size) {
  BlurBy(Dst, Src, Size);
  BBIBltNot(Dst, Dst);
  BBIBltAdd(Dst, Dst);
  BBIBltNot(Dst, Dst);
}

void CtwBBIFunction::EfectMax(CtwBBI& Dst, const CtwBBI& Src, float Size, bool DstIsNotSrc) {
  if (DstIsNotSrc) {
    BlurBy(Dst, Src, Size);
    BBIBltMax(Dst, Src);
    return;
  }
  const CtwBBI k = *TempBBI(Src);
  BlurBy(Dst, Src, Size);
  BBIBltMax(Dst, k);
}

void CtwBBIFunction::EfectMin(CtwBBI& Dst, const CtwBBI& Src, float Size, bool DstIsNotSrc) {
  if (DstIsNotSrc) {
    BlurBy(Dst, Src, Size);
    BBIBltMin(Dst, Src);
    return;
  }
  const CtwBBI k = *TempBBI(Src);
  BlurBy(Dst, Src, Size);
  BBIBltMin(Dst, k);
}

// ---- Exact-ratio resizing ----

namespace {

// The ratios the area scales take (1..128 each); another ratio would
// resize the image by one factor and resample it by another. An image
// whose new size passes the image limits is left alone too.
bool ScaleWorks(int32_t AddLength, int32_t DivLength) {
  return DivLength >= 1 && DivLength <= 128 && AddLength >= 1 && AddLength <= 128 &&
         AddLength != DivLength;
}

int64_t Scaled(double x, int32_t n) { return std::llround(std::nearbyint(x * n)); }

}  // namespace

void CtwBBIFunction::EfectScale(CtwBBI& Terget, int32_t AddLength, int32_t DivLength) {
  if (!ScaleWorks(AddLength, DivLength) || !UsableImage(Terget)) return;
  const double x = static_cast<double>(AddLength) / DivLength;
  const int32_t W = Terget.Width(), H = Terget.Height();
  if (!Fits(Scaled(x, W), Scaled(x, H)) || !Fits(Scaled(x, W), H)) return;
  const auto nw = static_cast<int32_t>(Scaled(x, W));
  const auto nh = static_cast<int32_t>(Scaled(x, H));
  CtwBBI t = Sized(nw, H);
  if (AddLength < DivLength) {
    BBIBltUScale(Terget, Terget, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
    BBIBltVScale(t, Terget, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
    Terget.CreateBBI(nw, nh, 0);
    BBIBlt(Terget, t);
  } else {
    BBIBlt(t, Terget);
    Terget.CreateBBI(nw, nh, 0);
    BBIBltUScale(Terget, t, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
    BBIBltVScale(Terget, Terget, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
  }
}

void CtwBBIFunction::EfectScaleX(CtwBBI& Terget, int32_t AddLength, int32_t DivLength) {
  if (!ScaleWorks(AddLength, DivLength) || !UsableImage(Terget)) return;
  const double x = static_cast<double>(AddLength) / DivLength;
  const int32_t W = Terget.Width(), H = Terget.Height();
  if (!Fits(Scaled(x, W), H)) return;
  const auto nw = static_cast<int32_t>(Scaled(x, W));
  if (AddLength < DivLength) {
    CtwBBI t = Sized(W, H);
    BBIBltUScale(t, Terget, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
    Terget.CreateBBI(nw, H, 0);
    BBIBlt(Terget, t);
  } else {
    CtwBBI t = Sized(nw, H);
    BBIBlt(t, Terget);
    Terget.CreateBBI(nw, H, 0);
    BBIBltUScale(Terget, t, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
  }
}

void CtwBBIFunction::EfectScaleY(CtwBBI& Terget, int32_t AddLength, int32_t DivLength) {
  if (!ScaleWorks(AddLength, DivLength) || !UsableImage(Terget)) return;
  const double x = static_cast<double>(AddLength) / DivLength;
  const int32_t W = Terget.Width(), H = Terget.Height();
  if (!Fits(W, Scaled(x, H))) return;
  const auto nh = static_cast<int32_t>(Scaled(x, H));
  if (AddLength < DivLength) {
    CtwBBI t = Sized(W, H);
    BBIBltVScale(t, Terget, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
    Terget.CreateBBI(W, nh, 0);
    BBIBlt(Terget, t);
  } else {
    CtwBBI t = Sized(W, nh);
    BBIBlt(t, Terget);
    Terget.CreateBBI(W, nh, 0);
    BBIBltVScale(Terget, t, 0, 0, 0, 0, 0, 0, AddLength, DivLength);
  }
}

void CtwBBIFunction::BBILinearAverage(CtwBBI& Dst, const CtwBBI& Src) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  const int32_t dw = Dst.Width(), dh = Dst.Height();
  const int32_t sw = Src.Width(), sh = Src.Height();
  const int32_t a = ApiMath::Math_MaxDiv(dw, sw);
  const int32_t b = ApiMath::Math_MaxDiv(dh, sh);
  if (!(a > 0 && b > 0 && sw / a <= 128 && dw / a <= 128 && sh / b <= 128 && dh / b <= 128)) {
    BBIExpandBlt(Dst, Src);
    return;
  }
  // The copy scaled across, then down, as EfectScaleX and EfectScaleY
  // would, in one work image of the larger width and height: each pass
  // runs in place over the rectangle those functions give it. The ratios
  // are exact, so no pass reads the work image's unset pixels.
  const bool across = dw != sw, down = dh != sh;
  if (!across && !down) {
    Dst.CreateBBICopy(Src);
    return;
  }
  const int32_t mw = std::max(sw, dw), mh = std::max(sh, dh);
  CtwBBI work;
  CtwBBI& w = mw == dw && mh == dh && &Dst != &Src ? Dst : work;
  w.CreateBBI(mw, mh, 0);  // a block of that size is kept as it is
  if (w.Width() != mw || w.Height() != mh) return;
  BBIBlt(w, Src, 0, 0, sw, sh, 0, 0);
  if (across) BBIBltUScale(w, w, 0, 0, mw, sh, 0, 0, dw / a, sw / a);
  if (down) BBIBltVScale(w, w, 0, 0, dw, mh, 0, 0, dh / b, sh / b);
  if (&w == &Dst) return;
  Dst.CreateBBI(dw, dh, 0);
  BBIBlt(Dst, w, 0, 0, dw, dh, 0, 0);
}

}  // namespace tw
