/*
 * Runs the new, open and save sequences of a document and leaves the data itself to the owner's
 * callbacks. New and open start with ALTMSG, which may itself save. The name, caption and change
 * flag are updated once the matching test callback has not reported a failure, so a failed step
 * keeps the old name. Callbacks that are not set are skipped and count as success.
 */
#include "documents/howDialog.h"

#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "platform/window.h"
#include "util/ApiDialogs.h"
#include "util/ApiPaths.h"
#include "util/fs_path.h"

namespace tw {

// The form is borrowed, not owned: call Release before it is destroyed, as captions and dialogs
// use the pointer.
void howDialog::ConnectedForm(platform::Form* Form, bool AutoCaption) {
  owner_ = Form;
  auto_caption_ = AutoCaption;
}

void howDialog::Release() { owner_ = nullptr; }

std::u16string howDialog::GetCaption() const {
  if (Untitled()) return u"新規作成";
  return ApiPaths::GetFileName(current_name_) + u"." + ApiPaths::GetFileExt(current_name_);
}

std::u16string howDialog::GetCaptionAndTitle() const {
  return GetCaption() + u" - " + platform::ProgramTitle() + ApiPaths::GetExeVersion();
}

std::u16string howDialog::DefaultName() const {
  if (Untitled()) return DialogDefaultNameForSave;
  return ApiPaths::GetFileName(current_name_);
}

std::u16string howDialog::GetInitialDir() { return CurrentFolder(); }

void howDialog::UpdateCaption() {
  if (auto_caption_ && owner_ != nullptr) owner_->SetCaption(GetCaptionAndTitle());
  if (Rename) Rename();
}

std::u16string howDialog::GetOpenFilterCaption() const {
  // "*.bmp\0PNG\0*.png" gives "*.bmp"; without a null character the whole filter is taken.
  if (!DialogFilterCaption.empty()) return DialogFilterCaption;
  // The first entry's patterns: further entries are not part of a caption.
  return DialogFilter.substr(0, DialogFilter.find(u'\0'));
}

std::u16string howDialog::GetSaveType() const {
  return DialogTypeForSave.empty() ? DialogType : DialogTypeForSave;
}

std::u16string howDialog::GetSaveFilter() const {
  return DialogFilterForSave.empty() ? GetOpenFilterCaption() : DialogFilterForSave;
}

std::u16string howDialog::GetSaveExt() const {
  return DialogExtForSave.empty() ? DialogExt : DialogExtForSave;
}

// Yes hands on the save's own answer, so a failed or cancelled save also stops the caller. Without
// ALTTest, or with nothing changed, no question appears.
bool howDialog::ALTMSG() {
  bool alt = false;
  if (ALTTest) ALTTest(alt);
  if (!alt) return false;
  switch (platform::Ask().Message(u"変更点を保存しますか？", u"内容が変更されています。",
                                  platform::MessageButtons::YesNoCancel)) {
    case platform::MessageAnswer::Yes: return SaveDocumentOverWrite();
    case platform::MessageAnswer::No: return false;
    default: return true;
  }
}

bool howDialog::NewDocument() {
  if (ALTMSG()) return true;
  if (InitData) InitData();
  bool fail = false;
  if (InitDataTest) InitDataTest(fail);
  if (fail) return true;
  current_name_ = kUntitledName;
  UpdateCaption();
  if (Reset) Reset();
  // Comes last, so changes that Rename or Reset mark on the way are cleared too.
  if (ALTClear) ALTClear();
  return false;
}

bool howDialog::LoadDocument(std::u16string_view Filename) {
  if (ALTMSG()) return true;
  if (Filename == kUntitledName) return NewDocument();
  std::u16string name(Filename);
  if (name.empty()) {
    // The dialog takes pairs of caption and patterns, each ended by a null character: with the
    // defaults "すべてのファイル(*.*)" and then "*.*".
    std::u16string filter = DialogType + u"(" + GetOpenFilterCaption() + u")";
    filter += u'\0';
    filter += DialogFilter;
    filter += u'\0';
    name = ApiDialogs::ShowLoadDialog(owner_, filter, DialogExt, 0, u"", GetInitialDir(), u"開く");
  }
  // A cancelled dialog leaves the name empty. Both cases end before LoadData, with the present
  // document untouched.
  if (name.empty() || !ApiPaths::DirFile(name)) return true;
  if (LoadData) LoadData(name);
  bool fail = false;
  if (LoadDataTest) LoadDataTest(name, fail);
  if (fail) return true;
  current_name_ = name;
  UpdateCaption();
  if (Reset) Reset();
  if (ALTClear) ALTClear();
  return false;
}

bool howDialog::SaveDocumentOverWrite() {
  if (Untitled()) return SaveDocumentReName();
  // The handlers get their own copy: the name may change under them.
  const std::u16string name = current_name_;
  bool fail = false;
  if (SaveNameTest) SaveNameTest(name, fail);
  // A name the owner rejects leads to the save dialog instead of failing.
  if (fail) return SaveDocumentReName();
  if (SaveData) SaveData(name);
  if (SaveDataTest) SaveDataTest(name, fail);
  // Leaves the change flag set, so the next ALTMSG asks again.
  if (fail) return true;
  if (ALTClear) ALTClear();
  return false;
}

bool howDialog::SaveDocumentReName() {
  const std::u16string filter_pattern = GetSaveFilter();
  std::u16string filter = GetSaveType() + u"(" + filter_pattern + u")";
  filter += u'\0';
  filter += filter_pattern;
  filter += u'\0';
  // Appended as it stands after the first pair, so it must bring its own null characters between
  // captions and patterns.
  filter += DialogFilterForSaveExpand;
  const std::u16string name = ApiDialogs::ShowSaveDialog(
      owner_, filter, GetSaveExt(), 0, DefaultName(), GetInitialDir(), u"名前を付けて保存");
  if (name.empty()) return true;
  if (SaveData) SaveData(name);
  bool fail = false;
  if (SaveDataTest) SaveDataTest(name, fail);
  if (fail) return true;
  current_name_ = name;
  UpdateCaption();
  if (ALTClear) ALTClear();
  return false;
}

}  // namespace tw
