/*
 * Maps lower-cased text keys to indices through the hash list and keeps each key's image and
 * reference count in two arrays at that same index. Lookups range-check the index before they
 * touch an array, and a removal moves the image aside for the next addition.
 */
#include "image/CtwBBIList.h"

#include "util/text_compare.h"

namespace tw {

CtwBBIList::CtwBBIList() : images_(5), refs_(5, 0) {}

std::shared_ptr<CtwBBI> CtwBBIList::bbi(std::u16string_view BitmapID) const {
  const int32_t i = keys_.StringTest(LowerText(BitmapID));
  if (i < 0 || static_cast<size_t>(i) >= images_.size()) return nullptr;
  return images_[i];
}

std::shared_ptr<CtwBBI> CtwBBIList::Add(std::u16string_view BitmapID) {
  const int32_t i = keys_.Add(LowerText(BitmapID));
  if (i < 0) return nullptr;
  if (i >= capacity_) {
    // The number is the highest index the arrays hold, hence one more slot than it: index 5, past
    // the first capacity of 4, gives 11 and 12 slots.
    capacity_ = 2 * i + 1;
    images_.resize(static_cast<size_t>(capacity_) + 1);
    refs_.resize(static_cast<size_t>(capacity_) + 1, 0);
  }
  if (spare_) {
    images_[i] = std::move(spare_);
    spare_.reset();
  } else {
    images_[i] = std::make_shared<CtwBBI>();
  }
  refs_[i] = 1;
  return images_[i];
}

void CtwBBIList::Remove(std::u16string_view BitmapID) {
  const int32_t i = keys_.Remove(LowerText(BitmapID));
  if (i < 0 || static_cast<size_t>(i) >= images_.size()) return;
  spare_ = std::move(images_[i]);
  images_[i].reset();
  refs_[i] = 0;
}

bool CtwBBIList::ReferInc(std::u16string_view BitmapID) {
  const int32_t i = keys_.StringTest(LowerText(BitmapID));
  if (i < 0 || static_cast<size_t>(i) >= refs_.size()) return false;
  if (refs_[i] < INT32_MAX) ++refs_[i];
  return true;
}

bool CtwBBIList::ReferDec(std::u16string_view BitmapID) {
  const int32_t i = keys_.StringTest(LowerText(BitmapID));
  if (i < 0 || static_cast<size_t>(i) >= refs_.size()) return false;
  --refs_[i];
  if (refs_[i] > 0) return true;
  Remove(BitmapID);
  return false;
}

}  // namespace tw
