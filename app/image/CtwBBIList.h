// Images under text keys, matched ignoring letter case, each with a
// reference count, and one spare image handed out again after a removal.
// Images are shared with callers: one taken from the list stays valid in
// the caller's hands after its key is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBI.h"
#include "util/CHashList.h"

namespace tw {

class CtwBBIList {
 public:
  CtwBBIList();

  // The image under the key, or nullptr.
  std::shared_ptr<CtwBBI> bbi(std::u16string_view BitmapID) const;
  // The image now stored under the key (the spare one when there is one,
  // else a new 1 x 1 image), count 1; nullptr when the key is empty or
  // already present.
  std::shared_ptr<CtwBBI> Add(std::u16string_view BitmapID);
  void Remove(std::u16string_view BitmapID);
  int32_t count() const { return keys_.count(); }
  // Raises the key's count; false for an unknown key.
  bool ReferInc(std::u16string_view BitmapID);
  // Lowers the key's count; true while it stays above 0, else the key is
  // removed and the result is false. False for an unknown key.
  bool ReferDec(std::u16string_view BitmapID);

  // The capacity number: the arrays hold indices 0 to it.
  int32_t Capacity() const { return capacity_; }

 private:
  CHashList keys_;
  std::vector<std::shared_ptr<CtwBBI>> images_;
  std::vector<int32_t> refs_;
  int32_t capacity_ = 4;
  std::shared_ptr<CtwBBI> spare_;
};

}  // namespace tw
