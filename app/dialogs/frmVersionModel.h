// The about box's model: its random picture with the fixed circle, box and
// two outlines, and its text with the version line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process.h"

namespace tw {

class CtwBBI;

class frmVersionModel {
 public:
  static constexpr int32_t kWidth = 450;
  static constexpr int32_t kHeight = 350;
  static constexpr int32_t kOuterOutline = 0x443322;
  static constexpr int32_t kInnerOutline = 0x886644;
  static constexpr const char16_t* kFixedScript =
      u"[circle w,h,443355352622665642756867864664][box w,h,080,808,080]";

  // "version 1.02.83"; the revision only when it is not 0.
  static std::u16string VersionLine(const platform::ProgramVersion& v);
  // The label's text, every line ended by CR LF.
  static std::u16string Text(const platform::ProgramVersion& v);
  // A new random picture, kWidth x kHeight, with the two outlines.
  static void DrawPicture(CtwBBI& picture);
};

}  // namespace tw
