// Where the system's paths meet the file system. The system's paths are
// `\`-separated texts ("Z:\home\me\a.bbi", "\config.fig", "a\b"); the one
// root "/" of this file system stands for a drive, shown as Z:. Any drive
// letter names that root. Names match ignoring letter case: the exact name
// is tried first, then each component is looked up ignoring case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Writing below a folder without ever leaving it: `base` is a native
// folder name (followed when it is itself a link), `parts` the components
// below it. No component may be empty, "." or ".." or hold a '/'; each
// level is opened without following a symbolic link, so a link inside
// base is never written through. Names match ignoring letter case.

// Makes the folders of parts below base, level by level. False when a
// level cannot be made or is not a real folder.
bool MakeFoldersBeneath(const std::string& base, const std::vector<std::string>& parts);

// Receives the bytes of a file in order; false stops the write.
using ByteSink = std::function<bool(const void* data, size_t len)>;

// Writes the file base/parts... (its folders made as by MakeFoldersBeneath)
// through a temporary file beside it, renamed over the name when fill has
// written every byte: the name itself is replaced, a link of that name
// included. False (nothing replaced) when fill or any step fails.
bool WriteFileBeneath(const std::string& base, const std::vector<std::string>& parts,
                      const std::function<bool(const ByteSink&)>& fill);

}  // namespace tw
