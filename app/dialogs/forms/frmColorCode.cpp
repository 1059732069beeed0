/*
 * Joins the code field, the swatches and the swap box to the model, whose Text1 mirrors the field
 * through textChanged. Each way out ends in close, and closeEvent calls Form_Unload, so a handler
 * must put the field in its final state before it closes.
 */
#include "dialogs/forms/frmColorCode.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "documents/AppConfig.h"

namespace tw {
namespace {

// Red is in bits 16 to 23 and blue in the lowest byte: 0xFF8000 gives 255, 128, 0. Higher bits are
// ignored.
QColor Rgb(int32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

frmColorCode::frmColorCode(QWidget* owner) : PopupForm(owner) {
  setObjectName(QStringLiteral("frmColorCode"));
  setFixedSize(211, 129);
  auto* label1 = new QLabel(QString::fromUtf16(frmColorCodeModel::kLabel1), this);
  label1->setObjectName(QStringLiteral("Label1"));
  // Two lines above the field (the design's 145 x 25 holds them only in
  // its own narrower font).
  label1->setGeometry(8, 2, 200, 30);
  label1->setWordWrap(true);
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(8, 32, 105, 33);
  SelectAllOnFocus(Text1);
  auto* label2 = new QLabel(QString::fromUtf16(frmColorCodeModel::kLabel2), this);
  label2->setObjectName(QStringLiteral("Label2"));
  label2->setGeometry(120, 40, 81, 16);
  Picture2 = new ClickBox(this);
  Picture2->setObjectName(QStringLiteral("Picture2"));
  Picture2->setGeometry(120, 56, 30, 30);
  Picture2->Paint = [](QPainter& p) {
    p.fillRect(0, 0, 30, 30, Qt::white);
    // The squares overlap from 8 to 18 in both directions. BKColor is drawn last and so lies on
    // top.
    p.fillRect(8, 8, 19, 19, Rgb(AppConfig.Color));
    p.fillRect(0, 0, 19, 19, Rgb(AppConfig.BKColor));
  };
  Picture2->Clicked = [this] {
    model.SwapClick();
    // Emptying the field also empties model.Text1, so the close after a swap does not hand the old
    // code to Form_Unload.
    Text1->setText(QString());
    close();
  };
  for (size_t i = 0; i < Picture1.size(); ++i) {
    const auto& s = frmColorCodeModel::kSwatches[i];
    Picture1[i] = new ClickBox(this);
    Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
    Picture1[i]->setGeometry(s.x, s.y, 17, 17);
    Picture1[i]->Color = Rgb(s.color);
    Picture1[i]->Clicked = [this, i] {
      model.SwatchClick(static_cast<int32_t>(i));
      // The swatch handler works on the model, so its text is copied to the field to keep the two
      // equal.
      Text1->setText(QString::fromStdU16String(model.Text1));
      close();
    };
  }
  connect(Text1, &QLineEdit::textChanged, this,
          [this](const QString& text) { model.Text1 = text.toStdU16String(); });
  connect(Text1, &QLineEdit::returnPressed, this, [this] { close(); });
  SetupDialogFont(this);
  model.Form_Load();
  Text1->setText(QString::fromStdU16String(model.Text1));
}

// This covers a window deleted without being closed. After a normal close, Form_Unload runs a
// second time here.
frmColorCode::~frmColorCode() { model.Form_Unload(); }

void frmColorCode::ShowFocused(int32_t x, int32_t y) {
  ShowAt(x, y);
  // The field can take keyboard focus only in an active window, so this follows ShowAt.
  Text1->setFocus();
  Text1->selectAll();
}

void frmColorCode::closeEvent(QCloseEvent* event) {
  model.Form_Unload();
  PopupForm::closeEvent(event);
}

}  // namespace tw
