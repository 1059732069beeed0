// The document's window lifecycle (placement, closing, the frame's flags)
// and what it does for its file controller: the dialog texts, the
// changed-test, the new image, loading through three readers, writing by
// extension, and the two backup writers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"
#include "image/CtwBBIFunction.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "platform/random_source.h"
#include "platform/safe_file.h"
#include "plugins/SaveJPEG.h"
#include "util/ApiDialogs.h"
#include "util/ApiFolders.h"
#include "util/ApiPaths.h"
#include "util/ApiStrings.h"
#include "util/ApiTime.h"
#include "util/CApi.h"
#include "util/fs_path.h"
#include "util/numbers.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Whether two images hold the same block, header and pixels alike.
bool SameBlock(const CtwBBI& a, const CtwBBI& b) {
  const std::span<const uint8_t> x = a.Block(), y = b.Block();
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

constexpr uint32_t kFrameGrey = 0xC0C0C0;
constexpr uint32_t kTitleWhite = 0xFFFFFF;
// Backup names tried in one folder.
constexpr int32_t kBackupNames = 10000;

constexpr std::u16string_view kWriteFailed =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";

void Message(std::u16string_view text, std::u16string_view title) {
  platform::Ask().Message(std::u16string(text), std::u16string(title),
                          platform::MessageButtons::Ok);
}

void WriteFailedMessage() { Message(kWriteFailed, platform::ProgramTitle()); }

// The folder of the backups, with a trailing backslash.
std::u16string BackupFolder(const std::u16string& FolderName) {
  std::u16string folder =
      FolderName == u"MyDocument" ? ApiFolders::GetSpecialFolder(4) : FolderName;
  ApiPaths::RightAdd(folder, u"\\");
  return folder;
}

// Writes bytes as a new file, never over an existing name and never seen
// half-written where the file system allows.
bool WriteNewFile(std::u16string name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  Api().ExepathAddition(name);
  const std::string native = NativePath(name);
  if (native.empty()) return false;
  return platform::WriteWholeFile(native, bytes, platform::SaveKind::NewOnly);
}

// Writes image as a bitmap of depth bits under a backup name. A name that
// exists is replaced only on the user's word (false, nothing said, when
// refused); a new name gets a complete file or none. A failed write says so.
bool WriteBackupBitmap(CtwBBI& image, const std::u16string& name, int32_t depth) {
  bool written = false;
  if (ApiPaths::DirFile(name)) {
    // A name the user typed over an existing file: only on their word.
    if (platform::Ask().Message(name + u"\nこのファイルは既に存在します。上書きしますか？",
                                u"パスを指定", platform::MessageButtons::YesNo) !=
        platform::MessageAnswer::Yes)
      return false;
    written = image.SaveToBitmapFormat(name, depth, u"") == 0;
  } else {
    const CtwBBIBase base;
    const BBIBlock block(image.Block().begin(), image.Block().end());
    written = WriteNewFile(name, base.BitmapFileBytes(block, depth));
  }
  if (!written) WriteFailedMessage();
  return written;
}

// The first free backup name for image in folder (with its trailing
// backslash): its date, time and size, then " [n]"; empty when all are
// taken.
std::u16string FreeBackupName(const std::u16string& folder, const CtwBBI& image) {
  for (int32_t i = 0; i < kBackupNames; ++i) {
    std::u16string candidate = folder + u"BackupImage " +
                               ApiTime::GetTimeWideYearMD(true, u"", true, u"", true, u"") + u" " +
                               ApiTime::GetTimeWideHourMS(true, u"", true, u"", true, u"") + u" " +
                               DecimalText(image.Width()) + u"x" + DecimalText(image.Height());
    if (i > 0) candidate += u" [" + DecimalText(i) + u"]";
    candidate += u".bmp";
    if (!ApiPaths::DirFile(candidate)) return candidate;
  }
  return {};
}

// A 64-bit digest of a block, seeded: any change of a single 8-byte word
// always changes it (every step is a bijection of the state).
uint64_t BlockDigest(std::span<const uint8_t> bytes, uint64_t seed) {
  const auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  uint64_t h = mix(seed ^ (bytes.size() * 0x9E3779B97F4A7C15ull));
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ mix(w)) * 0x100000001B3ull;
  }
  uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  return mix(h ^ mix(tail ^ 0xA5A5A5A5A5A5A5A5ull));
}

// Whether some file in the folder has a name starting with prefix
// (letter case ignored).
bool AnyFileStartsWith(const std::vector<std::u16string>& names, const std::u16string& prefix) {
  for (const std::u16string& n : names)
    if (n.size() >= prefix.size() &&
        CompareTextNoCase(std::u16string_view(n).substr(0, prefix.size()), prefix) == 0)
      return true;
  return false;
}

// The names of the files in a folder; empty when it cannot be read.
std::vector<std::u16string> FolderNames(const std::u16string& folder) {
  std::vector<std::u16string> out;
  std::u16string f = folder;
  Api().ExepathAddition(f);
  const std::string native = NativePath(f);
  if (native.empty()) return out;
  std::error_code ec;
  for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string sys = FromNativePath(it->path().filename().string());
    out.push_back(sys);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- controller

void BWork::BindDialog() {
  Dialog.ConnectedForm(TheApp().MainForm(), false);
  const std::u16string plugins = TheApp().SusieSupportedExt();
  const std::u16string more = plugins.empty() ? u"" : u";" + plugins;
  Dialog.DialogType = u"画像ファイル";
  Dialog.DialogFilterCaption = u"*.bmp;*.jpg;*.png" + more;
  Dialog.DialogFilter = u"*.bmp;*.dib;*.bbi;*jpg;*png" + more;
  Dialog.DialogFilter += u'\0';
  Dialog.DialogFilter += u"すべてのファイル";
  Dialog.DialogFilter += u'\0';
  Dialog.DialogFilter += u"*.*";
  Dialog.DialogTypeForSave = u"ﾋﾞｯﾄﾏｯﾌﾟ";
  Dialog.DialogFilterForSave = u"*.bmp";
  Dialog.DialogExtForSave = u"*.bmp";
  std::u16string expand;
  for (const char16_t* part : {u"ﾎﾟｰﾀﾌﾞﾙﾈｯﾄﾜｰｸｸﾞﾗﾌｨｯｸｽ(*.png)", u"*.png", u"ﾍﾟｸﾞﾌｧｲﾙ(*.jpg)", u"*.jpg"}) {
    expand += part;
    expand += u'\0';
  }
  Dialog.DialogFilterForSaveExpand = expand;
  Dialog.ALTTest = [this](bool& alt) { DialogALTTest(alt); };
  Dialog.ALTClear = [this] { DialogALTClear(); };
  Dialog.InitData = [this] { DialogInitData(); };
  Dialog.Rename = [this] { DialogRename(); };
  Dialog.LoadDataTest = [this](const std::u16string& f, bool& fail) { DialogLoadDataTest(f, fail); };
  Dialog.SaveDataTest = [this](const std::u16string& f, bool& fail) { DialogSaveDataTest(f, fail); };
  Dialog.SaveNameTest = [this](const std::u16string& f, bool& fail) { DialogSaveNameTest(f, fail); };
}

void BWork::DialogALTTest(bool& ALT) {
  const CtwBBI& saved_image = *saved_image_;
  const bool have = UsableImage(b), saved = UsableImage(saved_image);
  if (have != saved) {
    ALT = true;
  } else if (!have) {
    ALT = false;
  } else {
    ALT = b.Width() != saved_image.Width() || b.Height() != saved_image.Height() ||
          BBIFunction().BBICompare(b, saved_image, 0) != 0;
  }
}

void BWork::DialogALTClear() {
  // The current step, when it keeps the whole image byte for byte as it
  // stands, lends the saved state its pixels; else the state is a copy.
  if (History.ItemCount() > 0) {
    const int32_t slot = History.Item(History.Cursor()).Slot;
    if (slot >= 0 && static_cast<size_t>(slot) < slots_.size()) {
      const HistorySlot& s = slots_[static_cast<size_t>(slot)];
      if (s.Full && s.Image != nullptr && SameBlock(*s.Image, b)) {
        saved_image_ = s.Image;
        return;
      }
    }
  }
  if (saved_image_ == nullptr || saved_image_.use_count() > 1)
    saved_image_ = std::make_shared<CtwBBI>();
  saved_image_->CreateBBICopy(b);
}

void BWork::DialogInitData() {
  m_DocumentBits = 24;
  b.CreateBBI(initw, inith, 0);
  BBIFunction().BBIDrawColorFill(b, 0, 0, b.Width(), b.Height(), 0, AppConfig.BKColor);
  History.ClearUndo(u"新規作成");
}

void BWork::DialogRename() { TheApp().Busy(u"", true); }

void BWork::DialogLoadDataTest(const std::u16string& Filename, bool& ResultFail) {
  if (TheApp().TestOpenDocuments(Filename) != 0) {
    Message(Filename + u"\nこのファイルは既に開いています", u"ファイルを開けません");
    ResultFail = true;
    return;
  }
  TheApp().Busy(u"[読み込みしています………]", false);
  CtwBBI loaded;
  // A file the user named: the loose file, not a pack's entry of that name.
  bool read = loaded.CreateBBIfromFile(Filename, u"", PakOrder::LooseFirst) == 0;
  if (!read) read = TheApp().SPILoad(loaded, Filename) == 0;
  if (!read) read = SaveJPEG::ReadPNG(loaded, Filename) == 0;
  // A reader's word is not enough: the image must be one the library takes.
  if (!read || !UsableImage(loaded)) {
    Message(u"ファイルの読み込みに失敗しました", u"ファイルを開けません");
    ResultFail = true;
    TheApp().Busy(u"", true);
    return;
  }
  m_DocumentBits = BBIFunction().BBICompare(loaded, loaded, 4) != 0 ? 32 : 24;
  // The document takes the loaded block as it is: no second copy.
  b = std::move(loaded);
  History.ClearUndo(u"画像を読み込み");
  SetupWork();
  TheApp().Busy(u"", true);
}

bool BWork::AlphaToKeep() {
  return m_DocumentBits == 32 && BBIFunction().BBICompare(b, b, 4) != 0 &&
         BBIFunction().BBICompare(b, b, 5) != 0;
}

// True when the user lets the alpha go.
bool BWork::SaveWithAlphaWarning() {
  if (!AlphaToKeep()) return true;
  return platform::Ask().Message(u"この形式ではアルファチャンネルが保存されません。",
                                 u"このドキュメントにはアルファ情報があります",
                                 platform::MessageButtons::OkCancel,
                                 platform::MessageKind::Warning) != platform::MessageAnswer::Cancel;
}

int32_t BWork::BitmapDepth() {
  if (AlphaToKeep()) return 32;
  CtwBBIFunction& f = BBIFunction();
  if (f.BBICompare(b, b, 6) == 0 && AppConfig.NoSave2Bit == 0) return 1;
  if (f.BBICompare(b, b, 7) != 0 || AppConfig.NoSave8Bit == 1)
    return AppConfig.NoSave24Bit == 1 ? 32 : 24;
  return 8;
}

void BWork::DialogSaveDataTest(const std::u16string& Filename, bool& ResultFail) {
  const std::u16string ext = LowerText(ApiPaths::GetFileExt(Filename));
  int32_t status = 0;
  if (ext == u"bbi") {
    TheApp().Busy(u"[保存しています bbi ………]", false);
    status = b.SaveToBBI(Filename, true, u"", 0);
  } else if (ext == u"png") {
    TheApp().Busy(u"[保存しています png ………]", false);
    if (!SaveWithAlphaWarning()) {
      ResultFail = true;
      TheApp().Busy(u"", true);
      return;
    }
    status = SaveJPEG::SaveToPNG(b, Filename, 1);
  } else if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe") {
    TheApp().Busy(u"[保存しています jpg ………]", false);
    std::u16string answer;
    if (SaveWithAlphaWarning()) {
      answer = platform::Ask()
                   .Input(u"品質を 1 ～ 100 の範囲で指定します", u"品質の指定", u"96")
                   .value_or(u"");
    }
    if (answer.empty()) {
      ResultFail = true;
      TheApp().Busy(u"", true);
      return;
    }
    int32_t quality = ApiStrings::LVal(answer);
    if (quality < 1 || quality > 100) quality = 96;
    status = SaveJPEG::SaveToJPEG(b, Filename, quality);
  } else {
    TheApp().Busy(u"[保存しています bmp ………]", false);
    status = b.SaveToBitmapFormat(Filename, BitmapDepth(), u"");
  }
  if (status != 0) {
    WriteFailedMessage();
    ResultFail = true;
  }
  TheApp().Busy(u"", true);
}

void BWork::DialogSaveNameTest(const std::u16string& Filename, bool& ResultFail) {
  const std::u16string ext = LowerText(ApiPaths::GetFileExt(Filename));
  ResultFail = !(ext == u"bmp" || ext == u"png");
}

// ---------------------------------------------------------------- backups

bool BWork::CreateBackup(bool ShowInputBox, const std::u16string& FolderName) {
  std::u16string name = FreeBackupName(BackupFolder(FolderName), b);
  if (name.empty()) {
    // Every name is taken: nothing is replaced.
    WriteFailedMessage();
    return false;
  }
  if (ShowInputBox) {
    name = platform::Ask().Input(u"バックアップを作成します", u"パスを指定", name).value_or(u"");
  }
  if (name.empty()) return false;
  return WriteBackupBitmap(b, name, BitmapDepth());
}

BWork::EmergencyBackup BWork::CreateEmergencyBackup(const std::vector<std::u16string>& folders) {
  if (!UsableImage(b)) {
    WriteFailedMessage();
    return EmergencyBackup::Failed;
  }
  const int32_t depth = BitmapDepth();
  const uint64_t digest = BlockDigest(b.Block(), static_cast<uint64_t>(depth));
  if (emergency_digest_ && *emergency_digest_ == digest) return EmergencyBackup::Unchanged;
  const CtwBBIBase base;
  const BBIBlock block(b.Block().begin(), b.Block().end());
  const std::vector<uint8_t> bytes = base.BitmapFileBytes(block, depth);
  std::vector<std::u16string> tried;
  for (std::u16string folder : folders) {
    if (folder.empty()) continue;
    ApiPaths::RightAdd(folder, u"\\");
    if (std::find(tried.begin(), tried.end(), folder) != tried.end()) continue;
    tried.push_back(folder);
    // A folder that is missing, not a folder, read-only or full takes
    // nothing: the next one is tried.
    const std::u16string name = FreeBackupName(folder, b);
    if (!name.empty() && WriteNewFile(name, bytes)) {
      emergency_digest_ = digest;
      return EmergencyBackup::Written;
    }
  }
  WriteFailedMessage();
  return EmergencyBackup::Failed;
}

bool BWork::CreateAntiAreas(bool ShowInputBox, const std::u16string& FolderName) {
  const std::u16string folder = BackupFolder(FolderName);
  const std::u16string date = ApiTime::GetTimeWideYearMD(true, u"", true, u"", true, u"");
  const std::vector<std::u16string> names = FolderNames(folder);
  std::u16string prefix;
  for (int32_t i = 0; i < kBackupNames && prefix.empty(); ++i) {
    const std::u16string candidate = u"BackupImage " + date + u" " + DecimalText(i, 4);
    if (!AnyFileStartsWith(names, candidate)) prefix = folder + candidate;
  }
  if (prefix.empty()) {
    WriteFailedMessage();
    return false;
  }
  std::u16string name =
      prefix + u" " + ApiTime::GetTimeWideHourMS(true, u"", true, u"", true, u"") + u".bmp";
  if (ShowInputBox) {
    name = platform::Ask()
               .Input(u"左上１ドットのカラーキーをアンチエイリアスしてアルファチャンネルに出力",
                      u"パスを指定", name)
               .value_or(u"");
  }
  if (name.empty()) return false;
  if (!UsableImage(b)) {
    WriteFailedMessage();
    return false;
  }
  CtwBBI keyed;
  keyed.CreateBBICopy(b);
  BBIFunction().BBIKeyingAntiAreas(keyed, keyed.dwGetPixel(0, 0), true, true, 63);
  return WriteBackupBitmap(keyed, name, 32);
}

// ---------------------------------------------------------------- window

void BWork::Show() {
  const int32_t SW = TheApp().ScaleWidth(), SH = TheApp().ScaleHeight();
  const int32_t W = b.Width(), H = b.Height();
  int32_t w = 0.7 * SW >= W ? W : NearestInt(0.7 * SW);
  int32_t h = 0.7 * SH >= H ? H : NearestInt(0.7 * SH);
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (AppConfig.SDI) {
    ct.Design(ApiDialogs::DTWidth(), ApiDialogs::DTHeight(), 0, platform::kSysButtonFace, 0,
              kFrameGrey, platform::kSysAppWorkspace, Dialog.GetCaption(), kTitleWhite, false,
              false, false, false, false, 0);
    if (client_ != nullptr) client_->SetBackColor(platform::kSysAppWorkspace);
    if (ct.Container != nullptr) {
      ct.Container->Move(0, 0, ct.Container->Width(), ct.Container->Height());
      if (client_ != nullptr) client_->SetVisible(true);
      ct.Container->SetVisible(true);
      ct.Container->ZOrder(1);
    }
  } else {
    int32_t x = 0, y = 0;
    const int32_t lx = TheApp().LastDocumentX(), ly = TheApp().LastDocumentY();
    if (lx == 0 && ly == 0) {
      x = NearestInt((SW - w) * 0.3);
      y = NearestInt((SH - h) * 0.2);
    } else {
      x = ClampToInt(int64_t{lx} + 20);
      y = ClampToInt(int64_t{ly} + 20);
      if (x > 0.5 * SW || y > 0.5 * SH) {
        const float r1 = NextRandomSingle();
        const float r2 = NextRandomSingle();
        x = NearestInt((SW - w) * 0.3 + 30.0 * r1);
        y = NearestInt((SH - h) * 0.2 + 30.0 * r2);
      }
    }
    x = std::max(x, 0);
    y = std::max(y, 18);
    ct.Design(w + 40, h + 40, 11, platform::kSysButtonFace, 4, kFrameGrey,
              platform::kSysAppWorkspace, Dialog.GetCaption(), kTitleWhite, true, true, false,
              true, false, 0);
    if (client_ != nullptr) client_->SetBackColor(platform::kSysAppWorkspace);
    if (ct.Container != nullptr) {
      ct.Container->Move(x, y, ct.Container->Width(), ct.Container->Height());
      if (client_ != nullptr) client_->SetVisible(true);
      ct.Container->SetVisible(true);
      ct.Container->ZOrder(0);
    }
  }
  Active();
}

bool BWork::Hide() {
  if (Dialog.ALTMSG()) return false;
  if (ct.Container != nullptr) ct.Container->SetVisible(false);
  MainWindowPort& app = TheApp();
  app.SendJobMessage(app.Key(kJobMessages), kCloseDocumentParam, ItemKey);
  AppConfig.NewSize.Width = b.Width();
  AppConfig.NewSize.Height = b.Height();
  return true;
}

void BWork::Poll() {
  if (ct.ClientRePaint) {
    ct.ClientRePaint = false;
    SetupView();
  }
  if (ct.ContainerHide) {
    ct.ContainerHide = false;
    if (ct.Container != nullptr) ct.Container->SetVisible(true);
    if (!Dialog.ALTMSG()) {
      if (ct.Container != nullptr) ct.Container->SetVisible(false);
      MainWindowPort& app = TheApp();
      app.SendJobMessage(app.Key(kJobMessages), kCloseDocumentParam, ItemKey);
    }
  }
  if (ct.ContainerActive) {
    ct.ContainerActive = false;
    TheApp().SetActiveDocument(ItemKey);
  }
}

}  // namespace tw
