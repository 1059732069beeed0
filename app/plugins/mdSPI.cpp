/*
 * Keeps plug-in settings as text slots in one process-wide store, builds the picture plug-in
 * collection, and supplies helpers for local-memory handles, backslash paths and text. Opening a
 * settings file replaces the store; reads, saves and deletes then touch memory alone, and closing
 * writes the slots back. Used without being opened, the store starts empty and is never written to
 * a file. To build a collection, a loader is obtained, told its admitted folders and handed over
 * before any folder is scanned; ReadPicture then asks that collection which member decodes a file.
 */
#include "plugins/mdSPI.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cwctype>

#include "plugins/CollectionSusie.h"
#include "plugins/LocalMemory.h"
#include "plugins/SpiHostProcess.h"
#include "platform/process.h"
#include "util/CApi.h"
#include "util/PSSData.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::mdSPI {
namespace {

// Each used slot of tree holds one entry as section, key and value joined by CR LF. An empty file
// name means the store lives in memory only.
struct Store {
  std::unique_ptr<PSSData> tree;
  std::u16string file;
};
Store& S() {
  static Store store;
  return store;
}

struct Entry {
  std::u16string section, key, value;
};
// Cuts at the first two CR LF pairs only, so a value may itself contain line breaks while a
// section or key may not. A missing part stays empty.
Entry Split(const std::u16string& s) {
  Entry e;
  const size_t a = s.find(u"\r\n");
  if (a == std::u16string::npos) {
    e.section = s;
    return e;
  }
  e.section = s.substr(0, a);
  const size_t b = s.find(u"\r\n", a + 2);
  if (b == std::u16string::npos) {
    e.key = s.substr(a + 2);
    return e;
  }
  e.key = s.substr(a + 2, b - a - 2);
  e.value = s.substr(b + 2);
  return e;
}

// Creates the tree on demand, so the setting calls also work before OpenSPISetting and after
// CloseSPISetting.
PSSData& Tree() {
  Store& s = S();
  if (!s.tree) s.tree = std::make_unique<PSSData>();
  return *s.tree;
}

// An empty factory makes MakeLoader fall back to the helper process.
LoaderFactory& Factory() {
  static LoaderFactory f;
  return f;
}

}  // namespace

// Drops the entries held so far without saving them; call CloseSPISetting first to keep them.
void OpenSPISetting(std::u16string_view FileName) {
  Store& s = S();
  s.tree = std::make_unique<PSSData>();
  s.file = std::u16string(FileName);
  if (!s.file.empty()) {
    try {
      // A failed load may leave a partly filled tree, so it is replaced by an empty one. The file
      // name stays, and closing will write to it.
      if (s.tree->DataLoad(s.file, false) != 0) s.tree = std::make_unique<PSSData>();
    } catch (...) {
      s.tree = std::make_unique<PSSData>();
    }
  }
}

// A failed save is swallowed, and the entries are dropped either way. Clearing the name keeps
// later settings from reaching the old file.
void CloseSPISetting() {
  Store& s = S();
  if (s.tree && !s.file.empty()) {
    try {
      s.tree->DataSave(s.file, false, 0);
    } catch (...) {
    }
  }
  s.tree.reset();
  s.file.clear();
}

std::u16string GetSPISetting(std::u16string_view, std::u16string_view Section,
                             std::u16string_view Key, std::optional<std::u16string_view> Default) {
  PSSData& t = Tree();
  for (int32_t i = 0; i < t.GetDataCount(); ++i) {
    const std::u16string s = t.Data(i);
    if (s.empty()) continue;
    Entry e = Split(s);
    // The first match wins; SaveSPISetting keeps pairs unique by overwriting the entry it finds.
    if (e.section == Section && e.key == Key) return e.value;
  }
  return Default ? std::u16string(*Default) : std::u16string();
}

void SaveSPISetting(std::u16string_view, std::u16string_view Section, std::u16string_view Key,
                    std::u16string_view Value) {
  PSSData& t = Tree();
  std::u16string entry = std::u16string(Section) + u"\r\n" + std::u16string(Key) + u"\r\n" +
                         std::u16string(Value);
  // The first free slot is only remembered during the scan, because a later slot may still hold
  // the same section and key.
  int32_t free_slot = -1;
  for (int32_t i = 0; i < t.GetDataCount(); ++i) {
    const std::u16string s = t.Data(i);
    if (s.empty()) {
      if (free_slot < 0) free_slot = i;
      continue;
    }
    Entry e = Split(s);
    if (e.section == Section && e.key == Key) {
      t.Data(i, std::move(entry));
      return;
    }
  }
  if (free_slot < 0) {
    // With 5 slots all in use, the new entry gets index 5 and the store grows to 6.
    free_slot = t.GetDataCount();
    t.DataRedimPreserve(free_slot + 1);
  }
  t.Data(free_slot, std::move(entry));
}

// An absent section or key matches everything, so a call with neither empties the whole store.
void DeleteSPISetting(std::u16string_view, std::optional<std::u16string_view> Section,
                      std::optional<std::u16string_view> Key) {
  PSSData& t = Tree();
  for (int32_t i = 0; i < t.GetDataCount(); ++i) {
    const std::u16string s = t.Data(i);
    if (s.empty()) continue;
    Entry e = Split(s);
    if (Section && e.section != *Section) continue;
    if (Key && e.key != *Key) continue;
    // Blanking the slot instead of removing it leaves the other indexes unchanged during the loop
    // and gives SaveSPISetting a slot to reuse.
    t.Data(i, u"");
  }
}

std::vector<std::u16string> SettingSlots() {
  PSSData& t = Tree();
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < t.GetDataCount(); ++i) out.push_back(t.Data(i));
  return out;
}

// ---------------------------------------------------------------- collection

void SetLoaderFactory(LoaderFactory factory) { Factory() = std::move(factory); }

std::string HelperProgram() {
  const std::string file = platform::CurrentProcess().ProgramFile();
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string helper = file.substr(0, slash + 1) + spi::kSpiHostProgram;
  return access(helper.c_str(), X_OK) == 0 ? helper : std::string();
}

// A factory that was set takes precedence, even when it returns nullptr.
std::unique_ptr<spi::Loader> MakeLoader() {
  if (Factory()) return Factory()();
  const std::string helper = HelperProgram();
  if (helper.empty()) return nullptr;
  return std::make_unique<spi::IsolatedLoader>(helper);
}

std::unique_ptr<CollectionSusie> CreateSusieCollection() {
  return CreateSusieCollection(Api().Exepath());
}

std::unique_ptr<CollectionSusie> CreateSusieCollection(std::u16string_view base) {
  const std::u16string B(base);
  // The base must end with a backslash, since the subfolder names are appended directly.
  const std::u16string folders[3] = {B, B + u"spi\\", B + u"..\\spi\\"};
  std::unique_ptr<CollectionSusie> c;
  try {
    auto loader = MakeLoader();
    if (!loader) return nullptr;
    std::vector<std::string> admitted;
    for (const auto& f : folders) admitted.push_back(NativePath(f));
    // Must come before the move below, after which the collection owns the loader. The second
    // argument is the base folder's parent, where the loader's ownership checks stop.
    loader->SetAdmittedFolders(admitted, NativePath(B + u"..\\"));
    c = std::make_unique<CollectionSusie>(std::move(loader));
  } catch (...) {
    return nullptr;
  }
  for (const auto& f : folders) {
    try {
      // Exceptions are caught per folder, so one that fails does not keep the others from being
      // scanned.
      c->AddSPI(f, true, nullptr, u"");
    } catch (...) {
    }
  }
  GetSupportedExt(c.get());
  return c;
}

std::u16string GetSupportedExt(CollectionSusie* collection) {
  std::u16string out;
  if (collection == nullptr) return out;
  // Members are numbered from 1.
  for (int32_t i = 1; i <= collection->count(); ++i) {
    if (!out.empty()) out += u";";
    if (clsSusie* m = collection->Item(i)) out += m->FileType(0);
  }
  return out;
}

void DebugTrace(int32_t) {}

int32_t ReadPicture(CollectionSusie* collection, std::unique_ptr<CtwBBI>& image,
                    std::u16string_view filename) {
  if (collection == nullptr || filename.empty()) return 1;
  const int16_t at = collection->SetFile(filename, 0, 0, u"");
  clsSusie* member = collection->Item(at);
  if (member == nullptr) return 1;
  const int32_t r = member->GetCtwBBI(image);
  if (r != 0) return r;
  return image && member->LastBitCount() == 24 ? 24 : 0;
}

// ---------------------------------------------------------------- memory

namespace {
bool ValidFlags(int64_t handle) {
  // Rejects values outside 32 bits before the cast, which would turn 0x100000001 into handle 1.
  // Flags of 4096 or more mark a handle as not valid.
  if (handle <= 0 || handle > 0xFFFFFFFFll) return false;
  return local::Flags(static_cast<SpiHandle>(handle)) < 4096;
}
}  // namespace

bool IsLocalHandle(int64_t handle) { return ValidFlags(handle); }

int64_t LockLocal(int64_t handle) {
  if (!ValidFlags(handle)) return -1;
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(local::Lock(static_cast<SpiHandle>(handle))));
}

int32_t UnlockLocal(int64_t handle) {
  if (handle <= 0 || handle > 0xFFFFFFFFll) return -1;
  const uint32_t f = local::Flags(static_cast<SpiHandle>(handle));
  // The low byte of the flags is the lock count; a block that is not locked gives -1 without
  // calling Unlock.
  if (f >= 4096 || (f & 0xFF) == 0) return -1;
  return local::Unlock(static_cast<SpiHandle>(handle));
}

int64_t SizeLocal(int64_t handle) {
  if (!ValidFlags(handle)) return -1;
  return static_cast<int64_t>(local::Size(static_cast<SpiHandle>(handle)));
}

// Returns -1 once the block is freed and 0 otherwise. The handle is zeroed when freed or unknown,
// but kept if the block survives.
int32_t FreeLocal(uint32_t& handle) {
  if (handle == 0) return 0;
  uint32_t f = local::Flags(handle);
  if ((f & 0xF00) == 0xF00) {
    local::Free(handle);
    handle = 0;
    return -1;
  }
  if (f >= 4096) {
    handle = 0;
    return 0;
  }
  // Undoes the outstanding locks before freeing: a count of 3 allows up to three unlocks, ending
  // early once Unlock returns 0 or less.
  for (uint32_t n = f & 0xFF; n > 0; --n) {
    if (local::Unlock(handle) <= 0) break;
    if ((local::Flags(handle) & 0xF00) == 0xF00) break;
  }
  if (local::Flags(handle) < 4096) local::Free(handle);
  // Success is judged by the handle no longer being valid, not by what Free returns.
  if (local::Flags(handle) >= 4096) {
    handle = 0;
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- paths

bool MakePath(std::u16string_view path) {
  // Finds where the root ends, as roots are not created: 3 for C:\a\b, or just past the share in
  // \\server\share\a. A network path without a backslash after the share fails.
  std::u16string p(path);
  size_t start = 0;
  if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
    const size_t server = p.find(u'\\', 2);
    if (server == std::u16string::npos) return false;
    const size_t share = p.find(u'\\', server + 1);
    if (share == std::u16string::npos) return false;
    start = share + 1;
  } else if (!p.empty() && p[0] == u'\\') {
    start = 1;
  } else if (p.size() >= 3 && p[1] == u':' && p[2] == u'\\') {
    start = 3;
  }
  auto make = [](const std::u16string& prefix) {
    if (prefix.empty()) return true;
    const std::string native = NativePath(prefix);
    if (native.empty()) return false;
    if (NativeIsFolder(native)) return true;
    // The second folder test accepts one that something else created between the first test and
    // mkdir.
    return mkdir(native.c_str(), 0777) == 0 || NativeIsFolder(native);
  };
  // Creates parents first: C:\a\b makes C:\a here, and the check after the loop makes C:\a\b,
  // which has no closing backslash.
  for (size_t i = start; i < p.size(); ++i) {
    if (p[i] == u'\\' && !make(p.substr(0, i))) return false;
  }
  if (!p.empty() && p.back() != u'\\' && !make(p)) return false;
  return true;
}

std::u16string AddPathSeparator(std::u16string_view path) {
  std::u16string p(path);
  // Texts of up to three characters, such as C:, come back unchanged.
  if (!p.empty() && p.back() != u'\\' && p.size() > 3) p += u'\\';
  return p;
}

std::u16string GetFileName(std::u16string_view path) {
  const size_t k = path.rfind(u'\\');
  // A path ending with a backslash has no file part and is returned whole.
  if (k == std::u16string_view::npos || k + 1 == path.size()) return std::u16string(path);
  return std::u16string(path.substr(k + 1));
}

std::u16string GetFolderName(std::u16string_view path) {
  const size_t k = path.rfind(u'\\');
  if (k == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, k + 1));
}

std::u16string GetFileTitle(std::u16string_view path) {
  if (!path.empty() && path.back() == u'\\') return {};
  std::u16string name = GetFileName(path);
  const size_t dot = name.rfind(u'.');
  // A dot in first place is not an extension: .profile stays whole, while a.tar.gz becomes a.tar.
  if (dot != std::u16string::npos && dot >= 1) name.resize(dot);
  return name;
}

std::u16string TrimNull(std::u16string_view text) {
  const size_t k = text.find(u'\0');
  return std::u16string(k == std::u16string_view::npos ? text : text.substr(0, k));
}

// ---------------------------------------------------------------- texts

std::u16string UCase(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 32);
    else if (c >= 0xFF41 && c <= 0xFF5A) c = static_cast<char16_t>(c - 32);
  }
  return out;
}

bool IsNumeric(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
  while (i < s.size() && s[i] == u' ') ++i;
  // Eighteen digits always fit in int64_t, so NumberOf cannot overflow.
  return digits > 0 && digits <= 18 && i == s.size();
}

// Text that is not a number gives 0, the same as "0"; call IsNumeric to tell them apart.
int64_t NumberOf(std::u16string_view s) {
  if (!IsNumeric(s)) return 0;
  int64_t v = 0;
  bool neg = false;
  for (char16_t c : s) {
    if (c == u'-') neg = true;
    if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
  }
  return neg ? -v : v;
}

bool Like(std::u16string_view t, std::u16string_view p) {
  // Iterative match with one backtrack point for the last '*'.
  size_t ti = 0, pi = 0, star = std::u16string_view::npos, mark = 0;
  auto one = [&](size_t& pj, char16_t c, bool& ok) {
    // Matches one pattern item at pj against c; advances pj.
    const char16_t q = p[pj];
    if (q == u'?') { ok = true; ++pj; return; }
    if (q == u'#') { ok = c >= u'0' && c <= u'9'; ++pj; return; }
    if (q == u'[') {
      const size_t close = p.find(u']', pj + 1);
      // A bracket that is never closed stands for itself.
      if (close == std::u16string_view::npos) { ok = c == q; ++pj; return; }
      size_t k = pj + 1;
      bool negate = false;
      if (k < close && p[k] == u'!') { negate = true; ++k; }
      bool in = false;
      for (; k < close; ++k) {
        // A range needs a character after the hyphen, so in [a-] the hyphen is an ordinary list
        // member.
        if (k + 2 < close && p[k + 1] == u'-') {
          if (c >= p[k] && c <= p[k + 2]) in = true;
          k += 2;
        } else if (p[k] == c) {
          in = true;
        }
      }
      ok = in != negate;
      pj = close + 1;
      return;
    }
    ok = c == q;
    ++pj;
  };
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == u'*') {
      star = pi++;
      mark = ti;
      continue;
    }
    if (pi < p.size()) {
      // Works on a copy, because one() advances its position even on a mismatch.
      size_t pj = pi;
      bool ok = false;
      one(pj, t[ti], ok);
      if (ok) {
        pi = pj;
        ++ti;
        continue;
      }
    }
    if (star == std::u16string_view::npos) return false;
    // Lets the last star take one more character and retries after it. Matching abcbd with *bd,
    // the b at index 1 fails on c, and the retries reach index 3, where bd fits.
    pi = star + 1;
    ti = ++mark;
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

std::u16string PluginText(const char* bytes, size_t size, size_t limit) {
  size_t n = 0;
  while (n < size && n < limit && bytes[n] != '\0') ++n;
  // Back off a lead byte whose sequence the limit cut.
  if (n == limit && n < size && bytes[n] != '\0') {
    // Steps back over at most three continuation bytes to find the lead byte of the last sequence.
    size_t k = n;
    while (k > 0 && (static_cast<uint8_t>(bytes[k - 1]) & 0xC0) == 0x80 && n - k < 3) --k;
    if (k > 0) {
      const uint8_t lead = static_cast<uint8_t>(bytes[k - 1]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // Drops the sequence only if it runs past the cut: with limit 4, abc followed by a
      // three-byte character needs 6 bytes, so n becomes 3.
      if (need > 1 && (k - 1) + need > n) n = k - 1;
    }
  }
  return FromUtf8(std::string_view(bytes, n));
}

}  // namespace tw::mdSPI
