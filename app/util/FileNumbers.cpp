/*
 * Keeps one process-wide table from file number to open file, which all the static methods share.
 * A number is entered only after its file has opened, and leaves the table on Close or Abandon.
 * Reads own a plain descriptor, while writes borrow theirs from a SafeFile that decides whether
 * the target is replaced. Positions are kept here and not in the descriptor, since reading and
 * writing use pread and pwrite.
 */
#include "util/FileNumbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/safe_file.h"
#include "util/error.h"

namespace tw {
namespace {

struct OpenFile {
  int fd = -1;
  bool write = false;
  int64_t pos = 0;  // byte offset of the next read or write
  // Null for a read. For a write it owns fd, so fd must not be closed directly.
  std::shared_ptr<platform::SafeFile> out;  // the write under way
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

// Only looks and reserves nothing: a second call before an open gives the same number.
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
  // Opening a directory read-only succeeds, so the type is checked here. The descriptor is closed
  // before the error is raised, as no table entry owns it yet.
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
  auto out = std::make_shared<platform::SafeFile>();
  if (!out->Open(native)) AccessError();
  OpenFile f;
  f.fd = out->fd();
  f.write = true;
  f.out = std::move(out);
  Table()[number] = f;
}

bool FileNumbers::IsOpen(int16_t number) { return Find(number) != nullptr; }

bool FileNumbers::Stat(int16_t number, struct stat& st) {
  const OpenFile* f = Find(number);
  return f != nullptr && fstat(f->fd, &st) == 0;
}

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
  // Position 1 is offset 0. Get at 5 with len 4 reads offsets 4 to 7 and leaves pos at 8, where a
  // call with 0 goes on.
  if (pos > 0) f->pos = pos - 1;
  size_t done = 0;
  auto* out = static_cast<char*>(dst);
  while (done < len) {
    const ssize_t r = pread(f->fd, out + done, len - done, f->pos + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    // A read error ends the loop like the end of the file, so the caller sees only a short count.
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
      // Marks the whole file as failed, so that Close can't put a partly written one in place. pos
      // isn't advanced.
      f->out->MarkFailed();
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
  // The entry goes first, so the number is free whatever the result; the copy f still holds the
  // SafeFile.
  Table().erase(it);
  if (!f.write) return close(f.fd) == 0;
  return f.out->Commit();
}

void FileNumbers::Abandon(int16_t number) {
  auto it = Table().find(number);
  if (it == Table().end()) return;
  OpenFile f = it->second;
  Table().erase(it);
  if (f.write) f.out->Abandon();
  else close(f.fd);
}

}  // namespace tw
