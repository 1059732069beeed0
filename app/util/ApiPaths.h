// Utility object family: the base folder, path kinds and the normaliser,
// name splitting, existence tests, the command line and the version.
//
// Paths are `\`-separated texts; kinds by their first two characters:
// 1 drive path ("Z:..."), 2 relative, 3 base-relative ("\name"), 4 network
// ("\\..."). Every file the editor names itself is base-relative: "\x"
// names x in the base folder. Text comparisons ignore letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class ApiPaths {
 public:
  ApiPaths() = default;
  virtual ~ApiPaths() = default;
  ApiPaths(const ApiPaths&) = delete;
  ApiPaths& operator=(const ApiPaths&) = delete;

  // The program's folder with a trailing backslash.
  static std::u16string GetExepath();
  // The base folder with a trailing backslash: the program folder, or the
  // absolute path that exepath.txt in it holds. Computed at the first call.
  std::u16string Exepath();
  // A base-relative path becomes Exepath & the path without its leading
  // backslash; other paths stay as they are.
  void ExepathAddition(std::u16string& BasePath);
  // 1 drive, 2 relative, 3 base-relative, 4 network.
  static int32_t GetFilePathTest(std::u16string_view path);
  // Root & remainder of the normaliser; empty for a relative path.
  std::u16string GetAbolutePath(std::u16string_view path);
  // Whether path lies inside guard (both normalised, compared by whole
  // components ignoring letter case). A relative path lies nowhere.
  bool PathWithin(std::u16string_view path, std::u16string_view guard);

  static void RightAdd(std::u16string& text, std::u16string_view suffix);
  static void RightRemove(std::u16string& text, std::u16string_view suffix);
  // Name splitting on the text alone; separators at the end are ignored.
  static std::u16string GetFilePath(std::u16string_view FullPath);
  static std::u16string GetFileNameAndExt(std::u16string_view FullPath);
  static std::u16string GetFileName(std::u16string_view FullPath);
  static std::u16string GetFileExt(std::u16string_view FullPath);

  // The existence tests take the path unchanged (a relative path is taken
  // from the current folder, a base-relative one must be expanded first).
  static bool DirFile(std::u16string_view FullPath);
  static bool DirFolder(std::u16string_view FullPath);

  // The first command-line argument; a relative file name is made absolute
  // from the current folder.
  std::u16string GetCommand();
  // The argument of a command-line text: up to the closing double quote
  // when it opens with one (empty when none closes), else up to the first
  // blank.
  static std::u16string ParseCommand(std::u16string_view line);
  // " ver" & major & "." & minor (two digits) [& "." & revision].
  static std::u16string GetExeVersion();
  // The current folder becomes sPath when it exists; otherwise the program
  // folder, unless the program's file is in the current folder.
  static void AppCurDir(std::u16string_view sPath);
  // Ends the program at once when another instance is running.
  static void AppPrevInstance();

  // Reads a whole text file (the pack family's reader).
  virtual std::u16string LoadText(std::u16string_view Filename) = 0;

 protected:
  // The normaliser: the absolute form of P is root & rest.
  void SplitAbsolutePath(std::u16string_view P, std::u16string& root, std::u16string& rest);

 private:
  std::u16string base_;
  bool base_computed_ = false;
  std::optional<std::u16string> command_;
};

}  // namespace tw
