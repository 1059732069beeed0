/*
 * Turns a text into a self-contained scrambled block and back, and wraps such a block in a small
 * file header. DataTextEncode and DataTextDecode handle the header and leave the block to
 * TextEncode and TextDecode. The key travels unscrambled at the front of the block, so decoding
 * needs nothing but the block itself.
 */
#include "util/ApiScrambledText.h"

#include <cstdint>
#include <cstring>

#include "util/ApiStrings.h"

namespace tw {
namespace {

// Putting the value together byte by byte gives the same result whatever the alignment or the byte
// order of the machine.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t RandomByte() { return static_cast<uint8_t>(strings_detail::RandomBetween(0, 255)); }

}  // namespace

void ApiScrambledText::TextEncode(std::vector<uint8_t>& out, std::u16string_view text) {
  const size_t d = text.size() * 2;
  // For "AB" d is 4 and the block 152 bytes: key at 0 to 127, check at 128, text at 138, second
  // check at 142.
  out.assign(d + kOverhead, 0);
  for (size_t i = 0; i < kKeySize; ++i) out[i] = RandomByte();
  for (size_t i = 0; i < kCheckSize; ++i) {
    const uint8_t c = RandomByte();
    out[kKeySize + i] = c;
    out[d + kKeySize + kCheckSize + i] = c;
  }
  uint8_t* body = out.data() + kKeySize + kCheckSize;
  for (size_t i = 0; i < text.size(); ++i) {
    body[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    body[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  // Downward, so out[i - 1] is still the plain byte.
  for (size_t i = out.size() - 1; i >= kKeySize; --i)
    out[i] = static_cast<uint8_t>(out[i] ^ out[i % kKeySize] ^ out[i - 1]);
}

std::u16string ApiScrambledText::TextDecode(std::span<const uint8_t> block) {
  if (block.size() < kOverhead + 1) return {};
  std::vector<uint8_t> plain(block.begin(), block.end());
  // Upward, so plain[i - 1] is already restored.
  for (size_t i = kKeySize; i < plain.size(); ++i)
    plain[i] = static_cast<uint8_t>(plain[i] ^ plain[i % kKeySize] ^ plain[i - 1]);
  const size_t tail = plain.size() - kCheckSize;
  // Each restored byte feeds the next, so one changed text byte alters everything after it and the
  // closing check no longer matches the first.
  if (std::memcmp(plain.data() + kKeySize, plain.data() + tail, kCheckSize) != 0) return {};
  const size_t first = kKeySize + kCheckSize;
  const size_t chars = (tail - first) / 2;
  std::u16string text(chars, u'\0');
  for (size_t i = 0; i < chars; ++i)
    text[i] = static_cast<char16_t>(plain[first + 2 * i] | (plain[first + 2 * i + 1] << 8));
  return text;
}

std::vector<uint8_t> ApiScrambledText::DataTextEncode(std::u16string_view text) {
  // The count is a signed 32-bit field.
  if (text.size() > (static_cast<size_t>(INT32_MAX) - kOverhead) / 2) return {};
  // The empty text still makes a file of 160 bytes; its count of 148 reads back as the empty text.
  std::vector<uint8_t> body;
  TextEncode(body, text);
  std::vector<uint8_t> file(kDataHeaderSize + body.size());
  PutU32(file.data(), 0);
  std::memcpy(file.data() + 4, "DATA", 4);
  PutU32(file.data() + 8, static_cast<uint32_t>(body.size()));
  std::memcpy(file.data() + kDataHeaderSize, body.data(), body.size());
  return file;
}

std::u16string ApiScrambledText::DataTextDecode(std::span<const uint8_t> file) {
  if (file.size() < kDataHeaderSize) return {};
  if (ReadU32(file.data()) != 0) return {};
  if (std::memcmp(file.data() + 4, "DATA", 4) != 0) return {};
  // A count with its top bit set turns negative here and fails the next test, before it is widened
  // to unsigned.
  const auto n = static_cast<int32_t>(ReadU32(file.data() + 8));
  if (n <= static_cast<int32_t>(kOverhead)) return {};
  // Bytes beyond the counted ones are allowed and ignored.
  if (static_cast<uint64_t>(n) > file.size() - kDataHeaderSize) return {};
  return TextDecode(file.subspan(kDataHeaderSize, static_cast<size_t>(n)));
}

}  // namespace tw
