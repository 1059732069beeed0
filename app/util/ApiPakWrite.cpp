/*
 * Packs a folder into a .pak file beside it and unpacks such a file into a folder. Packing
 * measures the files first, builds both lists from those lengths, then writes the tables and the
 * bodies in list order, and fills in the header's body position last. Unpacking reads the tables
 * through the reader's own checks, splits and checks the stored names, and then creates the
 * folders before the files. Errors are raised as exceptions, and a small owner class gives up the
 * open numbers on the way out.
 */
#include "util/ApiPakWrite.h"

#include <array>
#include <limits>

#include "util/ApiScrambledText.h"
#include "util/ApiStrings.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// Bodies are copied in pieces of 64 KiB, so memory use does not grow with file size.
constexpr size_t kChunk = 1 << 16;

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::array<uint8_t, 12> Header(int32_t dataStart) {
  std::vector<uint8_t> h;
  PutU32(h, ApiPak::kMagic1);
  PutU32(h, ApiPak::kMagic2);
  PutU32(h, static_cast<uint32_t>(dataStart));
  std::array<uint8_t, 12> out{};
  std::copy(h.begin(), h.end(), out.begin());
  return out;
}

// Count, descriptor and scrambled bytes of one table.
void PutTable(std::vector<uint8_t>& out, size_t count, std::u16string_view text) {
  std::vector<uint8_t> block;
  ApiScrambledText::TextEncode(block, text);
  PutU32(out, static_cast<uint32_t>(count));
  // One dimension here and lower bound 0 below are the values ReadBlock insists on; the field
  // order must match its offsets 4, 6 and 10.
  PutU16(out, 1);
  PutU32(out, static_cast<uint32_t>(block.size()));
  PutU32(out, 0);
  out.insert(out.end(), block.begin(), block.end());
}

// A name the tables can hold: no separator codes of the lists.
bool ListableName(std::u16string_view name) {
  // Either code inside a name would split it into extra entries or fields when the list is read
  // back.
  return name.find(u'\0') == std::u16string_view::npos &&
         name.find(u'\1') == std::u16string_view::npos;
}

// A numbered file, closed (a write abandoned) unless released.
class OpenNumber {
 public:
  explicit OpenNumber(int16_t n) : n_(n) {}
  ~OpenNumber() {
    if (n_ != 0) FileNumbers::Abandon(n_);
  }
  OpenNumber(const OpenNumber&) = delete;
  OpenNumber& operator=(const OpenNumber&) = delete;
  int16_t get() const { return n_; }
  bool Close() {
    // n_ is cleared before closing, so the destructor does not abandon a number that was already
    // closed.
    const int16_t n = n_;
    n_ = 0;
    return FileNumbers::Close(n);
  }

 private:
  int16_t n_;
};

}  // namespace

// Splits a stored name into the parts of a path below the target folder: sub\a.txt gives sub and
// a.txt. Absolute names, drive prefixes and dot parts are refused because they could lead outside
// that folder. On failure parts is empty.
bool ApiPakWrite::EntryParts(std::u16string_view name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == u'\\') return false;
  if (name.size() >= 2 && name[1] == u':') return false;
  // A slash separates folders on the native side, yet the split below knows just the backslash, so
  // it would pass unnoticed within a part.
  if (name.find(u'/') != std::u16string_view::npos || !ListableName(name)) return false;
  size_t start = 0;
  for (;;) {
    // For the last part find gives npos, which the min turns into the end of the name. A trailing
    // or doubled backslash produces an empty part and is refused.
    const size_t end = std::min(name.find(u'\\', start), name.size());
    const std::u16string_view c = name.substr(start, end - start);
    if (c.empty() || c == u"." || c == u"..") {
      parts.clear();
      return false;
    }
    parts.push_back(ToUtf8(c));
    if (end == name.size()) return true;
    start = end + 1;
  }
}

std::u16string ApiPakWrite::CreatePakFile(std::u16string_view Filename) {
  std::u16string F(Filename);
  RightRemove(F, u"\\");
  ExepathAddition(F);
  std::vector<std::u16string> files = GetFilesWithSubFolder(F, u"", 0, 0, u"");
  if (files.empty()) return {};
  std::vector<std::u16string> folders = GetFoldersWithSubFolder(F, 0, u"");
  // An empty name stands for the packed folder itself, so the folder table has an entry even
  // without subfolders; DecodePakFile skips it.
  if (folders.empty()) folders.emplace_back();
  // Must precede the measuring loop: offsets and bodies follow this order, and PakFileOpen's
  // binary search depends on it.
  ApiStrings::sortStr(files, false, 0, true);

  // The file list, with the pack's size checked before anything is written.
  std::vector<int64_t> lengths;
  std::u16string fileList, folderList;
  int64_t offset = 0;
  for (const std::u16string& name : files) {
    if (!ListableName(name)) RaiseError(kErrBadFileNumber);
    const int16_t n = FileNumbers::FreeFile();
    FileNumbers::OpenRead(n, NativePath(F + u"\\" + name));
    const int64_t length = FileNumbers::Length(n);
    FileNumbers::Close(n);
    if (length < 0) RaiseError(kErrPathFileAccess);
    if (length > std::numeric_limits<int32_t>::max()) RaiseError(kErrOverflow);
    fileList += name + u'\1' + DecimalText(offset) + u'\1' + DecimalText(length) + u'\0';
    lengths.push_back(length);
    // The 2 covers the zero bytes written after each body. Files of 10 and 5 bytes get offsets 0
    // and 12, and the bodies take 19 bytes in all.
    offset += length + 2;
    if (offset > std::numeric_limits<int32_t>::max()) RaiseError(kErrOverflow);
  }
  for (const std::u16string& f : folders) {
    if (!ListableName(f)) RaiseError(kErrBadFileNumber);
    folderList += f + u'\0';
  }
  std::vector<uint8_t> head;
  // A position of 0 fails ReadPakTable, so a pack left unfinished at this stage is not accepted by
  // readers.
  const std::array<uint8_t, 12> blank = Header(0);
  head.assign(blank.begin(), blank.end());
  PutTable(head, files.size(), fileList);
  PutTable(head, folders.size(), folderList);
  if (static_cast<int64_t>(head.size()) + offset > std::numeric_limits<int32_t>::max())
    RaiseError(kErrOverflow);
  // Positions count from 1, so a head of 120 bytes puts the first body at 121.
  const auto dataStart = static_cast<int32_t>(head.size() + 1);

  const std::u16string pak = F + u".pak";
  OpenNumber out(FileNumbers::FreeFile());
  FileNumbers::OpenWrite(out.get(), NativePath(pak));
  if (!FileNumbers::Put(out.get(), 1, head.data(), head.size())) RaiseError(kErrPathFileAccess);
  std::vector<uint8_t> buf(kChunk);
  for (size_t i = 0; i < files.size(); ++i) {
    OpenNumber in(FileNumbers::FreeFile());
    FileNumbers::OpenRead(in.get(), NativePath(F + u"\\" + files[i]));
    // The measured length counts, not the present one, because the list already written promises
    // it. Bytes added to the file since then are left out.
    int64_t left = lengths[i];
    int64_t pos = 1;
    while (left > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(left, kChunk));
      // A file that shrank since it was measured fails the pack.
      if (FileNumbers::Get(in.get(), pos, buf.data(), want) != want) RaiseError(kErrPathFileAccess);
      if (!FileNumbers::Put(out.get(), 0, buf.data(), want)) RaiseError(kErrPathFileAccess);
      left -= static_cast<int64_t>(want);
      pos += static_cast<int64_t>(want);
    }
    in.Close();
    const uint8_t zeros[2] = {0, 0};
    if (!FileNumbers::Put(out.get(), 0, zeros, 2)) RaiseError(kErrPathFileAccess);
  }
  const std::array<uint8_t, 12> real = Header(dataStart);
  if (!FileNumbers::Put(out.get(), 1, real.data(), real.size())) RaiseError(kErrPathFileAccess);
  // Closing can fail too, so the pack's name is returned only once it has succeeded.
  if (!out.Close()) RaiseError(kErrPathFileAccess);
  return pak;
}

std::u16string ApiPakWrite::DecodePakFile(std::u16string_view Filename,
                                          std::u16string_view SrcPakFileName) {
  std::u16string src(SrcPakFileName);
  ExepathAddition(src);
  if (!DirFile(src)) return {};
  std::u16string D(Filename);
  RightRemove(D, u"\\");
  ExepathAddition(D);
  if (!DirFolder(D)) MakeDir(D);
  if (!DirFolder(D)) return {};

  OpenNumber in(FileNumbers::FreeFile());
  FileNumbers::OpenRead(in.get(), NativePath(src));
  // The lambdas use this plain copy of the number, while in keeps ownership and must stay open
  // until the last body is read.
  const int16_t n = in.get();
  const ReadAt read = [n](int64_t offset, void* dst, size_t len) {
    return FileNumbers::Get(n, offset + 1, dst, len);
  };
  PakTable table;
  // Unlike LoadPakTable, which quietly does without a bad pack, this raises an error. Success also
  // means each body lies within the file.
  if (!ReadPakTable(read, FileNumbers::Length(n), table)) RaiseError(kErrPathFileAccess);

  // Every name is checked before anything is written.
  std::vector<std::vector<std::string>> folderParts, fileParts;
  for (const std::u16string& f : table.folders) {
    if (f.empty()) continue;  // the packed folder itself
    folderParts.emplace_back();
    if (!EntryParts(f, folderParts.back())) RaiseError(kErrBadFileNumber);
  }
  for (const PakEntry& e : table.files) {
    // One element per file, in table order, so the writing loop can pair both lists by index.
    // folderParts skips empty names and has no such pairing.
    fileParts.emplace_back();
    if (!EntryParts(e.name, fileParts.back())) RaiseError(kErrBadFileNumber);
  }

  const std::string base = NativePath(D);
  for (const std::vector<std::string>& parts : folderParts)
    if (!MakeFoldersBeneath(base, parts)) RaiseError(kErrPathFileAccess);
  std::vector<uint8_t> buf(kChunk);
  for (size_t i = 0; i < table.files.size(); ++i) {
    const PakEntry& e = table.files[i];
    // Passes one body to the sink in chunks, 100000 bytes as 65536 and then 34464. A short read or
    // a refusing sink gives false; an empty body gives true without calling the sink.
    const auto fill = [&](const ByteSink& sink) {
      int64_t left = e.length;
      int64_t pos = e.start;
      while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, kChunk));
        if (FileNumbers::Get(n, pos, buf.data(), want) != want) return false;
        if (!sink(buf.data(), want)) return false;
        left -= static_cast<int64_t>(want);
        pos += static_cast<int64_t>(want);
      }
      return true;
    };
    if (!WriteFileBeneath(base, fileParts[i], fill)) RaiseError(kErrPathFileAccess);
  }
  in.Close();
  return D;
}

}  // namespace tw
