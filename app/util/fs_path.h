// Where the system's paths meet the file system. The system's paths are
// `\`-separated texts ("Z:\home\me\a.bbi", "\config.fig", "a\b"); the one
// root "/" of this file system stands for a drive, shown as Z:. Any drive
// letter names that root. Names match ignoring letter case: the exact name
// is tried first, then each component is looked up ignoring case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// The drive letter that stands for the root "/".
constexpr char16_t kRootDrive = u'Z';

// The file-system name (UTF-8, '/' separators) of a path. A drive path and
// a path that begins with one backslash are taken from the root; any other
// path (no backslash first) stays relative to the current folder. Empty for
// the empty text, a network path (two backslashes) and a text holding NUL.
std::string NativePath(std::u16string_view path);

// The system's form of a file-system name: "/a/b" gives "Z:\a\b", a
// relative name keeps being relative with backslashes.
std::u16string FromNativePath(std::string_view native);

// The current folder in the system's form, without a trailing backslash
// (except at the root); empty when it cannot be read.
std::u16string CurrentFolder();

// Existence tests on a file-system name; symbolic links are followed.
bool NativeIsFile(const std::string& native);
bool NativeIsFolder(const std::string& native);

}  // namespace tw
