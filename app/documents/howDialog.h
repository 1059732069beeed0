// The file controller of a document-like object: it keeps the file name,
// asks whether changes should be saved, shows the open and save dialogs,
// and asks its owner through events to test for changes, make a new
// document, load, write and accept a name. Every question goes through
// the platform's dialogs. The operations answer True when they were
// cancelled or failed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

namespace platform {
class Form;
}

// The name of an untitled document.
inline constexpr std::u16string_view kUntitledName = u"//";

class howDialog {
 public:
  howDialog() = default;
  ~howDialog() { Release(); }
  howDialog(const howDialog&) = delete;
  howDialog& operator=(const howDialog&) = delete;

  // ---- Texts the owner sets once ----
  std::u16string DialogType = u"すべてのファイル";
  std::u16string DialogFilter = u"*.*";
  std::u16string DialogFilterCaption;
  std::u16string DialogExt;
  std::u16string DialogTypeForSave;
  std::u16string DialogFilterForSave;
  std::u16string DialogExtForSave;
  std::u16string DialogFilterForSaveExpand;
  std::u16string DialogDefaultNameForSave;

  // ---- Events (the owner sets those it handles; flags start False) ----
  std::function<void(bool& ALT)> ALTTest;
  std::function<void()> ALTClear;
  std::function<void()> InitData;
  std::function<void(const std::u16string& Filename)> LoadData;
  std::function<void(const std::u16string& Filename)> SaveData;
  std::function<void()> Rename;
  std::function<void()> Reset;
  std::function<void(bool& ResultFail)> InitDataTest;
  std::function<void(const std::u16string& Filename, bool& ResultFail)> LoadDataTest;
  std::function<void(const std::u16string& Filename, bool& ResultFail)> SaveDataTest;
  std::function<void(const std::u16string& Filename, bool& ResultFail)> SaveNameTest;

  // The dialogs' owner; with AutoCaption its caption follows the name.
  void ConnectedForm(platform::Form* Form, bool AutoCaption);
  bool NewDocument();
  // "" shows the open dialog; "//" makes a new document.
  bool LoadDocument(std::u16string_view Filename);
  bool SaveDocumentOverWrite();
  bool SaveDocumentReName();
  // The file path, "//" while untitled.
  const std::u16string& GetName() const { return current_name_; }
  // "新規作成" while untitled, else the file's name and extension.
  std::u16string GetCaption() const;
  std::u16string GetCaptionAndTitle() const;
  // The save-changes question: True when cancelled.
  bool ALTMSG();
  std::u16string DefaultName() const;
  void Release();

  platform::Form* OwnerForm() const { return owner_; }
  bool AutoCaption() const { return auto_caption_; }

 private:
  static std::u16string GetInitialDir();
  void UpdateCaption();
  std::u16string GetOpenFilterCaption() const;
  std::u16string GetSaveType() const;
  std::u16string GetSaveFilter() const;
  std::u16string GetSaveExt() const;
  bool Untitled() const { return current_name_ == kUntitledName; }

  platform::Form* owner_ = nullptr;
  bool auto_caption_ = false;
  std::u16string current_name_{kUntitledName};
};

}  // namespace tw
