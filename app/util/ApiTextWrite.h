// Utility object family: writing whole text files (plain CP932 or the
// DATA form) and opening numbered files for the callers' own binary reads
// and writes. Writers never write into a pack, and never destroy the old
// file before the new one is complete: they write a temporary file beside
// it and rename it over the old one at the end.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/ApiFolders.h"

namespace tw {

class ApiTextWrite : public ApiFolders {
 public:
  // 0 written, 1 failed (empty name, folder not writable, failed write);
  // on failure an existing file is left as it was.
  int32_t SaveText(std::u16string_view Filename, std::u16string_view TextData);
  int32_t SaveTextEncode(std::u16string_view Filename, std::u16string_view TextData);
  // Opens the file for binary writing under FileNumber (write with
  // FileNumbers::Put, finish with FileNumbers::Close, which reports a failed
  // write). 1 for a network path and for an existing file unless
  // DeleteOldFile; the old file is replaced only at Close. Throws tw::Error
  // when the file cannot be opened (a relative name included).
  int32_t FileOpenWrite(std::u16string_view Filename, int16_t FileNumber, bool DeleteOldFile);
  // Opens an existing file for binary reading under FileNumber; 1 for a
  // network path or a missing file. Never looks into packs.
  int32_t FileOpenRead(std::u16string_view Filename, int16_t FileNumber);

 private:
  int32_t WriteWhole(std::u16string_view Filename, std::string_view bytes);
};

}  // namespace tw
