// Arbitrary bytes as a pack file: the table reader either refuses them or
// gives entries whose bodies lie inside the file, read through the same
// bytes without going past their end.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "util/ApiPak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::PakTable table;
  const std::span<const uint8_t> file(data, size);
  if (!tw::ApiPak::ReadPakTable(file, table)) {
    if (!table.files.empty() || !table.folders.empty()) abort();
    return 0;
  }
  uint64_t sum = 0;
  for (const tw::PakEntry& e : table.files) {
    if (e.start < 1 || e.length < 0) abort();
    if (static_cast<uint64_t>(e.start) - 1 + static_cast<uint64_t>(e.length) > size) abort();
    for (int32_t i = 0; i < e.length; ++i) sum += data[e.start - 1 + i];
  }
  return sum == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}
