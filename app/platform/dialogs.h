// Every question put to the user: message boxes, input boxes, file and
// folder dialogs. The toolkit answers them (Qt in app/platform/qt); tests
// install answers of their own, so nothing waits for a person. The
// headless default answers as a careful user would: file and input
// questions are cancelled, a message is acknowledged with OK where it
// offers OK (a Cancel there may end the program), and a yes-or-no
// question gets No or Cancel, so nothing is discarded or overwritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::platform {

class Window;

// One entry of a file dialog's type list: a description and its patterns
// ("*.bmp;*.dib"); patterns match ignoring letter case.
struct FileFilter {
  std::u16string description;
  std::vector<std::u16string> patterns;
};

struct FileDialogRequest {
  bool save = false;
  Window* owner = nullptr;
  std::vector<FileFilter> filters;
  int32_t filterIndex = 0;  // 1-based; 0 takes the first
  std::u16string defaultName;
  std::u16string initialFolder;
  std::u16string title;
  std::u16string defaultExt;  // without the dot; added to a name that has none
  bool confirmOverwrite = false;
};

// Buttons, answers and icon of a message box.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class MessageKind { Plain, Error, Warning, Question, Information };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen path, or nothing when cancelled.
  virtual std::optional<std::u16string> FileDialog(const FileDialogRequest&) { return std::nullopt; }
  virtual std::optional<std::u16string> FolderDialog(Window* /*owner*/,
                                                     const std::u16string& /*title*/) {
    return std::nullopt;
  }
  // The kind picks the icon; a plain message shows none.
  virtual MessageAnswer Message(const std::u16string& /*text*/, const std::u16string& /*title*/,
                                MessageButtons buttons, MessageKind /*kind*/ = MessageKind::Plain) {
    switch (buttons) {
      case MessageButtons::Ok:
      case MessageButtons::OkCancel: return MessageAnswer::Ok;
      case MessageButtons::YesNo: return MessageAnswer::No;
      case MessageButtons::YesNoCancel: break;
    }
    return MessageAnswer::Cancel;
  }
  // The text entered, or nothing when cancelled.
  virtual std::optional<std::u16string> Input(const std::u16string& /*prompt*/,
                                              const std::u16string& /*title*/,
                                              const std::u16string& /*initial*/) {
    return std::nullopt;
  }
};

// The dialogs in use; the headless one until SetDialogs.
Dialogs& Ask();
// Installs dialogs (not owned); nullptr restores the headless one.
void SetDialogs(Dialogs* dialogs);

// Splits a filter list in the platform's format (description, NUL,
// patterns, NUL, ...; patterns separated by ';') into entries. Blank
// patterns are dropped; a trailing description without patterns is kept
// with none.
std::vector<FileFilter> ParseFilterList(std::u16string_view list);

// The name-filter texts of a Qt-style dialog: "Bitmap (*.bmp *.dib)".
std::vector<std::u16string> FilterTexts(const std::vector<FileFilter>& filters);

}  // namespace tw::platform
