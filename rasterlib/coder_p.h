// Internals of the three byte coders: the MSB-first bit writer and reader
// of the pair and group coders, and the decoders' common core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tolvo.h"

namespace tolvo {

inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void StoreBe32(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// MSB-first bit writer. Fields are appended below the pending bits; only
// complete bytes are ever stored, so nothing past the coded length is
// touched. The coded length so far is Bits() / 8, exactly as if every
// complete byte were written out at once.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}

  // Appends the k low bits of value (k <= 32); value must fit in k bits.
  void Put(uint32_t value, int k) {
    acc_ = (acc_ << k) | value;
    pending_ += k;
    total_ += static_cast<uint64_t>(k);
    if (pending_ >= 32) {
      pending_ -= 32;
      StoreBe32(out_, static_cast<uint32_t>(acc_ >> pending_));
      out_ += 4;
    }
  }

  // Appends 8 zero bits and writes out every complete byte.
  void Flush() {
    acc_ <<= 8;
    pending_ += 8;
    total_ += 8;
    while (pending_ >= 8) {
      pending_ -= 8;
      *out_++ = static_cast<uint8_t>(acc_ >> pending_);
    }
  }

  uint64_t Bits() const { return total_; }

 private:
  uint8_t* out_;
  uint64_t acc_ = 0;  // low pending_ bits are pending
  int pending_ = 0;   // < 32 between calls
  uint64_t total_ = 0;
};

// MSB-first bit reader. A coded byte is fetched only when fewer bits are
// pending than the field needs. With kChecked, a fetch beyond the end of
// the coded data sets over() and reads nothing.
template <bool kChecked>
class BitReader {
 public:
  BitReader(const uint8_t* p, size_t len) : p_(p), end_(kChecked ? p + len : nullptr) {}

  // Next k bits (1..32) as an unsigned value.
  uint32_t Get(int k) {
    if (pending_ < k) Fetch(k);
    const uint32_t v = static_cast<uint32_t>(acc_ >> (64 - k));
    acc_ <<= k;
    pending_ -= k;
    return v;
  }

  // Bytes of coded data not yet fetched (checked readers only).
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

  // Tops up to at least 56 pending bits; needs 8 readable bytes at the
  // read position (the caller's check). Bits fetched
  // beyond the count are the following bytes, so a later fetch of the
  // same byte ORs identical bits.
  void Refill() {
    acc_ |= LoadBe64(p_) >> pending_;
    p_ += (63 - pending_) >> 3;
    pending_ |= 56;
  }

  // Makes at least k bits (k <= 32) pending, fetching only the bytes
  // needed; false when the coded data ends first.
  bool Ensure(int k) {
    if (pending_ < k) Fetch(k);
    return !(kChecked && over_);
  }

  // The pending bits on top of a 64-bit word, and dropping k of them.
  uint64_t Peek() const { return acc_; }
  void Skip(int k) {
    acc_ <<= k;
    pending_ -= k;
  }

  int pending() const { return pending_; }
  bool over() const { return over_; }

 private:
  void Fetch(int k) {
    while (pending_ < k) {
      if (kChecked && p_ == end_) {
        over_ = true;
        pending_ = 64;  // keeps later calls cheap; the caller checks over()
        return;
      }
      acc_ |= static_cast<uint64_t>(*p_++) << (56 - pending_);
      pending_ += 8;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t acc_ = 0;  // top pending_ bits are pending
  int pending_ = 0;
  bool over_ = false;
};

// The refusals every encoder shares, before it reads or writes anything:
// no place for the coded length, an input longer than the coded length
// can report (INT32_MAX), or one of at most shortest bytes.
inline bool EncoderRefuses(uint32_t n, uint32_t shortest, const int32_t* outLen) {
  return outLen == nullptr || n > static_cast<uint32_t>(INT32_MAX) || n <= shortest;
}

// Coders. Encoders return 0 with the coded length in *outLen, 1 when they
// refuse (above) or the coding does not pay. Decoders write exactly n
// bytes and return 0; 1 for n <= 0. The bounded decoders also return 1 when
// the coded data (srcLen bytes) ends before n bytes are decoded; they
// never read or write outside the two blocks.
int LzssEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen);
int PairEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen);
int GroupEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen);

// srcLen is ignored when bounded is false (the coded data is trusted).
int LzssDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n);
int PairDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n);
int GroupDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n);

}  // namespace tolvo
