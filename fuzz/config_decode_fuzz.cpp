// The settings file reader on arbitrary bytes: it never reads outside the
// file, and a record it accepts writes back to a file that reads as the
// same record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/mdCF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy sized exactly, so a read past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  const std::optional<tw::AppConfigRecord> read = tw::DecodeConfig(file);
  if (!read) return 0;
  const std::vector<uint8_t> again = tw::EncodeConfig(*read);
  const std::optional<tw::AppConfigRecord> reread = tw::DecodeConfig(again);
  if (!reread || !(*reread == *read)) __builtin_trap();
  if (read->ToolGrid != 0) __builtin_trap();
  return 0;
}
