// One scratch file per fuzz target, in memory when /dev/shm is there. Its
// name is kept in plain storage so the exit handler that removes it can
// still read it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fuzz {

// The scratch file's name (made on first use from the stem), or null when
// none could be made.
inline const char* ScratchFile(const char* stem) {
  static char path[64];
  static const bool made = [stem] {
    std::snprintf(path, sizeof path, "%s/%sXXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp", stem);
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    std::atexit([] { std::remove(path); });
    return true;
  }();
  return made ? path : nullptr;
}

// Writes the input to the stem's scratch file and gives its name, or null
// when the file could not be made or written whole.
inline const char* WriteScratch(const char* stem, const uint8_t* data, size_t size) {
  const char* path = ScratchFile(stem);
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return nullptr;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return nullptr;
  return path;
}

}  // namespace fuzz
