// Text keys mapped to stored items and to small stable slot numbers. Each
// key added takes the lowest free item slot and keeps it until removed, so
// callers can index arrays of their own by it. Keys compare exactly; 256
// buckets are chosen by a one-byte hash of the key over its CP932 codes.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class CHashList {
 public:
  // The item slot of key; -1 when absent.
  int32_t StringTest(const std::u16string& key) const;
  // Adds key with its item; -1 (nothing changed) when key is empty or
  // already present.
  int32_t Add(const std::u16string& key, std::any ItemData = {});
  // As Add; ResultDimSize is the new item room when the item store was
  // created or grew during this call, else 0.
  int32_t AddIndex(const std::u16string& key, int32_t& ResultDimSize, std::any ItemData = {});
  // Removes key and frees its slot; returns the slot, -1 when empty or absent.
  int32_t Remove(const std::u16string& key);
  int32_t count() const { return key_count_; }
  // Every key, bucket 0 to 255 and order of addition within a bucket.
  std::vector<std::u16string> List() const;
  // A copy of the key's item; the empty value when absent.
  std::any Item(const std::u16string& key) const;
  // Replaces the key's item; nothing when absent.
  void Item(const std::u16string& key, std::any value);

  // Bucket 0..255: the key's length plus its last 32 characters at most,
  // each CP932 code weighted, in wrapping 32-bit arithmetic.
  static int32_t HashKey(std::u16string_view key);

 private:
  struct Entry {
    std::u16string key;
    int32_t slot;
  };
  struct Bucket {
    std::vector<Entry> entries;  // size() is the room
    int32_t count = 0;
  };

  const Entry* Find(const std::u16string& key) const;
  int32_t Insert(const std::u16string& key, int32_t& ResultDimSize, std::any&& ItemData);
  int32_t Delete(const std::u16string& key);
  int32_t AllocItem(std::any&& ItemData, bool& grown);
  void FreeItem(int32_t slot);

  std::vector<uint8_t> item_flags_;
  std::vector<std::any> items_;
  int32_t item_room_ = 0;
  int32_t free_hint_ = 0;
  std::array<Bucket, 256> buckets_;
  int32_t key_count_ = 0;
};

}  // namespace tw
