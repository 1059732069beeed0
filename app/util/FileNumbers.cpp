#include "util/FileNumbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "util/error.h"

namespace tw {
namespace {

struct OpenFile {
  int fd = -1;
  bool write = false;
  bool failed = false;
  int64_t pos = 0;  // byte offset of the next read or write
  std::string target;
  std::string temp;
};

std::map<int16_t, OpenFile>& Table() {
  static std::map<int16_t, OpenFile> table;
  return table;
}

void CheckFree(int16_t number) {
  if (number < 1 || number > FileNumbers::kMaxNumber) RaiseError(kErrBadFileNumber);
  if (Table().count(number) != 0) RaiseError(kErrFileAlreadyOpen);
}

[[noreturn]] void AccessError() { RaiseError(kErrPathFileAccess); }

OpenFile* Find(int16_t number) {
  auto it = Table().find(number);
  return it == Table().end() ? nullptr : &it->second;
}

}  // namespace

int16_t FileNumbers::FreeFile() {
  for (int16_t n = 1; n <= kMaxNumber; ++n)
    if (Table().count(n) == 0) return n;
  return 0;
}

void FileNumbers::OpenRead(int16_t number, const std::string& native) {
  CheckFree(number);
  if (native.empty()) AccessError();
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) AccessError();
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    AccessError();
  }
  OpenFile f;
  f.fd = fd;
  Table()[number] = f;
}

void FileNumbers::OpenWrite(int16_t number, const std::string& native) {
  CheckFree(number);
  if (native.empty() || native.back() == '/') AccessError();
  const size_t slash = native.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) AccessError();
  // The new file gets the usual permissions, not mkstemp's private ones.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  OpenFile f;
  f.fd = fd;
  f.write = true;
  f.target = native;
  f.temp = temp;
  Table()[number] = f;
}

bool FileNumbers::IsOpen(int16_t number) { return Find(number) != nullptr; }

int64_t FileNumbers::Length(int16_t number) {
  const OpenFile* f = Find(number);
  if (f == nullptr) return -1;
  struct stat st{};
  if (fstat(f->fd, &st) != 0) return -1;
  return st.st_size;
}

size_t FileNumbers::Get(int16_t number, int64_t pos, void* dst, size_t len) {
  OpenFile* f = Find(number);
  if (f == nullptr || pos < 0) return 0;
  if (pos > 0) f->pos = pos - 1;
  size_t done = 0;
  auto* out = static_cast<char*>(dst);
  while (done < len) {
    const ssize_t r = pread(f->fd, out + done, len - done, f->pos + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  f->pos += static_cast<int64_t>(done);
  return done;
}

bool FileNumbers::Put(int16_t number, int64_t pos, const void* src, size_t len) {
  OpenFile* f = Find(number);
  if (f == nullptr || !f->write || pos < 0) return false;
  if (pos > 0) f->pos = pos - 1;
  size_t done = 0;
  const auto* in = static_cast<const char*>(src);
  while (done < len) {
    const ssize_t r = pwrite(f->fd, in + done, len - done, f->pos + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      f->failed = true;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  f->pos += static_cast<int64_t>(done);
  return true;
}

bool FileNumbers::Close(int16_t number) {
  auto it = Table().find(number);
  if (it == Table().end()) return false;
  OpenFile f = it->second;
  Table().erase(it);
  if (!f.write) return close(f.fd) == 0;
  bool ok = !f.failed && fsync(f.fd) == 0;
  ok = close(f.fd) == 0 && ok;
  if (ok) ok = rename(f.temp.c_str(), f.target.c_str()) == 0;
  if (!ok) unlink(f.temp.c_str());
  return ok;
}

void FileNumbers::Abandon(int16_t number) {
  auto it = Table().find(number);
  if (it == Table().end()) return;
  OpenFile f = it->second;
  Table().erase(it);
  close(f.fd);
  if (f.write) unlink(f.temp.c_str());
}

}  // namespace tw
