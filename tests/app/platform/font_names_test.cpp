/*
 * Checks that InstalledFace turns known Japanese face names into Noto CJK families by exact match,
 * and hands back the other names tried here, the empty one included, just as they came in.
 */
#include "platform/font_names.h"

#include <gtest/gtest.h>

namespace tw::platform {
namespace {

TEST(FontNames, JapaneseFacesMapToInstalledFamilies) {
  struct Case {
    std::u16string face, family;
  };
  for (const Case& c : std::vector<Case>{
           {u"ＭＳ ゴシック", u"Noto Sans Mono CJK JP"},
           {u"ＭＳ Ｐゴシック", u"Noto Sans CJK JP"},
           {u"MS UI Gothic", u"Noto Sans CJK JP"},
           {u"ＭＳ 明朝", u"Noto Serif CJK JP"},
           {u"みかちゃん", u"Noto Sans CJK JP"},
           {u"DejaVu Sans", u"DejaVu Sans"},  // others pass through
           {u"ｍｓ ゴシック", u"ｍｓ ゴシック"},  // names match exactly
           {u"", u""},
       })
    EXPECT_EQ(InstalledFace(c.face), c.family);
}

}  // namespace
}  // namespace tw::platform
