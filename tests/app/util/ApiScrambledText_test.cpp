/*
 * Pins down the scrambled text block byte by byte: 128 key bytes stored plain, a 10-byte check,
 * UTF-16 text with the low byte first, then the same check again. Tests that need fixed bytes
 * install a scripted random source before encoding, because key and check are drawn from the
 * shared general source. Blocks the encoder does not produce are laid out plain and scrambled
 * here. Refused input reads as empty text, in the bare block and in the form with a 12-byte
 * header.
 */
#include "util/ApiScrambledText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/random_source.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

// Draws 0/256, 1/256, ... 127/256 for the key, then 0xA0/256 ... 0xA9/256
// for the check, so the key bytes are 0..127 and the check A0..A9.
class KnownRandom : public RandomSource {
 public:
  // One encoding takes 138 draws, so the next one starts again at 0. Dividing by 256 is exact in a
  // float, so scaling back returns the same byte.
  float Next() override {
    const int i = n_++ % 138;
    const int byte = i < 128 ? i : 0xA0 + (i - 128);
    return static_cast<float>(byte) / 256.0f;
  }
  void Seed(uint32_t) override {}

 private:
  int n_ = 0;
};

class RandomScope {
 public:
  explicit RandomScope(RandomSource* s) { SetGeneralRandom(s); }
  // Resets to null, not to the earlier source, so scopes must not overlap. The source is declared
  // before its scope and therefore outlives the registration.
  ~RandomScope() { SetGeneralRandom(nullptr); }
};

// Scrambles a plain layout (key, check, data, check) as the writer does;
// used to build blocks the writer itself never makes.
Bytes Scramble(Bytes plain) {
  // Runs from the end down because each byte needs the plain value of the one before it; going
  // upward would mix in bytes already scrambled.
  for (size_t i = plain.size() - 1; i >= 128; --i)
    plain[i] = static_cast<uint8_t>(plain[i] ^ plain[i % 128] ^ plain[i - 1]);
  return plain;
}

Bytes PlainLayout(const Bytes& data) {
  Bytes p(128);
  for (int i = 0; i < 128; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  const Bytes check{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  p.insert(p.end(), check.begin(), check.end());
  p.insert(p.end(), data.begin(), data.end());
  p.insert(p.end(), check.begin(), check.end());
  return p;
}

TEST(ApiScrambledText, KnownBytesOfJapaneseCharacter) {
  KnownRandom rnd;
  RandomScope scope(&rnd);
  Bytes out;
  ApiScrambledText::TextEncode(out, u"あ");  // U+3042: bytes 42 30
  ASSERT_EQ(out.size(), 150u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(out[i], i) << i;  // the key is stored plain
  // The first byte is check A0 ^ key 00 ^ last key byte 7F = DF. The text starts at E1 = 42 ^ key
  // 0A ^ last check byte A9.
  const Bytes tail{0xDF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xE1,
                   0x79, 0x9C, 0x0C, 0x0D, 0x0E, 0x17, 0x10, 0x11, 0x12, 0x1B, 0x14};
  EXPECT_EQ(Bytes(out.begin() + 128, out.end()), tail);
  EXPECT_EQ(ApiScrambledText::TextDecode(out), u"あ");
}

TEST(ApiScrambledText, RoundTripWithFreshKeys) {
  const std::u16string text = u"画像エディタ\r\nピクセル 123 ＡＢＣ" + std::u16string(1, u'\1') +
                              std::u16string(1, u'\0') + u"end\xD800";  // a lone surrogate too
  Bytes a, b;
  ApiScrambledText::TextEncode(a, text);
  ApiScrambledText::TextEncode(b, text);
  EXPECT_EQ(a.size(), text.size() * 2 + 148);
  EXPECT_NE(a, b);
  EXPECT_EQ(ApiScrambledText::TextDecode(a), text);
  EXPECT_EQ(ApiScrambledText::TextDecode(b), text);
}

TEST(ApiScrambledText, EmptyTextIsRefusedAsTooShort) {
  Bytes out;
  ApiScrambledText::TextEncode(out, u"");
  EXPECT_EQ(out.size(), 148u);
  EXPECT_EQ(ApiScrambledText::TextDecode(out), u"");
}

TEST(ApiScrambledText, ShortBlocksGiveEmptyText) {
  Bytes block(149, 0);
  for (size_t n = 0; n <= 148; ++n)
    EXPECT_EQ(ApiScrambledText::TextDecode(std::span(block.data(), n)), u"") << n;
}

TEST(ApiScrambledText, AnyChangeFrom129OnFailsTheCheck) {
  KnownRandom rnd;
  RandomScope scope(&rnd);
  Bytes good;
  ApiScrambledText::TextEncode(good, u"点");
  // Unscrambling feeds each plain byte into the next, so a flip at i puts 5A into every plain byte
  // from i to the end, and the two checks no longer match.
  for (size_t i = 129; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x5A;
    EXPECT_EQ(ApiScrambledText::TextDecode(bad), u"") << i;
  }
  Bytes cut(good.begin(), good.end() - 1);
  EXPECT_EQ(ApiScrambledText::TextDecode(cut), u"");
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_EQ(ApiScrambledText::TextDecode(longer), u"");
}

TEST(ApiScrambledText, OddTextByteIsDropped) {
  const Bytes block = Scramble(PlainLayout({0x42, 0x30, 0x41}));
  EXPECT_EQ(ApiScrambledText::TextDecode(block), u"あ");
  const Bytes one = Scramble(PlainLayout({0x41}));
  EXPECT_EQ(ApiScrambledText::TextDecode(one), u"");
}

TEST(ApiScrambledText, DataFormLayout) {
  Bytes body;
  {
    KnownRandom rnd;
    RandomScope scope(&rnd);
    ApiScrambledText::TextEncode(body, u"設定");
  }
  KnownRandom rnd;
  RandomScope scope(&rnd);
  const Bytes file = ApiScrambledText::DataTextEncode(u"設定");
  // The count is a little-endian 32-bit number covering the block alone: 2 characters * 2 + 148 =
  // 152.
  const Bytes header{0, 0, 0, 0, 'D', 'A', 'T', 'A', 152, 0, 0, 0};
  ASSERT_EQ(file.size(), 12u + 152u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), header);
  EXPECT_EQ(Bytes(file.begin() + 12, file.end()), body);
  EXPECT_EQ(ApiScrambledText::DataTextDecode(file), u"設定");
}

Bytes WithCount(Bytes file, int32_t n) {
  const auto v = static_cast<uint32_t>(n);
  for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<uint8_t>(v >> (8 * i));
  return file;
}

TEST(ApiScrambledText, DataFormRejectsBadHeadersAndCounts) {
  const std::u16string text = u"テキスト";
  const Bytes good = ApiScrambledText::DataTextEncode(text);
  const auto n = static_cast<int32_t>(good.size() - 12);

  Bytes trailing = good;
  // Bytes after the counted block are ignored, so a count may fall short of the file's end but not
  // pass it.
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(ApiScrambledText::DataTextDecode(trailing), text);

  Bytes not_zero = good;
  not_zero[3] = 1;
  Bytes not_data = good;
  not_data[7] = 'X';
  const Bytes cases[] = {
      not_zero,
      not_data,
      WithCount(good, 148),
      WithCount(good, 0),
      WithCount(good, -1),
      WithCount(good, INT32_MIN),
      WithCount(good, n + 1),                           // runs past the end
      WithCount(good, static_cast<int32_t>(good.size())),  // counts the header too
      WithCount(good, INT32_MAX),
      Bytes(good.begin(), good.end() - 1),
      Bytes(good.begin(), good.begin() + 12),
      Bytes(good.begin(), good.begin() + 11),
      Bytes{},
  };
  int i = 0;
  for (const Bytes& c : cases) EXPECT_EQ(ApiScrambledText::DataTextDecode(c), u"") << i++;
}

}  // namespace
}  // namespace tw
