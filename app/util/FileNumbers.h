// Numbered open files: a caller takes a free number, opens a file for
// binary reading or writing under it, reads or writes at 1-based
// positions and closes it. A file opened for writing is written to a
// temporary file in the same folder, which replaces the target only when
// it is closed complete; until then the old file stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

namespace tw {

class FileNumbers {
 public:
  static constexpr int16_t kMaxNumber = 511;

  // The lowest number not in use (1 to 511), or 0 when all are taken.
  static int16_t FreeFile();
  // Opens an existing file (native name) for reading. Throws tw::Error
  // (bad or busy number, or the file cannot be opened).
  static void OpenRead(int16_t number, const std::string& native);
  // Opens the file (native name) for writing through a temporary file
  // beside it. Throws tw::Error like OpenRead.
  static void OpenWrite(int16_t number, const std::string& native);
  static bool IsOpen(int16_t number);
  // The open file's status (for a write, the temporary file's); false when
  // the number is not open.
  static bool Stat(int16_t number, struct stat& st);
  // Bytes in the file (for a write, written so far); -1 when not open.
  static int64_t Length(int16_t number);
  // Reads up to len bytes at 1-based position pos (0: where the last read
  // or write stopped); the number of bytes read, short at the end.
  static size_t Get(int16_t number, int64_t pos, void* dst, size_t len);
  // Writes len bytes at pos (as for Get); false when the write failed,
  // which also makes the file fail at Close.
  static bool Put(int16_t number, int64_t pos, const void* src, size_t len);
  // Closes the number. For a write, the temporary file replaces the target
  // when every write succeeded; otherwise it is removed and the target is
  // left as it was. False when the file was not written completely (or the
  // number was not open).
  static bool Close(int16_t number);
  // Closes a write without replacing the target.
  static void Abandon(int16_t number);
};

}  // namespace tw
