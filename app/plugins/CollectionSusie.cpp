/*
 * Registers plug-in modules as clsSusie members and offers a picture to them until one takes it.
 * Add loads a module, refuses unsuitable ones and inserts it by its fault count, so SetFile, which
 * walks from the front, meets the less faulty ones first. Positions are 1-based outside and
 * 0-based in members_, and 0 means no hit. The settings store carries a journal of the call in
 * progress, fault counts per module and file dates; RecoverInterruptedCall turns a leftover
 * journal into counts before members are ordered.
 */
#include "plugins/CollectionSusie.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "plugins/mdSPI.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {

namespace {

constexpr std::u16string_view kCallLog = u"SPI_CALLLOG";
constexpr std::u16string_view kDates = u"SPI_DATETIME";

std::u16string ErrorSection(const std::u16string& module) { return module + u"_SPI_ERRORLOG"; }
std::u16string TimeText(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return FromUtf8(buf);
}

// A missing count starts from 0, so a first fault stores "1".
void AddCount(const std::u16string& section, const std::u16string& key) {
  const int64_t n = mdSPI::NumberOf(mdSPI::GetSPISetting(mdSPI::kAppName, section, key, u"0"));
  mdSPI::SaveSPISetting(mdSPI::kAppName, section, key, DecimalText(n + 1));
}

bool EndsWithSpi(const std::string& name) {
  if (name.size() < 4) return false;
  return name[name.size() - 4] == '.' && (name[name.size() - 3] | 0x20) == 's' &&
         (name[name.size() - 2] | 0x20) == 'p' && (name[name.size() - 1] | 0x20) == 'i';
}

}  // namespace

std::u16string CollectionSusie::FileDateText(std::u16string_view path) {
  struct stat st {};
  const std::string native = NativePath(path);
  if (native.empty() || stat(native.c_str(), &st) != 0) return {};
  return TimeText(st.st_mtime);
}

// A module name still in the journal is taken as a call that did not end.
void CollectionSusie::RecoverInterruptedCall() {
  try {
    const std::u16string spi = mdSPI::GetSPISetting(mdSPI::kAppName, kCallLog, u"SPI");
    if (spi.empty()) return;
    const std::u16string fn = mdSPI::GetSPISetting(mdSPI::kAppName, kCallLog, u"Function");
    // The journal is blanked before counting, so a failure further on can't count the same call
    // twice.
    for (auto key : {u"SPI", u"Function", u"File"})
      mdSPI::SaveSPISetting(mdSPI::kAppName, kCallLog, key, u"");
    AddCount(ErrorSection(spi), fn);
    AddCount(ErrorSection(spi), u"Total");
    mdSPI::DeleteSPISetting(mdSPI::kAppName, kCallLog);
  } catch (...) {
  }
}

CollectionSusie::CollectionSusie(std::unique_ptr<spi::Loader> loader) {
  RecoverInterruptedCall();
  if (!loader) throw SusieError{spierr::kNoLoader, spierr::Text(spierr::kNoLoader)};
  loader_ = std::move(loader);
}

CollectionSusie::~CollectionSusie() {
  members_.clear();
  loader_.reset();
}

int32_t CollectionSusie::Find(std::u16string_view key) const {
  for (size_t i = 0; i < members_.size(); ++i)
    if (CompareTextNoCase(members_[i]->ModuleFile(), key) == 0) return static_cast<int32_t>(i);
  return -1;
}

bool CollectionSusie::Add(std::u16string_view varDllName, std::u16string_view mvarTag,
                          bool PicturePluginOnly) {
  try {
    const int32_t c = count();
    // The key is the file name without its folder, so modules of the same name in two folders
    // count as duplicates.
    const std::u16string key = mdSPI::GetFileName(varDllName);
    // A name already present is never loaded a second time.
    if (Find(key) >= 0) {
      error_string_ = u"同じ名前のSPIファイルが登録されています: " + std::u16string(varDllName);
      return false;
    }
    auto o = std::make_unique<clsSusie>(*loader_);
    o->Tag = std::u16string(mvarTag);
    o->SetAutoUnload(auto_unload_);
    o->SetDllName(varDllName);
    if (o->DllStyle() == 255 || (o->DllStyle() == 1 && PicturePluginOnly)) {
      error_string_ = o->DllStyle() == 255 ? o->ErrorString() : spierr::Text(spierr::kNotPlugin);
      return false;
    }
    if (auto_unload_) o->UnloadDLL();
    try {
      // A changed file date wipes the module's fault counts. With no date on record the present
      // time stands in, which as a rule differs from the file's, so counts left under that name go
      // too. This runs before the position is chosen, which reads those counts.
      const std::u16string recorded =
          mdSPI::GetSPISetting(mdSPI::kAppName, kDates, key, TimeText(std::time(nullptr)));
      const std::u16string now = FileDateText(varDllName);
      mdSPI::SaveSPISetting(mdSPI::kAppName, kDates, key, now);
      if (recorded != now) mdSPI::DeleteSPISetting(mdSPI::kAppName, ErrorSection(key));
    } catch (...) {
    }
    size_t at = members_.size();
    if (c > 0) {
      const int32_t t = o->ErrorCount(u"Total");
      // The new member goes before the first one whose count is at least its own: with counts 0, 2
      // and 5, a total of 2 lands at index 1. Members with an empty DLL name are passed over.
      for (size_t p = 0; p < members_.size(); ++p) {
        if (!members_[p]->DllName().empty() && members_[p]->ErrorCount(u"") >= t) {
          at = p;
          break;
        }
      }
    }
    members_.insert(members_.begin() + static_cast<ptrdiff_t>(at), std::move(o));
    error_string_.clear();
    mdSPI::DebugTrace(count());
    return true;
  } catch (...) {
    return false;
  }
}

void CollectionSusie::Remove(int32_t position) {
  if (position < 1 || position > count()) RaiseError(kErrSubscript);
  // Destroys the member, so pointers to it got from Item dangle, and later positions move down by
  // one.
  members_.erase(members_.begin() + (position - 1));
  mdSPI::DebugTrace(count());
}

void CollectionSusie::Remove(std::u16string_view key) {
  const int32_t i = Find(key);
  if (i < 0) RaiseError(kErrSubscript);
  Remove(i + 1);
}

void CollectionSusie::RemoveAll() {
  while (!members_.empty()) Remove(count());
}

clsSusie* CollectionSusie::Item(int32_t position) const {
  if (position < 1 || position > count()) return nullptr;
  return members_[static_cast<size_t>(position - 1)].get();
}

clsSusie* CollectionSusie::Item(std::u16string_view key) const {
  const int32_t i = Find(key);
  return i < 0 ? nullptr : members_[static_cast<size_t>(i)].get();
}

int16_t CollectionSusie::AddSPI(std::u16string_view strSPIFolder, bool PicturePluginOnly,
                                const std::function<void(const std::u16string&)>& frmInfo,
                                std::u16string_view mvarTag) {
  RecoverInterruptedCall();
  int32_t n = count();
  const std::string native = NativePath(strSPIFolder);
  if (native.empty() || !NativeIsFolder(native)) return static_cast<int16_t>(count());
  std::vector<std::string> names;
  if (DIR* dir = opendir(native.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (EndsWithSpi(name)) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order; sorting makes the order of registration, and so of ties,
  // repeatable.
  std::sort(names.begin(), names.end());
  std::u16string folder(strSPIFolder);
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  for (const std::string& name : names) {
    const std::u16string u = FromUtf8(name);
    if (frmInfo) frmInfo(u"登録中：" + u);
    Add(folder + u, mvarTag, PicturePluginOnly);
    // n starts from the members present and rises with each file tried. With 45 members, the sixth
    // file makes 51 and turns auto-unload on for the members so far; later ones get it in Add.
    ++n;
    if (!auto_unload_ && n > 50) {
      auto_unload_ = true;
      for (auto& m : members_) m->SetAutoUnload(true);
    }
  }
  return static_cast<int16_t>(count());
}

// FileType 0 takes a path, 1 the decimal text of a local memory handle. The answer is the 1-based
// position of the member that took the file, or 0. Requests refused by the first checks leave
// last_hit_ as it was.
int16_t CollectionSusie::SetFile(std::u16string_view strFile, int32_t FileType, int32_t FirstIndex,
                                 std::u16string_view strIsSupported) {
  const std::u16string file(strFile);
  if (FileType != 0 && FileType != 1) return 0;
  if (FileType == 1 && !mdSPI::IsNumeric(file)) return 0;
  if (file.find_first_of(u"?*") != std::u16string::npos) return 0;
  if (FileType == 1 && !mdSPI::IsLocalHandle(mdSPI::NumberOf(file))) return 0;
  if (FileType == 0 && !NativeIsFile(NativePath(file))) return 0;
  // The detected kind gives a second name to match: for "photo.dat" with answer 1, "*.PNG" is
  // compared as text with each pattern, so a wrong extension does not hide the plug-in.
  std::u16string detected;
  if (FileType == 0) {
    switch (spi::GetFileInformation(file)) {
      case 0: detected = u"*.BMP"; break;
      case 1: detected = u"*.PNG"; break;
      case 2: detected = u"*.JPG"; break;
      case 3: detected = u"*.GIF"; break;
      case 16: detected = u"*.LZH"; break;
      case 17: detected = u"*.ZIP"; break;
      default: break;
    }
  }
  std::u16string name;
  if (FileType == 0) name = mdSPI::UCase(mdSPI::GetFileName(file));
  else if (!strIsSupported.empty()) name = mdSPI::UCase(mdSPI::GetFileName(strIsSupported));
  int32_t result = 0;
  // The mode is set before the file, and success is read back: a member that kept the name took
  // the file.
  auto give = [&](clsSusie& m) {
    m.IsSupportedFileName = std::u16string(strIsSupported);
    m.SetFileMode(FileType);
    m.SetFile(file);
    return m.file() == file;
  };
  if (!members_.empty()) {
    // The last hit is tried first, without a pattern check. The range test covers 0 and a position
    // past the end after removals.
    if (last_hit_ >= 1 && last_hit_ <= count()) {
      if (give(*members_[static_cast<size_t>(last_hit_ - 1)])) return static_cast<int16_t>(last_hit_);
    }
    for (int32_t i = 1; i <= count() && result == 0; ++i) {
      if (i < FirstIndex) continue;
      clsSusie& m = *members_[static_cast<size_t>(i - 1)];
      for (int16_t j = 1; j <= 32; ++j) {
        if (j > 1 && m.FileType(j).empty()) break;
        const std::u16string pattern = mdSPI::UCase(m.FileType(j));
        const bool match =
            mdSPI::Like(name, pattern) || (!detected.empty() && mdSPI::Like(detected, pattern));
        if (match && m.FileSupported(file, FileType) == 1 && give(m)) {
          result = i;
          break;
        }
        if (m.AutoUnload()) m.UnloadDLL();
      }
    }
    if (auto_unload_)
      for (auto& m : members_) m->UnloadDLL();
    // Second pass: patterns are ignored and each member from FirstIndex on is simply offered the
    // file.
    if (result == 0 && scan_all_) {
      for (int32_t i = 1; i <= count(); ++i) {
        if (i < FirstIndex) continue;
        clsSusie& m = *members_[static_cast<size_t>(i - 1)];
        if (give(m)) {
          result = i;
          break;
        }
        if (m.AutoUnload()) m.UnloadDLL();
        if (auto_unload_ && i % 10 == 0)
          for (auto& o : members_) o->UnloadDLL();
      }
      if (auto_unload_)
        for (auto& m : members_) m->UnloadDLL();
    }
  }
  last_hit_ = result;
  return static_cast<int16_t>(last_hit_);
}

int16_t CollectionSusie::Compact() {
  // Backwards, so a removal doesn't shift positions still to be visited.
  for (int32_t i = count(); i >= 1; --i)
    if (members_[static_cast<size_t>(i - 1)]->DllName().empty()) Remove(i);
  return static_cast<int16_t>(count());
}

int16_t CollectionSusie::GetInMemorySPI() {
  int16_t n = 0;
  for (auto& m : members_)
    if (!m->DllName().empty() && loader_->GetModuleHandle(m->DllName()) != 0) ++n;
  return n;
}

void CollectionSusie::UnloadFile() {
  for (auto& m : members_) {
    m->SetFileMode(0);
    m->SetFile(u"");
  }
}

// Captions and patterns alternate between bars. Two members with "*.PNG" and "*.GIF" make the
// all-supported pattern "*.BMP;*.PNG;*.GIF" and add one entry each.
std::u16string CollectionSusie::GetCommonDialogString() {
  std::u16string all, entries;
  for (auto& m : members_) {
    const std::u16string p = m->FileType(0);
    if (p.empty()) continue;
    if (!all.empty()) all += u";";
    all += p;
    entries += mdSPI::GetFileTitle(m->DllName()) + u"(" + p + u")|" + p + u"|";
  }
  return u"すべてのファイル(*.*)|*.*|すべての対応ファイル|*.BMP;" + all + u"|BMPファイル(*.BMP)|*.BMP|" +
         entries;
}

}  // namespace tw
