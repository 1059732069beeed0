#include "plugins/susiectl.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "plugins/LocalMemory.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::spi {
namespace {

std::string Resolve(const std::string& native) {
  char buf[PATH_MAX];
  if (native.empty() || realpath(native.c_str(), buf) == nullptr) return {};
  return buf;
}

bool EndsWithSpi(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 'p' &&
         (ext[3] | 0x20) == 'i';
}

bool OwnedByUs(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Whether another user could change what the folder holds: it is not ours
// (or the super-user's), or others may write it and, when `shared_ok`, it
// is not a sticky one like /tmp, where nobody can rename or remove what
// another made.
bool OthersCanChange(const struct stat& folder, bool shared_ok) {
  const bool shared = shared_ok && (folder.st_mode & S_ISVTX) != 0;
  return !OwnedByUs(folder) || (OthersMayWrite(folder) && !shared);
}

std::u16string UnsafeFolderReason(const std::string& folder) {
  return u"他のユーザーが変更できるフォルダーのプラグインは読み込みません: " + FromNativePath(folder);
}

std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

// The first folder from `folder` up to `top` (both resolved) that another
// user could change, "" when there is none. The plug-in folder itself must
// be ours alone; a folder above it may also be a sticky one like /tmp,
// where nobody can rename or remove what another made. Without `top`, or
// when `folder` is not below it, the walk goes on to the root.
std::string UnsafeFolder(const std::string& folder, const std::string& top) {
  for (std::string at = folder;; at = ParentOf(at)) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return at;
    if (OthersCanChange(st, at != folder)) return at;
    if (at == top || at == "/") return {};
  }
}

// Whether `path` is `top` or lies below it (both resolved).
bool Within(const std::string& path, const std::string& top) {
  return top == "/" || path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                                       path[top.size()] == '/');
}

// Symbolic links followed at most on one path, as the system does.
constexpr int kMaxLinks = 40;

// Why the module `named` must not be loaded, "" when nothing stops it:
// the path is walked one entry at a time as the system resolves it. From
// `top` (resolved) down, every folder an entry is looked up in must be
// ours or the super-user's and not writable by others unless sticky, and
// every symbolic link met must be ours or the super-user's (in a sticky
// folder no one else can then replace it); the target of such a link is
// checked the same way along its whole path. `shown` is the module's own
// system path, for the reason.
std::u16string UnsafeLinks(const std::string& named, std::u16string_view shown, const std::string& top) {
  const std::u16string missing = u"ファイルが見つかりません: " + std::u16string(shown);
  std::vector<std::string> rest;  // the components still to walk, the next last
  auto push = [&rest](const std::string& path) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= path.size();) {
      const size_t end = std::min(path.find('/', at), path.size());
      if (end > at) parts.push_back(path.substr(at, end - at));
      at = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  std::string at = named.empty() || named[0] != '/' ? Resolve(".") : std::string("/");
  if (at.empty()) return missing;
  push(named);
  bool checking = Within(at, top);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      at = ParentOf(at);
      checking = checking || Within(at, top);
      continue;
    }
    const std::string entry = at == "/" ? "/" + name : at + "/" + name;
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) return missing;
    if (checking) {
      struct stat folder {};
      if (lstat(at.c_str(), &folder) != 0 || OthersCanChange(folder, true)) return UnsafeFolderReason(at);
    }
    if (!S_ISLNK(st.st_mode)) {
      at = entry;
      checking = checking || Within(at, top);
      continue;
    }
    if (checking && !OwnedByUs(st)) {
      // The module's own name, or a folder on its way.
      if (rest.empty()) return u"他のユーザーが変更できるファイルは読み込みません: " + std::u16string(shown);
      return u"他のユーザーが作成したリンクのフォルダーのプラグインは読み込みません: " + FromNativePath(entry);
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(entry.c_str(), target, sizeof target);
    if (++links > kMaxLinks || n <= 0 || static_cast<size_t>(n) >= sizeof target) return missing;
    const std::string to(target, static_cast<size_t>(n));
    if (to[0] == '/') at = "/";
    checking = checking || Within(at, top);
    push(to);
  }
  return {};
}

}  // namespace

void Loader::SetAdmittedFolders(std::vector<std::string> folders, std::string top) {
  folders_ = std::move(folders);
  top_ = std::move(top);
}

std::string Loader::Admit(std::u16string_view path) {
  load_error_.clear();
  const std::string resolved = Resolve(NativePath(path));
  if (resolved.empty()) {
    load_error_ = u"ファイルが見つかりません: " + std::u16string(path);
    return {};
  }
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    load_error_ = u"通常のファイルではありません: " + std::u16string(path);
    return {};
  }
  if (st.st_mode & S_IWOTH) {
    load_error_ = u"誰でも書き込めるファイルは読み込みません: " + std::u16string(path);
    return {};
  }
  if (!OwnedByUs(st) || OthersMayWrite(st)) {
    load_error_ = u"他のユーザーが変更できるファイルは読み込みません: " + std::u16string(path);
    return {};
  }
  const size_t slash = resolved.rfind('/');
  if (!EndsWithSpi(resolved.substr(slash + 1))) {
    load_error_ = u"SPIファイルではありません: " + std::u16string(path);
    return {};
  }
  const std::string folder = resolved.substr(0, slash == 0 ? 1 : slash);
  bool admitted = false;
  for (const std::string& f : folders_) admitted = admitted || Resolve(f) == folder;
  if (!admitted) {
    load_error_ = u"プラグインのフォルダーにありません: " + std::u16string(path);
    return {};
  }
  // Everything up to the top (the base folder's parent) must be safe from
  // other users, or one of them could put a module of their own in place.
  const std::string top = top_.empty() ? ParentOf(folder) : Resolve(top_);
  // The path as named: a link on it could point elsewhere tomorrow.
  load_error_ = UnsafeLinks(NativePath(path), path, top);
  if (!load_error_.empty()) return {};
  const std::string unsafe = UnsafeFolder(folder, top);
  if (!unsafe.empty()) {
    load_error_ = UnsafeFolderReason(unsafe);
    return {};
  }
  return resolved;
}

// ---------------------------------------------------------------- direct

struct DirectLoader::Module {
  uint32_t id = 0;
  std::string path;
  void* dl = nullptr;
  void* entries[kEntryCount] = {};
};

DirectLoader::DirectLoader() = default;

DirectLoader::~DirectLoader() {
  for (auto& m : modules_) dlclose(m->dl);
}

DirectLoader::Module* DirectLoader::Find(uint32_t module) {
  for (auto& m : modules_)
    if (m->id == module) return m.get();
  return nullptr;
}

uint32_t DirectLoader::OpenResolved(const std::string& native) {
  for (auto& m : modules_)
    if (m->path == native) return m->id;
  dlerror();
  void* dl = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    const char* why = dlerror();
    load_error_ = u"読み込めません: " + FromUtf8(why ? why : native);
    return 0;
  }
  auto m = std::make_unique<Module>();
  m->id = next_++;
  if (next_ == 0) next_ = 1;
  m->path = native;
  m->dl = dl;
  for (int i = 0; i < kEntryCount; ++i) m->entries[i] = dlsym(dl, kEntryNames[i]);
  if (auto set = reinterpret_cast<SpiSetHostServicesFn>(dlsym(dl, SPI_HOST_SERVICES_NAME)))
    set(local::HostServices());
  modules_.push_back(std::move(m));
  return modules_.back()->id;
}

uint32_t DirectLoader::SPILoadLibrary(std::u16string_view path) {
  last_call_ = {};
  const std::string native = Admit(path);
  if (native.empty()) return 0;
  return OpenResolved(native);
}

int32_t DirectLoader::SPIFreeLibrary(uint32_t module) {
  last_call_ = {};
  for (size_t i = 0; i < modules_.size(); ++i) {
    if (modules_[i]->id != module) continue;
    dlclose(modules_[i]->dl);
    modules_.erase(modules_.begin() + static_cast<ptrdiff_t>(i));
    return 1;
  }
  return 0;
}

uint32_t DirectLoader::GetModuleHandle(std::u16string_view path) {
  const std::string resolved = Resolve(NativePath(path));
  if (resolved.empty()) return 0;
  for (auto& m : modules_)
    if (m->path == resolved) return m->id;
  return 0;
}

uintptr_t DirectLoader::GetProcAddress(uint32_t module, Entry entry) {
  Module* m = Find(module);
  if (m == nullptr || entry < 0 || entry >= kEntryCount) return 0;
  return reinterpret_cast<uintptr_t>(m->entries[entry]);
}

template <typename Fn>
static Fn EntryOf(void* p) {
  return reinterpret_cast<Fn>(p);
}

void* DirectLoader::Reach(uint32_t module, Entry e) {
  last_call_ = {};
  Module* m = Find(module);
  if (m != nullptr && m->entries[e] != nullptr) return m->entries[e];
  last_call_ = {CallStatus::kNotCalled, m ? u"関数がありません" : u"読み込まれていません"};
  return nullptr;
}

#define TW_ENTRY(type, e)                  \
  void* const entry = Reach(module, e);    \
  if (entry == nullptr) return kNotCalled; \
  auto fn = EntryOf<type>(entry)

static const char* Buf(const Source& s) {
  return s.memory ? reinterpret_cast<const char*>(s.data) : s.file.c_str();
}
static intptr_t Len(const Source& s) {
  return s.memory ? static_cast<intptr_t>(s.size) : static_cast<intptr_t>(s.offset);
}
static uint32_t Flag(const Source& s, uint32_t flag) { return s.memory ? (flag | 1u) : (flag & ~1u); }

int32_t DirectLoader::GetPluginInfo(uint32_t module, int32_t infono, std::string& text,
                                    int32_t buflen) {
  TW_ENTRY(SpiGetPluginInfoFn, kGetPluginInfo);
  if (buflen < 0) buflen = 0;
  // One byte beyond the buffer, never read back.
  std::string buf(static_cast<size_t>(buflen) + 1, ' ');
  const int32_t n = fn(infono, buf.data(), buflen);
  text = buf.substr(0, static_cast<size_t>(buflen));
  return n;
}

int32_t DirectLoader::IsSupported(uint32_t module, const std::string& file, const uint8_t* head) {
  TW_ENTRY(SpiIsSupportedFn, kIsSupported);
  return fn(file.c_str(), head);
}

int32_t DirectLoader::GetPictureInfo(uint32_t module, const Source& src, uint32_t flag,
                                     SpiPictureInfo& info) {
  TW_ENTRY(SpiGetPictureInfoFn, kGetPictureInfo);
  return fn(Buf(src), Len(src), Flag(src, flag), &info);
}

int32_t DirectLoader::GetPicture(uint32_t module, bool preview, const Source& src, uint32_t flag,
                                 SpiHandle& hInfo, SpiHandle& hBits,
                                 SpiProgressCallback progress) {
  TW_ENTRY(SpiGetPictureFn, preview ? kGetPreview : kGetPicture);
  return fn(Buf(src), Len(src), Flag(src, flag), &hInfo, &hBits, progress, 0);
}

int32_t DirectLoader::GetArchiveInfo(uint32_t module, const Source& src, uint32_t flag,
                                     SpiHandle& hInf) {
  TW_ENTRY(SpiGetArchiveInfoFn, kGetArchiveInfo);
  return fn(Buf(src), Len(src), Flag(src, flag), &hInf);
}

int32_t DirectLoader::GetFileInfo(uint32_t module, const Source& src, uint32_t flag,
                                  const std::string& name, SpiFileInfo& info) {
  TW_ENTRY(SpiGetFileInfoFn, kGetFileInfo);
  return fn(Buf(src), Len(src), name.c_str(), Flag(src, flag), &info);
}

int32_t DirectLoader::GetFile(uint32_t module, const Source& src, uint32_t flag,
                              const std::string& dest, SpiHandle& hOut,
                              SpiProgressCallback progress) {
  TW_ENTRY(SpiGetFileFn, kGetFile);
  void* d = ((flag >> 8) & 7) == 1 ? static_cast<void*>(&hOut)
                                    : static_cast<void*>(const_cast<char*>(dest.c_str()));
  return fn(Buf(src), Len(src), d, Flag(src, flag), progress, 0);
}

int32_t DirectLoader::ConfigurationDlg(uint32_t module, intptr_t parent, int32_t fnc) {
  TW_ENTRY(SpiConfigurationDlgFn, kConfigurationDlg);
  return fn(parent, fnc);
}

#undef TW_ENTRY

// ---------------------------------------------------------------- files

void* LoadFile(std::u16string_view path) {
  const std::string native = NativePath(path);
  if (native.empty()) return nullptr;
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* result = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= local::kMaxBlock) {
    const size_t size = static_cast<size_t>(st.st_size);
    const SpiHandle h = local::Alloc(0, size);
    if (h != 0) {
      uint8_t* p = static_cast<uint8_t*>(local::Lock(h));
      size_t got = 0;
      while (got < size) {
        const ssize_t n = read(fd, p + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got == size) {
        result = p;
      } else {
        local::Unlock(h);
        local::Free(h);
      }
    }
  }
  close(fd);
  return result;
}

int32_t WriteToFile(std::u16string_view path, const void* data, size_t size) {
  const std::string native = NativePath(path);
  if (native.empty() || NativeIsFolder(native) || (data == nullptr && size > 0)) return 1;
  const int16_t n = FileNumbers::FreeFile();
  if (n == 0) return 1;
  try {
    FileNumbers::OpenWrite(n, native);
  } catch (const Error&) {
    return 1;
  }
  if (size > 0 && !FileNumbers::Put(n, 1, data, size)) {
    FileNumbers::Abandon(n);
    return 1;
  }
  return FileNumbers::Close(n) ? 0 : 1;
}

int32_t DetectFormat(const uint8_t* h, size_t n) {
  auto starts = [&](const char* sig, size_t len, size_t at = 0) {
    return n >= at + len && std::memcmp(h + at, sig, len) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return 1;
  if (starts("\xFF\xD8\xFF", 3)) return 2;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return 3;
  if (starts("BM", 2)) return 0;
  if (starts("PK\x03\x04", 4)) return 17;
  if (n >= 7 && h[2] == '-' && h[3] == 'l' && h[4] == 'h' && h[6] == '-') return 16;
  return -1;
}

int32_t GetFileInformation(std::u16string_view path) {
  const std::string native = NativePath(path);
  if (native.empty()) return -2;
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  uint8_t head[16] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n <= 0) return -1;
  return DetectFormat(head, static_cast<size_t>(n));
}

}  // namespace tw::spi
