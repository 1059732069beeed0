#include "coder_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_seed.h"
#include "tests/rasterlib/lzss_reference.h"

namespace tolvo {
namespace {

using Bytes = std::vector<uint8_t>;

using EncodeFn = int32_t (*)(const void*, void*, uint32_t, int32_t*);
using DecodeFn = int32_t (*)(const void*, void*, int32_t);
using BoundedFn = int32_t (*)(const void*, int32_t, void*, int32_t);

struct Coder {
  const char* name;
  EncodeFn encode;
  DecodeFn decode;
  BoundedFn bounded;
  uint32_t minGain;  // coded data is at least this much shorter than the input
};

const Coder kCoders[] = {
    {"lzss", Encoder, Decoder, DecoderBounded, 49},
    {"pair", iEncoder, iDecoder, iDecoderBounded, 49},
    {"group", ioEncoder, ioDecoder, ioDecoderBounded, 65},
};

// Packs a string of '0'/'1' (spaces ignored) MSB first and appends the
// 8 zero bits of the final flush.
Bytes FromBits(const std::string& bits) {
  Bytes out;
  int pending = 0;
  uint32_t acc = 0;
  auto put = [&](int bit) {
    acc = (acc << 1) | static_cast<uint32_t>(bit);
    if (++pending == 8) {
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      pending = 0;
    }
  };
  for (char c : bits) {
    if (c == '0' || c == '1') put(c - '0');
  }
  for (int i = 0; i < 8; ++i) put(0);
  return out;
}

std::string Repeat(const std::string& s, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += s;
  return r;
}

// Each generator draws from its own streams of the run's seed.
Bytes Random(size_t n, uint32_t stream) {
  std::mt19937 rng = tw::test::TestRng(stream);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// BGRA rows as a drawing program holds them: a flat background, a
// horizontal gradient band, a filled box and a few scattered dots.
Bytes PictureRows(int width, int height, uint32_t stream) {
  std::mt19937 rng = tw::test::TestRng(0x10000 + stream);
  Bytes b(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t c = 0xFF3A6EA5u;
      if (y % 16 < 6) c = 0xFF000000u | (static_cast<uint32_t>(x * 255 / width) << 16) | 0x2040u;
      if (x > width / 3 && x < width / 2 && y > 2) c = 0xFFF0E0D0u;
      if (rng() % 97 == 0) c = rng() | 0xFF000000u;
      std::memcpy(&b[(static_cast<size_t>(y) * width + x) * 4], &c, 4);
    }
  }
  return b;
}

// 16-bit (565) rows: flat areas, a stepped gradient and a few dots.
Bytes PictureRows16(int width, int height, uint32_t stream) {
  std::mt19937 rng = tw::test::TestRng(0x20000 + stream);
  Bytes b(static_cast<size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint16_t c = 0x39C7;
      if (y % 10 < 3) c = static_cast<uint16_t>((x * 32 / width) << 11);
      if (x > width / 4 && x < width / 2) c = 0xFFE0;
      if (rng() % 61 == 0) c = static_cast<uint16_t>(rng());
      std::memcpy(&b[(static_cast<size_t>(y) * width + x) * 2], &c, 2);
    }
  }
  return b;
}

// A block of exactly the data's size, so ASan reports any read past it.
struct Exact {
  explicit Exact(const uint8_t* p, size_t n) : data(new uint8_t[n ? n : 1]), size(n) {
    if (n) std::memcpy(data.get(), p, n);
  }
  std::unique_ptr<uint8_t[]> data;
  size_t size;
};

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardLen = 32;

// An output area of n bytes followed by guard bytes.
struct Guarded {
  explicit Guarded(size_t n) : bytes(n + kGuardLen, kGuard), n(n) {}
  uint8_t* data() { return bytes.data(); }
  Bytes Out() const { return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)); }
  bool GuardIntact() const {
    for (size_t i = n; i < bytes.size(); ++i) {
      if (bytes[i] != kGuard) return false;
    }
    return true;
  }
  Bytes bytes;
  size_t n;
};

// ---- Plain reference decoders: the ring window and a one-bit-at-a-time
// reader, checked against the end of the coded data.

struct RefBits {
  const Bytes& src;
  size_t bit = 0;
  bool over = false;
  uint32_t Get(int k) {
    uint32_t v = 0;
    for (int i = 0; i < k; ++i) {
      const size_t byte = bit / 8;
      if (byte >= src.size()) {
        over = true;
        return 0;
      }
      v = (v << 1) | ((src[byte] >> (7 - bit % 8)) & 1u);
      ++bit;
    }
    return v;
  }
};

int RefLzss(const Bytes& src, size_t n, Bytes& out, size_t& used) {
  uint8_t window[4096] = {};
  size_t r = 4078, ip = 0;
  out.clear();
  while (out.size() < n) {
    if (ip >= src.size()) return 1;
    uint32_t flags = src[ip++];
    for (int u = 0; u < 8 && out.size() < n; ++u, flags >>= 1) {
      if (flags & 1) {
        if (ip >= src.size()) return 1;
        out.push_back(src[ip]);
        window[r] = src[ip++];
        r = (r + 1) & 4095;
      } else {
        if (ip + 2 > src.size()) return 1;
        size_t pos = src[ip] | ((src[ip + 1] & 0xF0u) << 4);
        const int len = (src[ip + 1] & 0x0F) + 3;
        ip += 2;
        for (int k = 0; k < len && out.size() < n; ++k) {
          const uint8_t c = window[pos];
          pos = (pos + 1) & 4095;
          out.push_back(c);
          window[r] = c;
          r = (r + 1) & 4095;
        }
      }
    }
  }
  used = ip;
  return 0;
}

int RefPair(const Bytes& src, size_t n, Bytes& out, size_t& used) {
  RefBits br{src};
  uint32_t d = 0, e = 0;
  out.clear();
  while (out.size() < n) {
    uint32_t f = d, g = e;
    switch (br.Get(3)) {
      case 7: break;
      case 6: f = br.Get(8); g = e; break;
      case 5: f = e; g = br.Get(8); break;
      case 4: f = g = br.Get(8); break;
      case 3: f = (d & 0xE0) | br.Get(5); g = (e & 0xE0) | br.Get(5); break;
      case 2: f = (d & 0xE0) | br.Get(5); g = br.Get(8); break;
      case 1: f = br.Get(8); g = (e & 0xE0) | br.Get(5); break;
      default: f = br.Get(8); g = br.Get(8); break;
    }
    if (br.over) return 1;
    out.push_back(static_cast<uint8_t>(f));
    if (out.size() < n) out.push_back(static_cast<uint8_t>(g));
    d = f;
    e = g;
  }
  used = (br.bit + 7) / 8;
  return 0;
}

int RefGroup(const Bytes& src, size_t n, Bytes& out, size_t& used) {
  RefBits br{src};
  uint8_t group[4] = {};
  out.clear();
  while (out.size() < n) {
    if (br.Get(1) == 0) {
      for (auto& b : group) b = static_cast<uint8_t>(br.Get(8));
    }
    if (br.over) return 1;
    for (int i = 0; i < 4 && out.size() < n; ++i) out.push_back(group[i]);
  }
  used = (br.bit + 7) / 8;
  return 0;
}

using lzss_reference::RefLzssEncoder;

using RefFn = int (*)(const Bytes&, size_t, Bytes&, size_t&);
const RefFn kRefs[] = {RefLzss, RefPair, RefGroup};

// Encodes, expecting success, and returns the coded bytes.
Bytes Encode(const Coder& c, const Bytes& in) {
  Guarded dst(in.size());
  int32_t len = -1;
  const int32_t status = c.encode(in.data(), dst.data(), static_cast<uint32_t>(in.size()), &len);
  EXPECT_EQ(status, 0) << c.name << " n=" << in.size();
  EXPECT_TRUE(dst.GuardIntact());
  if (status != 0) return {};
  EXPECT_GE(len, 0);
  EXPECT_LE(static_cast<uint64_t>(len) + c.minGain, in.size());
  return Bytes(dst.bytes.begin(), dst.bytes.begin() + len);
}

// ---- Vectors

TEST(Lzss, DecodesOverlappingMatch) {
  const Bytes coded = {0x01, 0x41, 0xEE, 0xF2};
  Guarded out(6);
  EXPECT_EQ(Decoder(coded.data(), out.data(), 6), 0);
  EXPECT_EQ(out.Out(), Bytes(6, 0x41));
  EXPECT_TRUE(out.GuardIntact());
}

TEST(Lzss, SixtyFourZeros) {
  const Bytes coded = Encode(kCoders[0], Bytes(64, 0));
  EXPECT_EQ(coded, (Bytes{0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x11, 0x0F, 0x23, 0x07}));
}

TEST(Lzss, ShortestAcceptedRunOfZeros) {
  Bytes dst(64);
  int32_t len = 0;
  EXPECT_EQ(Encoder(Bytes(58, 0).data(), dst.data(), 58, &len), 0);
  EXPECT_EQ(len, 9);
  EXPECT_EQ(Encoder(Bytes(57, 0).data(), dst.data(), 57, &len), 1);
}

TEST(Pair, StreamsDecode) {
  struct Case {
    Bytes coded, plain;
  } cases[] = {
      {{0x08, 0x28, 0x5C}, {0x41, 0x42, 0x41, 0x42}},
      {{0xFF, 0x03, 0x80}, {0x00, 0x00, 0x00, 0x00, 0x07}},
      // Codes 3, 2 and 1 against the previous pair (0x41, 0x42).
      {FromBits("000 01000001 01000010  011 00011 00101  010 01010 11111111  001 00000000 00001"),
       {0x41, 0x42, 0x43, 0x45, 0x4A, 0xFF, 0x00, 0xE1}},
      // Codes 4 and 5.
      {FromBits("100 00010000  101 11110000"), {0x10, 0x10, 0x10, 0xF0}},
  };
  for (const auto& c : cases) {
    Guarded out(c.plain.size());
    EXPECT_EQ(iDecoder(c.coded.data(), out.data(), static_cast<int32_t>(c.plain.size())), 0);
    EXPECT_EQ(out.Out(), c.plain);
    EXPECT_TRUE(out.GuardIntact());
  }
}

TEST(Pair, EncodedStreams) {
  struct Case {
    Bytes plain;
    std::string bits;
  } cases[] = {
      // ABAB repeated: code 0 with both bytes, then code 7.
      {[] {
         Bytes b;
         for (int i = 0; i < 32; ++i) b.insert(b.end(), {0x41, 0x42});
         return b;
       }(),
       "000 01000001 01000010" + Repeat("111", 31)},
      // An odd last byte is paired with 0: code 6 with the byte 7.
      {[] {
         Bytes b(62, 0);
         b.push_back(7);
         return b;
       }(),
       Repeat("111", 31) + "110 00000111"},
      {Bytes(64, 0), Repeat("111", 32)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(kCoders[1], c.plain), FromBits(c.bits)) << "n=" << c.plain.size();
  }
  const Bytes zeros = Encode(kCoders[1], Bytes(64, 0));
  Bytes expected(12, 0xFF);
  expected.push_back(0x00);
  EXPECT_EQ(zeros, expected);
}

TEST(Group, StreamsDecode) {
  struct Case {
    Bytes coded, plain;
  } cases[] = {
      {{0x20, 0xA1, 0x21, 0xA2, 0x40}, {0x41, 0x42, 0x43, 0x44, 0x41, 0x42, 0x43, 0x44}},
      {{0x80, 0x40, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (const auto& c : cases) {
    Guarded out(c.plain.size());
    EXPECT_EQ(ioDecoder(c.coded.data(), out.data(), static_cast<int32_t>(c.plain.size())), 0);
    EXPECT_EQ(out.Out(), c.plain);
    EXPECT_TRUE(out.GuardIntact());
  }
}

TEST(Group, EncodedStreams) {
  Bytes abcd;
  for (int i = 0; i < 40; ++i) abcd.insert(abcd.end(), {0x41, 0x42, 0x43, 0x44});
  const Bytes coded = Encode(kCoders[2], abcd);
  EXPECT_EQ(coded, FromBits("0 01000001 01000010 01000011 01000100" + Repeat("1", 39)));
  EXPECT_EQ(Bytes(coded.begin(), coded.begin() + 5), (Bytes{0x20, 0xA1, 0x21, 0xA2, 0x7F}));
  // The first group repeats the initial zero group; the short last group
  // is filled up with zeros.
  Bytes tail(80, 0);
  tail.push_back(0x01);
  EXPECT_EQ(Encode(kCoders[2], tail),
            FromBits(Repeat("1", 20) + "0 00000001 00000000 00000000 00000000"));
  EXPECT_EQ(Encode(kCoders[2], Bytes(68, 0)), (Bytes{0xFF, 0xFF, 0x80}));
}

// ---- Refusals

TEST(Coders, RefuseShortInputWithoutWriting) {
  for (const Coder& c : kCoders) {
    for (uint32_t n : {0u, 1u, c.minGain - 1}) {
      const Bytes in(n, 0);
      Bytes dst(64, kGuard);
      int32_t len = 12345;
      EXPECT_EQ(c.encode(in.data(), dst.data(), n, &len), 1) << c.name << " n=" << n;
      EXPECT_EQ(len, 12345) << c.name;
      EXPECT_EQ(dst, Bytes(64, kGuard)) << c.name;
    }
  }
}

TEST(Coders, RefuseNullLengthAndInputsBeyondInt32Max) {
  const Bytes in(4096, 0);  // codes well when the call is sound
  for (const Coder& c : kCoders) {
    SCOPED_TRACE(c.name);
    Bytes dst(in.size(), kGuard);
    int32_t len = 0;
    ASSERT_EQ(c.encode(in.data(), dst.data(), 4096, &len), 0);
    struct Case {
      uint32_t n;
      bool with_len;
    } cases[] = {{4096, false}, {0x80000000u, true}, {0xFFFFFFFFu, true}, {0x80000000u, false}};
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "n=" << k.n << " with_len=" << k.with_len);
      // Only 4096 bytes are there: reading on would be caught.
      Bytes out(in.size(), kGuard);
      len = 12345;
      EXPECT_EQ(c.encode(in.data(), out.data(), k.n, k.with_len ? &len : nullptr), 1);
      EXPECT_EQ(len, 12345);
      EXPECT_EQ(out, Bytes(in.size(), kGuard));
    }
  }
}

TEST(Coders, RefuseWhenCodingDoesNotPay) {
  for (const Coder& c : kCoders) {
    // The shortest length past the short-input check can never pay.
    for (uint8_t fill : {0x00, 0x7F}) {
      const Bytes in(c.minGain, fill);
      Guarded dst(in.size());
      int32_t len = 0;
      EXPECT_EQ(c.encode(in.data(), dst.data(), c.minGain, &len), 1) << c.name;
    }
    for (size_t n : {200u, 4096u, 100001u}) {
      const Bytes in = Random(n, static_cast<uint32_t>(n));
      // Exactly n bytes of output space; nothing past n - 46 is touched.
      Bytes dst(n, kGuard);
      int32_t len = 0;
      EXPECT_EQ(c.encode(in.data(), dst.data(), static_cast<uint32_t>(n), &len), 1)
          << c.name << " n=" << n;
      for (size_t i = n - 46; i < n; ++i) ASSERT_EQ(dst[i], kGuard) << c.name << " at " << i;
    }
  }
}

TEST(Coders, ShortestAcceptedZeroRuns) {
  struct Case {
    int coder;
    uint32_t accepted;
  } cases[] = {{0, 58}, {1, 61}, {2, 68}};
  for (const auto& k : cases) {
    const Coder& c = kCoders[k.coder];
    Bytes dst(k.accepted);
    int32_t len = 0;
    EXPECT_EQ(c.encode(Bytes(k.accepted, 0).data(), dst.data(), k.accepted, &len), 0) << c.name;
    EXPECT_EQ(c.encode(Bytes(k.accepted - 1, 0).data(), dst.data(), k.accepted - 1, &len), 1)
        << c.name;
  }
}

// ---- Decoder lengths

TEST(Coders, DecoderRefusesEmptyLengthAndStopsAtN) {
  const Bytes coded(64, 0xFF);  // every coder decodes something from this
  for (const Coder& c : kCoders) {
    Guarded out(0);
    EXPECT_EQ(c.decode(coded.data(), out.data(), 0), 1) << c.name;
    EXPECT_EQ(c.decode(coded.data(), out.data(), -5), 1) << c.name;
    EXPECT_EQ(c.bounded(coded.data(), 64, out.data(), 0), 1) << c.name;
    EXPECT_TRUE(out.GuardIntact()) << c.name;
    for (int32_t n : {1, 2, 3, 5, 7}) {
      Guarded one(static_cast<size_t>(n));
      EXPECT_EQ(c.decode(coded.data(), one.data(), n), 0) << c.name << " n=" << n;
      EXPECT_TRUE(one.GuardIntact()) << c.name << " n=" << n;
    }
  }
}

// ---- Round trips

std::vector<Bytes> RoundTripInputs() {
  std::vector<Bytes> v;
  for (size_t n : {49u, 64u, 65u, 66u, 67u, 68u, 69u, 70u, 71u, 99u, 100u, 101u, 102u, 103u,
                   4113u, 5000u, 70001u}) {
    v.push_back(Bytes(n, 0));
  }
  for (size_t n : {200u, 4097u, 9999u}) {
    Bytes ramp(n);
    for (size_t i = 0; i < n; ++i) ramp[i] = static_cast<uint8_t>(i / 7);
    v.push_back(ramp);
  }
  for (int width : {17, 64, 333}) {
    v.push_back(PictureRows(width, 40, static_cast<uint32_t>(width)));
    v.push_back(PictureRows16(width, 40, static_cast<uint32_t>(width)));
  }
  // Pictures cut at every remainder of 4.
  const Bytes pic = PictureRows(101, 30, 9);
  const Bytes pic16 = PictureRows16(101, 30, 9);
  for (size_t cut = 1; cut <= 3; ++cut) {
    v.push_back(Bytes(pic.begin(), pic.end() - static_cast<ptrdiff_t>(cut)));
    v.push_back(Bytes(pic16.begin(), pic16.end() - static_cast<ptrdiff_t>(cut)));
  }
  // Runs of random bytes between repeats.
  Bytes mixed = Random(3000, 5);
  for (size_t i = 0; i < mixed.size(); i += 300) std::fill_n(mixed.begin() + i, 150, mixed[i]);
  v.push_back(mixed);
  return v;
}

TEST(Coders, RoundTrips) {
  const std::vector<Bytes> inputs = RoundTripInputs();
  for (size_t ci = 0; ci < 3; ++ci) {
    const Coder& c = kCoders[ci];
    int accepted = 0;
    for (const Bytes& in : inputs) {
      SCOPED_TRACE(testing::Message() << c.name << " n=" << in.size());
      Guarded dst(in.size());
      int32_t len = 0;
      const int32_t status = c.encode(in.data(), dst.data(), static_cast<uint32_t>(in.size()), &len);
      EXPECT_TRUE(dst.GuardIntact());
      const bool zeros = std::all_of(in.begin(), in.end(), [](uint8_t v) { return v == 0; });
      if (status != 0) {
        // A long run of zeros pays with every coder; other data may not.
        EXPECT_FALSE(zeros && in.size() >= 70);
        continue;
      }
      if (!zeros) ++accepted;
      ASSERT_LE(static_cast<uint64_t>(len) + c.minGain, in.size());
      const Exact coded(dst.data(), static_cast<size_t>(len));
      const int32_t n = static_cast<int32_t>(in.size());
      Guarded a(in.size()), b(in.size());
      EXPECT_EQ(c.decode(coded.data.get(), a.data(), n), 0);
      EXPECT_EQ(a.Out(), in);
      EXPECT_TRUE(a.GuardIntact());
      EXPECT_EQ(c.bounded(coded.data.get(), len, b.data(), n), 0);
      EXPECT_EQ(b.Out(), in);
      EXPECT_TRUE(b.GuardIntact());
    }
    EXPECT_GE(accepted, 8) << c.name;
  }
}

TEST(Coders, SmallLengthsRoundTrip) {
  // Every length from just past the short-input check to 300, on data
  // with some structure, so each tail of a pair, group or flag byte shows.
  for (size_t ci = 0; ci < 3; ++ci) {
    const Coder& c = kCoders[ci];
    for (uint32_t n = c.minGain; n <= 300; ++n) {
      Bytes in(n);
      for (uint32_t i = 0; i < n; ++i) in[i] = static_cast<uint8_t>((i / 12) * 3);
      Guarded dst(n);
      int32_t len = 0;
      if (c.encode(in.data(), dst.data(), n, &len) != 0) continue;
      const Exact coded(dst.data(), static_cast<size_t>(len));
      Guarded out(n);
      ASSERT_EQ(c.bounded(coded.data.get(), len, out.data(), static_cast<int32_t>(n)), 0)
          << c.name << " n=" << n;
      ASSERT_EQ(out.Out(), in) << c.name << " n=" << n;
      ASSERT_TRUE(out.GuardIntact());
    }
  }
}

TEST(Lzss, EncoderMatchesTheReference) {
  std::vector<Bytes> inputs = RoundTripInputs();
  inputs.push_back(PictureRows(256, 64, 21));
  // Rows close to the window size: repeats from far back.
  inputs.push_back(PictureRows(900, 12, 23));
  inputs.push_back(PictureRows(1010, 9, 24));
  inputs.push_back(PictureRows16(2030, 7, 25));
  inputs.push_back(PictureRows16(300, 90, 22));
  // Short repeats at every distance, and long runs with rare changes.
  Bytes rep;
  std::mt19937 rng = tw::test::TestRng(0x30000);
  while (rep.size() < 20000) {
    const Bytes chunk = Random(1 + rng() % 40, static_cast<uint32_t>(rep.size()));
    for (unsigned k = rng() % 6; k > 0; --k) rep.insert(rep.end(), chunk.begin(), chunk.end());
    rep.insert(rep.end(), rng() % 300, static_cast<uint8_t>(rng() % 3));
  }
  inputs.push_back(rep);
  inputs.push_back(Random(5000, 8));
  auto ref = std::make_unique<RefLzssEncoder>();
  for (const Bytes& in : inputs) {
    SCOPED_TRACE(testing::Message() << "n=" << in.size());
    Bytes expect;
    const int refStatus = ref->Encode(in, expect);
    Bytes dst(in.size());
    int32_t len = 0;
    ASSERT_EQ(Encoder(in.data(), dst.data(), static_cast<uint32_t>(in.size()), &len), refStatus);
    if (refStatus == 0) {
      ASSERT_EQ(static_cast<size_t>(len), expect.size());
      ASSERT_TRUE(std::equal(expect.begin(), expect.end(), dst.begin()));
    }
  }
}

// Noise long enough to fill whole groups with literals, then repeats at
// short and far distances (runs of 18-byte matches, some wrapping the
// window), and back. Also checks what a refusal leaves: the groups
// written before it and their count.
TEST(Lzss, EncoderMatchesTheReferenceOnMixedData) {
  struct Case {
    size_t noise;  // bytes of noise per stretch
    size_t dist;   // repeats copy from this far back
    size_t run;    // bytes of repeats per stretch
    size_t n;
  };
  const Case cases[] = {
      {300, 1, 400, 9000},   {200, 4, 2000, 20000}, {500, 17, 700, 12000},
      {150, 18, 90, 8000},   {400, 19, 37, 6000},   {1000, 3000, 5000, 30000},
      {600, 4058, 300, 25000}, {2000, 4090, 100, 20000}, {5000, 7, 10, 12000},
  };
  auto ref = std::make_unique<RefLzssEncoder>();
  std::mt19937 rng = tw::test::TestRng(0x30001);
  for (const Case& k : cases) {
    Bytes in;
    while (in.size() < k.n) {
      for (size_t i = 0; i < k.noise; ++i) in.push_back(static_cast<uint8_t>(rng()));
      for (size_t i = 0; i < k.run; ++i) {
        in.push_back(in.size() >= k.dist ? in[in.size() - k.dist] : 0);
      }
    }
    in.resize(k.n);
    SCOPED_TRACE(testing::Message() << "noise=" << k.noise << " dist=" << k.dist);
    Bytes expect;
    const int refStatus = ref->Encode(in, expect);
    Bytes dst(in.size());
    int32_t len = -1;
    ASSERT_EQ(Encoder(in.data(), dst.data(), static_cast<uint32_t>(in.size()), &len), refStatus);
    ASSERT_EQ(static_cast<size_t>(len), expect.size());
    ASSERT_TRUE(std::equal(expect.begin(), expect.end(), dst.begin()));
  }
}

TEST(Lzss, EncoderKeepsNoStateBetweenCalls) {
  const Bytes a = PictureRows(50, 20, 1);
  const Bytes b = PictureRows(77, 31, 2);
  const Bytes first = Encode(kCoders[0], a);
  Encode(kCoders[0], b);
  EXPECT_EQ(Encode(kCoders[0], a), first);
}

// ---- Bounded decoders

TEST(Coders, BoundedDecoderReportsTruncation) {
  const Bytes pic = PictureRows16(120, 24, 3);
  for (size_t ci = 0; ci < 3; ++ci) {
    const Coder& c = kCoders[ci];
    const Bytes coded = Encode(c, pic);
    ASSERT_FALSE(coded.empty());
    const int32_t n = static_cast<int32_t>(pic.size());
    // The LZSS coder writes no byte the decoder does not need; the bit
    // coders end with a flush byte that may be pure padding.
    const size_t cutMin = ci == 0 ? 1 : 2;
    for (size_t cut : {cutMin, cutMin + 1, coded.size() / 2, coded.size() - 1, coded.size()}) {
      SCOPED_TRACE(testing::Message() << c.name << " cut=" << cut);
      const Exact part(coded.data(), coded.size() - cut);
      Guarded out(pic.size());
      EXPECT_EQ(c.bounded(part.data.get(), static_cast<int32_t>(part.size), out.data(), n), 1);
      EXPECT_TRUE(out.GuardIntact());
    }
    Guarded out(pic.size());
    EXPECT_EQ(c.bounded(coded.data(), -1, out.data(), n), 1) << c.name;
  }
}

TEST(Coders, BoundedDecodersMatchReferenceOnArbitraryData) {
  std::mt19937 rng = tw::test::TestRng(0x30002);
  for (int round = 0; round < 600; ++round) {
    const size_t len = rng() % 300;
    Bytes coded = Random(len, static_cast<uint32_t>(round));
    // Bias some rounds towards the cheap codes (set bits, zero flags).
    if (round % 3 == 1) {
      for (auto& v : coded) v |= 0xE0;
    } else if (round % 3 == 2) {
      for (auto& v : coded) v &= static_cast<uint8_t>(rng() % 2 ? 0x0F : 0xFF);
    }
    const size_t n = 1 + rng() % 4000;
    for (size_t ci = 0; ci < 3; ++ci) {
      SCOPED_TRACE(testing::Message() << kCoders[ci].name << " round=" << round << " n=" << n);
      Bytes expect;
      size_t used = 0;
      const int ref = kRefs[ci](coded, n, expect, used);
      const Exact src(coded.data(), coded.size());
      Guarded out(n);
      const int got = kCoders[ci].bounded(src.data.get(), static_cast<int32_t>(src.size),
                                          out.data(), static_cast<int32_t>(n));
      ASSERT_EQ(got, ref);
      ASSERT_TRUE(out.GuardIntact());
      if (ref == 0) {
        ASSERT_EQ(out.Out(), expect);
        // The trusting decoder reads no byte that the reference does not.
        const Exact exact(coded.data(), used);
        Guarded trusting(n);
        ASSERT_EQ(kCoders[ci].decode(exact.data.get(), trusting.data(), static_cast<int32_t>(n)), 0);
        ASSERT_EQ(trusting.Out(), expect);
        ASSERT_TRUE(trusting.GuardIntact());
      } else {
        // Whatever was decoded before the data ran out is right.
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), out.bytes.begin()));
      }
    }
  }
}

TEST(Coders, TrustingDecodersReadOnlyTheBytesTheyNeed) {
  // Streams of the shortest units (code 7, repeat bit): the decoders must
  // not read ahead past the last byte the output needs.
  for (size_t n = 1; n <= 1200; ++n) {
    const size_t pairBits = 3 * ((n + 1) / 2), groupBits = (n + 3) / 4;
    const Bytes ones(std::max(pairBits, groupBits) / 8 + 1, 0xFF);
    const Exact pairs(ones.data(), (pairBits + 7) / 8), groups(ones.data(), (groupBits + 7) / 8);
    Guarded a(n), b(n);
    ASSERT_EQ(iDecoder(pairs.data.get(), a.data(), static_cast<int32_t>(n)), 0) << n;
    ASSERT_EQ(a.Out(), Bytes(n, 0));
    ASSERT_EQ(ioDecoder(groups.data.get(), b.data(), static_cast<int32_t>(n)), 0) << n;
    ASSERT_EQ(b.Out(), Bytes(n, 0));
    EXPECT_EQ(iDecoderBounded(pairs.data.get(), static_cast<int32_t>(pairs.size), a.data(),
                              static_cast<int32_t>(n)), 0);
    EXPECT_EQ(ioDecoderBounded(groups.data.get(), static_cast<int32_t>(groups.size), b.data(),
                               static_cast<int32_t>(n)), 0);
  }
}

TEST(Lzss, MatchAtTheEndStaysInsideTheOutput) {
  // A match of 18 bytes when only 5 are left; a match reaching back
  // before the first byte reads the window's zeros.
  const Bytes coded = {0x01, 0x7F, 0xEE, 0xFF};
  for (int32_t n : {1, 2, 5}) {
    Guarded out(static_cast<size_t>(n));
    EXPECT_EQ(DecoderBounded(coded.data(), 4, out.data(), n), 0);
    Bytes expect(static_cast<size_t>(n), 0x7F);
    EXPECT_EQ(out.Out(), expect);
    EXPECT_TRUE(out.GuardIntact());
  }
  // Position 4070 is 8 bytes before the first output byte.
  const Bytes back = {0x05, 0x9A, 0xE6, 0xF7, 0x55};
  Guarded out(12);
  EXPECT_EQ(DecoderBounded(back.data(), 5, out.data(), 12), 0);
  EXPECT_EQ(out.Out(), (Bytes{0x9A, 0, 0, 0, 0, 0, 0, 0, 0, 0x9A, 0, 0x55}));
}

}  // namespace
}  // namespace tolvo
