// Group coder: the input as 4-byte groups (the last one zero-filled); a 1
// bit repeats the previous group, a 0 bit is followed by the four bytes.
#include "coder_p.h"

namespace tolvo {
namespace {

inline uint32_t LoadGroupBe(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

inline void WriteGroup(uint8_t* dst, size_t& op, size_t n, uint32_t group) {
  if (n - op >= 4) {
    StoreBe32(dst + op, group);
    op += 4;
    return;
  }
  // The last 1 to 3 bytes come off the top of the group, which drops the encoder's zero fill: with
  // n = 6 the second group gives only shifts 24 and 16.
  for (int shift = 24; op < n; shift -= 8) dst[op++] = static_cast<uint8_t>(group >> shift);
}

template <bool kBounded>
int GroupDecodeT(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t n) {
  BitReader<kBounded> br(src, srcLen);
  uint32_t group = 0;  // big-endian: first byte on top
  size_t op = 0;
  {
    // Without a coded length, 8 bytes ahead are safe while the groups still
    // to come need more bits than that, each group needing at least one.
    auto canRefill = [&] {
      if constexpr (kBounded) return n - op >= 4 && br.Left() >= 8;
      // 128 groups need at least 128 bits, of which at most 63 are already pending, so the 64 that
      // Refill loads are there.
      return n - op >= 4 * (64 + 64);
    };
    while (canRefill()) {
      br.Refill();
      // 33 bits cover the flag and a full group, so neither Get has to fetch. Refill leaves at
      // least 56, so each refill yields a group.
      while (br.pending() >= 33 && n - op >= 4) {
        if (br.Get(1) == 0) group = br.Get(32);
        StoreBe32(dst + op, group);
        op += 4;
      }
    }
  }
  while (op < n) {
    if (br.Get(1) == 0) group = br.Get(32);
    // Past the end Get returns meaningless bits, so this test must come before the write.
    if (kBounded && br.over()) return 1;
    WriteGroup(dst, op, n, group);
  }
  return 0;
}

}  // namespace

int GroupEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen) {
  if (EncoderRefuses(n, 64, outLen)) return 1;
  const uint64_t limit = static_cast<uint64_t>(n) - 64;
  *outLen = 0;
  BitWriter bw(dst);
  // Must match the decoder's initial group: a leading zero group then costs one bit.
  uint32_t prev = 0;
  const size_t whole = n / 4;
  const size_t rest = n % 4;
  for (size_t i = 0; i <= whole; ++i) {
    uint32_t group;
    if (i < whole) {
      group = LoadGroupBe(src + 4 * i);
    } else if (rest != 0) {
      uint8_t last[4] = {0, 0, 0, 0};
      std::memcpy(last, src + 4 * i, rest);
      group = LoadGroupBe(last);
    } else {
      break;
    }
    if (group == prev) {
      bw.Put(1, 1);
    } else {
      bw.Put(0, 1);
      bw.Put(group, 32);
    }
    // A group adds at most 33 bits, so testing after each one bounds the bytes stored: for n =
    // 100, limit is 36 and at most 40 are written.
    if ((bw.Bits() >> 3) >= limit) {
      *outLen = static_cast<int32_t>(bw.Bits() >> 3);
      return 1;
    }
    prev = group;
  }
  // Adds a whole zero byte when the bits already end on a byte boundary: 128 zero bytes give 32
  // bits, coded as 5 bytes. That can reach limit, hence the second test.
  bw.Flush();
  const uint64_t out = bw.Bits() >> 3;
  *outLen = static_cast<int32_t>(out);
  return out >= limit ? 1 : 0;
}

int GroupDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n) {
  // Comes before the casts, which would turn a negative n into a huge size.
  if (n <= 0) return 1;
  if (bounded) return GroupDecodeT<true>(src, srcLen, dst, static_cast<size_t>(n));
  return GroupDecodeT<false>(src, 0, dst, static_cast<size_t>(n));
}

}  // namespace tolvo

extern "C" {

int32_t ioEncoder(const void* src, void* dst, uint32_t n, int32_t* outLen) {
  return tolvo::GroupEncode(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), n,
                            outLen);
}

int32_t ioDecoder(const void* src, void* dst, int32_t n) {
  return tolvo::GroupDecode(static_cast<const uint8_t*>(src), 0, false,
                            static_cast<uint8_t*>(dst), n);
}

int32_t ioDecoderBounded(const void* src, int32_t srcLen, void* dst, int32_t n) {
  // A negative length counts as empty input, so a positive n returns 1.
  if (srcLen < 0) srcLen = 0;
  return tolvo::GroupDecode(static_cast<const uint8_t*>(src), static_cast<size_t>(srcLen), true,
                            static_cast<uint8_t*>(dst), n);
}

}  // extern "C"
