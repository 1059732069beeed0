// Pair coder: each pair of bytes (f, g) is coded against the previous pair
// (d, e) as a 3-bit code and the fields the code names.
//   7: (d, e)            6: f, e             5: e, g          4: f, f
//   3: top 3 bits of both from (d, e), low 5 bits of each
//   2: top 3 bits of f from d, f's low 5 bits, g     1: f, g's low 5 bits
//   0: f, g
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

// Reads one pair; (d, e) is the previous pair and becomes the new one.
template <typename Reader>
inline void GetPair(Reader& br, uint32_t& d, uint32_t& e) {
  uint32_t f, g;
  switch (br.Get(3)) {
    case 7:
      return;
    case 6:
      f = br.Get(8);
      g = e;
      break;
    case 5:
      f = e;
      g = br.Get(8);
      break;
    case 4:
      f = g = br.Get(8);
      break;
    case 3:
      f = (d & 0xE0) | br.Get(5);
      g = (e & 0xE0) | br.Get(5);
      break;
    case 2:
      f = (d & 0xE0) | br.Get(5);
      g = br.Get(8);
      break;
    case 1:
      f = br.Get(8);
      g = (e & 0xE0) | br.Get(5);
      break;
    default:
      f = br.Get(8);
      g = br.Get(8);
      break;
  }
  d = f;
  e = g;
}

template <bool kBounded>
int PairDecodeT(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t n) {
  BitReader<kBounded> br(src, srcLen);
  uint32_t d = 0, e = 0;
  size_t op = 0;
  if constexpr (kBounded) {
    // Two pairs (at most 38 bits) per refill while 8 coded bytes remain.
    while (n - op >= 4 && br.Left() >= 8) {
      br.Refill();
      GetPair(br, d, e);
      dst[op] = static_cast<uint8_t>(d);
      dst[op + 1] = static_cast<uint8_t>(e);
      GetPair(br, d, e);
      dst[op + 2] = static_cast<uint8_t>(d);
      dst[op + 3] = static_cast<uint8_t>(e);
      op += 4;
    }
    if (op == n) return 0;
  }
  for (;;) {
    GetPair(br, d, e);
    if (kBounded && br.over()) return 1;
    dst[op++] = static_cast<uint8_t>(d);
    if (op == n) return 0;
    dst[op++] = static_cast<uint8_t>(e);
    if (op == n) return 0;
  }
}

}  // namespace

int PairEncode(const uint8_t* src, uint8_t* dst, uint32_t n, int32_t* outLen) {
  if (n <= 48) return 1;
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
