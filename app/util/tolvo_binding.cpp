#include "util/tolvo_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "util/error.h"

namespace tw {
namespace {

void* g_library = nullptr;

std::string ProgramFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* Library() {
  if (g_library != nullptr) return g_library;
  const std::string beside = ProgramFolder() + "libtolvo.so";
  g_library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (g_library == nullptr) g_library = dlopen("libtolvo.so", RTLD_NOW | RTLD_LOCAL);
  if (g_library == nullptr) throw Error(kErrDllNotFound, u"DLL ファイル tolvo が見つかりません。");
  return g_library;
}

}  // namespace

void* ResolveTolvo(const char* name) {
  void* fn = dlsym(Library(), name);
  if (fn == nullptr) throw Error(kErrEntryPoint, u"DLL エントリ ポイントが見つかりません。");
  return fn;
}

TolvoApi& Tolvo() {
  static TolvoApi api;
  return api;
}

}  // namespace tw
