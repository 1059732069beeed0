/*
 * Converts text between UTF-16, UTF-8 and CP932 through iconv. The conversion functions fetch a
 * converter kept per thread, pass it the input as raw bytes and turn the resulting bytes back into
 * a string. An iconv descriptor carries state, so no two threads share one and each conversion
 * starts with a reset. Only the table of CP932 codes is shared between threads, as atomics.
 */
#include "util/text_codec.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "util/error.h"

namespace tw {
namespace {

iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }

// The converters of this thread, opened at first use.
const TextConverter& Utf16ToUtf8() {
  thread_local const TextConverter c("UTF-8", "UTF-16LE", 2, false, "?");
  return c;
}
const TextConverter& Utf8ToUtf16() {
  // The length 2 keeps the NUL that is the high byte of a little-endian '?'. Without it one byte
  // would be added and all later units would be shifted.
  thread_local const TextConverter c("UTF-16LE", "UTF-8", 1, false, std::string_view("?\0", 2));
  return c;
}
const TextConverter& Utf16ToCp932() {
  thread_local const TextConverter c("CP932", "UTF-16LE", 2, false, "?");
  return c;
}
const TextConverter& Cp932ToUtf16() {
  thread_local const TextConverter c("UTF-16LE", "CP932", 1, true, std::string_view("?\0", 2));
  return c;
}

std::string_view Bytes(std::u16string_view s) {
  return {reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t)};
}

// Copies the bytes, as a string's buffer need not be aligned for char16_t; an odd last byte would
// be dropped.
std::u16string Units(const std::string& bytes) {
  std::u16string out(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char16_t));
  return out;
}

}  // namespace

TextConverter::TextConverter(const char* to, const char* from, size_t unit, bool cp932_input,
                             std::string_view question)
    : cd_(iconv_open(to, from)), unit_(unit), cp932_input_(cp932_input), question_(question) {
  // iconv_open reports failure as -1, not null. Throwing here means the destructor never runs on
  // that handle, and the thread's converter is built anew at the next call.
  if (Handle(cd_) == reinterpret_cast<iconv_t>(-1)) RaiseError(kErrInvalidCall);
}

TextConverter::~TextConverter() { iconv_close(Handle(cd_)); }

// Converts in pieces; on a sequence it cannot convert it writes '?',
// skips one input unit (a CP932 lead byte with its trail byte) and goes on.
std::string TextConverter::Convert(std::string_view in) const {
  const iconv_t cd = Handle(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(in.size() * 2);
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, sizeof buf - room);
    // iconv has already moved src and left past what it converted, so a full buffer only needs
    // another round.
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: mark it and skip one input unit (or what is left).
    out += question_;
    size_t skip = unit_;
    if (cp932_input_) {
      const unsigned char c = static_cast<unsigned char>(*src);
      // In CP932 the pair 0x81 0x20 gives one '?', not a '?' and a space; a lone 0x81 at the end
      // skips one byte.
      skip = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && left >= 2 ? 2 : 1;
    }
    // Without this limit the unsigned left would wrap around when less than a unit remains.
    if (skip > left) skip = left;
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) { return Utf16ToUtf8().Convert(Bytes(s)); }

std::u16string FromUtf8(std::string_view s) { return Units(Utf8ToUtf16().Convert(s)); }

std::string ToCp932(std::u16string_view s) { return Utf16ToCp932().Convert(Bytes(s)); }

std::u16string FromCp932(std::string_view bytes) { return Units(Cp932ToUtf16().Convert(bytes)); }

uint32_t Cp932Code(char16_t c) {
  if (c < 0x80) return c;
  // code + 1 per unit, so that 0 means not worked out yet.
  static std::atomic<uint16_t> cache[0x10000];
  // Relaxed order is enough: each entry stands alone, and threads that race here work out the same
  // value.
  const uint16_t known = cache[c].load(std::memory_order_relaxed);
  if (known != 0) return known - 1u;
  const std::string b = ToCp932(std::u16string_view(&c, 1));
  uint32_t code = '?';
  if (b.size() == 1) {
    code = static_cast<unsigned char>(b[0]);
  } else if (b.size() == 2) {
    code = static_cast<unsigned char>(b[0]) * 256u + static_cast<unsigned char>(b[1]);
  }
  // U+3042 is 0x82 0xA0 in CP932, so 0x82A1 is stored and 0x82A0 returned.
  cache[c].store(static_cast<uint16_t>(code + 1), std::memory_order_relaxed);
  return code;
}

}  // namespace tw
