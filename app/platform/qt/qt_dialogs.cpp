/*
 * Runs the program's file, folder, message and text dialogs as modal Qt dialogs, turning UTF-16
 * strings and enums into Qt's and the outcome back. Each call blocks in exec() until its dialog
 * closes; a cancelled file, folder or text dialog gives nullopt, a message box an answer that fits
 * its buttons. CancelFrontBox ends such a wait from outside, by code that runs while exec() does.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

#include "platform/qt/qt_windows.h"

namespace tw::platform {
namespace {

QString ToQ(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// A folder in the system's form ("Z:\a\b") as the file system names it
// ("/a/b"); a file-system name stays as it is.
QString FileSystemFolder(const std::u16string& folder) {
  QString f = ToQ(folder);
  if (f.size() >= 2 && f[1] == u':') f.remove(0, 2);
  f.replace(u'\\', u'/');
  return f;
}

// Null for no owner or a window that is not a QtWindow; the dialog then opens without a parent.
QWidget* OwnerWidget(Window* owner) {
  if (auto* w = dynamic_cast<QtWindow*>(owner)) return w->Widget();
  return nullptr;
}

QMessageBox::Icon QtMessageIcon(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Plain: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// Takes away one layer a call, a popup before the modal box beneath it. True means that something
// was found to cancel, even if it stays open.
bool CancelFrontBox() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  // The key may get the box deleted; the QPointer then turns null, which the test after sendEvent
  // relies on.
  QPointer<QWidget> box = QApplication::activeModalWidget();
  if (box == nullptr) return false;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(box, &escape);
  // Still in front, so Escape did not close it. If the key brought up another modal box, this one
  // is left alone.
  if (box != nullptr && box->isVisible() && QApplication::activeModalWidget() == box) {
    if (auto* dialog = qobject_cast<QDialog*>(box.data()))
      dialog->reject();
    else
      box->close();
  }
  return true;
}

// Writes each letter that has two cases as a class of both: "*.bmp" becomes "*.[bB][mM][pP]".
// Classes already in the pattern are copied unchanged, since brackets cannot nest, so "[a-c]x"
// becomes "[a-c][xX]".
QString CaseInsensitivePattern(const QString& pattern) {
  QString out;
  bool inClass = false;
  for (const QChar c : pattern) {
    if (c == u'[') inClass = true;
    if (c == u']') inClass = false;
    const QChar lo = c.toLower(), up = c.toUpper();
    if (!inClass && lo != up) {
      out += u'[';
      out += lo;
      out += up;
      out += u']';
    } else {
      out += c;
    }
  }
  return out;
}

// One entry a filter, in the same order, so that FileDialog can pick by index. Qt reads the
// patterns from the parentheses, separated by spaces; a filter without patterns matches every
// name.
QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const FileFilter& f : filters) {
    QString patterns;
    for (const std::u16string& p : f.patterns) {
      if (!patterns.isEmpty()) patterns += u' ';
      patterns += CaseInsensitivePattern(ToQ(p));
    }
    if (patterns.isEmpty()) patterns = QStringLiteral("*");
    out << ToQ(f.description) + QStringLiteral(" (") + patterns + u')';
  }
  return out;
}

std::optional<std::u16string> QtDialogs::FileDialog(const FileDialogRequest& r) {
  QFileDialog d(OwnerWidget(r.owner), ToQ(r.title), FileSystemFolder(r.initialFolder));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
  const QStringList filters = QtNameFilters(r.filters);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    // filterIndex counts from 1: 2 selects filters[1], while 0 or a number past the end selects
    // the first.
    const int i = r.filterIndex >= 1 && r.filterIndex <= filters.size() ? r.filterIndex - 1 : 0;
    d.selectNameFilter(filters[i]);
  }
  if (!r.defaultExt.empty()) d.setDefaultSuffix(ToQ(r.defaultExt));
  if (!r.defaultName.empty()) d.selectFile(ToQ(r.defaultName));
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = d.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // A file-system name with forward slashes, even when initialFolder came with a drive and
  // backslashes.
  return chosen.front().toStdU16String();
}

std::optional<std::u16string> QtDialogs::FolderDialog(Window* owner, const std::u16string& title) {
  QFileDialog d(OwnerWidget(owner), ToQ(title));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = d.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdU16String();
}

MessageAnswer QtDialogs::Message(const std::u16string& text, const std::u16string& title,
                                 MessageButtons buttons, MessageKind kind) {
  QMessageBox::StandardButtons b = QMessageBox::Ok;
  switch (buttons) {
    case MessageButtons::Ok: b = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox box(QtMessageIcon(kind), ToQ(title), ToQ(text), b, QApplication::activeWindow());
  switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    // Cancel lands here, as does a result that is none of the buttons above. The answer is still
    // one the caller offered: Ok for a lone Ok, No for YesNo, otherwise Cancel.
    default: return buttons == MessageButtons::Ok ? MessageAnswer::Ok
                    : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                        : MessageAnswer::Cancel;
  }
}

std::optional<std::u16string> QtDialogs::Input(const std::u16string& prompt,
                                               const std::u16string& title,
                                               const std::u16string& initial) {
  QInputDialog d(QApplication::activeWindow());
  d.setWindowTitle(ToQ(title));
  d.setLabelText(ToQ(prompt));
  d.setTextValue(ToQ(initial));
  // Accepting an empty field returns an empty string, which callers can tell from the nullopt of a
  // cancel.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return d.textValue().toStdU16String();
}

}  // namespace tw::platform
