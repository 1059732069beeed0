/*
 * Replaces known Japanese face names with an installed family by searching a fixed table, and
 * returns a copy of the name itself when nothing matches.
 */
#include "platform/font_names.h"

#include <array>
#include <utility>

namespace tw::platform {

std::u16string InstalledFace(std::u16string_view face) {
  // Fixed-pitch faces take the monospaced family, serif faces the serif
  // one, every other Japanese face the proportional sans.
  static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 14> kMap{{
      {u"ＭＳ ゴシック", u"Noto Sans Mono CJK JP"},
      {u"MS Gothic", u"Noto Sans Mono CJK JP"},
      {u"ことり文字ふぉんと等幅", u"Noto Sans Mono CJK JP"},
      {u"ＭＳ Ｐゴシック", u"Noto Sans CJK JP"},
      {u"MS PGothic", u"Noto Sans CJK JP"},
      {u"MS UI Gothic", u"Noto Sans CJK JP"},
      {u"HG創英角ｺﾞｼｯｸUB", u"Noto Sans CJK JP"},
      {u"HG創英角ﾎﾟｯﾌﾟ体", u"Noto Sans CJK JP"},
      {u"あくあフォント", u"Noto Sans CJK JP"},
      {u"みかちゃん", u"Noto Sans CJK JP"},
      {u"ＭＳ 明朝", u"Noto Serif CJK JP"},
      {u"ＭＳ Ｐ明朝", u"Noto Serif CJK JP"},
      {u"MS Mincho", u"Noto Serif CJK JP"},
      {u"HG行書体", u"Noto Serif CJK JP"},
  }};
  // The comparison is exact, so letter case, spaces and full-width or half-width forms all count;
  // that is why one face can need several entries. The array size must equal the number of
  // entries, as spare slots would hold empty names.
  for (const auto& [name, family] : kMap)
    if (name == face) return std::u16string(family);
  return std::u16string(face);
}

}  // namespace tw::platform
