// A tree node with three ordered arrays (texts, 64-bit numbers, child
// nodes) and a line-based text form of its whole subtree, used to keep a
// structured group of settings in one text value.
//
// Text form, every line ending with CR LF:
//   \t N    then N strings, each "@first piece" and "$further piece" lines
//           (a string's own CR LF pairs split it into pieces)
//   \n N    then N lines ":number"
//   \c N    then the text form of each of the N children
//   \e      end of this node
// A block is written only when its count is above 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class PVAData {
 public:
  // Largest count of any of the three arrays; a larger one raises the
  // out-of-memory error (7).
  static constexpr int32_t kMaxCount = 1 << 24;
  // Deepest child level the text reader descends to below the node it
  // reads; a deeper child ends the reading there.
  static constexpr int kMaxDepth = 256;
  // Entries a text may declare beyond the lines it has left, so that a
  // cut-off text still reads with its counts; more fails with error 7.
  static constexpr int32_t kCountSlack = 4096;

  PVAData();
  ~PVAData();
  PVAData(const PVAData&) = delete;
  PVAData& operator=(const PVAData&) = delete;

  // The string at index; empty outside 0..DataCount-1 (the setter then
  // does nothing).
  std::u16string Data(int32_t index) const;
  void Data(int32_t index, std::u16string text);
  int32_t DataCount() const { return static_cast<int32_t>(strings_.size()); }
  // Above 0 resizes keeping the first strings; 0 or less removes them all.
  void DataCount(int32_t count);

  double Number(int32_t index) const;
  void Number(int32_t index, double value);
  int32_t NumberCount() const { return static_cast<int32_t>(numbers_.size()); }
  void NumberCount(int32_t count);

  // The child at index, created empty on first use; nullptr outside
  // 0..ChildCount-1.
  PVAData* Child(int32_t index);
  int32_t ChildCount() const { return static_cast<int32_t>(children_.size()); }
  void ChildCount(int32_t count);

  // The text form of this node and its subtree (empty child slots are
  // created on the way).
  std::u16string strData();
  // Splits text at every CR LF and reads it from line 0 with strDataProg.
  void strData(std::u16string_view text);
  // Reads this node from lines[index]; index ends after the node's end
  // line or past the last line. Malformed lines are skipped. A count
  // outside 32 bits raises the overflow error (6), a count the text cannot
  // hold the out-of-memory error (7); the node and index are then unchanged.
  void strDataProg(const std::vector<std::u16string>& lines, int32_t& index);
  // The strings become a copy of texts.
  void strInport(const std::vector<std::u16string>& texts);

 private:
  struct Reader;

  void Clear();
  void Swap(PVAData& other);
  void Write(std::u16string& out);

  std::vector<std::u16string> strings_;
  std::vector<double> numbers_;
  std::vector<std::unique_ptr<PVAData>> children_;
};

}  // namespace tw
