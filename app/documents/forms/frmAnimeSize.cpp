/*
 * Lays out the sheet and cell size dialog and moves four numbers between its public fields and its
 * text boxes. SetupAnimeSize copies fields to boxes, and Ok copies them back through
 * AnimeSizeValue with separate bounds for sheet and cell. Cancelling skips Ok, so the fields keep
 * what the caller put in and Result stays as SetupAnimeSize left it.
 */
#include "documents/forms/frmAnimeSize.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "documents/AnimePalette.h"
#include "platform/qt/qt_windows.h"
#include "util/ApiDialogs.h"

namespace tw {
namespace {

// Positions as designed, in twips (15 to a pixel).
QRect Twips(int left, int top, int width, int height) {
  // Integer division drops the remainder: Twips(240, 120, 1575, 495) gives 16, 8, 105, 33.
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

std::u16string Text(const QLineEdit* e) { return e->text().toStdU16String(); }

QString Decimal(int32_t v) { return QString::number(v); }

}  // namespace

frmAnimeSize::frmAnimeSize(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAnimeSize"));
  setWindowTitle(QString::fromUtf16(u"シートとセルのサイズ"));
  // 4710 by 3540 twips make 314 by 236 pixels.
  setFixedSize(4710 / 15, 3540 / 15);
  struct LabelSpec {
    const char16_t* caption;
    const char* name;
    QRect at;
  };
  const LabelSpec labels[] = {
      {u"シートサイズ横幅", "Label2_0", Twips(240, 120, 1575, 495)},
      {u"シートサイズ縦幅", "Label1_0", Twips(240, 840, 1575, 495)},
      {u"セルサイズ横幅", "Label1_1", Twips(240, 1800, 1695, 495)},
      {u"セルサイズ縦幅", "Label2_1", Twips(240, 2520, 1695, 495)},
  };
  for (const LabelSpec& l : labels) {
    auto* label = new QLabel(QString::fromUtf16(l.caption), this);
    label->setObjectName(QString::fromLatin1(l.name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(l.at);
  }
  // The order is that of Text1: sheet width, sheet height, cell width, cell height. SetupAnimeSize
  // and Ok rely on the same indices.
  const QRect boxes[4] = {Twips(240, 360, 2295, 375), Twips(240, 1080, 2295, 375),
                          Twips(240, 2040, 1695, 375), Twips(240, 2760, 1695, 375)};
  for (int i = 0; i < 4; ++i) {
    Text1[i] = new QLineEdit(this);
    Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
    Text1[i]->setGeometry(boxes[i]);
    Text1[i]->installEventFilter(this);
  }
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(Twips(3120, 240, 1215, 735));
  // Lets Enter in a text box press OK.
  Command1->setDefault(true);
  Command2 = new QPushButton(QString::fromUtf16(u"キャンセル"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(Twips(3120, 1080, 1215, 735));
  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  // Cancel and the close box end the dialog with Result false.
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
  platform::QtForm form(this);
  ApiDialogs::SetupForm(&form, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, 9, std::u16string(u"MS UI Gothic"));
}

// Has to run before each showing, since a Result left true by an earlier OK would make a later
// cancel look accepted.
void frmAnimeSize::SetupAnimeSize() {
  Text1[0]->setText(Decimal(UniWidth));
  Text1[1]->setText(Decimal(UniHeight));
  Text1[2]->setText(Decimal(SelWidth));
  Text1[3]->setText(Decimal(SelHeight));
  Result = false;
}

// Reads the boxes before accept() ends the modal loop, so the caller finds the fields already
// bounded.
void frmAnimeSize::Ok() {
  Result = true;
  UniWidth = AnimeSizeValue(Text(Text1[0]), kAnimeSheetLowest, kAnimeSheetHighest);
  UniHeight = AnimeSizeValue(Text(Text1[1]), kAnimeSheetLowest, kAnimeSheetHighest);
  SelWidth = AnimeSizeValue(Text(Text1[2]), kAnimeCellLowest, kAnimeCellHighest);
  SelHeight = AnimeSizeValue(Text(Text1[3]), kAnimeCellLowest, kAnimeCellHighest);
  // Hidden, not closed: the caller reads the values afterwards.
  accept();
}

bool frmAnimeSize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (QLineEdit* e : Text1) {
      if (e != watched) continue;
      // After the click that gave the focus has placed the caret.
      QTimer::singleShot(0, e, [e] { e->selectAll(); });
      // Selects at once for focus gained by keyboard; the timer repeats it after a click. With e
      // as its context, the timer is dropped if the box is destroyed first.
      e->selectAll();
    }
  }
  // The event is passed on, so the text box still handles its focus as usual.
  return QDialog::eventFilter(watched, event);
}

}  // namespace tw
