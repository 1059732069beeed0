/*
 * Turns an error number into a thrown Error holding the number, a UTF-16 description and a UTF-8
 * what() text. RaiseError takes the description from a fixed table, and the constructor derives
 * what() from both values, so an Error built directly gets the same form.
 */
#include "util/error.h"

#include <cstdint>
#include <string_view>

namespace tw {
namespace {

struct Described {
  int number;
  const char16_t* description;
};

constexpr Described kDescriptions[] = {
    {kErrInvalidCall, u"プロシージャの呼び出し、または引数が不正です。"},
    {kErrOverflow, u"オーバーフローしました。"},
    {kErrOutOfMemory, u"メモリが不足しています。"},
    {kErrSubscript, u"インデックスが有効範囲にありません。"},
    {kErrDivisionByZero, u"0 で除算しました。"},
    {kErrBadFileNumber, u"ファイル名または番号が不正です。"},
    {kErrFileAlreadyOpen, u"ファイルは既に開かれています。"},
    {kErrPermissionDenied, u"書き込みできません。"},
    {kErrPathFileAccess, u"パス名/ファイル名のアクセス エラーです。"},
};

// UTF-8 of the description for what(), without the converters (a
// missing converter is itself raised as an error); a lone surrogate
// becomes '?'.
std::string MessageText(int number, std::u16string_view s) {
  std::string out = std::to_string(number) + ": ";
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair and steps past its second half: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+3042 becomes E3 81 82.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// The base is initialised before the members, so MessageText reads description before it is moved
// from.
Error::Error(int number, std::u16string description)
    : std::runtime_error(MessageText(number, description)),
      number_(number),
      description_(std::move(description)) {}

void RaiseError(int number) {
  for (const Described& d : kDescriptions) {
    if (d.number == number) throw Error(number, d.description);
  }
  // Numbers without a table row, such as kErrTypeMismatch, keep their number but get this general
  // text.
  throw Error(number, u"アプリケーション定義またはオブジェクト定義のエラーです。");
}

}  // namespace tw
