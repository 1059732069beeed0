/*
 * Runs one plug-in through a loader: SetDllName loads it, resolves its entry points, sorts it into
 * picture or archive style and reads its file patterns and product name. Later calls get the
 * module from hDll, which loads it again when UnloadDLL has dropped it in between. Loads, frees
 * and entry calls made through Call are noted in a settings journal while they run, and faults are
 * logged in a section per plug-in file. Errors raised inside are caught in the public methods and
 * left in error_string_ and error_function_, so callers see plain return values.
 */
#include "plugins/clsSusie.h"

#include <algorithm>
#include <utility>

#include "plugins/LocalMemory.h"
#include "plugins/mdSPI.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace tw {

namespace spierr {
// A number without a text gives an empty string; Record relies on that to fall back on the error's
// own description.
std::u16string Text(uint32_t n) {
  switch (n) {
    case kNoLoader: return u"SUSIECTL.DLL が見つかりません";
    case kNotRegistered: return u"SPIファイルがクラスに登録されていません";
    case kCannotLoad: return u"SPIファイルをロードできません";
    case kNoFile: return u"画像(圧縮)ファイルがクラスに登録されていません";
    case kUnsupported: return u"サポートされていないファイル形式です";
    case kDecodeFailed: return u"画像の解凍に失敗しました";
    case kSaveFailed: return u"ファイルの保存に失敗しました";
    case kBadIndex: return u"指定されたインデックス番号は無効です";
    case kMethodUnsupported: return u"このメソッドは現在登録されているSPIファイルではサポートされません";
    case kPropertyUnsupported: return u"このプロパティーは現在登録されているSPIファイルではサポートされません";
    case kBadParameter: return u"クラスのメソッド、プロパティーが不正なパラメータで呼び出されました";
    case kBadHandle: return u"メモリーハンドルが不正です";
    case kBadSize: return u"メモリーのサイズが正しくありません";
    case kNoFileName: return u"パラメータにファイル名が指定されていません。ファイルをクラスから削除します";
    case kShowFailed: return u"画像イメージを表示する時にエラーが発生しました";
    case kNotPlugin: return u"登録されようとしたSPIファイルは有効な形式ではありません";
    default: return u"";
  }
}
}  // namespace spierr

namespace {

constexpr std::u16string_view kUnexpected = u"予期されていないエラーが発生しました";
constexpr std::u16string_view kFatal = u"SPIファイル内の関数で致命的エラーが発生しました";
constexpr std::u16string_view kNotSupportedCall = u"呼び出そうとした関数はSPIファイルでサポートされていません";
constexpr std::u16string_view kCallFailed = u"SPI内部の関数呼び出し時に予期されていないエラーが発生しました";
constexpr std::u16string_view kCallLog = u"SPI_CALLLOG";

// Without a description the standard text for n is used, so most callers pass just the number.
[[noreturn]] void Raise(uint32_t n, std::u16string description = {}) {
  if (description.empty()) description = spierr::Text(n);
  throw SusieError{n, std::move(description)};
}

std::u16string ErrorSection(const std::u16string& module) { return module + u"_SPI_ERRORLOG"; }

// The call journal names the call under way until it returns; one left
// behind marks a plug-in that took the program down.
void OpenJournal(std::u16string_view function, std::u16string_view module, std::u16string_view file) {
  mdSPI::SaveSPISetting(mdSPI::kAppName, kCallLog, u"Function", function);
  mdSPI::SaveSPISetting(mdSPI::kAppName, kCallLog, u"SPI", module);
  mdSPI::SaveSPISetting(mdSPI::kAppName, kCallLog, u"File", file);
}

void CloseJournal() { mdSPI::DeleteSPISetting(mdSPI::kAppName, kCallLog); }

// Loading and freeing: a throw reads as 0, and the journal closes either way.
template <class F>
auto Journaled(std::u16string_view function, std::u16string_view module, std::u16string_view file,
               F call) -> decltype(call()) {
  OpenJournal(function, module, file);
  decltype(call()) r = 0;
  try {
    r = call();
  } catch (...) {
    r = 0;
  }
  CloseJournal();
  return r;
}

}  // namespace

clsSusie::clsSusie(spi::Loader& loader) : loader_(loader) { ResetCache(); }

clsSusie::~clsSusie() {
  file_.clear();
  memory_handle_ = 0;
  Release();
  dll_name_.clear();
  FreeArchive();
}

std::u16string clsSusie::ModuleFile() const { return mdSPI::GetFileName(dll_name_); }

// Numbers 1 to 255 above 0x80040000 are the class's own errors and show their fixed text; anything
// else gets the general "unexpected" text with the description after a colon. The subtraction is
// unsigned, so a number below the base wraps to a huge value and also counts as unexpected.
void clsSusie::Record(const SusieError& e, std::u16string function) {
  const uint32_t low = e.number - 0x80040000u;
  if (low >= 1 && low <= 255)
    error_string_ = spierr::Text(e.number).empty() ? e.description : spierr::Text(e.number);
  else
    error_string_ = std::u16string(kUnexpected) + u":" + e.description;
  error_function_ = std::move(function);
}

void clsSusie::ResetCache() {
  info_.left = info_.top = info_.width = info_.height = -1;
  info_.x_density = info_.y_density = 0xFFFF;
  info_.colorDepth = -1;
  info_.hInfo = 0xFFFFFFFFu;
}

// Clearing the handle makes a second call harmless, which the destructor needs: it comes here
// through Release and then once more itself.
void clsSusie::FreeArchive() {
  if (archive_handle_ != 0) mdSPI::FreeLocal(archive_handle_);
  archive_handle_ = 0;
  archive_address_ = nullptr;
}

// The order matters. UnloadDLL refuses to act while a file or memory handle is set, so these go
// first; it also refuses without a DLL name, and the journal takes the module's name from it, so
// dll_name_ is cleared only afterwards.
void clsSusie::Release() {
  file_.clear();
  memory_handle_ = 0;
  file_number_ = 0;
  FreeArchive();
  ResetCache();
  UnloadDLL();
  for (auto& p : patterns_) p.clear();
  dll_name_.clear();
  product_name_.clear();
  dll_style_ = 255;
  support_config_ = false;
}

// ---------------------------------------------------------------- wrappers

uint32_t clsSusie::CallLoad() {
  const uint32_t m = Journaled(u"LoadLibrary", ModuleFile(), file_,
                               [&] { return loader_.SPILoadLibrary(dll_name_); });
  // Zero also means an ordinary failure to load, so the loader's report decides whether there is a
  // fault to log.
  if (m == 0 && loader_.LastCall().Fault()) NoteFault(u"LoadLibrary", 0);
  return m;
}

int32_t clsSusie::CallFree(uint32_t module) {
  const int32_t r = Journaled(u"FreeLibrary", ModuleFile(), file_,
                              [&] { return loader_.SPIFreeLibrary(module); });
  if (r == 0 && loader_.LastCall().Fault()) NoteFault(u"FreeLibrary", 0);
  return r;
}

// Stores the cause under the function's name plus "_Reason", for example IsSupported_Reason. When
// the plug-in did answer, the text quotes the value r it returned; otherwise the loader's reason
// is used, and an empty one writes nothing. Errors while saving are swallowed so that logging
// cannot change the result of the call. Call it before the loader is used again, since it reads
// LastCall().
void clsSusie::NoteFault(std::u16string_view function, int32_t r) {
  const spi::CallReport& report = loader_.LastCall();
  std::u16string why = report.reason;
  if (report.status == spi::CallStatus::kAnswered) why = u"プラグインが " + DecimalText(r) + u" を返しました";
  if (why.empty()) return;
  try {
    mdSPI::SaveSPISetting(mdSPI::kAppName, ErrorSection(ModuleFile()),
                          std::u16string(function) + u"_Reason", why);
  } catch (...) {
  }
}

// Works on module_ directly, so that must be set first. Unlike Call it writes no journal and adds
// nothing to the fault counts; a fault just leaves its reason in the log. A throw gives -1.
int32_t clsSusie::CallInfo(int32_t infono, std::string& text) {
  int32_t r;
  try {
    r = loader_.GetPluginInfo(module_, infono, text, 255);
  } catch (...) {
    error_string_ = kCallFailed;
    error_function_ = u"GetPlugInInfo";
    return -1;
  }
  if (r == spi::kFaulted) NoteFault(u"GetPluginInfo", r);
  return Outcome(r);
}

// `journal` names the call in the journal, the counts and the reason log, while `function` is what
// error_function_ shows after a throw. Returns 20 for a throw, otherwise what Outcome makes of the
// answer.
int32_t clsSusie::Call(std::u16string_view journal, std::u16string_view function,
                       const std::function<int32_t()>& f) {
  OpenJournal(journal, ModuleFile(), file_);
  int32_t r;
  try {
    r = f();
  } catch (...) {
    // The journal stays: the collection counts it as a fault later.
    error_string_ = kCallFailed;
    error_function_ = std::u16string(function);
    return 20;
  }
  CloseJournal();
  // A fault of the call and a plug-in's own 255 are counted alike; the
  // log keeps which it was.
  if (r == spi::kFaulted) {
    SpiSEHError(journal);
    NoteFault(journal, r);
  }
  return Outcome(r);
}

// Turns the loader's two special results into the class's codes, 255 for a fault and 21 for an
// entry that was not called, and sets the error text. Other values pass through untouched.
int32_t clsSusie::Outcome(int32_t r) {
  if (r == spi::kFaulted) {
    error_string_ = kFatal;
    return 255;
  }
  if (r == spi::kNotCalled) {
    error_string_ = kNotSupportedCall;
    return 21;
  }
  return r;
}

// ---------------------------------------------------------------- counts

int32_t clsSusie::ErrorCount(std::u16string_view strErrorFunction) {
  try {
    const std::u16string key = strErrorFunction.empty() ? u"Total" : std::u16string(strErrorFunction);
    const std::u16string v =
        mdSPI::GetSPISetting(mdSPI::kAppName, ErrorSection(ModuleFile()), key, u"0");
    return static_cast<int32_t>(mdSPI::NumberOf(v));
  } catch (...) {
    return 0;
  }
}

// Raises two counters, the function's own and Total: with 2 and 5 stored, one more fault leaves 3
// and 6.
void clsSusie::SpiSEHError(std::u16string_view strErrorFunction) {
  try {
    const std::u16string section = ErrorSection(ModuleFile());
    for (std::u16string key : {std::u16string(strErrorFunction), std::u16string(u"Total")}) {
      const int64_t n =
          mdSPI::NumberOf(mdSPI::GetSPISetting(mdSPI::kAppName, section, key, u"0"));
      mdSPI::SaveSPISetting(mdSPI::kAppName, section, key, DecimalText(n + 1));
    }
  } catch (...) {
  }
}

// ---------------------------------------------------------------- module

void clsSusie::Resolve(uint32_t module) {
  for (int i = 0; i < spi::kEntryCount; ++i)
    entries_[i] = loader_.GetProcAddress(module, static_cast<spi::Entry>(i));
}

// Style 0 is a picture plug-in, 1 an archive one, which needs its three entries together.
// GetPicture is tested first, so a plug-in offering both sets counts as a picture plug-in. On
// false, style is left as it was.
bool clsSusie::Classify(int32_t& style) const {
  using namespace spi;
  if (!entries_[kGetPluginInfo] || !entries_[kIsSupported]) return false;
  if (entries_[kGetPicture]) {
    style = 0;
    return true;
  }
  if (entries_[kGetArchiveInfo] && entries_[kGetFile] && entries_[kGetFileInfo]) {
    style = 1;
    return true;
  }
  return false;
}

// Takes on the plug-in at `value`, letting go of the previous one first. The name and style are
// stored for good only at the end, once the module has been recognised and questioned; on failure
// the object is left empty with the error recorded.
void clsSusie::SetDllName(std::u16string_view value) {
  const std::u16string v(value);
  dll_style_ = 255;
  if (!dll_name_.empty() || module_ != 0) Release();
  uint32_t loaded = 0;
  try {
    if (v.empty()) Raise(spierr::kBadParameter);
    dll_name_ = v;  // the journal names the module being loaded
    // A module the loader already has for this path is used as it is; only otherwise is it loaded.
    uint32_t m = loader_.GetModuleHandle(v);
    if (m == 0) m = CallLoad();
    dll_name_.clear();
    if (m == 0) {
      std::u16string why = spierr::Text(spierr::kNotPlugin);
      if (!loader_.LastLoadError().empty()) why += u" (" + loader_.LastLoadError() + u")";
      Raise(spierr::kNotPlugin, why);
    }
    // Kept apart from module_ so that the catch block knows there is a module to free.
    loaded = m;
    module_ = m;
    Resolve(m);
    int32_t style = 255;
    if (!Classify(style)) Raise(spierr::kNotPlugin);
    support_config_ = entries_[spi::kConfigurationDlg] != 0;
    // Patterns: pairs of answers, at most 32 of them, into 32 slots.
    size_t slot = 1;
    // Asks for information numbers 2, 4 and so on up to 64, and stops early at an answer of 0.
    for (int32_t k = 1; k <= 32; ++k) {
      std::string text;
      int32_t n = CallInfo(2 * k, text);
      // A first answer that is blank or a fault is replaced by "*.*" with its terminator, length
      // 4, so the plug-in still matches files and the loop goes on to the next number.
      if (k == 1 && (text.empty() || text[0] == '\0' || text[0] == ' ' || n == 255)) {
        text = std::string("*.*\0", 4);
        n = 4;
      }
      if (n > 0 && n < 255 && static_cast<size_t>(n) < text.size()) text.resize(static_cast<size_t>(n));
      std::u16string t = mdSPI::PluginText(text.data(), text.size(), 255);
      // A closing semicolon would otherwise yield an empty last pattern, and FileType(0) stops at
      // the first empty slot.
      if (!t.empty() && t.back() == u';') t.pop_back();
      t = mdSPI::UCase(t);
      if (n > 0 && n < 255) {
        size_t from = 0;
        // One answer can hold several patterns: "*.jpg;*.jpeg" fills slot 1 with "*.JPG" and slot
        // 2 with "*.JPEG". Slots run from 1 to 32, and patterns beyond the last slot are dropped.
        while (slot <= 32) {
          const size_t semi = t.find(u';', from);
          patterns_[slot++] = t.substr(from, semi == std::u16string::npos ? std::u16string::npos : semi - from);
          if (semi == std::u16string::npos) break;
          from = semi + 1;
        }
      }
      if (n == 0) break;
    }
    // Still needed when the first answer had text but a length of 0: nothing was stored then and
    // the loop ended.
    if (patterns_[1].empty()) patterns_[1] = u"*.*";
    std::string text;
    const int32_t n = CallInfo(1, text);
    if (n > 0) {
      if (static_cast<size_t>(n) < text.size()) text.resize(static_cast<size_t>(n));
      product_name_ = mdSPI::PluginText(text.data(), text.size(), 255);
    }
    dll_style_ = style;
    // The name must be back before the next two lines: ErrorCount builds its section from it and
    // UnloadDLL does nothing without it. no_unload_ in turn is set before UnloadDLL tests it, so a
    // plug-in with counted FreeLibrary faults stays loaded.
    dll_name_ = v;
    no_unload_ = ErrorCount(u"FreeLibrary") > 0;
    if (auto_unload_) UnloadDLL();
  } catch (const SusieError& e) {
    if (loaded != 0) {
      // The name is set just for the journal entry of the free. With it empty again, the Release
      // below cannot free the module a second time.
      dll_name_ = v;
      CallFree(loaded);
      dll_name_.clear();
    }
    module_ = 0;
    ForgetEntries();
    Record(e, u"");
    Release();
    dll_name_.clear();
    // Set last, replacing the empty function name given to Record.
    error_function_ = u"Property Let DllName(" + v + u")";
  }
}

// Gives the loaded module, loading it when needed. The entry points are resolved anew after a load
// because UnloadDLL forgets them. A load that fails returns 0 without setting an error here, so
// callers raise their own.
uint32_t clsSusie::hDll() {
  try {
    if (dll_name_.empty()) Raise(spierr::kCannotLoad);
    if (module_ != 0 && entries_[spi::kGetPluginInfo] != 0) return module_;
    const uint32_t m = CallLoad();
    if (m == 0) return 0;
    module_ = m;
    Resolve(m);
    return m;
  } catch (const SusieError& e) {
    error_string_ = std::u16string(kUnexpected) + u":" + e.description;
    error_function_ = u"Property Get hDll";
    return 0;
  }
}

// Does nothing while a file or memory block is in use or when unloading is barred. dll_name_ is
// kept, which lets hDll load the plug-in again.
void clsSusie::UnloadDLL() {
  if (module_ == 0 || dll_name_.empty() || !file_.empty() || memory_handle_ != 0 || no_unload_) return;
  CallFree(module_);
  // If the loader still has a module for this path after the free, the handle and entry points are
  // kept and hDll goes on using them.
  if (loader_.GetModuleHandle(dll_name_) == 0) {
    module_ = 0;
    ForgetEntries();
  }
}

void clsSusie::SetAutoUnload(bool v) {
  auto_unload_ = v;
  if (v && !dll_name_.empty() && (file_.empty() || file_ == u"0")) UnloadDLL();
}

// Index 1 to 32 gives one pattern, possibly empty; 0 joins the filled slots, as in "*.JPG;*.JPEG".
// Other values record an error and give an empty string.
std::u16string clsSusie::FileType(int16_t Index) {
  try {
    if (Index >= 1 && Index <= 32) return patterns_[static_cast<size_t>(Index)];
    if (Index != 0) Raise(spierr::kBadParameter);
    std::u16string out;
    for (size_t s = 1; s <= 32 && !patterns_[s].empty(); ++s) {
      if (s > 1) out += u";";
      out += patterns_[s];
    }
    return out;
  } catch (const SusieError& e) {
    Record(e, u"Property Get FileType(" + DecimalText(Index) + u")");
    return {};
  }
}

// Mode 1 takes dFile as the number of a local-memory handle written as text; other modes take it
// as a path. Only an answer of exactly 1 counts as supported, so the codes 20, 21 and 255 from
// Call all become 0.
int32_t clsSusie::FileSupported(std::u16string_view dFile, int32_t mvarFileMode) {
  int32_t result = 0;
  try {
    if (dFile.empty()) Raise(spierr::kNoFileName);
    if (dll_name_.empty()) Raise(spierr::kNotRegistered);
    const uint32_t m = hDll();
    if (m == 0) Raise(spierr::kNotRegistered);
    int32_t r = 0;
    if (mvarFileMode == 1) {
      const int64_t h = mdSPI::NumberOf(dFile);
      // The number is checked at full 64-bit width before it is narrowed to a handle; a bad one
      // leaves r at 0, meaning not supported.
      if (mdSPI::IsLocalHandle(h)) {
        const SpiHandle handle = static_cast<SpiHandle>(h);
        const uint8_t* p = static_cast<const uint8_t*>(local::Lock(handle));
        const size_t size = local::Size(handle);
        // At least the head's length, zero-padded.
        std::vector<uint8_t> head(std::max(size, spi::kHeadBytes), 0);
        // The plug-in gets a copy of the block. For one shorter than kHeadBytes the rest stays
        // zero, so reading a full head does not run past the end.
        if (p != nullptr && size > 0) std::copy(p, p + size, head.begin());
        // A memory block has no path of its own, so this fixed name stands in; if it has no native
        // form, its UTF-8 form is passed.
        std::string name = NativePath(IsSupportedFileName);
        if (name.empty()) name = ToUtf8(IsSupportedFileName);
        r = Call(u"IsSupported", u"IsSupported",
                 [&] { return loader_.IsSupported(m, name, head.data()); });
        local::Unlock(handle);
      }
    } else {
      const std::string name = NativePath(dFile);
      // No head is passed for a file, just its name.
      r = Call(u"IsSupported", u"IsSupported", [&] { return loader_.IsSupported(m, name, nullptr); });
    }
    result = r == 1 ? 1 : 0;
  } catch (const SusieError& e) {
    Record(e, u"FileSupported(" + std::u16string(dFile) + u", " + DecimalText(mvarFileMode) + u")");
    result = 0;
  }
  if (auto_unload_) UnloadDLL();
  return result;
}

// Returns -1 when the plug-in has no configuration entry or could not be loaded, otherwise the
// result of Call.
int32_t clsSusie::ShowConfigurationDialog(int32_t hwnd) {
  int32_t r = -1;
  try {
    if (dll_name_.empty()) Raise(spierr::kNotRegistered);
    // Has to come before the entry is tested: after an automatic unload entries_ is empty until
    // hDll resolves it again.
    const uint32_t m = hDll();
    if (m == 0) Raise(spierr::kNotRegistered);
    if (entries_[spi::kConfigurationDlg] != 0)
      r = Call(u"ConfigurationDlg", u"ConfigurationDlg",
               [&] { return loader_.ConfigurationDlg(m, hwnd, 1); });
  } catch (const SusieError& e) {
    error_string_ = std::u16string(kUnexpected) + u":" + e.description;
    error_function_ = u"ShowConfigurationDialog(" + DecimalText(hwnd) + u")";
    r = -1;
  }
  if (auto_unload_) UnloadDLL();
  return r;
}

}  // namespace tw
