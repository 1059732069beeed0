// An indexed list of rectangles whose slots also carry an exists flag, an
// enabled flag and a caption: glyph boxes of a laid-out text, grids of
// buttons or cells. Searches find the slot under a point, the next slot in
// index order and the nearest slot in a direction; one settings line per
// slot ("index,Left,Top,Width,Height,enabled,caption") saves and loads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/CRect.h"

namespace tw {

class CRects {
 public:
  // Slot indexes at or above this are refused (a settings line with such an
  // index is ignored, Add gives -1, Resize does nothing).
  static constexpr int32_t kMaxSlots = 1 << 20;

  // Lowest eligible slot containing the point (right and bottom edges
  // outside), or -1. Eligible: existing and, with EnabledCheck, enabled.
  int32_t PointIndex(int32_t x, int32_t y, bool EnabledCheck) const;
  // Next eligible slot after Index forwards (Vec >= 0) or backwards,
  // wrapping, Index itself last; the lowest eligible slot for an Index out
  // of range; -1 when none.
  int32_t LinearIndex(int32_t Index, int32_t Vec, bool EnabledCheck) const;
  // Nearest eligible slot in the direction given by the signs of x and y
  // from slot Index's top-left corner, wrapping to the far side when none
  // lies that way; -1 when none.
  int32_t NextIndex(int32_t Index, int32_t x, int32_t y, bool EnabledCheck) const;

  bool ItemExist(int32_t Index) const;
  // The slot's own rectangle (valid until the list is resized), or nullptr
  // for a free slot or an index out of range.
  CRect* Item(int32_t Index);
  std::u16string ItemCaption(int32_t Index) const;
  void ItemCaption(int32_t Index, std::u16string_view caption);
  bool ItemEnabled(int32_t Index) const;
  void ItemEnabled(int32_t Index, bool enabled);
  int32_t count() const { return static_cast<int32_t>(slots_.size()); }

  // Claims slot Index (with Retry, the first free one from it on), growing
  // the list as needed: the index, or -1.
  int32_t Add(int32_t Index, bool Retry);
  // Frees the slot: 0, or -1 when out of range or already free.
  int32_t Remove(int32_t Index);
  // Exactly n slots (none for n < 1), new ones free-cleared; then every
  // slot exists.
  void Resize(int32_t n);

  // Reads the file's text (loose, from a pack or in the DATA form) and
  // applies it: 0, or 1 with the list unchanged when the text is empty.
  int32_t Load(std::u16string_view file);
  // Empties the list and applies every CR LF separated line.
  void SetSettingStr(std::u16string_view text);
  // Applies one settings line: 0, or -1 when ignored (fewer than five
  // fields, a negative or too large index).
  int32_t Setting(std::u16string_view line);
  // The lines of every existing slot, each ending with CR LF.
  std::u16string GetSettingStr() const;
  // Writes GetSettingStr to the file; a failure is not reported.
  void SaveToText(std::u16string_view file) const;

 private:
  struct Slot {
    bool exists = false;
    bool enabled = false;
    std::u16string caption;
    CRect rect;
  };
  bool Eligible(int32_t i, bool EnabledCheck) const;
  int32_t LowestEligible(bool EnabledCheck) const;
  std::u16string SettingLine(int32_t i) const;

  std::vector<Slot> slots_;
};

}  // namespace tw
