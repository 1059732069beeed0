// The plug-in object's archive members: entry count, names, records and
// extraction to a file or to a local-memory block.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "plugins/LocalMemory.h"
#include "plugins/clsSusie.h"
#include "plugins/mdSPI.h"
#include "util/ApiPaths.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {

namespace {

// Ends a member early with a class error number and its text; the public members below catch it
// and turn it into their own failure value.
[[noreturn]] void Raise(uint32_t n) { throw SusieError{n, spierr::Text(n)}; }
// Stride of the archive block: record n starts at (n - 1) * kRecord.
constexpr size_t kRecord = sizeof(SpiFileInfo);

// Reads one 200-byte text field: the path sits at 24 and the name right behind it at 224. There is
// no bounds check here, so callers must have made sure the whole record lies inside its block.
std::u16string RecordText(const uint8_t* rec, size_t at) {
  return mdSPI::PluginText(reinterpret_cast<const char*>(rec) + at, 200, 200);
}

// An entry may only name a place below the target folder: no "..", no
// leading separator, no drive, and no separator in the name.
bool SafeEntry(const std::u16string& path, const std::u16string& name) {
  auto bad_part = [](std::u16string_view s) { return s == u".." || s == u"."; };
  // An empty name is refused as well, since the target would then be the folder itself.
  if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || bad_part(name))
    return false;
  if (path.empty()) return true;
  // A colon is refused anywhere in the path, so "C:x" fails like "C:\x".
  if (path[0] == u'\\' || path[0] == u'/' || path.find(u':') != std::u16string::npos) return false;
  size_t from = 0;
  // Walks the parts between separators of either kind: "a\..\b" yields "a", then "..", and is
  // refused there. Empty parts, as after a trailing separator, pass; the substr at the very end of
  // the text is still valid.
  while (from <= path.size()) {
    const size_t sep = path.find_first_of(u"\\/", from);
    const std::u16string_view part =
        std::u16string_view(path).substr(from, sep == std::u16string::npos ? std::u16string::npos : sep - from);
    if (bad_part(part)) return false;
    if (sep == std::u16string::npos) break;
    from = sep + 1;
  }
  return true;
}

// The last name of a file-system name.
std::string LeafOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

// An entry's folder below the extraction folder, opened (and made) one
// name at a time without following a link.
class EntryFolder {
 public:
  // Only turns both names into file-system form; nothing is opened until Open. The folder must
  // begin with the base as text, or Open refuses it.
  EntryFolder(const std::u16string& base, const std::u16string& folder)
      : base_(NativePath(base)), folder_(NativePath(folder)) {}
  ~EntryFolder() {
    if (fd_ >= 0) close(fd_);
  }
  // Copies are ruled out because two objects would close the same descriptor.
  EntryFolder(const EntryFolder&) = delete;
  EntryFolder& operator=(const EntryFolder&) = delete;

  // Opens the base by its name and hands the rest over as single names: base "/out/" with folder
  // "/out/a//b/" gives the parts "a" and "b". IsLink and Write need a successful Open first, as
  // they work relative to fd_.
  bool Open() {
    if (base_.empty() || folder_.size() < base_.size() ||
        folder_.compare(0, base_.size(), base_) != 0)
      return false;
    // Without O_NOFOLLOW the base itself may be reached through a link; the restriction starts
    // with the parts below it.
    const int top = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return false;
    std::vector<std::string> parts;
    size_t from = base_.size();
    while (from < folder_.size()) {
      size_t slash = folder_.find('/', from);
      if (slash == std::string::npos) slash = folder_.size();
      if (slash > from) parts.push_back(folder_.substr(from, slash - from));
      from = slash + 1;
    }
    // top is closed on success and on failure alike, so OpenFoldersAt has to give back a
    // descriptor of its own, even when parts is empty.
    fd_ = platform::OpenFoldersAt(top, parts);
    close(top);
    return fd_ >= 0;
  }
  // AT_SYMLINK_NOFOLLOW looks at the name itself and not at what it points to. A name that does
  // not exist yet gives false, so new files pass.
  bool IsLink(const std::string& leaf) const {
    struct stat st{};
    return fstatat(fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }
  // Writes the file through a new file renamed into place (a link of that
  // name would be replaced, not followed); false when the write fails.
  bool Write(const std::string& leaf, const void* data, size_t size) const {
    // Null data is accepted only with size 0, which lets an empty entry become an empty file.
    // Commit is reached only after OpenAt and Write have both succeeded.
    if (leaf.empty() || (data == nullptr && size > 0)) return false;
    platform::SafeFile file;
    return file.OpenAt(fd_, leaf) && file.Write(data, size) && file.Commit();
  }

 private:
  std::string base_, folder_;
  int fd_ = -1;
};

}  // namespace

// Gives -1 when there is no archive block, which keeps that case apart from a block of 0 bytes.
int64_t clsSusie::ArchiveBlockSize() const {
  return mdSPI::IsLocalHandle(archive_handle_) ? static_cast<int64_t>(local::Size(archive_handle_)) : -1;
}

// The index counts from 1 and is not checked: index 3 gives the address 2 * kRecord into the
// block. Callers compare the index with ArchiveBlockSize first.
const uint8_t* clsSusie::ArchiveRecord(int32_t index) const {
  return archive_address_ + static_cast<size_t>(index - 1) * kRecord;
}

// The order decides which error is reported: a missing plug-in comes before a missing file. By
// mode, either the file name or the memory handle has to be present.
void clsSusie::RequireFile() {
  if (dll_name_.empty()) Raise(spierr::kNotRegistered);
  if (file_mode_ == 0 && file_.empty()) Raise(spierr::kNoFile);
  if (file_mode_ == 1 && memory_handle_ == 0) Raise(spierr::kBadHandle);
}

int32_t clsSusie::FileNumber() {
  try {
    RequireFile();
    // A style 0 plug-in holds one picture per file, a style 1 plug-in gives the count worked out
    // when the file was set, and other styles have none.
    if (dll_style_ == 0) return 1;
    if (dll_style_ == 1) return file_number_;
    return 0;
  } catch (const SusieError& e) {
    Record(e, u"Prpperty Get FileNumber");
    return 0;
  }
}

std::u16string clsSusie::files(int32_t Index) {
  try {
    if (file_mode_ == 0 && file_.empty()) Raise(spierr::kNoFile);
    if (file_mode_ == 1 && memory_handle_ == 0) Raise(spierr::kBadHandle);
    if (dll_style_ != 1) Raise(spierr::kMethodUnsupported);
    if (Index <= 0) Raise(spierr::kBadIndex);
    const int64_t size = ArchiveBlockSize();
    // Without a block the name is empty and no error is recorded, unlike the cases that raise.
    if (size < 0) return {};
    // The whole record must fit, so Index 3 needs at least 3 * kRecord bytes. The product is taken
    // in 64 bits, where a large Index cannot overflow.
    if (size < static_cast<int64_t>(Index) * static_cast<int64_t>(kRecord)) Raise(spierr::kBadSize);
    const uint8_t* rec = ArchiveRecord(Index);
    return mdSPI::AddPathSeparator(RecordText(rec, 24)) + RecordText(rec, 224);
  } catch (const SusieError& e) {
    Record(e, u"Property Get Files(" + DecimalText(Index) + u")");
    return {};
  }
}

int32_t clsSusie::GetExpandFileList(std::vector<std::u16string>& FileList) {
  try {
    RequireFile();
    if (dll_style_ != 1) Raise(spierr::kMethodUnsupported);
    const int32_t n = FileNumber();
    if (n <= 0) return n;
    std::vector<std::u16string> list;
    // files() handles its own failures and then gives "", so the list still gets n items and entry
    // i stays at position i - 1. The caller's list is replaced only once all names are in.
    for (int32_t i = 1; i <= n; ++i) list.push_back(files(i));
    FileList = std::move(list);
    return n;
  } catch (const SusieError& e) {
    error_string_ = e.description;
    error_function_ = u"GetExpandFileList";
    return -1;
  }
}

// A numeric key is taken as a position and answered from the archive block; other text is passed
// to the plug-in as an entry name. An entry whose name is a plain number can therefore be reached
// only by position. The three outputs are written only on success.
int16_t clsSusie::GetEachFileInfo(std::u16string_view key, SpiFileInfo& FileInfoRet,
                                  std::u16string& name, std::u16string& path) {
  const std::u16string k(key);
  const std::u16string name_in = name, path_in = path;
  try {
    RequireFile();
    if (dll_style_ != 1) Raise(spierr::kMethodUnsupported);
    if (mdSPI::IsNumeric(k)) {
      const int64_t i = mdSPI::NumberOf(k);
      // Keeps i within 1 to file_number_, so the product below cannot overflow 64 bits and the
      // cast to int32_t loses nothing.
      if (i < 1 || i > file_number_) Raise(spierr::kBadIndex);
      const int64_t size = ArchiveBlockSize();
      if (size < 0) Raise(spierr::kBadHandle);
      if (size < i * static_cast<int64_t>(kRecord)) Raise(spierr::kBadSize);
      const uint8_t* rec = ArchiveRecord(static_cast<int32_t>(i));
      std::memcpy(&FileInfoRet, rec, kRecord);
      path = RecordText(rec, 24);
      name = RecordText(rec, 224);
      return 0;
    }
    if (k.empty()) {
      error_string_ =
          u"ERROR(GetEachFileInfo):ファイルのインデックスまたはアーカイバ内のファイル名が指定されていません。";
      return -1;
    }
    const uint32_t m = hDll();
    if (m == 0) Raise(spierr::kNotRegistered);
    SpiFileInfo rec{};
    spi::Source s = FileSource(0);
    const std::string entry = ToUtf8(k);
    // The entry asked for by name; bit 0 (the source's kind) is the
    // loader's to set.
    constexpr uint32_t kEntryInfoFlag = 135;
    const int32_t a = Call(u"GetFileInfo", u"GetFileInfo",
                           [&] { return loader_.GetFileInfo(m, s, kEntryInfoFlag, entry, rec); });
    // The plug-in's own answer is handed on as the result, and rec is dropped so that FileInfoRet
    // stays as it was.
    if (a != 0) {
      error_string_ = u"ERROR(GetEachFileInfo):SPI関数 GetFileInfo Return " + DecimalText(a);
      return static_cast<int16_t>(a);
    }
    FileInfoRet = rec;
    path = RecordText(reinterpret_cast<const uint8_t*>(&rec), 24);
    name = RecordText(reinterpret_cast<const uint8_t*>(&rec), 224);
    return 0;
  } catch (const SusieError& e) {
    Record(e, u"GetEachFileInfo(" + k + u", FileInfoRet, " + name_in + u", " + path_in + u")");
    // Adding 0x7FFC0000 wraps around 32 bits and leaves the small part of a class number:
    // 0x80040026 becomes 0x26, or 38. DecodeArchive adds 0x80040000 to get the full number back.
    return static_cast<int16_t>(e.number + 0x7FFC0000u);
  }
}

int32_t clsSusie::DecodeArchive(std::u16string_view key, int32_t mode, int32_t output,
                                SpiProgressCallback callback, bool usePath,
                                std::u16string_view folder) {
  const std::u16string k(key), f(folder);
  try {
    if (file_mode_ == 0 && file_.empty()) Raise(spierr::kNoFile);
    if (file_mode_ == 1 && memory_handle_ == 0) Raise(spierr::kBadHandle);
    if (dll_style_ != 1) Raise(spierr::kMethodUnsupported);
    const uint32_t m = hDll();
    if (m == 0) Raise(spierr::kNotRegistered);
    if (mode == 0) {
      const int32_t n = FileNumber();
      // Finds the entry by its full path and name without regard to case, then runs the call again
      // in mode 1 with its position. With equal names the first one wins.
      for (int32_t i = 1; i <= n; ++i) {
        if (CompareTextNoCase(files(i), k) == 0)
          return DecodeArchive(DecimalText(i), 1, output, callback, false, f);
      }
      return 0;
    }
    // Mode 2 (by position) is left open: refused like any other mode.
    if (mode != 1 || !mdSPI::IsNumeric(k)) Raise(spierr::kBadParameter);
    SpiFileInfo rec{};
    std::u16string name, path;
    const int16_t s = GetEachFileInfo(k, rec, name, path);
    // Rebuilds the class number from the short result, so 38 becomes 0x80040026 again, and keeps
    // the text GetEachFileInfo left.
    if (s != 0) throw SusieError{static_cast<uint32_t>(s) + 0x80040000u, error_string_};
    if (name.empty()) throw SusieError{spierr::kNoLoader, u""};
    // Must come before MakePath and EntryFolder, so that a refused entry leaves no folder behind.
    if (!SafeEntry(path, name)) Raise(spierr::kSaveFailed);
    std::u16string base = f.empty() ? ApiPaths::GetExepath() : f;
    if (base.empty() || base.back() != u'\\') base += u'\\';
    std::u16string target = base;
    // With base "D:\out\", path "a\b" and name "c.bmp", target becomes "D:\out\a\b\" and, further
    // down, "D:\out\a\b\c.bmp".
    if (usePath && !path.empty()) target += path;
    // The entry's own folder is made too, not only its parent.
    if (target.back() != u'\\') target += u'\\';
    // Makes only the chosen base; the folders below it are left to EntryFolder, which goes down
    // one name at a time.
    if (!mdSPI::MakePath(base)) Raise(spierr::kSaveFailed);
    const std::u16string targetFolder = target;
    target += name;
    // Below the chosen folder nothing is followed: an entry whose path
    // meets a link, or whose name is one, is refused.
    EntryFolder into(base, targetFolder);
    if (!into.Open()) Raise(spierr::kSaveFailed);
    const std::string leaf = LeafOf(NativePath(target));

    spi::Source src;
    SpiHandle out = 0;
    int32_t r;
    if (file_mode_ == 1) {
      const size_t size = local::Size(memory_handle_);
      // A plug-in's record is not taken at its word: the packed bytes must end inside the memory
      // block. The sum is taken in 64 bits so that it cannot wrap.
      if (static_cast<uint64_t>(rec.position) + rec.compsize > size) Raise(spierr::kBadSize);
      src.memory = true;
      src.data = static_cast<const uint8_t*>(local::Lock(memory_handle_)) + rec.position;
      src.size = rec.compsize;
      // First try: the plug-in is asked to unpack into a memory block that comes back in out. Only
      // if that yields nothing is it asked, further down, to write the file itself.
      r = Call(u"GetFileMM", u"GetFile",
               [&] { return loader_.GetFile(m, src, 0x101, "", out, callback); });
      local::Unlock(memory_handle_);
    } else {
      src = FileSource(rec.position);
      r = Call(u"GetFileSM", u"GetFile",
               [&] { return loader_.GetFile(m, src, 0x100, "", out, callback); });
    }
    if (r == 0 && out != 0) {
      if (!mdSPI::IsLocalHandle(out)) return -1;
      // The block now belongs to the caller, who has to free it.
      if (output == 1) return static_cast<int32_t>(out);
      if (into.IsLink(leaf)) {
        mdSPI::FreeLocal(out);
        Raise(spierr::kSaveFailed);
      }
      // The result is 0 for a written file and 1 for a failed write; the block is unlocked and
      // freed in both cases.
      const void* p = local::Lock(out);
      const int32_t w = into.Write(leaf, p, local::Size(out)) ? 0 : 1;
      local::Unlock(out);
      mdSPI::FreeLocal(out);
      return w;
    }
    mdSPI::FreeLocal(out);
    // The plug-in is about to create the file by path and not through the opened folder, so the
    // link test has to come before the call.
    if (into.IsLink(leaf)) Raise(spierr::kSaveFailed);
    const std::string dest = NativePath(targetFolder);
    SpiHandle none = 0;
    if (file_mode_ == 1) {
      // The block was unlocked after the first try, so its address is taken anew; src keeps its
      // size and kind.
      src.data = static_cast<const uint8_t*>(local::Lock(memory_handle_)) + rec.position;
      r = Call(u"GetFileMS", u"GetFile",
               [&] { return loader_.GetFile(m, src, 1, dest, none, callback); });
      local::Unlock(memory_handle_);
    } else {
      r = Call(u"GetFileSS", u"GetFile",
               [&] { return loader_.GetFile(m, src, 0, dest, none, callback); });
    }
    // The caller wanted memory but the plug-in could only write a file, so the file is read back
    // into a block that the caller then owns. This relies on the plug-in having used the entry's
    // own name; the file stays on disk.
    if (output == 1 && r == 0) {
      void* p = spi::LoadFile(target);
      const SpiHandle h = local::HandleOf(p);
      if (h == 0) return 0;
      local::Unlock(h);
      return static_cast<int32_t>(h);
    }
    return r;
  } catch (const SusieError& e) {
    Record(e, u"DecodeArchive(" + k + u", " + DecimalText(mode) + u", " + DecimalText(output) + u", " +
                  DecimalText(static_cast<int64_t>(reinterpret_cast<uintptr_t>(callback))) + u", " + f + u")");
    return 0;
  }
}

}  // namespace tw
