/*
 * Runs the blur dialog: scroll bars, presets and the preview all act on one filter object, whose
 * Params are the single source of the values. A moved bar sets its parameter and calls
 * UpdatePreview; a preset changes Params first and then has ShowParams move the bars. Setup must
 * hand over the image before the preview can show it. OK confirms and sets isOK, and the
 * destructor stores the filter's state however the dialog ended.
 */
#include "dialogs/forms/frmExpandFilter.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "dialogs/forms/DialogPaint.h"

namespace tw {
namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

constexpr const char16_t* kCaptions[kBlurBars] = {u"彩度のぼかし範囲", u"彩度のぼかし強度",
                                                  u"明暗のぼかし回数", u"明暗のぼかし強度",
                                                  u"彩度",             u"明暗",
                                                  u"白色レベル"};
constexpr const char16_t* kPresetCaptions[3] = {u"リセット", u"プリセット１", u"プリセット２"};
constexpr int kBox = 600;
constexpr int kStrip = 32;
// The preview window has a border on both sides that is not shown, so twice its width comes off.
constexpr int kShown = kBlurWindowSide - 2 * kBlurWindowBorder;

}  // namespace

frmExpandFilter::frmExpandFilter(QWidget* owner, CtwBBIFunction& ops)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      filter_(ops) {
  setObjectName(QStringLiteral("frmExpandFilter"));
  setWindowTitle(Q(u"輪郭を残してぼかす"));
  const int right = kBox + 8, panel = 220;
  setFixedSize(right + panel, kBox + kStrip);
  Picture1 = new PictureBox(this, WorkspaceColor());
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(0, kStrip, kBox, kBox);
  Picture1->Paint = [this](QPainter& p) {
    // The source rectangle starts inside the border and is stretched to the whole 600-pixel box.
    DrawBBI(p, filter_.WindowBBI, QRect(0, 0, kBox, kBox),
            QRect(kBlurWindowBorder, kBlurWindowBorder, kShown, kShown));
  };
  Picture1->Mouse = [this](int phase, QPointF at) {
    // Phase 0 is the press and phase 2 the release. Moves in between are ignored, so the picture
    // is redrawn once the button is let go.
    if (phase == 0) {
      filter_.Press(at.x(), at.y());
    } else if (phase == 2) {
      filter_.Release(at.x(), at.y());
      Picture1->update();
    }
  };
  Command2 = new QPushButton(Q(u"キャンセル"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(right, 8, 100, 28);
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(right + 108, 8, 100, 28);
  Command1->setDefault(true);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(Q(kPresetCaptions[i]), this);
    b->setObjectName(QStringLiteral("Command3_%1").arg(i));
    b->setGeometry(right, 48 + 32 * i, 208, 28);
    b->setAutoDefault(false);
    Command3[static_cast<size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] {
      filter_.Preset(i);
      // ShowParams moves the bars without running their handlers, so the labels and picture still
      // need UpdatePreview afterwards.
      ShowParams();
      UpdatePreview();
    });
  }
  Check1 = new QCheckBox(Q(u"元の画像を表示"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setGeometry(right, 148, 208, 24);
  for (int i = 0; i < kBlurBars; ++i) {
    // Each parameter takes 56 pixels: caption and value on top, the bar 22 lower. The last one,
    // index 6, starts at 520 and its bar ends at 562, inside the window's 632.
    const int top = 184 + 56 * i;
    auto* caption = new QLabel(Q(kCaptions[i]), this);
    caption->setGeometry(right, top, 160, 20);
    Label1[static_cast<size_t>(i)] = caption;
    auto* value = new QLabel(this);
    value->setObjectName(QStringLiteral("Label2_%1").arg(i));
    value->setGeometry(right + 160, top, 48, 20);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2[static_cast<size_t>(i)] = value;
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(QStringLiteral("HScroll1_%1").arg(i));
    bar->setGeometry(right, top + 22, 208, 20);
    bar->setRange(0, kExpandParamMax);
    bar->setPageStep(4);
    HScroll1[static_cast<size_t>(i)] = bar;
    connect(bar, &QScrollBar::valueChanged, this, [this, i](int v) {
      // While ShowParams runs, the value came from Params and needs no storing or redrawing.
      if (Loading) return;
      filter_.SetParam(i, v);
      UpdatePreview();
    });
  }
  // The clicked signal comes from the user's action and not from setChecked. The filter's own
  // UpdatePreview is called here, as the labels do not change.
  connect(Check1, &QCheckBox::clicked, this, [this](bool ticked) {
    filter_.UpdatePreview(ticked);
    Picture1->update();
  });
  connect(Command1, &QPushButton::clicked, this, [this] {
    setWindowTitle(windowTitle() + Q(u" [実行中………]"));
    filter_.Confirm();
    isOK = true;
    accept();
  });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
  PlaceAtMainWindow(this, 10, u"ＭＳ pゴシック");
}

// This also runs after a cancel, so the parameters are stored then too.
frmExpandFilter::~frmExpandFilter() { filter_.Store(); }

void frmExpandFilter::Setup(CtwBBI& b) {
  filter_.Setup(b);
  // The bars are set first; UpdatePreview then fills the labels, which ShowParams leaves alone.
  ShowParams();
  UpdatePreview();
}

void frmExpandFilter::ShowParams() {
  Loading = true;
  for (int i = 0; i < kBlurBars; ++i)
    HScroll1[static_cast<size_t>(i)]->setValue(filter_.Params[static_cast<size_t>(i)]);
  Loading = false;
}

void frmExpandFilter::UpdatePreview() {
  for (int i = 0; i < kBlurBars; ++i) {
    const int32_t p = filter_.Params[static_cast<size_t>(i)];
    // Parameters 4 and 5 are shown relative to a middle of 12: a stored 12 reads 0 and a stored 0
    // reads -12. The others are shown as they are.
    Label2[static_cast<size_t>(i)]->setNum(i == 4 || i == 5 ? p - 12 : p);
  }
  Picture1->update();
}

void frmExpandFilter::keyPressEvent(QKeyEvent* e) {
  // Esc presses "プリセット２", the window's cancel button.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Returning here keeps QDialog from treating Esc as a reject, so the dialog stays open. Esc
    // with a modifier goes on to the base class.
    Command3[2]->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace tw
