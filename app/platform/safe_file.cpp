/*
 * Writes a file by filling a temporary one in the target's folder and then giving it the target's
 * name. Open and OpenAt both end in Start, which makes the temporary file; the caller writes, and
 * Commit syncs and places it. The folder is held open throughout, so later steps work relative to
 * that descriptor even if its path changes. Abandon is the shared cleanup for failure, reuse and
 * destruction, and also ends a successful Commit. The helpers at the end wrap this sequence for
 * whole buffers, descriptors and stdio streams.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace tw::platform {
namespace {

constexpr int kTempAttempts = 100;
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name kept in the temporary name, which must stay
// within the file system's 255.
constexpr size_t kNameBytesKept = 200;

std::mutex& TagLock() {
  static std::mutex lock;
  return lock;
}

std::function<uint64_t()>& TagSource() {
  static std::function<uint64_t()> source;
  return source;
}

uint64_t DefaultTag() {
  uint64_t v = 0;
  // GRND_NONBLOCK makes the call fail rather than wait while the kernel's pool is not ready.
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
  // No kernel randomness yet: a mix that still differs between calls.
  static std::atomic<uint64_t> counter{0};
  const uint64_t now = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  return (now * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(getpid()) << 32) ^
         counter.fetch_add(1);
}

uint64_t NextTag() {
  std::function<uint64_t()> source;
  {
    std::lock_guard<std::mutex> hold(TagLock());
    source = TagSource();
  }
  // The source is copied under the lock but called outside it, so a source that itself calls
  // SetTemporaryTagSource doesn't deadlock.
  return source ? source() : DefaultTag();
}

// Follows symbolic links from path to the name they end at (which may not
// exist yet). False when they loop or cannot be read.
bool ResolveLinks(std::string& path) {
  // Each pass looks at one name, so a chain of 40 links still resolves on the last pass; a longer
  // one ends in ELOOP.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    // One byte more than the reported length: readlink cuts long results silently, so only a
    // result shorter than the buffer is known to be whole. A full buffer is doubled and read
    // again.
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = 0;
    for (;;) {
      n = readlink(path.c_str(), buf.data(), buf.size());
      if (n < 0) return false;
      if (static_cast<size_t>(n) < buf.size()) break;
      if (buf.size() > (1u << 16)) return false;
      buf.resize(buf.size() * 2);
    }
    std::string to(buf.data(), static_cast<size_t>(n));
    if (to.empty()) return false;
    // A relative link counts from the folder holding it: /a/b pointing to c gives /a/c.
    if (to[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) to = path.substr(0, slash + 1) + to;
    }
    path = std::move(to);
  }
  errno = ELOOP;
  return false;
}

bool WriteAll(int fd, const void* data, size_t len) {
  const auto* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, or the loop might never end.
    if (w <= 0) return false;
    p += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

// Errors by which a file system says it lacks an operation.
bool Unsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP;
}

}  // namespace

std::string TemporaryName(std::string_view name, uint64_t tag) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = ".";
  out += name.substr(0, kNameBytesKept);
  out += '.';
  // Sixteen hex digits, highest first: name a.txt with tag 0x1f gives .a.txt.000000000000001f.tmp.
  // The longest result is 222 bytes.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(tag >> shift) & 15];
  out += ".tmp";
  return out;
}

void SetTemporaryTagSource(std::function<uint64_t()> source) {
  std::lock_guard<std::mutex> hold(TagLock());
  TagSource() = std::move(source);
}

bool SafeFile::Open(const std::string& target, SaveKind kind) {
  Abandon();
  if (target.empty() || target.back() == '/') return false;
  std::string path = target;
  // A new-only name is never followed: a link there is an existing name.
  if (kind == SaveKind::Replace && !ResolveLinks(path)) return false;
  if (path.empty() || path.back() == '/') return false;
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  return Start(dir, slash == std::string::npos ? path : path.substr(slash + 1), kind);
}

bool SafeFile::OpenAt(int dirfd, const std::string& name, SaveKind kind) {
  Abandon();
  const int dir = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return false;
  return Start(dir, name, kind);
}

// Takes ownership of dirfd, even on failure, when Abandon closes it.
bool SafeFile::Start(int dirfd, std::string name, SaveKind kind) {
  dir_ = dirfd;
  bool ok = !name.empty() && name != "." && name != ".." &&
            name.find('/') == std::string::npos;
  struct stat old{};
  const bool exists = ok && fstatat(dir_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && kind == SaveKind::NewOnly) ok = false;
  // Only a name already taken leads to another try with a fresh tag; other errors end the loop at
  // once.
  for (int attempt = 0; ok && fd_ < 0 && attempt < kTempAttempts; ++attempt) {
    std::string temp = TemporaryName(name, NextTag());
    fd_ = openat(dir_, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) temp_ = std::move(temp);
    else if (errno != EEXIST) ok = false;
  }
  if (fd_ < 0) ok = false;
  if (ok && exists && S_ISREG(old.st_mode)) {
    // The replaced file's owner (where allowed) and mode; chown first, as
    // it clears the set-id bits.
    struct stat now{};
    if (fstat(fd_, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
      (void)fchown(fd_, old.st_uid, old.st_gid);
    ok = fchmod(fd_, old.st_mode & 07777) == 0;
  }
  name_ = std::move(name);
  kind_ = kind;
  failed_ = false;
  if (!ok) Abandon();
  return ok;
}

bool SafeFile::Write(const void* data, size_t len) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, data, len)) failed_ = true;
  return !failed_;
}

// Tries three ways, each failing if the name exists. The next is tried only when the file system
// lacks the one before; other errors end the attempt.
bool SafeFile::PlaceNew() {
  if (renameat2(dir_, temp_.c_str(), dir_, name_.c_str(), RENAME_NOREPLACE) == 0) {
    temp_.clear();
    return true;
  }
  if (!Unsupported(errno)) return false;
  // temp_ stays set here, so Abandon removes the temporary name and leaves the new link as the
  // file's only one.
  if (linkat(dir_, temp_.c_str(), dir_, name_.c_str(), 0) == 0) return true;
  if (errno != EPERM && errno != EMLINK && !Unsupported(errno)) return false;
  // Neither: the bytes again, in place under a name that must be new.
  const int out =
      openat(dir_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return false;
  bool ok = true;
  std::vector<char> buf(1 << 16);
  for (off_t at = 0; ok;) {
    // pread takes its own offset, so the copy starts at byte 0 wherever the writer left the
    // descriptor.
    const ssize_t r = pread(fd_, buf.data(), buf.size(), at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    ok = WriteAll(out, buf.data(), static_cast<size_t>(r));
    at += r;
  }
  ok = ok && fsync(out) == 0;
  ok = close(out) == 0 && ok;
  if (!ok) unlinkat(dir_, name_.c_str(), 0);
  return ok;
}

bool SafeFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && fsync(fd_) == 0;
  if (kind_ == SaveKind::Replace) {
    // The file is closed before the rename, so an error reported only at close still leaves the
    // old file in place. The other branch keeps it open because PlaceNew may have to read it back.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = renameat(dir_, temp_.c_str(), dir_, name_.c_str()) == 0;
    if (ok) temp_.clear();
  } else {
    if (ok) ok = PlaceNew();
    close(fd_);
    fd_ = -1;
  }
  if (ok) (void)fsync(dir_);
  Abandon();
  return ok;
}

void SafeFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (dir_ >= 0) {
    // temp_ is empty once the file has been renamed, so only a leftover temporary is unlinked.
    // This needs dir_, which is therefore closed afterwards.
    if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
    close(dir_);
  }
  dir_ = -1;
  temp_.clear();
  failed_ = false;
}

int OpenFoldersAt(int dirfd, const std::vector<std::string>& parts) {
  int at = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  for (const std::string& part : parts) {
    if (at < 0) break;
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
      close(at);
      errno = EINVAL;
      return -1;
    }
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = openat(at, part.c_str(), kFlags);
    // EEXIST means another process made the name in the meantime; the second open still refuses a
    // link or a plain file.
    if (next < 0 && errno == ENOENT && (mkdirat(at, part.c_str(), 0777) == 0 || errno == EEXIST))
      next = openat(at, part.c_str(), kFlags);
    // close may change errno, so the value from the failed open is kept for the caller.
    const int err = errno;
    close(at);
    at = next;
    errno = err;
  }
  return at;
}

bool WriteWholeFile(const std::string& target, std::span<const uint8_t> bytes, SaveKind kind) {
  SafeFile f;
  return f.Open(target, kind) && f.Write(bytes.data(), bytes.size()) && f.Commit();
}

bool WriteFileThrough(const std::string& target, const std::function<bool(int fd)>& fill,
                      SaveKind kind) {
  SafeFile f;
  if (!f.Open(target, kind)) return false;
  // Returning early is enough: the destructor of f drops the temporary file.
  if (!fill(f.fd())) return false;
  return f.Commit();
}

bool WriteStreamThrough(const std::string& target, const std::function<bool(std::FILE*)>& fill,
                        SaveKind kind) {
  SafeFile f;
  if (!f.Open(target, kind)) return false;
  // fclose closes the descriptor it was given, so the stream gets a duplicate and Commit still has
  // its own to sync.
  const int copy = fcntl(f.fd(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  std::FILE* stream = fdopen(copy, "wb");
  if (stream == nullptr) {
    close(copy);
    return false;
  }
  bool ok = fill(stream);
  // Each step runs even after a failure, so the stream is always closed, and buffered bytes reach
  // the file before Commit syncs it.
  ok = std::fflush(stream) == 0 && ok;
  ok = std::ferror(stream) == 0 && ok;
  ok = std::fclose(stream) == 0 && ok;
  return ok && f.Commit();
}

}  // namespace tw::platform
