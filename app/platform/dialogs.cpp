/*
 * Keeps the pointer to the dialogs in use and converts file-type lists in two steps:
 * ParseFilterList splits the NUL-separated text into entries, and FilterTexts writes entries as
 * one text each for the toolkit.
 */
#include "platform/dialogs.h"

namespace tw::platform {
namespace {
Dialogs g_headless;
Dialogs* g_current = &g_headless;

// A text of blanks alone comes back empty, which is how ParseFilterList recognises a blank
// pattern.
std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return std::u16string(s.substr(b, e - b));
}
}  // namespace

Dialogs& Ask() { return *g_current; }

void SetDialogs(Dialogs* dialogs) { g_current = dialogs != nullptr ? dialogs : &g_headless; }

std::vector<FileFilter> ParseFilterList(std::u16string_view list) {
  std::vector<std::u16string_view> items;
  size_t start = 0;
  while (start < list.size()) {
    // The view must carry its full length, as NULs are part of the data. A last item without a
    // closing NUL runs to the end of the list.
    const size_t nul = list.find(u'\0', start);
    const size_t end = nul == std::u16string_view::npos ? list.size() : nul;
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  // Two NULs in a row end the list.
  std::vector<FileFilter> out;
  // Items go in pairs: "Bitmap", "*.bmp; *.dib", "" gives one entry with two patterns, then the
  // empty description stops the loop.
  for (size_t i = 0; i < items.size(); i += 2) {
    if (items[i].empty()) break;
    FileFilter f;
    f.description = std::u16string(items[i]);
    if (i + 1 < items.size()) {
      std::u16string_view pats = items[i + 1];
      size_t p = 0;
      // p ends at size + 1 after the last pattern, which ends the loop even for an empty text.
      while (p <= pats.size()) {
        const size_t semi = pats.find(u';', p);
        const size_t end = semi == std::u16string_view::npos ? pats.size() : semi;
        std::u16string one = Trim(pats.substr(p, end - p));
        if (!one.empty()) f.patterns.push_back(std::move(one));
        p = end + 1;
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<std::u16string> FilterTexts(const std::vector<FileFilter>& filters) {
  std::vector<std::u16string> out;
  for (const FileFilter& f : filters) {
    std::u16string s = f.description;
    // Qt reads the patterns from the last parentheses: a description
    // that has its own keeps them as text, ours go last.
    s += u" (";
    for (size_t i = 0; i < f.patterns.size(); ++i) {
      if (i > 0) s += u' ';
      s += f.patterns[i];
    }
    // An entry without patterns would give empty parentheses; "*" lets it match every file.
    if (f.patterns.empty()) s += u"*";
    s += u')';
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace tw::platform
