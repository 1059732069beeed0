/*
 * Brings backslash-separated path texts to an absolute form, takes names apart, and answers for
 * the program's own folder, command line and version. SplitAbsolutePath does the normalising, and
 * GetAbolutePath, PathWithin and GetCommand rest on it. A base-relative path gets its base from
 * Exepath, which works the folder out once per object, and that first call may itself go back
 * through the normaliser. Splitting works on the text alone, while DirFile, DirFolder and
 * AppCurDir ask the disk through the native form of the path.
 */
#include "util/ApiPaths.h"

#include <unistd.h>

#include <vector>

#include "platform/process.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         CompareTextNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text without the separators at its end, a drive or network root
// kept whole.
std::u16string_view StripSeparators(std::u16string_view p) {
  // Separators go one at a time until a root is reached: "Z:\a\\" becomes "Z:\a", and "Z:\\" stops
  // at "Z:\".
  while (!p.empty() && p.back() == u'\\') {
    if (p.size() == 3 && p[1] == u':') break;  // "Z:\"
    if (p.size() <= 2) break;                   // "\" and "\\"
    p.remove_suffix(1);
  }
  return p;
}

// Length of the root part of a path: "Z:\" or "Z:", "\", "\\".
size_t RootLength(std::u16string_view p) {
  // "Z:\a" gives 3, "Z:a" 2, "\\srv" 2, "\a" 1 and "a" 0.
  if (p.size() >= 2 && p[1] == u':') return p.size() >= 3 && p[2] == u'\\' ? 3 : 2;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') return 2;
  if (!p.empty() && p[0] == u'\\') return 1;
  return 0;
}

std::u16string LastComponent(std::u16string_view FullPath) {
  std::u16string_view p = StripSeparators(FullPath);
  const size_t root = RootLength(p);
  if (p.size() <= root) return {};
  const size_t slash = p.rfind(u'\\');
  // A drive text without a backslash, such as "Z:name", has no separator to cut at and is cut
  // after its root instead.
  if (slash != std::u16string_view::npos && slash + 1 >= root) return std::u16string(p.substr(slash + 1));
  return std::u16string(p.substr(root));
}

}  // namespace

std::u16string ApiPaths::GetExepath() {
  const std::string file = platform::CurrentProcess().ProgramFile();
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  std::u16string folder = FromNativePath(file.substr(0, slash + 1));
  RightAdd(folder, u"\\");
  return folder;
}

std::u16string ApiPaths::Exepath() {
  // The flag and the program folder are set before the file is read, because resolving a
  // base-relative path leads back here. The nested call then returns the program folder instead of
  // recursing.
  if (!base_computed_) {
    base_computed_ = true;
    base_ = GetExepath();
    std::u16string text = LoadText(u"\\exepath.txt");
    // Line ends and blanks around the path are not part of it.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || IsBlank(text.back())))
      text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    text.erase(0, lead);
    // A relative path would put the base at the drive root: ignored.
    if (!text.empty() && GetFilePathTest(text) != 2) {
      // A base-relative text is resolved against the program folder: with "Z:\app\" in base_,
      // "\data" gives "Z:\app\data".
      std::u16string abs = GetAbolutePath(text);
      if (!abs.empty()) {
        RightAdd(abs, u"\\");
        base_ = abs;
      }
    }
  }
  return base_;
}

void ApiPaths::ExepathAddition(std::u16string& BasePath) {
  if (GetFilePathTest(BasePath) == 3) BasePath = Exepath() + BasePath.substr(1);
}

int32_t ApiPaths::GetFilePathTest(std::u16string_view path) {
  // Missing characters read as 0, so the empty text counts as relative and a lone backslash as
  // base-relative.
  const char16_t c1 = path.size() >= 1 ? path[0] : 0;
  const char16_t c2 = path.size() >= 2 ? path[1] : 0;
  if (c2 == u':') return 1;
  if (c1 != u'\\') return 2;
  if (c2 != u'\\') return 3;
  return 4;
}

void ApiPaths::SplitAbsolutePath(std::u16string_view P, std::u16string& root,
                                 std::u16string& rest) {
  root.clear();
  rest.clear();
  std::u16string t;
  switch (GetFilePathTest(P)) {
    case 1:
      root = std::u16string{P[0], u':', u'\\'};
      t = u"\\" + std::u16string(P.size() > 3 ? P.substr(3) : std::u16string_view());
      break;
    case 2:
      // Both outputs stay empty, which callers take as having no absolute form.
      return;
    case 3: {
      const std::u16string b = Exepath();
      // With a drive base only the drive is root, and the base's folders join the components, so
      // ".." can climb through them: base "Z:\app\" and "\..\x" give "Z:\x". Any other base is
      // root as a whole, and ".." cannot leave it.
      if (b.size() >= 2 && b[1] == u':') {
        root = std::u16string{b[0], u':', u'\\'};
        t = u"\\" + (b.size() > 3 ? b.substr(3) : std::u16string()) + std::u16string(P.substr(1));
      } else {
        root = b;
        t = u"\\" + std::u16string(P.substr(1));
      }
      break;
    }
    default:
      root = u"\\\\";
      t = u"\\" + std::u16string(P.substr(2));
      break;
  }
  // Components after each backslash of t, walked from the last.
  std::vector<std::u16string_view> parts;
  // The parts are views into t, so t must stay unchanged until the walk ends. Starting at 1 skips
  // the backslash that each case puts in front.
  const std::u16string_view tv = t;
  size_t start = 1;
  for (;;) {
    const size_t end = tv.find(u'\\', start);
    if (end == std::u16string_view::npos) {
      parts.push_back(tv.substr(start));
      break;
    }
    parts.push_back(tv.substr(start, end - start));
    start = end + 1;
  }
  // Walking backwards meets each ".." before the name it cancels. Empty parts vanish, but one met
  // before the last kept name leaves a backslash at the end. "Z:\a\.\b\..\c\" thus keeps "c\",
  // drops b, and ends as "a\c\". A ".." with no name left to cancel is dropped, so the result
  // stays below the root.
  size_t empties = 0;
  size_t pending = 0;
  for (size_t i = parts.size(); i-- > 0;) {
    const std::u16string_view c = parts[i];
    if (c.empty()) {
      ++empties;
    } else if (c == u".") {
    } else if (c == u"..") {
      ++pending;
    } else if (pending > 0) {
      --pending;
    } else if (!rest.empty()) {
      rest = std::u16string(c) + u"\\" + rest;
    } else {
      rest = std::u16string(c);
      if (empties > 0) rest += u'\\';
    }
  }
}

std::u16string ApiPaths::GetAbolutePath(std::u16string_view path) {
  std::u16string root, rest;
  SplitAbsolutePath(path, root, rest);
  return root + rest;
}

bool ApiPaths::PathWithin(std::u16string_view path, std::u16string_view guard) {
  std::u16string p = GetAbolutePath(path);
  std::u16string g = GetAbolutePath(guard);
  if (p.empty() || g.empty()) return false;
  // The closing backslashes make the prefix end at a component: guard "Z:\ab" does not hold
  // "Z:\abc", yet a folder does lie within itself.
  RightAdd(g, u"\\");
  RightAdd(p, u"\\");
  return p.size() >= g.size() && CompareTextNoCase(std::u16string_view(p).substr(0, g.size()), g) == 0;
}

void ApiPaths::RightAdd(std::u16string& text, std::u16string_view suffix) {
  if (!EndsWithNoCase(text, suffix)) text += suffix;
}

void ApiPaths::RightRemove(std::u16string& text, std::u16string_view suffix) {
  if (!suffix.empty() && EndsWithNoCase(text, suffix)) text.resize(text.size() - suffix.size());
}

std::u16string ApiPaths::GetFilePath(std::u16string_view FullPath) {
  std::u16string_view p = StripSeparators(FullPath);
  const size_t root = RootLength(p);
  if (p.size() <= root) return {};  // a root has no parent
  const size_t slash = p.rfind(u'\\');
  if (slash == std::u16string_view::npos || slash + 1 < root) {
    return root > 0 ? std::u16string(p.substr(0, root)) : std::u16string();
  }
  std::u16string_view parent = p.substr(0, slash);
  // The cut took the root's own backslash: "Z:\a" leaves "Z:", so the root "Z:\" is returned
  // whole.
  if (parent.size() < root) return std::u16string(p.substr(0, root));
  // Several separators in a row count as one.
  while (parent.size() > root && parent.back() == u'\\') parent.remove_suffix(1);
  if (parent.size() == 2 && parent[1] == u':') return std::u16string(parent) + u"\\";
  return std::u16string(parent);
}

std::u16string ApiPaths::GetFileNameAndExt(std::u16string_view FullPath) {
  return LastComponent(FullPath);
}

std::u16string ApiPaths::GetFileName(std::u16string_view FullPath) {
  const std::u16string name = LastComponent(FullPath);
  // The last dot decides: "a.tar.gz" gives "a.tar", and ".ini" gives the empty text.
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string ApiPaths::GetFileExt(std::u16string_view FullPath) {
  const std::u16string name = LastComponent(FullPath);
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

bool ApiPaths::DirFile(std::u16string_view FullPath) { return NativeIsFile(NativePath(FullPath)); }

bool ApiPaths::DirFolder(std::u16string_view FullPath) {
  return NativeIsFolder(NativePath(FullPath));
}

std::u16string ApiPaths::ParseCommand(std::u16string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) return {};
  if (line[0] == u'"') {
    const size_t close = line.find(u'"', 1);
    if (close == std::u16string_view::npos) return {};
    return std::u16string(line.substr(1, close - 1));
  }
  size_t blank = 0;
  while (blank < line.size() && !IsBlank(line[blank])) ++blank;
  return std::u16string(line.substr(0, blank));
}

std::u16string ApiPaths::GetCommand() {
  // A found argument is kept, so a later change of the current folder does not move it. An empty
  // result is worked out again at the next call.
  if (!command_.has_value() || command_->empty()) {
    // The command line as the program got it: arguments joined by blanks,
    // each holding a blank in double quotes.
    std::u16string line;
    for (const std::string& a : platform::CurrentProcess().Arguments()) {
      std::u16string arg = FromNativePath(a);
      if (!line.empty()) line += u' ';
      // Without the quotes ParseCommand would cut an argument such as "my file.txt" at its blank.
      const bool quote = arg.find_first_of(u" \t") != std::u16string::npos;
      line += quote ? u"\"" + arg + u"\"" : arg;
    }
    std::u16string arg = ParseCommand(line);
    if (!arg.empty() && GetFilePathTest(arg) == 2) {
      std::u16string cur = CurrentFolder();
      if (!cur.empty()) {
        RightAdd(cur, u"\\");
        arg = GetAbolutePath(cur + arg);
      }
    }
    command_ = arg;
  }
  return *command_;
}

std::u16string ApiPaths::GetExeVersion() {
  const platform::ProgramVersion v = platform::CurrentProcess().Version();
  auto two = [](int32_t n) { return n >= 0 ? DecimalText(n, 2) : DecimalText(n); };
  std::u16string out = u" ver" + DecimalText(v.major) + u"." + two(v.minor);
  // Version 1, 5 with revision 3 gives " ver1.05.03"; a revision of 0 is left out.
  if (v.revision > 0) out += u"." + two(v.revision);
  return out;
}

void ApiPaths::AppCurDir(std::u16string_view sPath) {
  const std::string want = NativePath(sPath);
  if (NativeIsFolder(want)) {
    if (chdir(want.c_str()) != 0) return;
    return;
  }
  const std::string file = platform::CurrentProcess().ProgramFile();
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return;
  // The bare file name is looked up from the current folder; when it is found there, that folder
  // stays current.
  if (NativeIsFile(file.substr(slash + 1))) return;
  const std::string folder = file.substr(0, slash + 1);
  if (chdir(folder.c_str()) != 0) return;
}

void ApiPaths::AppPrevInstance() {
  if (platform::CurrentProcess().AnotherInstanceRunning()) platform::CurrentProcess().ExitNow();
}

}  // namespace tw
