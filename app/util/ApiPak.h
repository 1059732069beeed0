// Utility object family: pack archives and text loading.
//
// A pack X.pak stands in for the folder X beside it and holds copies of
// every file below X. Readers open files through PakFileOpen, which finds
// a file inside the nearest pack standing in for one of its folders, or
// loose on disk. One pack table is kept loaded (the current pack) and one
// entry is open at a time:
//
//   if (api.PakFileOpen(u"\\data\\a.bbi") == 0) {
//     std::vector<uint8_t> bytes;
//     const bool whole = api.PakFileRead(bytes);
//     api.PakFileClose();
//   }
//
// Pack layout (little-endian): two magics, the 1-based position of the
// first body, then the file table and the folder table, each a count and
// a scrambled UTF-16 list preceded by its 10-byte array descriptor; then
// the bodies. A pack whose table does not check out against the file's
// real size is treated as absent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/ApiPaths.h"

namespace tw {

struct PakEntry {
  std::u16string name;   // relative path inside the pack, case as stored
  std::u16string lower;  // name in lower case, the search key
  int32_t start = 0;     // 1-based position of the body in the pack file
  int32_t length = 0;
};

struct PakTable {
  std::vector<PakEntry> files;
  std::vector<std::u16string> folders;
};

// Where a name is looked for first. The program's own data takes a pack's
// entry over a loose file; a file the user names (a document opened by
// name) is read loose when it exists, from a pack only when it does not.
enum class PakOrder { PackFirst, LooseFirst };

class ApiPak : public ApiPaths {
 public:
  static constexpr uint32_t kMagic1 = 0xC98C918Fu;
  static constexpr uint32_t kMagic2 = 0x3E31503Cu;

  // 0 when the file was opened (from a pack or loose), 1 when not found, for
  // a relative path and for a network path. Throws tw::Error when a file
  // that exists cannot be opened. A pack another user owns (the super-user
  // aside) or may write is never read: it is passed over silently.
  int32_t PakFileOpen(std::u16string_view Filename, PakOrder order = PakOrder::PackFirst);
  int32_t PakFileLength() const { return open_length_; }
  int16_t PakFileNumber() const { return open_number_; }
  int32_t PakFileRecnumber() const { return open_start_; }
  void PakFileClose();
  // The open entry's bytes; false when fewer than its length could be read.
  bool PakFileRead(std::vector<uint8_t>& out);

  // The whole file as text: plain CP932 up to its first NUL, or else the
  // DATA form. Empty when it cannot be read.
  std::u16string LoadText(std::u16string_view Filename) override;
  // LoadText for a file that is never longer than `limit` bytes: a longer
  // one (loose or packed) is not read at all and gives nothing.
  std::optional<std::u16string> LoadTextUpTo(std::u16string_view Filename, int64_t limit);

  // Reads and checks a pack's header and tables through read (bytes at a
  // 0-based offset; returns how many it read) from a file of fileSize
  // bytes. False, table unchanged, when anything does not check out.
  using ReadAt = std::function<size_t(int64_t offset, void* dst, size_t len)>;
  static bool ReadPakTable(const ReadAt& read, int64_t fileSize, PakTable& table);
  static bool ReadPakTable(std::span<const uint8_t> file, PakTable& table);

  // The loaded pack's folder (without trailing backslash), empty for none.
  const std::u16string& CurrentPakFolder() const { return pak_folder_; }

 protected:
  // The direct entries (kind 0 folders, 1 files) of a folder inside the
  // pack that stands in for it, sorted ignoring letter case.
  bool ListPakFolder(std::u16string_view path, int32_t kind, std::u16string_view ExtOption,
                     std::vector<std::u16string>& names);
  // Whether a name's extension (after its last dot) is one of the
  // ";"-separated items of ExtOption, ignoring letter case; true for an
  // empty ExtOption.
  static bool ExtMatches(std::u16string_view name, std::u16string_view ExtOption);

 private:
  bool InCurrentPak(std::u16string_view P) const;
  std::u16string FindPakFile(const std::u16string& root, std::u16string remainder);
  bool LoadPakTable(const std::u16string& X);
  // Finds or loads the pack standing in for a folder of P.
  bool PakFor(const std::u16string& root, const std::u16string& rest);
  int32_t OpenPlainFile(const std::u16string& P);
  // The open entry's text as LoadText gives it; closes the entry.
  std::u16string ReadOpenText();

  std::u16string pak_folder_;
  PakTable table_;
  int32_t open_start_ = 0;
  int32_t open_length_ = 0;
  int16_t open_number_ = 0;
  std::u16string open_name_;
};

}  // namespace tw
