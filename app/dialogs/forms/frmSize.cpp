/*
 * Builds the size pop-up and keeps its widgets and frmSizeModel in step. User input goes into the
 * model through the signal handlers, and ShowFields copies the model's two texts back, because a
 * change to one entry may alter the other. The constructor connects the signals first and then
 * loads the model, so filling in the start state already runs the handlers. Ok lets the model do
 * the work and closes the window.
 */
#include "dialogs/forms/frmSize.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "documents/MainWindowPort.h"

namespace tw {
namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

frmSize::frmSize(QWidget* owner) : PopupForm(owner) {
  setObjectName(QStringLiteral("frmSize"));
  setFixedSize(300, 272);
  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(8, 8, 121, 256);
  const char16_t* labels[2] = {u"横 Width", u"縦 Height"};
  for (int32_t i = 0; i < 2; ++i) {
    auto* label = new QLabel(Q(labels[i]), this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setGeometry(136, 8 + 44 * i, 80, 16);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Text1_%1").arg(i));
    e->setGeometry(136, 24 + 44 * i, 80, 22);
    SelectAllOnFocus(e);
    Text1[static_cast<size_t>(i)] = e;
    connect(e, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // ShowFields sets the texts itself; without this test its own setText would come back here
      // as if the user had typed.
      if (showing_) return;
      model.SetText(i, text.toStdU16String());
      ShowFields();
    });
  }
  Check1 = new QCheckBox(Q(u"画像を拡大縮小する"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setGeometry(136, 96, 160, 20);
  Check0 = new QCheckBox(Q(u"比率を固定"), this);
  Check0->setObjectName(QStringLiteral("Check0"));
  // Shares the place of Check1, which works only as long as one of the two stays hidden.
  Check0->setGeometry(Check1->geometry());
  Check0->setVisible(false);
  Frame1 = new QGroupBox(Q(u"拡大縮小の補完方法"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  // Down to the anchor grid; the two shown options need all of it under
  // the title.
  Frame1->setGeometry(136, 118, 156, 74);
  auto* frameBox = new QVBoxLayout(Frame1);
  frameBox->setContentsMargins(6, 0, 6, 0);
  frameBox->setSpacing(0);
  const char16_t* methods[3] = {u"補完しない", u"平均画素法", u"バイキュービック法"};
  for (int32_t i = 0; i < 3; ++i) {
    auto* o = new QRadioButton(Q(methods[i]), Frame1);
    o->setObjectName(QStringLiteral("Option2_%1").arg(i));
    frameBox->addWidget(o);
    Option2[static_cast<size_t>(i)] = o;
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      // toggled also fires for the option being switched off, so only the one switched on may
      // write its index.
      if (on) model.Option2 = i;
    });
  }
  Option2[2]->setVisible(false);
  auto* anchors = new QButtonGroup(this);
  // Makes the nine checkable buttons behave like radio buttons: checking one releases the previous
  // one.
  anchors->setExclusive(true);
  for (int32_t i = 0; i < 9; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("Option1_%1").arg(i));
    b->setCheckable(true);
    // Index to grid place, row by row: i = 5 is column 2, row 1, at x = 186, y = 217.
    b->setGeometry(136 + 25 * (i % 3), 192 + 25 * (i / 3), 25, 25);
    anchors->addButton(b, i);
    Option1[static_cast<size_t>(i)] = b;
    connect(b, &QPushButton::toggled, this, [this, i](bool on) {
      if (on) model.Option1 = i;
    });
  }
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(226, 8, 66, 28);
  Command2 = new QPushButton(Q(u"ｷｬﾝｾﾙ"), this);
  Command2->setObjectName(QStringLiteral("Command2"));
  Command2->setGeometry(226, 236, 66, 28);
  Command2->setVisible(false);  // no title bar: a click elsewhere cancels
  connect(Command2, &QPushButton::clicked, this, [this] { close(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
    model.Check1 = on;
    Frame1->setVisible(on);
  });
  connect(Check0, &QCheckBox::toggled, this, [this](bool on) { model.Check0 = on; });
  connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    model.List1_Click(List1->row(item));
    ShowFields();
  });
  SetupDialogFont(this);

  // Has to come before the widgets are filled, as all of them take their start state from the
  // model.
  model.Form_Load(TheApp().Act());
  for (const std::u16string& line : model.List1) List1->addItem(QString::fromStdU16String(line));
  ShowFields();
  Option1[static_cast<size_t>(model.Option1)]->setChecked(true);
  Option2[static_cast<size_t>(model.Option2)]->setChecked(true);
  // Ticking the boxes runs handlers that write to the model, so the loaded values are held in
  // locals and put back afterwards.
  const bool keep = model.Check0, scale = model.Check1;
  Check0->setChecked(keep);
  Check1->setChecked(scale);
  model.Check0 = keep;
  model.Check1 = scale;
  // Needed on its own: an unticked box set to false emits no toggled signal, and the frame would
  // stay visible.
  Frame1->setVisible(scale);
}

void frmSize::ShowFields() {
  showing_ = true;
  for (size_t i = 0; i < Text1.size(); ++i) {
    const QString t = QString::fromStdU16String(model.Text1[i]);
    // Setting an equal text is skipped because setText moves the cursor to the end, which would
    // disturb typing in the middle of a field.
    if (Text1[i]->text() != t) Text1[i]->setText(t);
  }
  showing_ = false;
}

void frmSize::Ok() {
  Command1->setText(Q(u"実行中..."));
  // Paints the busy caption immediately; an ordinary update would wait until model.Ok has returned
  // to the event loop.
  Command1->repaint();
  model.Ok();
  close();
}

}  // namespace tw
