/*
 * Builds the about box's label text and paints its picture. Text puts the line from VersionLine
 * among fixed lines, and DrawPicture runs a script that is partly random, so the picture can
 * differ from one call to the next. The functions share no state.
 */
#include "dialogs/frmVersionModel.h"

#include <cstdio>

#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"

namespace tw {
namespace {

// The buffer holds any 32-bit number with sign and terminator; the digits are ASCII, so each char
// widens directly to UTF-16.
std::u16string Number(int32_t v, const char* format) {
  char buf[24];
  std::snprintf(buf, sizeof buf, format, v);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

std::u16string frmVersionModel::VersionLine(const platform::ProgramVersion& v) {
  std::u16string line = u"version " + Number(v.major, "%d") + u"." + Number(v.minor, "%02d");
  // Major 1, minor 5 and revision 0 give "version 1.05".
  if (v.revision != 0) line += u"." + Number(v.revision, "%02d");
  return line;
}

std::u16string frmVersionModel::Text(const platform::ProgramVersion& v) {
  const std::u16string lines[] = {u"Tintwick", u"(てぃんとうぃっく)", VersionLine(v), u"",
                                  u"2004/08/17", u"  ネット公開", u""};
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  return text;
}

void frmVersionModel::DrawPicture(CtwBBI& picture) {
  CtwBBIFunction& f = BBIFunction();
  picture.CreateBBI(kWidth, kHeight, 0);
  // The fixed script is appended after the random one, and the outlines follow on the finished
  // picture.
  f.Transer(picture, f.TranserGetRndScript() + kFixedScript);
  f.fxOutLine(picture, {}, {}, {}, {}, kOuterOutline);
  f.fxOutLine(picture, 1, 1, kWidth - 2, kHeight - 2, kInnerOutline);
}

}  // namespace tw
