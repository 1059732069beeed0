// The composite filter dialog without its window: the 22 values, the
// preview copy, the filter chain from the work image into the result,
// the slider drag's rate limit and the filter settings files (*.fsc).
// The window (forms/frmFilter) paints the bars and the preview from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/FilterValues.h"
#include "documents/howDialog.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "util/CRect.h"

namespace tw {

namespace platform {
class Form;
}

// Moves closer together than this change a value once.
inline constexpr uint32_t kBarDragInterval = 20;

class CompositeFilter {
 public:
  explicit CompositeFilter(CtwBBIFunction& ops = BBIFunction());
  CompositeFilter(const CompositeFilter&) = delete;
  CompositeFilter& operator=(const CompositeFilter&) = delete;

  // The reduction n / d of the preview copy for an image of w x h: none
  // when both sides are below 640; else from the greatest common divisor
  // of 640 and the longer side, both terms halved while either passes 128.
  struct Ratio {
    int32_t n = 1, d = 1;
  };
  static std::optional<Ratio> PreviewRatio(int32_t w, int32_t h);

  // Where a W x H image is drawn in a box of SW x SH: wider than the box,
  // fitted to its width and centred vertically (even when then taller);
  // else taller, fitted to its height and centred; else unscaled and
  // centred.
  static CRect PreviewPlacement(int32_t W, int32_t H, int32_t SW, int32_t SH);

  // cg (kept, not owned) becomes SrcBBI; the preview copy is made and
  // filtered once.
  void Connect(CtwBBI& cg);
  // Stages 1 to 13 from WorkBBI into ResultBBI; nothing before Connect.
  // False when the chain could not run (an image without a usable block).
  bool DoFilter();
  // The confirmation: the whole image filtered and written into SrcBBI
  // (left as it was when the chain could not run).
  void Confirm();
  // ResultBBI and SubBBI, given WorkBBI's size (kept blocks reused).
  CtwBBI& NewWorkBBI();
  CtwBBI& NewWorkBBI2();

  CtwBBI* SrcBBI() const { return src_; }
  CtwBBI* PreviewBBI() const { return preview_; }
  CtwBBI* WorkBBI() const { return work_; }
  const CtwBBI& ResultBBI() const { return result_; }

  // ---- Values ----
  const FilterValueArray& Values() const { return values_; }
  float Value(int i) const { return values_.at(static_cast<size_t>(i)); }
  // Clamped into 0..1; refilters (the window repaints).
  void SetValue(int i, float v);
  // From the text form ("" gives the defaults); does not filter.
  void LoadValues(std::u16string_view text);
  std::u16string SaveValues() const { return tw::SaveValues(values_); }

  // ---- Slider drag ----
  // A move at clock time t while dragging: true when it may change the
  // value (the first, or 20 ms or more after the last change; the
  // difference is taken in unsigned 32 bits, so a wrapped clock goes on).
  bool DragAllowed(uint32_t t);
  // The value a pointer at x gives on a bar w pixels wide (none when the
  // width rounds to 0).
  static std::optional<float> BarValue(double x, double w);

  // ---- Settings files ----
  // Shows the open dialog; a chosen file's values are read and filtered.
  // True when something was read. A file too long to be a settings file
  // is not read: the read-failure message, the values unchanged.
  bool OpenSettings(platform::Form* owner);
  // Shows the save dialog and writes the values; a failed write shows the
  // write-failure message and leaves an old file as it was.
  void SaveSettings(platform::Form* owner);

 private:
  void SetupFileDialog(platform::Form* owner);

  CtwBBIFunction& ops_;
  FilterValueArray values_ = DefaultFilterValues();
  CtwBBI* src_ = nullptr;
  CtwBBI* preview_ = nullptr;
  CtwBBI* work_ = nullptr;
  CtwBBI preview_copy_;
  CtwBBI result_, sub_;
  uint32_t last_bar_time_ = 0;
  howDialog file_;
  bool file_ready_ = false;
  bool read_ = false;
};

// A settings file is a line of 22 short values; a file longer than this is
// refused unread, with the read-failure message.
inline constexpr int64_t kMaxSettingsFileBytes = 1 << 20;
inline constexpr std::u16string_view kReadFailedText = u"ファイルの読み込みに失敗しました";
inline constexpr std::u16string_view kCannotOpenTitle = u"ファイルを開けません";

// The text shown when a file cannot be written.
inline constexpr std::u16string_view kWriteFailedText =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";

}  // namespace tw
