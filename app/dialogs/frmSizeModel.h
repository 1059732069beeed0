// The image and canvas size pop-up's model: the limits and ratio of the
// active document, the preset list, the two size fields with their
// re-entry guard, the options kept in the settings record, and OK, which
// scales the image or resizes its canvas as one undo step.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/AppConfig.h"

namespace tw {

class BWork;
class CtwBBI;

class frmSizeModel {
 public:
  static constexpr int32_t kMinLimit = 4000;
  static constexpr const char16_t* kUndoCaption = u"サイズ変更";

  // Limits, ratio, preset list, fields and options from the document
  // (not owned; nullptr: an empty dialog whose OK changes no image).
  void Form_Load(BWork* document);
  // A preset line chosen: height first, then width; nothing for a line
  // beginning with "-" or an index outside the list.
  void List1_Click(int32_t index);
  // Field 0 (width) or 1 (height) changed to text: it is rewritten within
  // 0..limit (empty for 0); with the ratio lock the other side follows.
  void SetText(int32_t index, std::u16string_view text);
  // Writes the options, then scales or resizes the document's image to
  // the fields' size (1..limit) and records "サイズ変更"; the same size,
  // or a document no longer active, changes nothing but the options.
  void Ok();

  // image becomes w x h: scaled from its old content by interpolation
  // (0 nearest, 1 area average, 2 cubic), or with scale false the old
  // content placed at the anchor (0..8) on a ground of backColor (alpha 0).
  static void Resize(CtwBBI& image, int32_t w, int32_t h, bool scale, int32_t interpolation,
                     int32_t anchor, int32_t backColor);

  int32_t MaxWidth = 0, MaxHeight = 0;
  float Ratio = 1;
  bool Editing = false;
  std::vector<std::u16string> List1;
  std::array<std::u16string, 2> Text1;
  // The controls: Check0 (ratio lock, hidden), Check1 (scale), the
  // ticked Option1 (anchor) and Option2 (interpolation).
  bool Check0 = false, Check1 = false;
  int32_t Option1 = 0, Option2 = 0;

 private:
  BWork* doc_ = nullptr;
};

}  // namespace tw
