/*
 * Checks the container that holds packed bytes: a 12-byte header of magic, mode and plain length,
 * low byte first, and then the coded bytes. Encoder and Decoder change the buffer they are given,
 * while DecoderByProg writes to a second one. Both directions return 0 on success, and a refusal
 * must leave the buffers as they were. The tests go from full round trips through refused and
 * damaged input to the largest output each mode can reach.
 */
#include "util/coder_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "util/ApiLibrary.h"

namespace tw {
namespace {

// Puts a header before coded bytes made by hand, so a test can pair them with a chosen mode and
// length without going through Encoder.
std::vector<uint8_t> Container(int32_t mode, int32_t n, std::vector<uint8_t> coded) {
  std::vector<uint8_t> out(12);
  const uint32_t h[3] = {kCoderMagic, static_cast<uint32_t>(mode), static_cast<uint32_t>(n)};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(h[i] >> (8 * b));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

std::vector<uint8_t> Compressible(size_t n) {
  std::vector<uint8_t> v(n);
  // Runs of 64 equal bytes: every coder gains on them.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i / 64) % 5 * 40 + 1);
  return v;
}

TEST(CoderContainer, EachCoderRoundTrips) {
  for (int32_t mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    const std::vector<uint8_t> plain = Compressible(5001);
    std::vector<uint8_t> buf = plain;
    ASSERT_EQ(ApiLibrary::Encoder(buf, mode), 0);
    ASSERT_GE(buf.size(), 12u);
    EXPECT_LT(buf.size(), plain.size());
    EXPECT_EQ(std::memcmp(buf.data(), "\x88\xB3\x8F\x6B", 4), 0);
    EXPECT_EQ(buf[4], mode);
    // 5001 is 0x1389 and fits in the two low bytes of the length.
    EXPECT_EQ(buf[8] | (buf[9] << 8), 5001);
    std::vector<uint8_t> out;
    ASSERT_EQ(ApiLibrary::DecoderByProg(out, buf), 0);
    EXPECT_EQ(out, plain);
    ASSERT_EQ(ApiLibrary::Decoder(buf), 0);
    EXPECT_EQ(buf, plain);
    // Not a container any more: peeling stops.
    EXPECT_EQ(ApiLibrary::Decoder(buf), 1);
    EXPECT_EQ(buf, plain);
  }
}

TEST(CoderContainer, EncoderRefusalsLeaveTheBytes) {
  // Ten bytes cannot shrink once a 12-byte header is added, however alike they are.
  const std::vector<uint8_t> ten(10, 7);
  std::vector<uint8_t> noise(4000);
  uint32_t x = 12345;
  // The top byte of each step is taken because the low bits of such a generator repeat after short
  // cycles and could be packed. The fixed start value gives the same noise on every run.
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  for (int32_t mode = -1; mode <= 3; ++mode) {
    for (const auto& plain : {ten, noise}) {
      std::vector<uint8_t> buf = plain;
      EXPECT_NE(ApiLibrary::Encoder(buf, mode), 0) << mode;
      EXPECT_EQ(buf, plain);
    }
  }
}

TEST(CoderContainer, DamagedContainersFailAndChangeNothing) {
  std::vector<uint8_t> good = Compressible(3000);
  ASSERT_EQ(ApiLibrary::Encoder(good, 0), 0);
  const size_t coded = good.size() - 12;
  // Replaces just the length at bytes 8 to 11 and keeps the coded bytes, so the stated length is
  // the only thing wrong.
  auto withLength = [&](int64_t n) {
    std::vector<uint8_t> c = good;
    for (int b = 0; b < 4; ++b) c[8 + b] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * b));
    return c;
  };
  std::vector<uint8_t> badMagic = good;
  badMagic[0] ^= 1;
  std::vector<uint8_t> mode3 = good;
  mode3[4] = 3;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"magic", badMagic},
      {"mode 3", mode3},
      {"length 0", withLength(0)},
      {"negative length", withLength(-5)},
      {"more than the coder can make", withLength(int64_t(coded) * 9 + 33)},
      {"2 GB", withLength(0x7FFFFFFF)},
      {"coded bytes cut", std::vector<uint8_t>(good.begin(), good.begin() + 12 + coded / 2)},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The target starts filled to show that a failed decode does not even clear it.
    std::vector<uint8_t> dst = {1, 2, 3};
    EXPECT_EQ(ApiLibrary::DecoderByProg(dst, c.bytes), 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 2, 3}));
    std::vector<uint8_t> buf = c.bytes;
    EXPECT_EQ(ApiLibrary::Decoder(buf), 1);
    EXPECT_EQ(buf, c.bytes);
  }
}

// The length check admits the most each coder can make of its bytes.
TEST(CoderContainer, LargestExpansionStillDecodes) {
  // A zero flag byte and eight two-byte matches make 17 coded bytes, which grow to 8 times 18, or
  // 144.
  std::vector<uint8_t> lzss = {0x00};  // eight matches of 18 bytes
  for (int i = 0; i < 8; ++i) lzss.insert(lzss.end(), {0x00, 0x0F});
  const struct {
    int32_t mode;
    int32_t n;
    std::vector<uint8_t> coded;
  } cases[] = {
      {0, 144, lzss},
      {1, 16, {0xFF, 0xFF, 0xFF}},  // eight repeats of the pair
      {2, 96, {0xFF, 0xFF, 0xFF}},         // 24 repeats of the group
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_LE(c.n, MaxUncodedLength(c.mode, static_cast<int64_t>(c.coded.size())));
    std::vector<uint8_t> out;
    EXPECT_EQ(ApiLibrary::DecoderByProg(out, Container(c.mode, c.n, c.coded)), 0);
    EXPECT_EQ(out.size(), static_cast<size_t>(c.n));
  }
}

}  // namespace
}  // namespace tw
