// The undo list of one document: captions, order, the current step and
// the storage slot of each step. It keeps no pixels: it raises
// HistoryOperate to its owner, which stores, folds, frees and restores
// slot contents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/CRect.h"

namespace tw {

// Operations raised through HistoryOperate.
inline constexpr int32_t kHistoryStore = 1;    // store the image (or Dirt) into the slot
inline constexpr int32_t kHistoryFold = 2;     // fold the oldest slot into the base, free it
inline constexpr int32_t kHistoryFree = 3;     // free the slot
inline constexpr int32_t kHistoryRestore = 4;  // restore the state after the slot's step
inline constexpr int32_t kHistoryCursor = 5;   // the cursor moved (slot = Cursor)
inline constexpr int32_t kHistoryCleared = 6;  // the list was cleared (slot 0)

struct HistoryItem {
  int64_t Serial = 0;  // larger is newer
  int32_t Slot = 0;
  std::u16string Caption;
};

class CHistory {
 public:
  // (slot, operation, Dirt): Dirt is the region of the SetUndoRgn call
  // under way, nullptr otherwise.
  using Handler = std::function<void(int32_t slot, int32_t operation, const CRect* Dirt)>;

  CHistory();

  // The owner's handler; the list raises nothing while it is empty.
  Handler HistoryOperate;

  int32_t Cursor() const { return cursor_; }
  int32_t ItemCount() const { return count_; }
  // "" outside 0..ItemCount - 1.
  std::u16string ItemCaption(int32_t Index) const;
  int32_t HistoryMaxCount() const { return max_; }
  // Sets the capacity (at least 1) and clears the list.
  void SetHistoryMaxCount(int32_t v);

  // Records a step whose change lies within Dirt; nothing for an empty
  // rectangle.
  void SetUndoRgn(const std::u16string& Caption, const CRect& Dirt, bool CommitFlag = false);
  // Records a step of the whole image.
  void SetUndo(const std::u16string& Caption, bool CommitFlag = false);
  // Empties the list and records one base step of the whole image.
  void ClearUndo(const std::u16string& Caption);
  // Makes step Index current and has the owner restore it.
  void Undo(int32_t Index);
  // Alternates between the last and the second-to-last step.
  void UndoFlip();

  // The step at Index (0 .. ItemCount - 1), for the owner's checks.
  const HistoryItem& Item(int32_t Index) const { return items_[Index]; }
  bool SlotInUse(int32_t slot) const {
    return slot >= 0 && slot < max_ && in_use_[static_cast<size_t>(slot)];
  }

 private:
  void Raise(int32_t slot, int32_t operation);
  void Reset();
  int32_t LowestFreeSlot() const;

  int32_t max_ = 20;
  std::vector<HistoryItem> items_;
  std::vector<bool> in_use_;
  int32_t count_ = 0;
  int32_t cursor_ = 0;
  int64_t current_serial_ = 0;
  int32_t flip_state_ = 0;
  const CRect* pending_dirt_ = nullptr;
};

}  // namespace tw
