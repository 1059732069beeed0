/*
 * Shows the about box and handles its clicks. The picture is drawn once into a CtwBBI, converted
 * to the QImage picture_ and painted from there, so repaints show the same picture until
 * NewPicture replaces it. Icon and text are child widgets lying over that picture.
 */
#include "dialogs/forms/frmVersion.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "dialogs/forms/PopupForm.h"
#include "dialogs/frmVersionModel.h"
#include "image/CtwBBI.h"
#include "platform/qt/qt_windows.h"

namespace tw {

frmVersion::frmVersion(QWidget* owner, const platform::ProgramVersion& version)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmVersion"));
  // The object deletes itself when closed, so it must be created with new, and pointers to it are
  // invalid afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString());
  setFixedSize(frmVersionModel::kWidth, frmVersionModel::kHeight);
  Image1 = new ClickBox(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(24, 24, 32, 32);
  const QIcon icon = owner ? owner->windowIcon() : QApplication::windowIcon();
  const QPixmap pixmap = icon.pixmap(32, 32);
  // The pixmap is captured by value, as the local is gone by the time the box paints.
  Image1->Paint = [pixmap](QPainter& p) {
    if (!pixmap.isNull()) p.drawPixmap(0, 0, pixmap);
  };
  Image1->Clicked = [this] { NewPicture(); };
  Label1 = new QLabel(QString::fromStdU16String(frmVersionModel::Text(version)), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(80, 24, 305, 241);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  QFont font(platform::QtFamily(u"ＭＳ pゴシック"));
  font.setPointSize(12);
  font.setBold(true);
  Label1->setFont(font);
  QPalette palette = Label1->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  Label1->setPalette(palette);
  Label1->installEventFilter(this);
  CtwBBI picture;
  frmVersionModel::DrawPicture(picture);
  picture_ = ToQImage(picture);
}

void frmVersion::ShowCentred() {
  const QWidget* owner = parentWidget();
  QRect area;
  // mapToGlobal turns the owner's client origin into screen coordinates. An owner at (100, 100) of
  // 1000 x 750 puts the 450 x 350 box at (375, 300).
  if (owner) area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  show();
  raise();
  activateWindow();
}

void frmVersion::NewPicture() {
  CtwBBI picture;
  frmVersionModel::DrawPicture(picture);
  picture_ = ToQImage(picture);
  // repaint draws straight away instead of waiting for the event loop.
  repaint();
}

void frmVersion::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

void frmVersion::mousePressEvent(QMouseEvent*) { close(); }

bool frmVersion::eventFilter(QObject* watched, QEvent* event) {
  // Presses on the label arrive here first; returning true stops them from going on to the label
  // or the window.
  if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tw
