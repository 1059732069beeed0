/*
 * Runs the animation palette: a sheet image, a cell image, their files, the divider layout and the
 * stored settings. Load restores the settings, binds the file dialog's handlers and creates the
 * images before it starts a new document; Unload stores the settings and unbinds the handlers.
 * File work goes through Dialog, which calls back into the Dialog_ methods to test, clear, load
 * and save the sheet. SavedImage is the state that changes are measured against, and UndoImage
 * holds a single earlier sheet.
 */
#include "documents/AnimePalette.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIFunction.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "plugins/SaveJPEG.h"
#include "util/ApiPaths.h"
#include "util/ApiStrings.h"
#include "util/ApiTime.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text_compare.h"

namespace tw {
namespace {

constexpr std::u16string_view kPaletteTitle = u"アニメーションパレット";
constexpr std::u16string_view kWriteFailed =
    u"保存できません、書込み禁止属性が設定されているか、ディスク容量が足りません。";

// Defaults of the settings slots 0 to 11 (slot 9 unused).
constexpr double kDefaults[12] = {160, 640, 240, 0, 0, 512, 512, 128, 128, 0, 0, 0};

void Message(std::u16string_view text, std::u16string_view title) {
  platform::Ask().Message(std::u16string(text), std::u16string(title),
                          platform::MessageButtons::Ok);
}

// Whether the number a text starts with is negative: its first character
// other than a blank is a minus sign.
bool LeadingMinus(std::u16string_view text) {
  // Tells AnimeSizeValue which bound an unconvertible number belongs to; a text of blanks alone
  // counts as not negative.
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
    return c == u'-';
  }
  return false;
}

// Image of w x h, every pixel 0, holding the top-left of src (plain copy,
// as much as fits).
void ResizeKeeping(CtwBBI& image, int32_t w, int32_t h) {
  // The new image is built apart because the old pixels are still its source. Going from 640x240
  // to 320x480 copies 320x240 and leaves the lower half at 0.
  CtwBBI fresh;
  fresh.CreateBBI(w, h, 0);
  fresh.ChooseColor(0, 0, 0, 0);
  BBIFunction().BBIBlt(fresh, image, 0, 0, std::min(w, image.Width()),
                       std::min(h, image.Height()), 0, 0);
  image.CreateBBICopy(fresh);
}

}  // namespace

// Turns typed text into a whole number within lowest..highest. With 1..512, "0" gives 1 and "900"
// gives 512. Rounding comes after both bounds, so it gets a value that fits.
int32_t AnimeSizeValue(std::u16string_view text, int32_t lowest, int32_t highest) {
  double v = 0;
  try {
    v = Val(text);
  } catch (const Error&) {
    // Too large for the conversion: the bound on its side.
    return LeadingMinus(text) ? lowest : highest;
  }
  // Written as a negation so that a value that is not a number also ends at lowest.
  if (!(v >= lowest)) return lowest;
  if (v > highest) return highest;
  return RoundToInt(v);
}

// Applied both to stored settings and to the sizes the user enters, so images are created within
// the same limits on either path.
AnimeSizes BoundedAnimeSizes(const AnimeSizes& s) {
  return {std::clamp(s.UniWidth, kAnimeSheetLowest, kAnimeSheetWidest),
          std::clamp(s.UniHeight, kAnimeSheetLowest, kAnimeSheetHighest),
          std::clamp(s.SelWidth, kAnimeCellLowest, kAnimeCellHighest),
          std::clamp(s.SelHeight, kAnimeCellLowest, kAnimeCellHighest)};
}

AnimePalette::AnimePalette(AnimePaletteWindow& window) : window_(window) {}

// Releases the dialog even when Unload has not run.
AnimePalette::~AnimePalette() { Dialog.Release(); }

// ---------------------------------------------------------------- life

void AnimePalette::Load() {
  if (loaded_) return;
  TheApp().SetFrmAnimePaletteExist(true);
  // The settings come first because the image sizes below are read from them.
  LoadSettings();
  BindDialog();
  const AnimeSizes s = SettingsSizes();
  SheetImage.CreateBBI(s.UniWidth, s.UniHeight, 0);
  CellImage.CreateBBI(s.SelWidth, s.SelHeight, 0);
  // The saved state starts equal to the sheet, so a fresh palette does not count as altered.
  SavedImage.CreateBBICopy(SheetImage);
  loaded_ = true;
  // Comes last because Dialog_InitDataTest backs up and clears the sheet, which must exist by
  // then.
  Dialog.NewDocument();
}

void AnimePalette::Unload() {
  if (!loaded_) return;
  // Cleared first, so a second Unload raised during the steps below returns at once.
  loaded_ = false;
  dragging_ = false;
  TheApp().SetFrmAnimePaletteExist(false);
  // Needs the window and both images as they stand, since position and sizes are read from them.
  StoreSettings();
  Dialog.Release();
  // The handlers capture this, so they are dropped here and the dialog cannot call into an
  // unloaded palette; BindDialog sets them again.
  Dialog.ALTTest = nullptr;
  Dialog.ALTClear = nullptr;
  Dialog.InitDataTest = nullptr;
  Dialog.LoadDataTest = nullptr;
  Dialog.Rename = nullptr;
  Dialog.Reset = nullptr;
  Dialog.SaveDataTest = nullptr;
  Dialog.SaveNameTest = nullptr;
}

bool AnimePalette::UnloadALT() {
  if (!loaded_) return false;
  const bool answer = Dialog.ALTMSG();
  // On false the present sheet becomes the saved state, so Dialog_ALTTest no longer finds the same
  // changes.
  if (!answer) SavedImage.CreateBBICopy(SheetImage);
  return answer;
}

void AnimePalette::UpdateCaption() {
  window_.SetCaption(Dialog.GetCaption() + u" - " + std::u16string(kPaletteTitle));
}

// ---------------------------------------------------------------- layout

void AnimePalette::SetDivPos(int32_t position) {
  int32_t w = 0, h = 0;
  window_.InnerSize(w, h);
  // The limits are applied in order of weight: the right limit overrides the left one, and 0
  // overrides both. 64-bit arithmetic keeps extreme positions from overflowing.
  int64_t p = std::max<int64_t>(position, kAnimeDividerLeftmost);
  p = std::min<int64_t>(p, int64_t{w} - kAnimeDividerRightRoom);
  // A window too narrow for the divider: it stays at the left edge, so no
  // pane gets a negative width.
  p = std::max<int64_t>(p, 0);
  const int32_t pos = static_cast<int32_t>(p);
  DivPos(pos);
  layout_.dividerLeft = pos;
  layout_.animationWidth = pos;
  layout_.paletteLeft = pos + kAnimeDividerWidth;
  // The palette pane gets what is left beside the divider, but at least 1 even when nothing is
  // left.
  layout_.paletteWidth = ClampToInt(std::max<int64_t>(1, int64_t{w} - layout_.paletteLeft));
  layout_.height = std::max(1, h);
  window_.Arrange(layout_);
}

void AnimePalette::Resize() {
  // A minimized window's inner size says nothing about the layout to return to, so the last one is
  // kept.
  if (window_.State() == platform::WindowState::Minimized) return;
  int32_t w = 0, h = 0;
  window_.InnerSize(w, h);
  // Resizing leaves the divider where it is; the palette pane alone takes up the change in width.
  layout_.paletteWidth = ClampToInt(std::max<int64_t>(1, int64_t{w} - layout_.paletteLeft));
  layout_.height = std::max(1, h);
  window_.Arrange(layout_);
}

void AnimePalette::DividerPress(int32_t screenX, int32_t screenY) {
  drag_x_ = screenX;
  drag_y_ = screenY;
  dragging_ = true;
}

void AnimePalette::DividerMove(int32_t screenX, int32_t screenY) {
  if (!dragging_) return;
  const int32_t now = ApiTime::GetTime();
  // The travel of ignored moves comes with the next step.
  if (static_cast<uint32_t>(now) - static_cast<uint32_t>(drag_time_) < kAnimeDividerStepMs) return;
  drag_time_ = now;
  // Screen coordinates are used because the divider moves under the pointer; a position relative
  // to it would shift with every step.
  SetDivPos(ClampToInt(int64_t{DivPos()} + screenX - drag_x_));
  drag_x_ = screenX;
  drag_y_ = screenY;
}

void AnimePalette::DividerRelease() { dragging_ = false; }

// ---------------------------------------------------------------- menus

void AnimePalette::FileMenu(int32_t index) {
  switch (index) {
    case kAnimeFileNew:
      // A false return from NewDocument or LoadDocument leads on to the size question; a true
      // return skips it.
      if (!Dialog.NewDocument()) SizeChange();
      break;
    case kAnimeFileOpen:
      if (!Dialog.LoadDocument(u"")) SizeChange();
      break;
    case kAnimeFileSave: Dialog.SaveDocumentOverWrite(); break;
    case kAnimeFileSaveAs: Dialog.SaveDocumentReName(); break;
    // An unknown index leaves the focus where it is.
    default: return;
  }
  window_.TakeFocus();
}

void AnimePalette::EditMenu(int32_t index) {
  if (index == kAnimeEditUndo) {
    // Sheet and backup change places, so choosing undo a second time brings the undone state back.
    CtwBBI t;
    t.CreateBBICopy(SheetImage);
    SheetImage.CreateBBICopy(UndoImage);
    UndoImage.CreateBBICopy(t);
  } else if (index == kAnimeEditSize) {
    SizeChange();
  }
}

void AnimePalette::SpeedMenu(int32_t index) {
  // An index outside the menu is dropped before it can reach the stored settings.
  if (index < 0 || index >= kAnimeSpeedItems) return;
  AnimationSpeed(index);
  UpdatePane();
}

void AnimePalette::ViewMenu(int32_t index) {
  if (index < 0 || index >= kAnimeViewItems) return;
  PaletteSize(index);
  UpdatePane();
}

// There is one level of undo: each backup replaces the one before, so it is taken just before the
// sheet changes.
void AnimePalette::BackupSheet() { UndoImage.CreateBBICopy(SheetImage); }

void AnimePalette::SizeChange() {
  const AnimeSizes current{SheetImage.Width(), SheetImage.Height(), CellImage.Width(),
                           CellImage.Height()};
  // No answer leaves both images and the backup untouched.
  const std::optional<AnimeSizes> asked = window_.AskSizes(current);
  if (asked) {
    const AnimeSizes s = BoundedAnimeSizes(*asked);
    // The backup covers the sheet; the cell image is resized without one, so undo does not restore
    // its size.
    BackupSheet();
    ResizeKeeping(SheetImage, s.UniWidth, s.UniHeight);
    ResizeKeeping(CellImage, s.SelWidth, s.SelHeight);
    Redraw();
  }
  window_.TakeFocus();
}

// ---------------------------------------------------------------- settings

int32_t AnimePalette::Slot(int32_t slot) const {
  // A slot the stored text did not supply reads as 0, which the size bounds then raise to their
  // lowest value.
  if (slot < 0 || slot >= SettingsTree.NumberCount()) return 0;
  return RoundToInt(SettingsTree.Number(slot));
}

void AnimePalette::SetSlot(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= SettingsTree.NumberCount()) return;
  SettingsTree.Number(slot, value);
}

AnimeSizes AnimePalette::SettingsSizes() const {
  return BoundedAnimeSizes({UniWidth(), UniHeight(), SelWidth(), SelHeight()});
}

void AnimePalette::DefaultSettings() {
  // Emptying the tree first removes whatever a failed read left in it, so the new slots do not mix
  // with old content.
  SettingsTree.ChildCount(0);
  SettingsTree.DataCount(0);
  SettingsTree.NumberCount(0);
  SettingsTree.DataCount(kAnimeSettingCount);
  SettingsTree.NumberCount(kAnimeSettingCount);
  for (int32_t i = 0; i < 12; ++i) SettingsTree.Number(i, kDefaults[i]);
}

void AnimePalette::LoadSettings() {
  bool read = false;
  if (!AppConfig.AnimePaletteSettings.empty()) {
    // Both handlers are empty because read then stays false, and the defaults replace the partly
    // read tree.
    try {
      SettingsTree.strData(AppConfig.AnimePaletteSettings);
      // Every slot in use must read as a 32-bit number.
      for (int32_t i = 0; i <= kAnimeSlotPaletteSize; ++i) (void)Slot(i);
      read = true;
    } catch (const Error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  if (!read) DefaultSettings();
  // Sizes that a damaged text could make absurd.
  const AnimeSizes s = SettingsSizes();
  // The bounded sizes go back into the slots, so later readers see the same numbers as the images
  // are created with.
  UniWidth(s.UniWidth);
  UniHeight(s.UniHeight);
  SelWidth(s.SelWidth);
  SelHeight(s.SelHeight);
  // The window is placed before the divider, because SetDivPos limits the position by the inner
  // width.
  window_.Place(WindowLeft(), WindowTop(), WindowWidth(), WindowHeight());
  SetDivPos(DivPos());
}

void AnimePalette::StoreSettings() {
  // A minimized or maximized window would store a size and place that are not its normal ones, so
  // the earlier values stay.
  if (window_.State() == platform::WindowState::Normal) {
    int32_t w = 0, h = 0, left = 0, top = 0;
    window_.InnerSize(w, h);
    window_.Position(left, top);
    WindowWidth(w);
    WindowHeight(h);
    WindowLeft(left);
    WindowTop(top);
  }
  // Taken from the images, since loading a file or changing the size alters them without touching
  // the slots.
  UniWidth(SheetImage.Width());
  UniHeight(SheetImage.Height());
  SelWidth(CellImage.Width());
  SelHeight(CellImage.Height());
  AppConfig.AnimePaletteSettings = SettingsTree.strData();
}

// ---------------------------------------------------------------- files

void AnimePalette::BindDialog() {
  Dialog.ConnectedForm(TheApp().MainForm(), false);
  const std::u16string plugins = TheApp().SusieSupportedExt();
  // The separator is added just when there are plug-in types: "*.gif" makes the filter
  // "*.bmp;*.dib;*.bbi;*.gif", and an empty list leaves no trailing semicolon.
  const std::u16string more = plugins.empty() ? u"" : u";" + plugins;
  Dialog.DialogFilter = u"*.bmp;*.dib;*.bbi" + more;
  // The NUL separators are appended as single characters; inside a literal, the text would be cut
  // off at the first one.
  Dialog.DialogFilter += u'\0';
  Dialog.DialogFilter += u"すべてのファイル";
  Dialog.DialogFilter += u'\0';
  Dialog.DialogFilter += u"*.*";
  Dialog.DialogFilterCaption = u"*.bmp" + more;
  Dialog.DialogType = u"アニメーション画像ファイル";
  Dialog.DialogExtForSave = u"*.bmp";
  Dialog.DialogFilterForSave = u"*.bmp";
  Dialog.DialogTypeForSave = u"ビットマップ";
  Dialog.DialogFilterForSaveExpand = u"ﾎﾟｰﾀﾌﾞﾙﾈｯﾄﾜｰｸｸﾞﾗﾌｨｯｸｽ(*.png)";
  Dialog.DialogFilterForSaveExpand += u'\0';
  Dialog.DialogFilterForSaveExpand += u"*.png";
  Dialog.DialogFilterForSaveExpand += u'\0';
  Dialog.ALTTest = [this](bool& alt) { Dialog_ALTTest(alt); };
  Dialog.ALTClear = [this] { Dialog_ALTClear(); };
  Dialog.InitDataTest = [this](bool& fail) { Dialog_InitDataTest(fail); };
  Dialog.LoadDataTest = [this](const std::u16string& f, bool& fail) { Dialog_LoadDataTest(f, fail); };
  Dialog.Rename = [this] { Dialog_Rename(); };
  Dialog.Reset = [this] { Dialog_Reset(); };
  Dialog.SaveDataTest = [this](const std::u16string& f, bool& fail) { Dialog_SaveDataTest(f, fail); };
  Dialog.SaveNameTest = [this](const std::u16string& f, bool& fail) { Dialog_SaveNameTest(f, fail); };
}

void AnimePalette::Dialog_ALTTest(bool& ALT) {
  const bool have = UsableImage(SheetImage), saved = UsableImage(SavedImage);
  // If just one of the two images is usable, they differ by that fact and there is nothing to
  // compare.
  if (have != saved) {
    ALT = true;
  } else if (!have) {
    ALT = false;
  } else {
    // Sizes are checked first, so BBICompare runs on images of equal size alone.
    ALT = SheetImage.Width() != SavedImage.Width() || SheetImage.Height() != SavedImage.Height() ||
          BBIFunction().BBICompare(SheetImage, SavedImage, 0) != 0;
  }
}

void AnimePalette::Dialog_ALTClear() { SavedImage.CreateBBICopy(SheetImage); }

void AnimePalette::Dialog_InitDataTest(bool& ResultFail) {
  (void)ResultFail;
  // Has to precede the clearing, or undo would bring back an empty sheet.
  BackupSheet();
  SheetImage.ChooseColor(0, 0, 0, 0);
}

void AnimePalette::Dialog_LoadDataTest(const std::u16string& Filename, bool& ResultFail) {
  // The file is read into a local image, so a failed load leaves both the sheet and its backup as
  // they were.
  CtwBBI loaded;
  // The readers are tried in turn, built-in format, plug-ins, then PNG, and the first to return 0
  // ends the search.
  bool read = loaded.CreateBBIfromFile(Filename, u"", PakOrder::LooseFirst) == 0;
  if (!read) read = TheApp().SPILoad(loaded, Filename) == 0;
  if (!read) read = SaveJPEG::ReadPNG(loaded, Filename) == 0;
  // A reader's word is not enough: the image must be one the library takes.
  if (!read || !UsableImage(loaded)) {
    Message(u"ファイルの読み込みに失敗しました", u"ファイルを開けません");
    ResultFail = true;
    return;
  }
  BackupSheet();
  SheetImage.CreateBBICopy(loaded);
}

void AnimePalette::Dialog_Rename() { UpdateCaption(); }

void AnimePalette::Dialog_Reset() { Redraw(); }

bool AnimePalette::SheetHasAlpha() {
  CtwBBIFunction& f = BBIFunction();
  // The sheet is compared with itself, so the result depends on its own pixels; both modes must
  // return non-zero.
  return f.BBICompare(SheetImage, SheetImage, 4) != 0 &&
         f.BBICompare(SheetImage, SheetImage, 5) != 0;
}

void AnimePalette::Dialog_SaveDataTest(const std::u16string& Filename, bool& ResultFail) {
  // Lower case makes "SHEET.PNG" match "png".
  const std::u16string ext = LowerText(ApiPaths::GetFileExt(Filename));
  int32_t status = 0;
  if (ext == u"bmp") {
    // A sheet with alpha is written with 32 bits per pixel, any other with 24.
    status = SheetImage.SaveToBitmapFormat(Filename, SheetHasAlpha() ? 32 : 24, u"");
  } else if (ext == u"png") {
    // The question appears just for a sheet with alpha. Cancel reports failure without an error
    // message, and no file is written.
    if (SheetHasAlpha() &&
        platform::Ask().Message(u"この形式ではアルファチャンネルが保存されません。",
                                u"このドキュメントにはアルファ情報があります",
                                platform::MessageButtons::OkCancel,
                                platform::MessageKind::Warning) ==
            platform::MessageAnswer::Cancel) {
      ResultFail = true;
      return;
    }
    status = SaveJPEG::SaveToPNG(SheetImage, Filename, 1);
  } else if (ext == u"bbi") {
    status = SheetImage.SaveToBBI(Filename, true, u"", 0);
  } else {
    ResultFail = true;
    Message(u"保存できません " + Filename, platform::ProgramTitle());
    return;
  }
  // All three writers report success as 0, so one check covers them.
  if (status != 0) {
    Message(kWriteFailed, platform::ProgramTitle());
    ResultFail = true;
  }
}

void AnimePalette::Dialog_SaveNameTest(const std::u16string& Filename, bool& ResultFail) {
  const std::u16string ext = LowerText(ApiPaths::GetFileExt(Filename));
  // Must list the same extensions as Dialog_SaveDataTest, or a name accepted here would be refused
  // when the file is written.
  ResultFail = !(ext == u"bmp" || ext == u"png" || ext == u"bbi");
}

}  // namespace tw
