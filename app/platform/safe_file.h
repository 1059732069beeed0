// The one way files are written: the bytes go to a new temporary file in
// the target's folder (a unique name, created O_EXCL | O_NOFOLLOW, so a
// link or file planted there is never written through), which is synced
// and renamed over the target only when it is complete. A failed write
// leaves the old file as it was and no temporary file behind.
//
//   platform::SafeFile f;
//   if (!f.Open(path)) return false;
//   ... write to f.fd() (or f.Write) ...
//   return f.Commit();            // anything else abandons the write
//
// Replace: a symbolic link at the target is followed to the file it names,
// which is written in its own folder (the link stays a link); a replaced
// file keeps its mode (and, where allowed, owner and group), a new file
// gets the umask's. NewOnly never replaces an existing name (a link of
// that name included): the complete file is renamed without replacing, or
// else hard-linked to the name, or, where the file system has neither,
// written in place under an O_EXCL name and removed again on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::platform {

enum class SaveKind { Replace, NewOnly };

class SafeFile {
 public:
  SafeFile() = default;
  ~SafeFile() { Abandon(); }
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Starts writing the file-system name target. False (nothing made) when
  // the folder cannot be opened, links loop, or no temporary file can be
  // made (a folder of that name makes Commit fail).
  bool Open(const std::string& target, SaveKind kind = SaveKind::Replace);
  // Starts writing name inside the open folder dirfd (duplicated, so the
  // caller may close its own). The name is taken as it is: a link of that
  // name is replaced itself, never followed.
  bool OpenAt(int dirfd, const std::string& name, SaveKind kind = SaveKind::Replace);

  bool IsOpen() const { return fd_ >= 0; }
  // The temporary file, open for reading and writing; -1 when not open.
  int fd() const { return fd_; }
  // Appends bytes at the file's offset; false (and the file fails at
  // Commit) when they could not all be written.
  bool Write(const void* data, size_t len);
  void MarkFailed() { failed_ = true; }

  // Syncs the file, puts it under the target's name and syncs the folder.
  // False, old file untouched and temporary removed, on any failure or
  // when a write failed.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Abandon();

 private:
  bool Start(int dirfd, std::string name, SaveKind kind);
  bool PlaceNew();

  int dir_ = -1;
  int fd_ = -1;
  std::string name_;
  std::string temp_;
  SaveKind kind_ = SaveKind::Replace;
  bool failed_ = false;
};

// The folder reached from the open folder dirfd through `parts` (single
// names, one below the other), the missing ones made: a new descriptor,
// or -1 (errno set) when a part is a symbolic link, which is never
// followed, is not a folder or cannot be made. Pair it with OpenAt to
// write below a folder without leaving it through a planted link.
int OpenFoldersAt(int dirfd, const std::vector<std::string>& parts);

// Whole-file forms. Each is false, the old file untouched, when anything
// fails, fill's false result included.
bool WriteWholeFile(const std::string& target, std::span<const uint8_t> bytes,
                    SaveKind kind = SaveKind::Replace);
// fill writes to the open descriptor (its offset starts at 0).
bool WriteFileThrough(const std::string& target, const std::function<bool(int fd)>& fill,
                      SaveKind kind = SaveKind::Replace);
// fill writes to a stdio stream (for encoders that take a FILE*); the
// stream is flushed and checked for errors before the file is committed.
bool WriteStreamThrough(const std::string& target, const std::function<bool(std::FILE*)>& fill,
                        SaveKind kind = SaveKind::Replace);

// The temporary name used beside a file named `name` for a given tag:
// hidden, from the name's first bytes, ending in the tag in hex.
std::string TemporaryName(std::string_view name, uint64_t tag);
// Where the tags come from: the kernel's random source unless a test
// installs its own (nullptr puts the default back).
void SetTemporaryTagSource(std::function<uint64_t()> source);

}  // namespace tw::platform
