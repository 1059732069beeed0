/*
 * Sets up the text dialog and keeps its edit box at three quarters of the window in both
 * directions, leaving a strip free at the right and bottom.
 */
#include "dialogs/forms/frmText.h"

#include <QPlainTextEdit>
#include <string>

#include "documents/MainWindowPort.h"
#include "platform/qt/qt_windows.h"
#include "util/ApiDialogs.h"

namespace tw {

frmText::frmText(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmText"));
  setWindowTitle(QString::fromUtf16(u"文字の入力"));
  setSizeGripEnabled(true);
  resize(400, 300);
  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  platform::QtForm form(this);
  ApiDialogs::SetupForm(&form, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, 9, std::u16string(u"MS UI Gothic"));
  if (TheApp().Act() != nullptr) Text1->clear();
}

void frmText::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // At 400 x 300 the box gets 300 x 225; multiplying first keeps the integer division exact to the
  // pixel.
  Text1->setGeometry(0, 0, width() * 3 / 4, height() * 3 / 4);
}

}  // namespace tw
