// A tree node holding an ordered array of strings and an ordered array of
// child nodes: a small hierarchical key and value store that writes a whole
// tree to a binary file and reads it back, plainly or with every string
// scrambled and guarded by sums.
//
// File (little-endian): a signed 32-bit mode (1 scrambled, anything else
// plain), then one record per node in pre-order (a node, then each child's
// subtree in index order).
//   plain record:     dims 1 (16-bit), n, lower bound 0, n times (16-bit
//                     byte length L, L bytes of CP932), child count
//   scrambled record: dims 1, n, lower bound 0, n times (dims 1, byte count
//                     m, lower bound 0, m scrambled UTF-16LE bytes, 32-bit
//                     sum), child count, check value (XOR of the n sums)
// Readers check every count and length against the bytes left and refuse
// trees deeper than kMaxDepth; writers refuse a plain string of 65535 bytes
// or more and write through a temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class CApi;

class PSSData {
 public:
  // Numbered errors raised on request.
  static constexpr int kErrFile = 3174;
  static constexpr int kErrUninitialised = 3173;
  // Child levels below the root that a file may hold; deeper trees are
  // neither written nor read.
  static constexpr int kMaxDepth = 256;
  // Longest plain string in CP932 bytes (the 16-bit length field).
  static constexpr size_t kMaxPlainBytes = 65534;

  PSSData();
  ~PSSData();
  PSSData(const PSSData&) = delete;
  PSSData& operator=(const PSSData&) = delete;

  // The string count: at least 1, or -1 after a refused import with error
  // raising.
  int32_t GetDataCount() const { return data_count_; }
  // Getters give the empty value and setters do nothing for an index
  // outside 0..count-1.
  std::u16string Data(int32_t index) const;
  void Data(int32_t index, std::u16string text);
  // The leading hexadecimal digits of the string's first 8 characters as
  // the signed 32-bit value with the same bits; 0 when none.
  int32_t asLong(int32_t index) const;
  // Upper-case hexadecimal without leading zeros (-1 gives FFFFFFFF).
  void asLong(int32_t index, int32_t value);
  bool Bool(int32_t index) const;
  void Bool(int32_t index, bool value);
  // A size of 0 or less counts as 1.
  void DataRedim(int32_t size);
  void DataRedimPreserve(int32_t size);
  void DataAdd(std::u16string text);
  // The last string, removed unless it is the only one.
  std::u16string DataRemove();

  int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
  // The child at index, created empty on first use; nullptr outside
  // 0..count-1.
  PSSData* Child(int32_t index);
  // 0 or less erases every child; otherwise size empty slots (old children
  // released) or, preserving, the first children kept.
  void ChildRedim(int32_t size);
  void ChildRedimPreserve(int32_t size);
  void ChildErase();

  // The file members use the process-wide utility object unless given one.
  // 0 done, 1 not opened or a read failed, 2 a scrambled record failed its
  // check. Reads through the pack layer. With ErrRaise a failure raises
  // error 3174 (file name, CR LF, "読み込みに失敗しました").
  int32_t DataLoad(std::u16string_view Filename, bool ErrRaise);
  int32_t DataLoad(std::u16string_view Filename, bool ErrRaise, CApi& api);
  // 0 done, 1 failed (the old file is then left as it was). Encode 1 writes
  // scrambled records, anything else plain ones. With ErrRaise a failure
  // raises error 3174 (full name, CR LF, "保存に失敗しました").
  int32_t DataSave(std::u16string_view Filename, bool ErrRaise, int32_t Encode);
  int32_t DataSave(std::u16string_view Filename, bool ErrRaise, int32_t Encode, CApi& api);
  // Every string of the tree in pre-order, each followed by CR LF.
  std::u16string DataReport();
  // Deep copy of Src into Dst; the node it is called on plays no part.
  void DataCopy(PSSData& Dst, PSSData& Src);
  // 0 when both trees hold the same strings (exact) and shape, else 1.
  int32_t DataTest(PSSData& a, PSSData& b);
  void DataExport(std::vector<std::u16string>& out) const;
  // The strings become a copy of Data; an array never given (nullopt) is
  // refused: result 1, and with ErrRaise error 3173 leaving the count -1,
  // without it one empty string. An empty array gives one empty string.
  int32_t DataInport(const std::optional<std::vector<std::u16string>>& Data, bool ErrRaise);

  // The file bytes of the tree rooted here (empty when a plain string is
  // too long or the tree is too deep); empty child slots are created.
  std::vector<uint8_t> FileBytes(int32_t Encode);
  // Reads a tree from file bytes as DataLoad does after opening.
  int32_t ReadBytes(std::span<const uint8_t> file);

 private:
  struct Reader;

  bool ValidIndex(int32_t index) const { return index >= 0 && index < data_count_; }
  void SetStrings(std::vector<std::u16string> strings);
  bool Write(std::vector<uint8_t>& out, bool scrambled, int depth);
  void Report(std::u16string& out);
  static void Copy(PSSData& dst, PSSData& src);
  static bool Same(PSSData& a, PSSData& b);

  std::vector<std::u16string> strings_;
  int32_t data_count_ = 1;
  std::vector<std::unique_ptr<PSSData>> children_;
};

}  // namespace tw
