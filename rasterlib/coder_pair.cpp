// Pair coder: each pair of bytes (f, g) is coded against the previous pair
// (d, e) as a 3-bit code and the fields the code names.
//   7: (d, e)            6: f, e             5: e, g          4: f, f
//   3: top 3 bits of both from (d, e), low 5 bits of each
//   2: top 3 bits of f from d, f's low 5 bits, g     1: f, g's low 5 bits
//   0: f, g
#include <cstring>

#include "coder_p.h"

namespace tolvo {
namespace {

// Code and fields of one pair as a single field of up to 19 bits.
inline void PutPair(BitWriter& bw, uint32_t f, uint32_t g, uint32_t d, uint32_t e) {
  if (f == d && g == e) {
    bw.Put(7, 3);
  } else if (g == e) {
    bw.Put((6u << 8) | f, 11);
  } else if (f == e) {
    bw.Put((5u << 8) | g, 11);
  } else if (f == g) {
    bw.Put((4u << 8) | f, 11);
  } else if ((f >> 5) == (d >> 5)) {
    if ((g >> 5) == (e >> 5)) {
      bw.Put((3u << 10) | ((f & 31) << 5) | (g & 31), 13);
    } else {
      bw.Put((2u << 13) | ((f & 31) << 8) | g, 16);
    }
  } else if ((g >> 5) == (e >> 5)) {
    bw.Put((1u << 13) | (f << 5) | (g & 31), 16);
  } else {
    bw.Put((f << 8) | g, 19);
  }
}

// The codes as data: field widths after the code, and the masks that form
// f = (d & fd) | (e & fe) | (a & fa), g = (e & ge) | (a & ga) | (b & gb)
// from the first field a and the second field b.
struct PairCode {
  uint8_t w1, w2, fd, fe, fa, ge, ga, gb;
};
constexpr PairCode kPairCodes[8] = {
    {8, 8, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF},  // 0: f, g
    {8, 5, 0x00, 0x00, 0xFF, 0xE0, 0x00, 0xFF},  // 1: f, low 5 of g
    {5, 8, 0xE0, 0x00, 0xFF, 0x00, 0x00, 0xFF},  // 2: low 5 of f, g
    {5, 5, 0xE0, 0x00, 0xFF, 0xE0, 0x00, 0xFF},  // 3: low 5 of both
    {8, 0, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // 4: (f, f)
    {8, 0, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00},  // 5: (e, g)
    {8, 0, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // 6: (f, e)
    {0, 0, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00},  // 7: (d, e)
};

// Bits of code and fields per code, 5 bits each (code 0 lowest): kept in
// a register, off the path from one pair's bits to the next.
constexpr uint64_t kPairBits = [] {
  uint64_t v = 0;
  for (int c = 0; c < 8; ++c) {
    v |= static_cast<uint64_t>(3 + kPairCodes[c].w1 + kPairCodes[c].w2) << (5 * c);
  }
  return v;
}();

template <bool kBounded>
int PairDecodeT(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t n) {
  BitReader<kBounded> br(src, srcLen);
  uint32_t d = 0, e = 0;
  size_t op = 0;
  {
    // While 8 coded bytes can be read and the output has room for a run
    // of 21 pairs written 8 bytes at a time: no checks per pair. Without a
    // coded length, 8 bytes ahead are safe while the pairs still to come
    // need more bits than that, each pair needing at least 3.
    auto canRefill = [&] {
      if constexpr (kBounded) return br.Left() >= 8 && n - op >= 48;
      return n - op >= 2 * (64 + 64) / 3 + 2;
    };
    while (canRefill()) {
      br.Refill();
      while (br.pending() >= 19 && n - op >= 48) {
        const uint64_t acc = br.Peek();
        if ((acc >> 58) == 0x3F) {
          // A run of code 7: the previous pair again.
          const int ones = ~acc == 0 ? 64 : __builtin_clzll(~acc);
          const int k = (ones < br.pending() ? ones : br.pending()) / 3;
          const uint64_t pattern = (d | (e << 8)) * 0x0001000100010001ull;
          for (int j = 0; j < k; j += 4) std::memcpy(dst + op + 2 * j, &pattern, 8);
          op += 2 * static_cast<size_t>(k);
          br.Skip(3 * k);
          continue;
        }
        if ((acc >> 61) == 0) {
          // Code 0, both bytes in full: the common case in busy areas.
          d = static_cast<uint32_t>(acc >> 53) & 0xFF;
          e = static_cast<uint32_t>(acc >> 45) & 0xFF;
          dst[op] = static_cast<uint8_t>(d);
          dst[op + 1] = static_cast<uint8_t>(e);
          op += 2;
          br.Skip(19);
          continue;
        }
        const unsigned code = static_cast<unsigned>(acc >> 61);
        const PairCode& pc = kPairCodes[code];
        const uint64_t x = acc << 3;
        const uint32_t a = static_cast<uint32_t>(x >> 56) >> (8 - pc.w1);
        const uint32_t b = static_cast<uint32_t>((x << pc.w1) >> 56) >> (8 - pc.w2);
        const uint32_t f = (d & pc.fd) | (e & pc.fe) | (a & pc.fa);
        const uint32_t g = (e & pc.ge) | (a & pc.ga) | (b & pc.gb);
        dst[op] = static_cast<uint8_t>(f);
        dst[op + 1] = static_cast<uint8_t>(g);
        op += 2;
        d = f;
        e = g;
        br.Skip(static_cast<int>((kPairBits >> (code * 5)) & 31));
      }
    }
    if (op >= n) return 0;
  }
  // Field by field, fetching each coded byte only when it is needed.
  for (;;) {
    if (!br.Ensure(3)) return 1;
    const unsigned code = static_cast<unsigned>(br.Peek() >> 61);
    br.Skip(3);
    const PairCode& pc = kPairCodes[code];
    uint32_t a = 0, b = 0;
    if (const int w = pc.w1 + pc.w2; w != 0) {
      if (!br.Ensure(w)) return 1;
      const uint64_t acc = br.Peek();
      a = static_cast<uint32_t>(acc >> 56) >> (8 - pc.w1);
      b = static_cast<uint32_t>((acc << pc.w1) >> 56) >> (8 - pc.w2);
      br.Skip(w);
    }
    const uint32_t f = (d & pc.fd) | (e & pc.fe) | (a & pc.fa);
    const uint32_t g = (e & pc.ge) | (a & pc.ga) | (b & pc.gb);
    d = f;
    e = g;
    dst[op++] = static_cast<uint8_t>(f);
    if (op == n) return 0;
    dst[op++] = static_cast<uint8_t>(g);
    if (op == n) return 0;
  }
}

}  // namespace

int PairEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen) {
  if (EncoderRefuses(n, 48, outLen)) return 1;
  const uint64_t limit = static_cast<uint64_t>(n) - 48;
  *outLen = 0;
  BitWriter bw(dst);
  uint32_t d = 0, e = 0;
  const size_t pairs = n / 2;
  for (size_t i = 0; i <= pairs; ++i) {
    uint32_t f, g;
    if (i < pairs) {
      f = src[2 * i];
      g = src[2 * i + 1];
    } else if (n & 1) {
      f = src[2 * i];
      g = 0;
    } else {
      break;
    }
    PutPair(bw, f, g, d, e);
    if ((bw.Bits() >> 3) >= limit) {
      *outLen = static_cast<int32_t>(bw.Bits() >> 3);
      return 1;
    }
    d = f;
    e = g;
  }
  bw.Flush();
  const uint64_t out = bw.Bits() >> 3;
  *outLen = static_cast<int32_t>(out);
  return out >= limit ? 1 : 0;
}

int PairDecode(const uint8_t* src, size_t srcLen, bool bounded, uint8_t* dst, int32_t n) {
  if (n <= 0) return 1;
  if (bounded) return PairDecodeT<true>(src, srcLen, dst, static_cast<size_t>(n));
  return PairDecodeT<false>(src, 0, dst, static_cast<size_t>(n));
}

}  // namespace tolvo

extern "C" {

int32_t iEncoder(const void* src, void* dst, uint32_t n, int32_t* outLen) {
  return tolvo::PairEncode(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), n,
                           outLen);
}

int32_t iDecoder(const void* src, void* dst, int32_t n) {
  return tolvo::PairDecode(static_cast<const uint8_t*>(src), 0, false,
                           static_cast<uint8_t*>(dst), n);
}

int32_t iDecoderBounded(const void* src, int32_t srcLen, void* dst, int32_t n) {
  if (srcLen < 0) srcLen = 0;
  return tolvo::PairDecode(static_cast<const uint8_t*>(src), static_cast<size_t>(srcLen), true,
                           static_cast<uint8_t*>(dst), n);
}

}  // extern "C"
