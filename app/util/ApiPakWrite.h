// Utility object family: making a pack from a folder and unpacking one.
//
// A pack X.pak holds every file below the folder X (layout in ApiPak.h):
// entries sorted by their lower-cased relative names, each body followed
// by two zero bytes. Positions in a pack are signed 32-bit, so a pack that
// would pass 2 GiB is refused. Unpacking writes only below its target
// folder: entry names that climb out of it ("..", a leading separator, a
// drive letter) refuse the whole pack, and no write goes through a
// symbolic link. Failures are raised as numbered errors; both write
// through temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/ApiTextWrite.h"

namespace tw {

class ApiPakWrite : public ApiTextWrite {
 public:
  // Writes the pack of the folder Filename (base-relative allowed) beside
  // it as Filename & ".pak" and returns that path; empty (nothing written)
  // when the folder holds no file. Raises kErrOverflow for a pack over
  // 2 GiB, kErrBadFileNumber for a name a pack cannot hold, and the file
  // errors of reading and writing.
  std::u16string CreatePakFile(std::u16string_view Filename);
  // Unpacks the pack SrcPakFileName into the folder Filename (made one
  // level deep when missing) and returns the folder; empty when the pack
  // or the folder is missing. Raises kErrBadFileNumber (nothing written)
  // for an entry name that would leave the folder, kErrPathFileAccess for
  // a pack whose tables do not read or a write that fails.
  std::u16string DecodePakFile(std::u16string_view Filename, std::u16string_view SrcPakFileName);

  // The components of an entry name that stays inside the folder it is
  // unpacked into: relative, backslash-separated, no empty, "." or ".."
  // component, no '/'. False for any other name.
  static bool EntryParts(std::u16string_view name, std::vector<std::string>& parts);
};

}  // namespace tw
