/*
 * Holds a tree whose nodes each carry a list of strings and a list of children, and turns it into
 * file bytes and back. The bytes begin with a mode word; 1 selects scrambled UTF-16 with sums, and
 * other values plain CP932. Records follow depth first, each node before its children, so Write
 * and Reader::Node must walk in the same order with the same fields. DataLoad and DataSave put
 * file access around this and turn failures into a result of 1 or, on request, an error. Children
 * are created on first use by Child, which is why even comparing or reporting needs a non-const
 * tree.
 */
#include "util/PSSData.h"

// CApi.h first: it orders the platform headers it gathers.
#include <limits>
#include <utility>

#include "util/ArrayBytes.h"
#include "util/CApi.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/text_codec.h"

namespace tw {
namespace {

// The scrambler's constants: writer and reader must agree on them.
struct Scrambler {
  // State at the start of every item, so each string can be restored independently of the others.
  uint8_t seed;
  uint8_t mask;
  // Once the sum passes this bound it stops growing, which keeps it far from overflowing 32 bits.
  int32_t sumBound;
};
constexpr Scrambler kScrambler = {0x6B, 0xC5, 0x00FFFFFF};

constexpr std::u16string_view kCrLf = u"\r\n";
// The record minimums cap a child count before anything is allocated for it: with 100 bytes left,
// a plain file can announce at most 100 / 14 = 7 children.
constexpr size_t kPlainRecordMin = 14;      // dims, n, lower bound, child count
constexpr size_t kScrambledRecordMin = 18;  // ... and the check value
constexpr size_t kScrambledItemMin = 14;    // dims, m, lower bound, sum

using arraybytes::PutDescriptor;
using arraybytes::PutI32;
using arraybytes::PutU16;

// Runs the scrambler's chain over bytes, scrambling (encode) or restoring
// them in place; returns the item's sum.
int32_t Chain(uint8_t* bytes, size_t n, bool encode) {
  uint8_t state = kScrambler.seed;
  int32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t plain = encode ? bytes[i] : static_cast<uint8_t>(state ^ bytes[i]);
    bytes[i] = encode ? static_cast<uint8_t>(state ^ plain) : plain;
    // The next state comes from the plain byte, which both directions know at this point, so
    // writer and reader stay in step. A first byte 0x41 is stored as 0x6B ^ 0x41 = 0x2A, the state
    // becomes 0x41 ^ 0xC5 = 0x84 and the sum 132.
    state = static_cast<uint8_t>(plain ^ kScrambler.mask);
    if (sum <= kScrambler.sumBound) sum += state;
  }
  return sum;
}

// Sets v only when it returns true.
bool IsHexDigit(char16_t c, uint32_t& v) {
  if (c >= u'0' && c <= u'9') {
    v = c - u'0';
  } else if (c >= u'a' && c <= u'f') {
    v = c - u'a' + 10;
  } else if (c >= u'A' && c <= u'F') {
    v = c - u'A' + 10;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Sequential reader over the file's bytes; every read checks what is left.
struct PSSData::Reader : arraybytes::Reader {
  bool scrambled = false;

  // One record: 0 read, 1 read error, 2 check failed (strings untouched).
  int32_t Record(std::vector<std::u16string>& strings, int32_t& childCount) {
    int32_t n = 0;
    if (!scrambled) {
      if (!Descriptor(n, 2)) return 1;
      strings.resize(static_cast<size_t>(n));
      for (std::u16string& s : strings) {
        uint16_t len = 0;
        std::span<const uint8_t> b;
        // The length 0xFFFF is refused even when that many bytes follow.
        if (!U16(len) || len == 0xFFFF || !Bytes(len, b)) return 1;
        s = FromCp932(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      }
      return I32(childCount) ? 0 : 1;
    }
    if (!Descriptor(n, kScrambledItemMin)) return 1;
    struct Item {
      std::span<const uint8_t> bytes;
      int32_t sum = 0;
    };
    std::vector<Item> items(static_cast<size_t>(n));
    // The first pass only notes where each item lies, because the child count and the check value
    // come after all the items. An odd length is refused, as a UTF-16 unit takes two bytes.
    for (Item& item : items) {
      int32_t m = 0;
      if (!Descriptor(m, 1) || m % 2 != 0 || !Bytes(static_cast<size_t>(m), item.bytes) ||
          !I32(item.sum))
        return 1;
    }
    int32_t check = 0;
    if (!I32(childCount) || !I32(check)) return 1;
    std::vector<std::u16string> out(items.size());
    // The check value is the XOR of all item sums, so XORing them in again must end at 0: sums 5
    // and 9 give check 12, then 12 ^ 5 = 9 and 9 ^ 9 = 0.
    int32_t running = check;
    std::vector<uint8_t> plain;
    for (size_t k = 0; k < items.size(); ++k) {
      plain.assign(items[k].bytes.begin(), items[k].bytes.end());
      const int32_t sum = Chain(plain.data(), plain.size(), false);
      if (sum != items[k].sum) return 2;
      running ^= sum;
      out[k].resize(plain.size() / 2);
      for (size_t c = 0; c < out[k].size(); ++c)
        out[k][c] = static_cast<char16_t>(plain[2 * c] | (plain[2 * c + 1] << 8));
    }
    if (running != 0) return 2;
    // Handed over only after every sum and the check value have matched.
    strings = std::move(out);
    return 0;
  }

  // Reads node's record and subtree at the given depth below the root.
  int32_t Node(PSSData& node, int depth) {
    std::vector<std::u16string> strings;
    int32_t childCount = 0;
    const int32_t status = Record(strings, childCount);
    if (status != 0) return status;
    node.SetStrings(std::move(strings));
    node.ChildErase();
    if (childCount <= 0) return 0;
    // Each child needs a record of its own in what is left.
    const size_t minRecord = scrambled ? kScrambledRecordMin : kPlainRecordMin;
    // The depth limit agrees with Write, which accepts nodes down to kMaxDepth: a node at that
    // depth may exist but have no children. It also bounds the recursion.
    if (depth >= kMaxDepth || static_cast<size_t>(childCount) > Left() / minRecord) return 1;
    node.ChildRedim(childCount);
    for (int32_t i = 0; i < childCount; ++i) {
      const int32_t s = Node(*node.Child(i), depth + 1);
      if (s != 0) return s;
    }
    return 0;
  }
};

// The one empty string is a placeholder: with data_count_ at 0 or below, DataAdd writes into it
// and not behind it.
PSSData::PSSData() : strings_(1) {}
PSSData::~PSSData() = default;

std::u16string PSSData::Data(int32_t index) const {
  return ValidIndex(index) ? strings_[static_cast<size_t>(index)] : std::u16string();
}

void PSSData::Data(int32_t index, std::u16string text) {
  if (ValidIndex(index)) strings_[static_cast<size_t>(index)] = std::move(text);
}

// Reads up to eight leading hex digits and stops at the first other character: "1Fx" gives 31,
// "FFFFFFFF" gives -1, and an empty text or bad index gives 0.
int32_t PSSData::asLong(int32_t index) const {
  if (!ValidIndex(index)) return 0;
  const std::u16string& s = strings_[static_cast<size_t>(index)];
  uint32_t v = 0;
  for (size_t i = 0; i < s.size() && i < 8; ++i) {
    uint32_t d = 0;
    if (!IsHexDigit(s[i], d)) break;
    v = v << 4 | d;
  }
  return static_cast<int32_t>(v);
}

void PSSData::asLong(int32_t index, int32_t value) {
  if (!ValidIndex(index)) return;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  auto v = static_cast<uint32_t>(value);
  std::u16string s;
  // Works on the unsigned value so that the shift reaches 0 for negative numbers too: -1 becomes
  // "FFFFFFFF". The loop runs at least once, so 0 is written as "0".
  do {
    s.insert(s.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  strings_[static_cast<size_t>(index)] = std::move(s);
}

// Follows asLong, so a text that doesn't start with a hex digit, such as "true", reads as false.
bool PSSData::Bool(int32_t index) const { return asLong(index) != 0; }

void PSSData::Bool(int32_t index, bool value) { Data(index, value ? u"1" : u"0"); }

// Drops the old strings, unlike DataRedimPreserve; both keep at least one string whatever size is
// asked for.
void PSSData::DataRedim(int32_t size) {
  if (size <= 0) size = 1;
  strings_.assign(static_cast<size_t>(size), std::u16string());
  data_count_ = size;
}

void PSSData::DataRedimPreserve(int32_t size) {
  if (size <= 0) size = 1;
  strings_.resize(static_cast<size_t>(size));
  data_count_ = size;
}

void PSSData::DataAdd(std::u16string text) {
  if (data_count_ < 0) data_count_ = 0;
  if (data_count_ == std::numeric_limits<int32_t>::max()) return;
  strings_.resize(static_cast<size_t>(data_count_) + 1);
  strings_.back() = std::move(text);
  ++data_count_;
}

std::u16string PSSData::DataRemove() {
  if (data_count_ <= 0) return {};
  std::u16string last = strings_.back();
  // The last remaining string is returned but stays in place, so a loop that calls this until it
  // gets an empty text may not end.
  if (data_count_ > 1) {
    strings_.pop_back();
    --data_count_;
  }
  return last;
}

PSSData* PSSData::Child(int32_t index) {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  std::unique_ptr<PSSData>& slot = children_[static_cast<size_t>(index)];
  // ChildRedim only makes empty slots; the node behind one is built here when first asked for.
  // Nodes are held by pointer, so ChildRedimPreserve doesn't move the ones it keeps.
  if (!slot) slot = std::make_unique<PSSData>();
  return slot.get();
}

void PSSData::ChildRedim(int32_t size) {
  ChildErase();
  if (size > 0) children_.resize(static_cast<size_t>(size));
}

void PSSData::ChildRedimPreserve(int32_t size) {
  if (size <= 0) {
    ChildErase();
    return;
  }
  children_.resize(static_cast<size_t>(size));
}

void PSSData::ChildErase() { children_.clear(); }

void PSSData::SetStrings(std::vector<std::u16string> strings) {
  // Keeps one empty string for an empty list, so data_count_ is at least 1 afterwards.
  if (strings.empty()) strings.emplace_back();
  strings_ = std::move(strings);
  data_count_ = static_cast<int32_t>(strings_.size());
}

// Returns Record's codes: 0 read, 1 read error, 2 check failed. After a failure the tree may hold
// the nodes read so far. Bytes behind the last record are not looked at.
int32_t PSSData::ReadBytes(std::span<const uint8_t> file) {
  ChildErase();
  Reader r{{file}};
  int32_t mode = 0;
  if (!r.I32(mode)) return 1;
  r.scrambled = mode == 1;
  return r.Node(*this, 0);
}

int32_t PSSData::DataLoad(std::u16string_view Filename, bool ErrRaise) {
  return DataLoad(Filename, ErrRaise, Api());
}

int32_t PSSData::DataLoad(std::u16string_view Filename, bool ErrRaise, CApi& api) {
  int32_t result = 1;
  try {
    if (api.PakFileOpen(Filename) == 0) {
      std::vector<uint8_t> bytes;
      const bool whole = api.PakFileRead(bytes);
      result = ReadBytes(bytes);
      // A file that was not read whole counts as failed even if its bytes parsed, and the tree
      // then already holds the new content.
      if (result == 0 && !whole) result = 1;
    }
  } catch (const Error&) {
    result = 1;
  }
  // Reached on every path, including a failed open and a caught error.
  api.PakFileClose();
  if (result != 0 && ErrRaise) {
    std::u16string name = api.GetAbolutePath(Filename);
    if (name.empty()) name = Filename;
    throw Error(kErrFile, name + std::u16string(kCrLf) + u"読み込みに失敗しました");
  }
  return result;
}

// Appends this node's record and then its subtree. On false, out is left with a partial record,
// which FileBytes throws away.
bool PSSData::Write(std::vector<uint8_t>& out, bool scrambled, int depth) {
  if (depth > kMaxDepth) return false;
  PutDescriptor(out, static_cast<int32_t>(strings_.size()));
  int32_t check = 0;
  for (const std::u16string& s : strings_) {
    if (!scrambled) {
      const std::string bytes = ToCp932(s);
      if (bytes.size() > kMaxPlainBytes) return false;
      PutU16(out, static_cast<uint16_t>(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
      continue;
    }
    // The byte length, twice the number of units, has to fit in the 32-bit count.
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 2) return false;
    PutDescriptor(out, static_cast<int32_t>(s.size() * 2));
    // An offset and not a pointer, because PutU16 may make the vector reallocate.
    const size_t at = out.size();
    for (char16_t c : s) PutU16(out, c);
    const int32_t sum = Chain(out.data() + at, s.size() * 2, true);
    PutI32(out, sum);
    check ^= sum;
  }
  PutI32(out, GetChildCount());
  if (scrambled) PutI32(out, check);
  for (int32_t i = 0; i < GetChildCount(); ++i)
    if (!Child(i)->Write(out, scrambled, depth + 1)) return false;
  return true;
}

std::vector<uint8_t> PSSData::FileBytes(int32_t Encode) {
  std::vector<uint8_t> out;
  PutI32(out, Encode);
  // An empty result means failure and nothing else, as a successful one holds at least the mode
  // word. DataSave relies on this.
  if (!Write(out, Encode == 1, 0)) return {};
  return out;
}

int32_t PSSData::DataSave(std::u16string_view Filename, bool ErrRaise, int32_t Encode) {
  return DataSave(Filename, ErrRaise, Encode, Api());
}

int32_t PSSData::DataSave(std::u16string_view Filename, bool ErrRaise, int32_t Encode, CApi& api) {
  std::u16string name(Filename);
  int32_t result = 1;
  if (!name.empty()) {
    api.ExepathAddition(name);
    // The bytes are complete before the file is opened, so a tree that can't be stored leaves the
    // target alone.
    const std::vector<uint8_t> bytes = FileBytes(Encode);
    const int16_t n = FileNumbers::FreeFile();
    try {
      if (!bytes.empty() && api.FileOpenWrite(name, n, true) == 0) {
        // Only a full write goes on to Close, which replaces the target; a failed one is abandoned
        // and the old file stays.
        if (FileNumbers::Put(n, 1, bytes.data(), bytes.size()))
          result = FileNumbers::Close(n) ? 0 : 1;
        else
          FileNumbers::Abandon(n);
      }
    } catch (const Error&) {
      // Does nothing if the error came before the number was opened.
      FileNumbers::Abandon(n);
      result = 1;
    }
  }
  if (result != 0 && ErrRaise)
    throw Error(kErrFile, name + std::u16string(kCrLf) + u"保存に失敗しました");
  return result;
}

void PSSData::Report(std::u16string& out) {
  for (const std::u16string& s : strings_) {
    out += s;
    out += kCrLf;
  }
  for (int32_t i = 0; i < GetChildCount(); ++i) Child(i)->Report(out);
}

std::u16string PSSData::DataReport() {
  std::u16string out;
  Report(out);
  return out;
}

void PSSData::Copy(PSSData& dst, PSSData& src) {
  std::vector<std::u16string> strings;
  src.DataExport(strings);
  dst.DataInport(strings, false);
  dst.ChildRedim(src.GetChildCount());
  for (int32_t i = 0; i < src.GetChildCount(); ++i) Copy(*dst.Child(i), *src.Child(i));
}

void PSSData::DataCopy(PSSData& Dst, PSSData& Src) {
  if (&Dst == &Src) return;
  // Through a fresh tree, so that one of the two may lie inside the other.
  PSSData copy;
  Copy(copy, Src);
  Dst.strings_ = std::move(copy.strings_);
  Dst.data_count_ = copy.data_count_;
  // Replacing the children destroys Src when it lies inside Dst, so the caller must not use Src
  // afterwards in that case.
  Dst.children_ = std::move(copy.children_);
}

bool PSSData::Same(PSSData& a, PSSData& b) {
  if (a.GetChildCount() != b.GetChildCount()) return false;
  if (a.data_count_ != b.data_count_ || a.strings_ != b.strings_) return false;
  // Child fills unused slots on both sides, so a slot never touched equals a newly made node.
  for (int32_t i = 0; i < a.GetChildCount(); ++i)
    if (!Same(*a.Child(i), *b.Child(i))) return false;
  return true;
}

int32_t PSSData::DataTest(PSSData& a, PSSData& b) { return Same(a, b) ? 0 : 1; }

void PSSData::DataExport(std::vector<std::u16string>& out) const { out = strings_; }

int32_t PSSData::DataInport(const std::optional<std::vector<std::u16string>>& Data, bool ErrRaise) {
  if (!Data) {
    // With ErrRaise the node is left in this state, without strings and with a count of -1.
    // Otherwise SetStrings brings it back to one empty string, and the result 1 tells the caller.
    strings_.clear();
    data_count_ = -1;
    if (ErrRaise) throw Error(kErrUninitialised, u"初期化されてない文字列が渡されました");
    SetStrings({});
    return 1;
  }
  SetStrings(*Data);
  return 0;
}

}  // namespace tw
