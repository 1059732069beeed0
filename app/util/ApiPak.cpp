/*
 * Resolves an absolute path to a run of bytes, either inside a pack or in a loose file, and serves
 * it raw or as text. Opening splits the path, keeps the loaded pack when the path lies below it or
 * else walks up the folders for one, then looks the name up in the pack's file list and falls back
 * to the loose file. The loaded folder name and its table change together and outlive single
 * opens, while the number, start and length describe the one open entry. Reading depends on a
 * successful open before it, and the text loaders close the entry themselves.
 */
#include "util/ApiPak.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "util/ApiScrambledText.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

constexpr int64_t kDescriptorSize = 14;  // count 4, dimensions 2, length 4, lower bound 4

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 8F 91
// 8C C9 gives 0xC98C918F. The casts come before the shifts because a byte promoted to int could
// reach the sign bit when shifted by 24.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadExact(const ApiPak::ReadAt& read, int64_t offset, void* dst, size_t len) {
  return read(offset, dst, len) == len;
}

// Count and byte block of one table at offset; false unless the block's
// descriptor is a one-dimensional array from 0 that fits in the file.
bool ReadBlock(const ApiPak::ReadAt& read, int64_t offset, int64_t fileSize, int32_t& count,
               std::vector<uint8_t>& block) {
  if (offset + kDescriptorSize > fileSize) return false;
  uint8_t d[kDescriptorSize];
  if (!ReadExact(read, offset, d, sizeof d)) return false;
  count = I32(d);
  const uint16_t dims = U16(d + 4);
  const int32_t length = I32(d + 6);
  const int32_t lower = I32(d + 10);
  if (dims != 1 || lower != 0 || length < 0) return false;
  // The subtraction leaves the bytes really present after the descriptor: with a file of 100 bytes
  // and offset 12, length may be at most 74. It has to come before the resize, or a damaged length
  // could ask for a huge buffer.
  if (length > fileSize - offset - kDescriptorSize) return false;
  block.resize(static_cast<size_t>(length));
  return length == 0 || ReadExact(read, offset + kDescriptorSize, block.data(), block.size());
}

// A decimal field of the file list: digits with optional blanks around.
bool ParseDecimal(std::u16string_view s, int64_t& value) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  // Ten digits are enough for any 32-bit position and keep the sum below far inside int64_t. The
  // caller still has to check the 32-bit limit.
  if (s.empty() || s.size() > 10) return false;
  value = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

// The text of a scrambled table; empty when its check fails or its text
// byte count is odd.
std::u16string DecodeTable(const std::vector<uint8_t>& block) {
  // Also keeps the unsigned subtraction on the next line from wrapping for a block shorter than
  // the overhead.
  if (block.size() <= ApiScrambledText::kOverhead) return {};
  if ((block.size() - ApiScrambledText::kOverhead) % 2 != 0) return {};
  return ApiScrambledText::TextDecode(block);
}

}  // namespace

bool ApiPak::ReadPakTable(const ReadAt& read, int64_t fileSize, PakTable& table) {
  // The header takes 12 bytes. The upper limit matches PakEntry, which keeps positions and lengths
  // in int32_t.
  if (fileSize < 12 || fileSize > std::numeric_limits<int32_t>::max()) return false;
  uint8_t head[12];
  if (!ReadExact(read, 0, head, sizeof head)) return false;
  if (U32(head) != kMagic1 || U32(head + 4) != kMagic2) return false;
  const int64_t dataStart = I32(head + 8);

  int32_t fileCount = 0, folderCount = 0;
  std::vector<uint8_t> fileBlock, folderBlock;
  if (!ReadBlock(read, 12, fileSize, fileCount, fileBlock)) return false;
  // The folder table follows the file block without a gap, so a file block of 40 bytes puts it at
  // 12 + 14 + 40 = 66.
  const int64_t folderAt = 12 + kDescriptorSize + static_cast<int64_t>(fileBlock.size());
  if (!ReadBlock(read, folderAt, fileSize, folderCount, folderBlock)) return false;
  // A 0-based offset, whereas dataStart counts from 1. Tables ending at 120 therefore need a
  // dataStart of at least 121, and a zero or negative one fails as well.
  const int64_t tablesEnd = folderAt + kDescriptorSize + static_cast<int64_t>(folderBlock.size());
  // Bodies begin after the tables and within the file.
  if (dataStart - 1 < tablesEnd || dataStart - 1 > fileSize) return false;
  if (fileCount < 0 || folderCount < 0) return false;

  PakTable out;
  if (fileCount > 0) {
    // The min keeps the subtraction from wrapping on a short block. An odd text size refuses the
    // pack here, since DecodeTable would only hand back an empty text for it.
    if ((fileBlock.size() - std::min(fileBlock.size(), ApiScrambledText::kOverhead)) % 2 != 0)
      return false;
    const std::u16string text = DecodeTable(fileBlock);
    const std::vector<std::u16string_view> entries = SplitText(text, u'\0');
    // More pieces than the count are accepted, since the list ends in a separator and just the
    // first fileCount pieces are read.
    if (entries.empty() || static_cast<size_t>(fileCount) > entries.size()) return false;
    out.files.reserve(static_cast<size_t>(fileCount));
    for (int32_t i = 0; i < fileCount; ++i) {
      const std::vector<std::u16string_view> f = SplitText(entries[static_cast<size_t>(i)], u'\1');
      if (f.size() < 3) return false;
      int64_t offset = 0, length = 0;
      if (!ParseDecimal(f[1], offset) || !ParseDecimal(f[2], length)) return false;
      // Stored offsets count from the first body and dataStart is 1-based, so start is 1-based
      // too: dataStart 121 with offset 0 gives 121.
      const int64_t start = dataStart + offset;
      if (start > std::numeric_limits<int32_t>::max() || length > std::numeric_limits<int32_t>::max())
        return false;
      // start - 1 + length is the 0-based end of the body: start 121 and length 30 need a file of
      // at least 150 bytes. An empty body at the very end passes.
      if (start - 1 + length > fileSize) return false;
      PakEntry e;
      e.name = std::u16string(f[0]);
      e.lower = LowerText(e.name);
      e.start = static_cast<int32_t>(start);
      e.length = static_cast<int32_t>(length);
      out.files.push_back(std::move(e));
    }
  }
  if (folderCount > 0) {
    if ((folderBlock.size() - std::min(folderBlock.size(), ApiScrambledText::kOverhead)) % 2 != 0)
      return false;
    // A folder table that fails its check leaves no folder entries.
    const std::u16string text = DecodeTable(folderBlock);
    if (!text.empty()) {
      const std::vector<std::u16string_view> entries = SplitText(text, u'\0');
      if (static_cast<size_t>(folderCount) > entries.size()) return false;
      for (int32_t i = 0; i < folderCount; ++i)
        out.folders.emplace_back(entries[static_cast<size_t>(i)]);
    }
  }
  // Filled in a local and moved only now, so each earlier return leaves the caller's table as it
  // was.
  table = std::move(out);
  return true;
}

bool ApiPak::ReadPakTable(std::span<const uint8_t> file, PakTable& table) {
  const ReadAt read = [file](int64_t offset, void* dst, size_t len) -> size_t {
    // Has to come first, because the subtraction below would wrap for an offset past the end.
    // Returning 0 or a short count is how a truncated pack shows itself, as ReadExact takes it for
    // failure.
    if (offset < 0 || static_cast<uint64_t>(offset) >= file.size()) return 0;
    const size_t n = std::min(len, file.size() - static_cast<size_t>(offset));
    std::memcpy(dst, file.data() + offset, n);
    return n;
  };
  return ReadPakTable(read, static_cast<int64_t>(file.size()), table);
}

namespace {

// A pack is read only when it is the user's own or the super-user's and no
// other user may write it: anyone can leave a pack in a shared folder such
// as /tmp, where it would stand in for the folder of the same name.
bool Trusted(const struct stat& st) {
  return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & S_IWOTH) == 0;
}

// Opens a pack for reading under a free number when it is trusted; 0 when
// it is missing, refused or cannot be opened.
int16_t OpenTrustedPak(const std::u16string& X) {
  const int16_t n = FileNumbers::FreeFile();
  try {
    FileNumbers::OpenRead(n, NativePath(X + u".pak"));
  } catch (const Error&) {
    return 0;
  }
  // Stat works on the open number and not on the path, so the owner and mode tested belong to the
  // file that is then read, even if the name is replaced in between.
  struct stat st{};
  if (!FileNumbers::Stat(n, st) || !Trusted(st)) {
    FileNumbers::Close(n);
    return 0;
  }
  return n;
}

// The answer holds just for this moment, since the number is closed again. LoadPakTable and
// PakFileOpen therefore go through OpenTrustedPak themselves.
bool IsTrustedPak(const std::u16string& X) {
  const int16_t n = OpenTrustedPak(X);
  if (n == 0) return false;
  FileNumbers::Close(n);
  return true;
}

}  // namespace

bool ApiPak::InCurrentPak(std::u16string_view P) const {
  if (pak_folder_.empty()) return false;
  const size_t n = pak_folder_.size();
  // The backslash test keeps C:\data from claiming C:\database\x, where P[7] is b. The size test
  // before it guards that index and leaves out the folder itself.
  return P.size() > n && P[n] == u'\\' && CompareTextNoCase(P.substr(0, n), pak_folder_) == 0;
}

// Walks from the innermost folder outwards, so the nearest usable pack wins. A remainder of
// a\b\c.txt tries a\b.pak, then a.pak, then gives up; the last component is dropped first and is
// not tried as a pack. A refused pack does not end the search.
std::u16string ApiPak::FindPakFile(const std::u16string& root, std::u16string remainder) {
  for (;;) {
    if (remainder.find(u'\\') == std::u16string::npos) return {};
    while (!remainder.empty() && remainder.back() == u'\\') remainder.pop_back();
    const size_t slash = remainder.rfind(u'\\');
    remainder = slash == std::u16string::npos ? std::u16string() : remainder.substr(0, slash);
    while (!remainder.empty() && remainder.back() == u'\\') remainder.pop_back();
    if (remainder.empty()) return {};
    if (DirFile(root + remainder + u".pak") && IsTrustedPak(root + remainder))
      return root + remainder;
  }
}

bool ApiPak::LoadPakTable(const std::u16string& X) {
  // A missing pack leaves the loaded one in place, so later paths below that one still find it. A
  // pack that exists but cannot be read clears it instead.
  if (X.empty() || !DirFile(X + u".pak")) return false;
  PakTable table;
  bool ok = false;
  const int16_t n = OpenTrustedPak(X);
  if (n != 0) {
    const ReadAt read = [n](int64_t offset, void* dst, size_t len) {
      // ReadAt offsets start at 0 and file positions at 1, hence the + 1.
      return FileNumbers::Get(n, offset + 1, dst, len);
    };
    ok = ReadPakTable(read, FileNumbers::Length(n), table);
    FileNumbers::Close(n);
  }
  if (!ok) {
    pak_folder_.clear();
    table_ = PakTable();
    return false;
  }
  pak_folder_ = X;
  table_ = std::move(table);
  return true;
}

bool ApiPak::PakFor(const std::u16string& root, const std::u16string& rest) {
  const std::u16string P = root + rest;
  // Neighbouring files are served from the loaded table without a new search or a second reading
  // of the tables.
  if (InCurrentPak(P)) return true;
  return LoadPakTable(FindPakFile(root, rest));
}

int32_t ApiPak::OpenPlainFile(const std::u16string& P) {
  const std::string native = NativePath(P);
  if (!NativeIsFile(native)) return 1;
  const int16_t n = FileNumbers::FreeFile();
  FileNumbers::OpenRead(n, native);
  const int64_t length = FileNumbers::Length(n);
  // The length must fit open_length_, so a larger file is reported as not found. LoadTextUpTo
  // looks at the disk again to tell the two apart.
  if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
    FileNumbers::Close(n);
    return 1;
  }
  open_number_ = n;
  // A loose file is treated as an entry that starts at 1 and spans the whole file, so PakFileRead
  // needs no separate case.
  open_start_ = 1;
  open_length_ = static_cast<int32_t>(length);
  open_name_.clear();
  return 0;
}

int32_t ApiPak::PakFileOpen(std::u16string_view Filename, PakOrder order) {
  // Comes before the checks, so an open that fails leaves no earlier entry open.
  PakFileClose();
  std::u16string root, rest;
  SplitAbsolutePath(Filename, root, rest);
  const std::u16string P = root + rest;
  if (P.empty() || GetFilePathTest(P) == 4) return 1;
  if (order == PakOrder::LooseFirst && DirFile(P)) return OpenPlainFile(P);
  if (!PakFor(root, rest)) return OpenPlainFile(P);

  // The path below the pack's folder: with C:\data loaded, C:\data\Sub\A.txt becomes sub\a.txt.
  const std::u16string key = LowerText(std::u16string_view(P).substr(pak_folder_.size() + 1));
  // The binary search uses the list in the order the pack stores it, which must ascend by
  // lower-case name. It yields the first entry not below the key, so equality is tested
  // separately.
  const auto it = std::lower_bound(
      table_.files.begin(), table_.files.end(), key,
      [](const PakEntry& e, const std::u16string& k) { return e.lower < k; });
  if (it == table_.files.end() || it->lower != key) return OpenPlainFile(P);
  // The table is kept between calls but the pack file is not, so each entry opens it anew with the
  // same owner and mode test. A refusal falls back to the loose file.
  const int16_t n = OpenTrustedPak(pak_folder_);
  if (n == 0) return OpenPlainFile(P);
  open_number_ = n;
  open_start_ = it->start;
  open_length_ = it->length;
  open_name_ = it->name;
  return 0;
}

// Resets just the number, which alone tells whether an entry is open; start, length and name keep
// their last values. Calling it twice does no harm.
void ApiPak::PakFileClose() {
  if (open_number_ != 0) FileNumbers::Close(open_number_);
  open_number_ = 0;
}

bool ApiPak::PakFileRead(std::vector<uint8_t>& out) {
  out.clear();
  // An open entry of length 0 counts as fully read and gives true with no bytes; with nothing open
  // the result is false.
  if (open_number_ == 0 || open_length_ <= 0) return open_number_ != 0;
  out.resize(static_cast<size_t>(open_length_));
  const size_t got = FileNumbers::Get(open_number_, open_start_, out.data(), out.size());
  out.resize(got);
  return got == static_cast<size_t>(open_length_);
}

std::u16string ApiPak::ReadOpenText() {
  std::u16string text;
  try {
    std::vector<uint8_t> bytes;
    PakFileRead(bytes);
    // A zero byte is never part of a CP932 double-byte character.
    const auto nul = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    text = FromCp932(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<size_t>(nul - bytes.begin())));
    // A file that begins with a zero byte has no plain text, so all its bytes are then tried in
    // the second form.
    if (text.empty()) text = ApiScrambledText::DataTextDecode(bytes);
  } catch (const Error&) {
    text.clear();
  }
  PakFileClose();
  return text;
}

std::u16string ApiPak::LoadText(std::u16string_view Filename) {
  try {
    if (PakFileOpen(Filename) != 0) return {};
  } catch (const Error&) {
    PakFileClose();
    return {};
  }
  return ReadOpenText();
}

std::optional<std::u16string> ApiPak::LoadTextUpTo(std::u16string_view Filename, int64_t limit) {
  try {
    if (PakFileOpen(Filename) != 0) {
      // Too long even for a file number: still a file that is too long.
      std::u16string root, rest;
      SplitAbsolutePath(Filename, root, rest);
      const std::string native = NativePath(root + rest);
      struct stat st{};
      if (!native.empty() && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_size > limit)
        return std::nullopt;
      return std::u16string();
    }
  } catch (const Error&) {
    PakFileClose();
    return std::u16string();
  }
  // Tested before a byte is read, for packed and loose files alike; a length equal to limit is
  // still loaded.
  if (open_length_ > limit) {
    PakFileClose();
    return std::nullopt;
  }
  return ReadOpenText();
}

bool ApiPak::ExtMatches(std::u16string_view name, std::u16string_view ExtOption) {
  if (ExtOption.empty()) return true;
  const size_t dot = name.rfind(u'.');
  // A name without a dot gets an empty extension. For a.tar.GZ the extension is GZ, which matches
  // the item gz in txt;gz.
  const std::u16string_view ext =
      dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
  for (std::u16string_view item : SplitText(ExtOption, u';'))
    if (CompareTextNoCase(item, ext) == 0) return true;
  return false;
}

bool ApiPak::ListPakFolder(std::u16string_view path, int32_t kind, std::u16string_view ExtOption,
                           std::vector<std::u16string>& names) {
  names.clear();
  std::u16string root, rest;
  SplitAbsolutePath(path, root, rest);
  std::u16string P = root + rest;
  if (P.empty() || GetFilePathTest(P) == 4) return false;
  if (!PakFor(root, rest)) return false;
  RightAdd(P, u"\\");
  const std::u16string_view R = std::u16string_view(P).substr(pak_folder_.size() + 1);
  auto take = [&](std::u16string_view entry) {
    if (entry.size() <= R.size() || CompareTextNoCase(entry.substr(0, R.size()), R) != 0) return;
    const std::u16string_view tail = entry.substr(R.size());
    if (tail.find(u'\\') != std::u16string_view::npos) return;
    if (kind == 1 && !ExtMatches(tail, ExtOption)) return;
    names.emplace_back(tail);
  };
  if (kind == 0) {
    for (const std::u16string& f : table_.folders) take(f);
  } else {
    for (const PakEntry& e : table_.files) take(e.name);
  }
  // An empty folder and one the pack does not know look the same to the caller.
  if (names.empty()) return false;
  std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    return CompareTextNoCase(a, b) < 0;
  });
  return true;
}

}  // namespace tw
