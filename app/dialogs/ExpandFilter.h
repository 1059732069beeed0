// The edge-preserving blur without its window: the parameters, the
// filter itself (colour noise, brightness noise, saturation, brightness,
// white level), the 240 x 240 preview window around the view and its
// panning. The window (forms/frmExpandFilter) shows the window's middle
// 200 x 200 three times enlarged.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/ExpandFilterParams.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"

namespace tw {

inline constexpr int32_t kBlurWindowSide = 240;
inline constexpr int32_t kBlurWindowBorder = 20;

class ExpandFilter {
 public:
  explicit ExpandFilter(CtwBBIFunction& ops = BBIFunction());
  ExpandFilter(const ExpandFilter&) = delete;
  ExpandFilter& operator=(const ExpandFilter&) = delete;

  // b kept, not owned: parameters from the settings record, the view
  // centred, the preview filtered.
  void Setup(CtwBBI& b);
  // The filter with the current parameters on b in place.
  void Mage(CtwBBI& b);
  // "リセット", "プリセット１", "プリセット２" (0..2): parameters and preview.
  void Preset(int32_t i);
  // A scroll bar moved.
  void SetParam(int32_t i, int32_t value);
  // The view held inside the image, the window copied from it and,
  // unless original, filtered.
  void UpdatePreview(bool original = false);
  // Panning: the press and release points in box pixels.
  void Press(double x, double y);
  void Release(double x, double y);
  // OK: the whole image filtered.
  void Confirm();
  // The parameters into the settings record (every unload).
  void Store() const;

  void SetParamText(std::u16string_view text) { Params = tw::SetParamText(text); }
  std::u16string GetParamText() const { return tw::GetParamText(Params); }

  ExpandParamArray Params = DefaultExpandParams();
  CtwBBI WindowBBI;
  CtwBBI* SrcBBI = nullptr;
  int32_t ViewX = 0, ViewY = 0, PressX = 0, PressY = 0;

 private:
  CtwBBIFunction& ops_;
  CtwBBI scratch_;
};

}  // namespace tw
