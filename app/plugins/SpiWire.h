// The messages between the loader and the plug-in helper process: a
// request or answer is a 64-bit length and that many bytes of fields
// (little-endian integers, byte strings with a 64-bit length). Readers
// check every length against the bytes that are there. A call's answer
// holds the result, whether the plug-in was called, and a note per block
// handed back; the blocks follow the answer raw or as shared memory.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tw::spi::wire {

enum Op : uint32_t { kOpen = 1, kFree = 2, kCall = 3 };

// Largest request the helper accepts (a memory source travels in it).
inline constexpr uint64_t kMaxMessage = 0x7FFFFFFFull + 4096;
// Largest answer the program accepts: results, block notes and a load
// error text; block bytes are not part of it.
inline constexpr uint64_t kMaxAnswer = 16 * 1024;
// Bytes of a load error text the helper sends at most.
inline constexpr size_t kMaxErrorText = 4096;

// Whether the helper called the plug-in (a call answer's second field).
enum Called : uint32_t { kCalled = 0, kNotCalled = 1 };

// How a block of a call's answer comes: not at all, as raw bytes after the
// answer, or as shared memory whose descriptor travels with the answer.
enum BlockKind : uint32_t { kNoBlock = 0, kRawBlock = 1, kSharedBlock = 2 };
// Blocks one answer notes at most.
inline constexpr uint32_t kMaxBlocks = 4;

class Writer {
 public:
  void U32(uint32_t v) { Raw(&v, 4); }
  void I64(int64_t v) { Raw(&v, 8); }
  void Bytes(const void* p, uint64_t n) {
    I64(static_cast<int64_t>(n));
    Raw(p, n);
  }
  void Str(const std::string& s) { Bytes(s.data(), s.size()); }
  std::vector<uint8_t>& Data() { return out_; }

 private:
  void Raw(const void* p, uint64_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<uint8_t> out_;
};

class Reader {
 public:
  Reader(const uint8_t* p, uint64_t n) : p_(p), n_(n) {}
  bool U32(uint32_t& v) { return Raw(&v, 4); }
  bool I64(int64_t& v) { return Raw(&v, 8); }
  // A view of the bytes inside the message.
  bool Bytes(const uint8_t*& p, uint64_t& n) {
    int64_t len = 0;
    if (!I64(len) || len < 0 || static_cast<uint64_t>(len) > n_ - at_) return false;
    p = p_ + at_;
    n = static_cast<uint64_t>(len);
    at_ += n;
    return true;
  }
  bool Str(std::string& s) {
    const uint8_t* p = nullptr;
    uint64_t n = 0;
    if (!Bytes(p, n)) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    return true;
  }

 private:
  bool Raw(void* v, uint64_t n) {
    if (n > n_ - at_) return false;
    std::memcpy(v, p_ + at_, n);
    at_ += n;
    return true;
  }
  const uint8_t* p_;
  uint64_t n_;
  uint64_t at_ = 0;
};

// What one call may carry back: raw blocks of at most maxRaw bytes, shared
// ones (only when `shared`) of at most maxShared bytes, each with one of
// the `descriptors` that came with the answer.
struct Carry {
  uint64_t maxRaw = 0;
  bool shared = false;
  uint64_t maxShared = 0;
  size_t descriptors = 0;
};

struct BlockNote {
  uint32_t kind = kNoBlock;
  uint64_t size = 0;
};

// A call's answer: the plug-in's result (within 32 bits), whether it was
// called, and a note per block handed back.
struct CallAnswer {
  int64_t result = -1;
  uint32_t called = kCalled;
  std::vector<BlockNote> blocks;
};

enum class Verdict { kOk, kBroken, kTooLarge };

// Reads a call's answer of n bytes. kTooLarge (the block's size in
// `tooLarge`) for a block beyond what the call carries, kBroken for any
// other break of the rules; bytes after the last note are not looked at.
inline Verdict ReadCallAnswer(const uint8_t* p, uint64_t n, const Carry& carry, CallAnswer& out,
                              uint64_t& tooLarge) {
  out = {};
  tooLarge = 0;
  Reader r(p, n);
  uint32_t count = 0;
  if (!r.I64(out.result) || out.result < INT32_MIN || out.result > INT32_MAX || !r.U32(out.called) ||
      out.called > kNotCalled || !r.U32(count) || count > kMaxBlocks)
    return Verdict::kBroken;
  size_t shared = 0;
  for (uint32_t i = 0; i < count; ++i) {
    BlockNote note;
    int64_t size = 0;
    if (!r.U32(note.kind) || note.kind > kSharedBlock || !r.I64(size) || size < 0) return Verdict::kBroken;
    note.size = static_cast<uint64_t>(size);
    const bool fits = note.kind == kSharedBlock ? carry.shared && note.size <= carry.maxShared
                                                : note.size <= carry.maxRaw;
    if (note.kind != kNoBlock && !fits) {
      tooLarge = note.size;
      return Verdict::kTooLarge;
    }
    if (note.kind == kSharedBlock && ++shared > carry.descriptors) return Verdict::kBroken;
    out.blocks.push_back(note);
  }
  return Verdict::kOk;
}

// The answer to opening a module: whether it opened, its entry points
// (bit e for Entry e) and why it did not open.
struct OpenAnswer {
  int64_t opened = 0;
  uint32_t exports = 0;
  std::string why;
};

inline bool ReadOpenAnswer(const uint8_t* p, uint64_t n, OpenAnswer& out) {
  out = {};
  Reader r(p, n);
  return r.I64(out.opened) && r.U32(out.exports) && r.Str(out.why);
}

}  // namespace tw::spi::wire
