// Questions to the user on Qt dialogs: file, folder, message and input.
#pragma once

#include <QStringList>

#include "platform/dialogs.h"

namespace tw::platform {

// A pattern that matches ignoring letter case on any file system:
// "*.bmp" becomes "*.[bB][mM][pP]".
QString CaseInsensitivePattern(const QString& pattern);
// Name filters for a Qt file dialog, patterns made case-insensitive; the
// shown text keeps the patterns as given.
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// Closes the pop-up menu or the modal box in front as Escape would (a box
// that ignores Escape is rejected or closed); true when one was open.
// Called again, it takes the next one.
bool CancelFrontBox();

class QtDialogs final : public Dialogs {
 public:
  std::optional<std::u16string> FileDialog(const FileDialogRequest& request) override;
  std::optional<std::u16string> FolderDialog(Window* owner, const std::u16string& title) override;
  MessageAnswer Message(const std::u16string& text, const std::u16string& title,
                        MessageButtons buttons, MessageKind kind = MessageKind::Plain) override;
  std::optional<std::u16string> Input(const std::u16string& prompt, const std::u16string& title,
                                      const std::u16string& initial) override;
};

}  // namespace tw::platform
