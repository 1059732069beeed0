/*
 * Builds the composite filter dialog and turns mouse input on its bars and labels into filter
 * values. The widgets hold no values themselves: a drag goes from eventFilter through BarMouse to
 * SetValue, which hands the number to filter_ and then asks the bar and the preview to repaint
 * from it. Painting happens later, when Qt delivers the paint event, so the filter has to be up to
 * date before a redraw is requested. original_ selects which of the filter's two images Picture1
 * shows, and outer_ carries the wanted window size from the constructor to the first show.
 */
#include "dialogs/forms/frmFilter.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <string>

#include "dialogs/forms/DialogPaint.h"
#include "documents/AppConfig.h"
#include "documents/MainWindowPort.h"
#include "platform/clock.h"
#include "platform/qt/qt_windows.h"
#include "util/numbers.h"

namespace tw {
namespace {

constexpr QRgb kWindowText = 0xFF000000u;

// One line of the menu. The position in kRows is the place on screen, while index is the filter
// value it edits, so rows can be reordered without touching the stored values. Each index from 0
// to 21 must occur once, because it also selects the slot in Label1 and Bar.
struct Row {
  int index;
  const char16_t* caption;
  QRgb back, text;
};

// Top to bottom; the heading comes before "スクリーン".
constexpr Row kRows[kFilterValueCount] = {
    {0, u"彩度", 0xE0E0E0, kWindowText},        {10, u"明るさ", 0xE0E0E0, 0x000000},
    {21, u"色相", 0xE0E0E0, 0x000000},          {13, u"白 ﾚﾍﾞﾙ補正", 0xFFFFFF, 0x000000},
    {4, u"赤 ﾚﾍﾞﾙHigh", 0xFFC0C0, kWindowText}, {5, u"緑 ﾚﾍﾞﾙHigh", 0xC0FFC0, kWindowText},
    {6, u"青 ﾚﾍﾞﾙHigh", 0xC0C0FF, kWindowText}, {12, u"黒 ﾚﾍﾞﾙ補正", 0x404040, 0xFFFFFF},
    {1, u"シアン", 0x008080, 0xFFFFFF},         {2, u"マゼンダ", 0x800080, 0xFFFFFF},
    {3, u"イエロー", 0x808000, 0xFFFFFF},       {14, u"ぼかし", 0xE0E0E0, kWindowText},
    {7, u"横方向ぼかし", 0xE0E0E0, kWindowText}, {8, u"縦方向ぼかし", 0xE0E0E0, kWindowText},
    {9, u"ブリング", 0xE0E0E0, 0x000000},       {19, u"モザイク", 0xE0E0E0, 0x000000},
    {18, u"差の絶対値", 0x404040, 0xFFFFFF},    {11, u"スクリーン", 0xFFFFFF, 0x000000},
    {15, u"比較 明", 0xE0E0E0, 0x000000},       {16, u"比較 暗", 0xC0C0C0, 0x000000},
    {17, u"差の絶対値", 0x404040, 0xFFFFFF},    {20, u"通常", 0xE0E0E0, 0x000000},
};
// Number of rows above the heading. It has to follow any change to the order of kRows, since rows
// from here on are shifted down by one line.
constexpr int kHeadingRow = 17;
constexpr int kRowHeight = 19;
// Adds up the row layout: 2 margin, 88 caption, 2 gap, 101 bar and 2 margin make 195.
constexpr int kMenuWidth = 88 + 101 + 6;
constexpr int kMenuTop = 56;
constexpr const char16_t* kBusySuffix = u" [実行中………]";

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// The mask drops the alpha byte, so kWindowText and 0x000000 both give "#000000". Padding to six
// digits keeps colours with leading zeros valid: 0x008080 becomes "#008080", not "#8080".
QString Css(QRgb back, QRgb text) {
  return QStringLiteral("QLabel { background-color: #%1; color: #%2; border: 1px solid black; }")
      .arg(back & 0xFFFFFF, 6, 16, QLatin1Char('0'))
      .arg(text & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

}  // namespace

frmFilter::frmFilter(QWidget* owner, CtwBBIFunction& ops)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint),
      filter_(ops) {
  setObjectName(QStringLiteral("frmFilter"));
  setWindowTitle(Q(u"複合フィルタ"));
  Picture1 = new PictureBox(this, WorkspaceColor());
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->Paint = [this](QPainter& p) {
    const CtwBBI* work = filter_.WorkBBI();
    // There is nothing to draw until the filter has a work image.
    if (work == nullptr) return;
    const CRect r = CompositeFilter::PreviewPlacement(work->Width(), work->Height(),
                                                      Picture1->width(), Picture1->height());
    DrawBBI(p, original_ ? *work : filter_.ResultBBI(), QRect(r.Left, r.Top, r.Width, r.Height));
  };
  // A new size brings back the filtered picture, even if the original was on view.
  Picture1->Resized = [this] { original_ = false; };
  auto button = [this](const char16_t* caption, const char* name) {
    auto* b = new QPushButton(Q(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->resize(60, 24);
    // QDialog would otherwise let the Enter key press one of these buttons.
    b->setAutoDefault(false);
    return b;
  };
  Command1 = button(u"OK", "Command1");
  Command2 = button(u"キャンセル", "Command2");
  Command3 = button(u"リセット", "Command3");
  Command4 = button(u"．．．", "Command4");
  Command5 = button(u"保存", "Command5");
  Check1 = new QCheckBox(Q(u"元画像を表示"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->resize(100, 24);
  PBoxMenu = new QWidget(this);
  PBoxMenu->setObjectName(QStringLiteral("PBoxMenu"));
  PBoxMenu->resize(kMenuWidth, kRowHeight * (kFilterValueCount + 1) + 4);
  for (int r = 0; r < kFilterValueCount; ++r) {
    const Row& row = kRows[r];
    const int i = row.index;
    // Rows from the heading on skip one line: r = 16 lies at 2 + 19 * 16 = 306, the heading at
    // 325, and r = 17 at 2 + 19 * 18 = 344.
    const int top = 2 + kRowHeight * (r + (r >= kHeadingRow ? 1 : 0));
    auto* label = new QLabel(Q(row.caption), PBoxMenu);
    label->setObjectName(QStringLiteral("Label1_%1").arg(i));
    label->setGeometry(2, top, 88, 17);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(Css(row.back, row.text));
    label->installEventFilter(this);
    Label1[static_cast<size_t>(i)] = label;
    auto* bar = new QWidget(PBoxMenu);
    bar->setObjectName(QStringLiteral("Bar_%1").arg(i));
    bar->setGeometry(2 + 88 + 2, top + 1, 101, 15);
    // PaintBar covers the full bar area, so Qt need not erase the background first, which avoids
    // flicker while dragging.
    bar->setAttribute(Qt::WA_OpaquePaintEvent);
    bar->installEventFilter(this);
    Bar[static_cast<size_t>(i)] = bar;
  }
  Label2 = new QLabel(Q(u" - 元画像との合成 -"), PBoxMenu);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(2, 2 + kRowHeight * kHeadingRow, 189, 17);

  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
  connect(Command3, &QPushButton::clicked, this, [this] {
    filter_.LoadValues(u"");
    // The chain has to run before the redraw, because RedrawAll only schedules painting and does
    // no filtering.
    filter_.DoFilter();
    RedrawAll();
  });
  connect(Command4, &QPushButton::clicked, this, [this] {
    platform::QtForm form(this);
    // A false result, such as a cancelled file choice, leaves bars and preview as they are.
    if (filter_.OpenSettings(&form)) RedrawAll();
  });
  connect(Command5, &QPushButton::clicked, this, [this] {
    platform::QtForm form(this);
    filter_.SaveSettings(&form);
  });
  // clicked comes from the user only, so a setChecked call in code would not switch the preview.
  connect(Check1, &QCheckBox::clicked, this, [this](bool ticked) {
    if (ticked) {
      DrawOriginal();
    } else {
      DrawPreview();
    }
  });

  // Loading: place and font, 0.9 of the main window's client size, the
  // stored values.
  PlaceAtMainWindow(this, 10, u"ＭＳ pゴシック");
  const int32_t mw = TheApp().ScaleWidth(), mh = TheApp().ScaleHeight();
  if (mw > 0 && mh > 0) {
    // A main window of 1000 x 700 gives an outer size of 900 x 630.
    outer_ = QSize(NearestInt(mw * 0.9), NearestInt(mh * 0.9));
    ApplyOuterSize();
  } else {
    // outer_ stays empty on this path, so showEvent leaves the fallback size alone.
    resize(760, 560);
  }
  filter_.LoadValues(AppConfig.FilterValues);
}

frmFilter::~frmFilter() { AppConfig.FilterValues = filter_.SaveValues(); }

// Sets the size including the frame, which QWidget::resize would not count. Position, stacking
// order and activation stay untouched.
void frmFilter::ApplyOuterSize() {
  platform::QtWindow(this).SetWindowPos(0, 0, 0, outer_.width(), outer_.height(),
                                        platform::kPosNoMove | platform::kPosNoZOrder |
                                            platform::kPosNoActivate);
}

void frmFilter::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (outer_.isEmpty()) return;
  ApplyOuterSize();
  // Clearing the size makes this happen once, so a dialog hidden and shown again keeps the size
  // the user gave it.
  outer_ = QSize();
}

void frmFilter::Connect(CtwBBI& cg) { filter_.Connect(cg); }

// An index outside the table is ignored. Bar drags and label clicks both end here, and DrawPreview
// also leaves the original-image view, so the effect of the change is visible at once.
void frmFilter::SetValue(int i, float v) {
  if (i < 0 || i >= kFilterValueCount) return;
  filter_.SetValue(i, v);
  DrawBar(i);
  DrawPreview();
}

void frmFilter::DrawBar(int i) { Bar[static_cast<size_t>(i)]->update(); }

void frmFilter::DrawPreview() {
  original_ = false;
  Picture1->update();
}

void frmFilter::DrawOriginal() {
  original_ = true;
  Picture1->update();
}

void frmFilter::RedrawAll() {
  for (int i = 0; i < kFilterValueCount; ++i) DrawBar(i);
  DrawPreview();
}

void frmFilter::Ok() {
  // The title is changed first because Confirm runs to its end before control returns to the event
  // loop.
  setWindowTitle(windowTitle() + Q(kBusySuffix));
  filter_.Confirm();
  // Set before accept, so that code reacting to the dialog's end already finds it true.
  isOK = true;
  accept();
}

// Draws the light part up to the value, the dark rest and the percentage. With a width of 101, b
// is 100, and a value of 0.25 fills x = 0 to 25 and prints 25. QRect built from two points
// includes both corners, hence the dark part starts at d + 1; at full value it lies outside the
// widget and is clipped.
void frmFilter::PaintBar(int i, QWidget* bar) {
  QPainter p(bar);
  const int b = bar->width() - 1, c = bar->height() - 1;
  int d = NearestInt(static_cast<double>(Value(i)) * b);
  d = std::clamp(d, 0, b);
  p.fillRect(QRect(QPoint(0, 0), QPoint(d, c)), QColor(0xE0, 0xE0, 0xE0));
  p.fillRect(QRect(QPoint(d + 1, 0), QPoint(b + 1, c)), QColor(0x80, 0x80, 0x80));
  p.setPen(QColor(0xA0, 0xA0, 0xA0));
  const int percent = static_cast<int>(Value(i) * 100.0f);
  p.drawText(QRect(0, 0, bar->width(), bar->height()), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral(" %1").arg(percent));
}

// Phase 0 is a press, 1 a move and 2 a release. A press starts the drag and already sets a value
// at its position; a release only ends the drag and applies nothing. Moves without a preceding
// left press are dropped.
void frmFilter::BarMouse(int i, int phase, double x) {
  if (phase == 0) BarDrag = true;
  if (phase == 2) {
    BarDrag = false;
    return;
  }
  if (!BarDrag) return;
  // The filter decides from the clock whether another step may run now, since each accepted step
  // refilters the preview.
  if (!filter_.DragAllowed(platform::SystemClock().Milliseconds())) return;
  const QWidget* bar = Bar[static_cast<size_t>(i)];
  if (const auto v = CompositeFilter::BarValue(x, bar->width())) SetValue(i, *v);
}

bool frmFilter::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < kFilterValueCount; ++i) {
    QWidget* bar = Bar[static_cast<size_t>(i)];
    if (watched == bar) {
      switch (event->type()) {
        // The bars are plain QWidgets, so their look comes from here; returning true keeps the
        // widget's own paint handler from running.
        case QEvent::Paint: PaintBar(i, bar); return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
          auto* m = static_cast<QMouseEvent*>(event);
          // Move events report no button of their own, so the left-button test applies to press
          // and release only, and BarDrag covers the moves.
          if (event->type() == QEvent::MouseMove) {
            BarMouse(i, 1, m->position().x());
          } else if (m->button() == Qt::LeftButton) {
            BarMouse(i, event->type() == QEvent::MouseButtonPress ? 0 : 2, m->position().x());
          }
          return true;
        }
        default: return false;
      }
    }
    // Releasing the mouse on a caption puts that one value back to its default.
    if (watched == Label1[static_cast<size_t>(i)] && event->type() == QEvent::MouseButtonRelease) {
      SetValue(i, DefaultFilterValues()[static_cast<size_t>(i)]);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Gives the menu its fixed width at the right edge and the picture the rest. At 760 x 560 the
// picture is 565 wide, OK sits at x = 698, cancel at 636 and reset at 574. Each button is placed
// from its right neighbour, so the order of the moves matters.
void frmFilter::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (isMinimized()) return;
  const int w = width(), h = height();
  Picture1->move(0, 0);
  Picture1->resize(Picture1->width(), h);
  const int menuHeight = h - kMenuTop;
  // Sizes too small for the menu or the picture end the layout here, leaving the remaining widgets
  // where they were.
  if (menuHeight < 1) return;
  PBoxMenu->resize(PBoxMenu->width(), menuHeight);
  const int pictureWidth = w - PBoxMenu->width();
  if (pictureWidth < 1) return;
  Picture1->resize(pictureWidth, h);
  PBoxMenu->move(pictureWidth, kMenuTop);
  Command1->move(w - 2 - Command1->width(), 2);
  Command2->move(Command1->x() - 2 - Command2->width(), 2);
  Command3->move(Command2->x() - 2 - Command3->width(), 2);
  Command4->move(w - 2 - Command4->width(), 28);
  Command5->move(Command4->x() - 2 - Command5->width(), 28);
  Check1->move(Command5->x() - 2 - Check1->width(), 28);
}

}  // namespace tw
