/*
 * Lays out the mixer dialog and passes its events to the ChannelMixer, which holds the choices and
 * both result images. Connect must supply the image before the dialog is of use; it also decides
 * whether the alpha controls or the alpha-making button are shown. A list change stores the
 * choice, remixes and repaints both previews. OK confirms the mix and sets isOK, while cancel
 * leaves isOK as it was.
 */
#include "dialogs/forms/frmChannelFilter.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "dialogs/forms/DialogPaint.h"

namespace tw {
namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

constexpr const char16_t* kChannels[4] = {u"赤", u"緑", u"青", u"アルファ値"};
// These follow the four channels in the alpha list only, so index 4 is the first rule and index 6
// is "すべて不透明".
constexpr const char16_t* kAlphaRules[6] = {u"カラーキー",       u"すべて透明",   u"すべて不透明",
                                            u"ＲＧＢの２階調化", u"ＲＧＢの平均", u"アルファ値の反転"};
constexpr int kBox = kMixerBoxSide;

}  // namespace

frmChannelFilter::frmChannelFilter(QWidget* owner, CtwBBIFunction& ops)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mixer_(ops) {
  setObjectName(QStringLiteral("frmChannelFilter"));
  setWindowTitle(Q(u"チャンネルミキサー"));
  setFixedSize(2 * kBox + 24, kBox + 190);
  Label2 = new QLabel(QStringLiteral("RGB"), this);
  Label2->setGeometry(8, 4, kBox, 18);
  Label3 = new QLabel(QStringLiteral("Alpha"), this);
  Label3->setGeometry(16 + kBox, 4, kBox, 18);
  Picture1 = new PictureBox(this, WorkspaceColor());
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(8, 24, kBox, kBox);
  Picture2 = new PictureBox(this, WorkspaceColor());
  Picture2->setObjectName(QStringLiteral("Picture2"));
  Picture2->setGeometry(16 + kBox, 24, kBox, kBox);
  Command3 = new QPushButton(Q(u"アルファ値を作成"), this);
  Command3->setObjectName(QStringLiteral("Command3"));
  // This overlaps the top of Picture2; ShowAlphaControls shows just one of the two.
  Command3->setGeometry(16 + kBox, 24, kBox, 32);
  Command3->setAutoDefault(false);
  Picture1->Paint = [this](QPainter& p) { PaintResult(p, mixer_.RGBResult); };
  Picture2->Paint = [this](QPainter& p) { PaintResult(p, mixer_.AlphaResult); };
  Picture1->Mouse = [this](int phase, QPointF at) {
    // Phase 2 is skipped, so letting go of the button picks no key. A successful pick repaints the
    // alpha preview alone.
    if (phase == 2) return;
    if (mixer_.PickKey(at.x(), at.y())) Picture2->update();
  };

  const char16_t* captions[4] = {u"赤 ←", u"緑 ←", u"青 ←", u"アルファ値 ←"};
  // The alpha list comes first on screen but keeps index 3. Row 0 holds list 3 and row 1 holds
  // list 0, so handlers can use i as the channel whatever the row.
  const int order[4] = {3, 0, 1, 2};
  for (int k = 0; k < 4; ++k) {
    const int i = order[k];
    const int top = kBox + 36 + 28 * k;
    auto* label = new QLabel(Q(captions[i]), this);
    label->setGeometry(8, top + 3, 110, 20);
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("Combo1_%1").arg(i));
    combo->setGeometry(120, top, 170, 24);
    Combo1[static_cast<size_t>(i)] = combo;
  }
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(width() - 100, height() - 64, 92, 26);
  Command2 = new QPushButton(Q(u"キャンセル"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(width() - 100, height() - 34, 92, 26);
  // Without auto-default, Enter in the dialog does not press OK or cancel by accident.
  Command1->setAutoDefault(false);
  Command2->setAutoDefault(false);

  PlaceAtMainWindow(this, 10, u"ＭＳ ゴシック");
  // The mixer needs the box size to fit the images and to work out which pixel was pressed, so it
  // must match the preview's geometry.
  mixer_.BoxWidth = Picture1->width();
  mixer_.BoxHeight = Picture1->height();
  Loading = true;
  for (int i = 0; i < 4; ++i) {
    QComboBox* combo = Combo1[static_cast<size_t>(i)];
    for (const char16_t* c : kChannels) combo->addItem(Q(c));
    if (i == 3)
      for (const char16_t* c : kAlphaRules) combo->addItem(Q(c));
    // Each list starts on its own channel, which is the unchanged mix. The signal is connected
    // afterwards, so this starts no remix.
    combo->setCurrentIndex(i);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      if (Loading || index < 0) return;
      mixer_.Choice[static_cast<size_t>(i)] = index;
      mixer_.Remix();
      Picture1->update();
      Picture2->update();
    });
  }
  Loading = false;

  connect(Command3, &QPushButton::clicked, this, [this] {
    mixer_.MakeAlpha();
    // Showing Picture2 makes it paint, so no separate update is needed.
    ShowAlphaControls(true);
  });
  connect(Command1, &QPushButton::clicked, this, [this] {
    setWindowTitle(windowTitle() + Q(u" [実行中………]"));
    mixer_.Confirm();
    // Set before accept, so it is ready when exec returns.
    isOK = true;
    accept();
  });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

void frmChannelFilter::Connect(CtwBBI& cg, BWork& Work) {
  mixer_.Connect(cg, Work);
  ShowAlphaControls(mixer_.HasAlpha());
  Picture1->update();
  Picture2->update();
}

void frmChannelFilter::ShowAlphaControls(bool on) {
  Picture2->setVisible(on);
  Combo1[3]->setEnabled(on);
  Command3->setVisible(!on);
}

void frmChannelFilter::PaintResult(QPainter& p, const CtwBBI& im) {
  // The place is worked out at every paint from the image's current size, so a result of another
  // size needs no extra step.
  const CRect r = mixer_.Fitted(im.Width(), im.Height());
  DrawBBI(p, im, QRect(r.Left, r.Top, r.Width, r.Height));
}

}  // namespace tw
