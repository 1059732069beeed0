/*
 * Finds the raster library near the running program, opens it once and looks up its functions by
 * name. A call through the binding table reaches ResolveTolvo, which opens the library if no
 * handle is held yet. The handle is then kept and never closed, so resolved addresses stay valid.
 */
#include "util/tolvo_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <string>
#include <vector>

#include "util/error.h"

namespace tw {
namespace {

void* g_library = nullptr;

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the text is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* Library() {
  if (g_library != nullptr) return g_library;
  g_library = OpenTolvoFrom(TolvoFolders(ProgramFolder()));
  // The handle is still null here, so the next call searches again.
  if (g_library == nullptr) throw Error(kErrDllNotFound, u"DLL ファイル tolvo が見つかりません。");
  return g_library;
}

}  // namespace

std::vector<std::string> TolvoFolders(const std::string& programFolder) {
  std::vector<std::string> out;
  auto add = [&out](std::string f) {
    if (f.empty() || f[0] != '/') return;
    if (f.back() != '/') f += '/';
    for (const std::string& o : out)
      if (o == f) return;
    out.push_back(f);
  };
  add(programFolder);
  // "/opt/x" gives "/opt/x/" and "/opt/x/lib/".
  if (!programFolder.empty()) add((programFolder.back() == '/' ? programFolder : programFolder + "/") + "lib");
  return out;
}

void* OpenTolvoFrom(const std::vector<std::string>& folders) {
  for (const std::string& f : folders) {
    const std::string path = f + "libtolvo.so";
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // RTLD_NOW makes unresolved symbols fail here, and the next folder is tried.
    if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return nullptr;
}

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
