/*
 * Picks out the file argument and makes it absolute through the filesystem library before
 * converting it to the system's form.
 */
#include "shell/CommandLine.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "util/fs_path.h"

namespace tw {

std::string CommandFileArgument(int argc, const char* const* argv) {
  if (argv == nullptr) return {};
  int at = 1;
  if (at < argc && argv[at] != nullptr && std::string_view(argv[at]) == "--") ++at;
  if (at >= argc || argv[at] == nullptr) return {};
  return argv[at];
}

std::u16string CommandFile(int argc, const char* const* argv) {
  const std::string arg = CommandFileArgument(argc, argv);
  if (arg.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(arg, ec);
  // If no absolute path can be made, the argument is converted as typed; otherwise "/a/../b" is
  // first shortened to "/b".
  return FromNativePath(ec ? arg : p.lexically_normal().string());
}

}  // namespace tw
