// The messages between the loader and the plug-in helper process: a
// request or answer is a 64-bit length and that many bytes of fields
// (little-endian integers, byte strings with a 64-bit length). Readers
// check every length against the bytes that are there. A call's answer
// holds the result, whether the plug-in was called, and a note per block
// handed back; the blocks follow the answer raw or as shared memory.
#pragma once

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

}  // namespace tw::spi::wire
