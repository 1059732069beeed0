#include "util/fs_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/safe_file.h"
#include "util/text_codec.h"
#include "util/text_compare.h"

namespace tw {
namespace {

bool Exists(const std::string& p) {
  struct stat st{};
  return lstat(p.c_str(), &st) == 0;
}

// The entry of the open folder d whose name matches name ignoring letter
// case; name itself when none does. Closes d.
std::string MatchEntry(DIR* d, const std::string& name) {
  const std::u16string want = LowerText(FromUtf8(name));
  std::string found = name;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (LowerText(FromUtf8(n)) == want) {
      found = n;
      break;
    }
  }
  closedir(d);
  return found;
}

// The entry of folder dir (native, "" for the current folder) whose name
// matches name ignoring letter case; name itself when none does.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  return d == nullptr ? name : MatchEntry(d, name);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

std::string NativePath(std::u16string_view path) {
  if (path.empty()) return {};
  if (path.find(u'\0') != std::u16string_view::npos) return {};
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') return {};
  std::u16string_view rest = path;
  bool absolute = false;
  if (path.size() >= 2 && path[1] == u':') {
    absolute = true;
    rest = path.substr(2);
  } else if (path[0] == u'\\') {
    absolute = true;
  }
  std::string exact = absolute ? "/" : "";
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string_view::npos) end = rest.size();
    if (end > start) parts.push_back(ToUtf8(rest.substr(start, end - start)));
    start = end + 1;
  }
  const bool trailing = !rest.empty() && rest.back() == u'\\' && !parts.empty();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) exact += '/';
    exact += parts[i];
  }
  if (trailing) exact += '/';
  if (exact.empty()) return {};
  if (Exists(exact) || parts.empty()) return exact;

  // Resolve component by component, ignoring letter case where the exact
  // name is missing.
  std::string cur = absolute ? "/" : "";
  for (const std::string& c : parts) {
    std::string name = c;
    if (c != "." && c != ".." && !Exists(Join(cur, c))) name = MatchInFolder(cur, c);
    cur = Join(cur, name);
  }
  if (trailing) cur += '/';
  return cur;
}

std::u16string FromNativePath(std::string_view native) {
  std::u16string s = FromUtf8(native);
  for (char16_t& c : s)
    if (c == u'/') c = u'\\';
  if (!s.empty() && s[0] == u'\\') s = std::u16string{kRootDrive, u':'} + s;
  return s;
}

std::u16string CurrentFolder() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  return FromNativePath(buf.data());
}

bool NativeIsFile(const std::string& native) {
  if (native.empty()) return false;
  struct stat st{};
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NativeIsFolder(const std::string& native) {
  if (native.empty()) return false;
  struct stat st{};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool SafeComponent(const std::string& c) {
  return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos &&
         c.find('\0') == std::string::npos;
}

// The entry of the open folder dirfd whose name is name, or else matches
// it ignoring letter case; name itself when none does.
std::string MatchAt(int dirfd, const std::string& name) {
  struct stat st{};
  if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  const int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return name;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return name;
  }
  return MatchEntry(d, name);
}

// An open folder descriptor, closed when it goes.
class Folder {
 public:
  explicit Folder(int fd = -1) : fd_(fd) {}
  ~Folder() {
    if (fd_ >= 0) close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens base, then each of the first `levels` parts below it, made when
// missing; false when one is a link, not a folder or cannot be made.
bool WalkFolders(const std::string& base, const std::vector<std::string>& parts, size_t levels,
                 Folder& at) {
  if (base.empty()) return false;
  at.Reset(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.fd() < 0) return false;
  for (size_t i = 0; i < levels; ++i) {
    if (!SafeComponent(parts[i])) return false;
    const std::string name = MatchAt(at.fd(), parts[i]);
    int fd = openat(at.fd(), name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT) {
      if (mkdirat(at.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) return false;
      fd = openat(at.fd(), name.c_str(), kFolderFlags);
    }
    if (fd < 0) return false;
    at.Reset(fd);
  }
  return true;
}

}  // namespace

bool MakeFoldersBeneath(const std::string& base, const std::vector<std::string>& parts) {
  Folder at;
  return WalkFolders(base, parts, parts.size(), at);
}

bool WriteFileBeneath(const std::string& base, const std::vector<std::string>& parts,
                      const std::function<bool(const ByteSink&)>& fill) {
  if (parts.empty() || !SafeComponent(parts.back())) return false;
  Folder at;
  if (!WalkFolders(base, parts, parts.size() - 1, at)) return false;
  const std::string name = MatchAt(at.fd(), parts.back());
  platform::SafeFile out;
  if (!out.OpenAt(at.fd(), name)) return false;
  const ByteSink sink = [&out](const void* data, size_t len) { return out.Write(data, len); };
  return fill(sink) && out.Commit();
}

}  // namespace tw
