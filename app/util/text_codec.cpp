#include "util/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace tw {
namespace {

// Converts one character at a time on failure so that an unmappable or
// broken sequence becomes '?' and the rest still converts.
template <typename Out>
void Convert(const char* to, const char* from, const char* in, size_t in_len, size_t unit,
             Out& out, const typename Out::value_type question) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  std::vector<char> buf(64);
  char* src = const_cast<char*>(in);
  size_t left = in_len;
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    const size_t made = buf.size() - room;
    out.append(reinterpret_cast<const typename Out::value_type*>(buf.data()),
               made / sizeof(typename Out::value_type));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit (or what is left) and mark it.
      out.push_back(question);
      size_t skip = unit;
      if (from[0] == 'C') {  // CP932: a lead byte takes its trail byte with it
        const unsigned char c = static_cast<unsigned char>(*src);
        skip = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && left >= 2 ? 2 : 1;
      }
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
}

}  // namespace

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(s.data()), s.size() * 2, 2, out,
          '?');
  return out;
}

std::u16string FromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  Convert("UTF-16LE", "UTF-8", s.data(), s.size(), 1, out, u'?');
  return out;
}

std::string ToCp932(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(s.data()), s.size() * 2, 2, out,
          '?');
  return out;
}

std::u16string FromCp932(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  Convert("UTF-16LE", "CP932", bytes.data(), bytes.size(), 1, out, u'?');
  return out;
}

}  // namespace tw
