// Little-endian numbers and one-dimensional array descriptors (two-byte
// dimension count 1, four-byte element count, four-byte lower bound 0),
// as the stored record files write them, and a reader that checks every
// read against the bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tw::arraybytes {

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutI32(std::vector<uint8_t>& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The descriptor of an array from 0 with count elements.
inline void PutDescriptor(std::vector<uint8_t>& out, int32_t count) {
  PutU16(out, 1);
  PutI32(out, count);
  PutI32(out, 0);
}

struct Reader {
  std::span<const uint8_t> data;
  size_t pos = 0;

  size_t Left() const { return data.size() - pos; }
  bool U16(uint16_t& v) {
    if (Left() < 2) return false;
    v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return true;
  }
  bool I32(int32_t& v) {
    if (Left() < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
    v = static_cast<int32_t>(u);
    pos += 4;
    return true;
  }
  bool Bytes(size_t n, std::span<const uint8_t>& out) {
    if (n > Left()) return false;
    out = data.subspan(pos, n);
    pos += n;
    return true;
  }
  // A descriptor from 0 whose elements, minSize bytes at least each, fit
  // in what is left.
  bool Descriptor(int32_t& count, size_t minSize) {
    uint16_t dims = 0;
    int32_t lower = 0;
    if (!U16(dims) || !I32(count) || !I32(lower)) return false;
    if (dims != 1 || lower != 0 || count < 0) return false;
    return static_cast<size_t>(count) <= Left() / minSize;
  }
};

}  // namespace tw::arraybytes
