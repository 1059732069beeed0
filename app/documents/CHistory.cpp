/*
 * Keeps the list of undo steps, oldest first, and assigns each one a storage slot; the pixels are
 * left to the HistoryOperate handler, which is told through Raise what to free, store, fold or
 * restore. Recording a step drops those newer than the current serial, folds the oldest when the
 * list is full, then appends. Going back only moves the cursor and current serial, so newer steps
 * stay reachable until the next recording.
 */
#include "documents/CHistory.h"

namespace tw {

CHistory::CHistory() { Reset(); }

void CHistory::Raise(int32_t slot, int32_t operation) {
  if (HistoryOperate) HistoryOperate(slot, operation, pending_dirt_);
}

// Items and slot flags made afresh for the capacity; no step, serial 0.
void CHistory::Reset() {
  items_.assign(static_cast<size_t>(max_), HistoryItem{});
  in_use_.assign(static_cast<size_t>(max_), false);
  count_ = 0;
  cursor_ = 0;
  current_serial_ = 0;
}

std::u16string CHistory::ItemCaption(int32_t Index) const {
  if (Index < 0 || Index >= count_) return {};
  return items_[static_cast<size_t>(Index)].Caption;
}

void CHistory::SetHistoryMaxCount(int32_t v) {
  const int32_t old_count = count_;
  const std::vector<HistoryItem> old = items_;
  max_ = v < 1 ? 1 : v;
  for (int32_t i = 0; i < old_count; ++i) Raise(old[static_cast<size_t>(i)].Slot, kHistoryFree);
  Raise(0, kHistoryCleared);
  Reset();
  Raise(0, kHistoryCursor);
}

void CHistory::SetUndoRgn(const std::u16string& Caption, const CRect& Dirt, bool CommitFlag) {
  if (Dirt.IsZero()) return;
  // Lent to the handler only while SetUndo runs, since it points at the caller's rectangle.
  pending_dirt_ = &Dirt;
  SetUndo(Caption, CommitFlag);
  pending_dirt_ = nullptr;
}

int32_t CHistory::LowestFreeSlot() const {
  for (int32_t s = 0; s < max_; ++s)
    if (!in_use_[static_cast<size_t>(s)]) return s;
  return 0;
}

void CHistory::SetUndo(const std::u16string& Caption, bool CommitFlag) {
  flip_state_ = 0;
  // The redo tail: steps newer than the current one.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    const HistoryItem& it = items_[static_cast<size_t>(i)];
    // Serials rise along the list, so the first one not newer ends the scan. With serials 1, 2, 3
    // and the first restored, 3 and 2 go and the new step becomes serial 2.
    if (it.Serial <= current_serial_) break;
    Raise(it.Slot, kHistoryFree);
    in_use_[static_cast<size_t>(it.Slot)] = false;
    --count_;
  }
  // A repeated caption overwrites the last step in its own slot, adding no step or serial.
  if (CommitFlag && count_ > 0 && Caption == items_[static_cast<size_t>(count_ - 1)].Caption) {
    cursor_ = count_ - 1;
    const int32_t slot = items_[static_cast<size_t>(cursor_)].Slot;
    Raise(slot, kHistoryFree);
    Raise(slot, kHistoryStore);
    Raise(cursor_, kHistoryCursor);
    return;
  }
  // Folding first guarantees a free slot below. With capacity 3 and slots 0, 1, 2, the fourth step
  // reuses slot 0, so slot order need not follow step order.
  if (count_ == max_) {
    const int32_t slot = items_[0].Slot;
    Raise(slot, kHistoryFold);
    in_use_[static_cast<size_t>(slot)] = false;
    --count_;
    for (int32_t i = 0; i < count_; ++i)
      items_[static_cast<size_t>(i)] = std::move(items_[static_cast<size_t>(i) + 1]);
    items_[static_cast<size_t>(count_)] = HistoryItem{};
  }
  cursor_ = count_;
  ++current_serial_;
  const int32_t slot = LowestFreeSlot();
  HistoryItem& item = items_[static_cast<size_t>(count_)];
  item.Serial = current_serial_;
  item.Slot = slot;
  item.Caption = Caption;
  in_use_[static_cast<size_t>(slot)] = true;
  Raise(slot, kHistoryStore);
  // For this operation the first argument is a step index, not a slot.
  Raise(cursor_, kHistoryCursor);
  ++count_;
}

void CHistory::ClearUndo(const std::u16string& Caption) {
  for (int32_t i = 0; i < count_; ++i) Raise(items_[static_cast<size_t>(i)].Slot, kHistoryFree);
  Raise(0, kHistoryCleared);
  Reset();
  SetUndo(Caption, false);
}

void CHistory::Undo(int32_t Index) {
  if (Index < 0 || Index >= count_) return;
  const HistoryItem& it = items_[static_cast<size_t>(Index)];
  current_serial_ = it.Serial;
  cursor_ = Index;
  Raise(it.Slot, kHistoryRestore);
  Raise(cursor_, kHistoryCursor);
}

void CHistory::UndoFlip() {
  // Alternates between the two newest steps: with five, index 3, then 4. SetUndo restarts the
  // cycle.
  if (flip_state_ != 0) {
    Undo(count_ - 1);
    flip_state_ = 0;
  } else {
    Undo(count_ - 2);
    flip_state_ = 1;
  }
}

}  // namespace tw
