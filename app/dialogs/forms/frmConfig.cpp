/*
 * Builds the settings controls and keeps them in step with the model in both directions. User
 * changes go straight to the model's setters, while ShowModel writes the model's values to the
 * controls with showing_ set so that the handlers stay quiet. Nothing leaves the model until Ok is
 * called, so closing by losing activation discards the edits. The constructor ends with Reset,
 * which needs every control to exist.
 */
#include "dialogs/forms/frmConfig.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {
namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

frmConfig::frmConfig(QWidget* owner) : PopupForm(owner) {
  setObjectName(QStringLiteral("frmConfig"));
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* right = new QGroupBox(Q(u"右クリックの動作"), this);
  auto* rightBox = new QVBoxLayout(right);
  for (size_t i = 0; i < Option1.size(); ++i) {
    // Radio buttons exclude others with the same parent. The separate group boxes therefore keep
    // this choice independent of the fill mode.
    Option1[i] = new QRadioButton(Q(frmConfigModel::kRightButtonCaptions[i]), right);
    Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
    rightBox->addWidget(Option1[i]);
    connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on && !showing_) model.SetRightButtonMode(static_cast<int32_t>(i));
    });
  }
  head->addWidget(right);
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  head->addWidget(Command1, 0, Qt::AlignTop);
  top->addLayout(head);

  auto* tools = new QGroupBox(Q(u"ツールオプション"), this);
  auto* toolBox = new QVBoxLayout(tools);
  for (size_t i = 0; i < Option2.size(); ++i) {
    Option2[i] = new QRadioButton(Q(frmConfigModel::kFillModeCaptions[i]), tools);
    Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
    toolBox->addWidget(Option2[i]);
    connect(Option2[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on || showing_) return;
      model.SetFillMode(static_cast<int32_t>(i));
      // Whether the first check box applies depends on the fill mode, so it is refreshed at each
      // change. Checks is filled further down; no option may be switched on before that.
      Checks[0]->setEnabled(model.CheckToolsEnabled());
    });
  }
  top->addWidget(tools);
  for (size_t i = 0; i < Checks.size(); ++i) {
    const auto& check = frmConfigModel::kChecks[i];
    // The first two check boxes belong to the tool options group and the rest to the window
    // itself.
    Checks[i] = new QCheckBox(Q(check.caption), i < 2 ? tools : static_cast<QWidget*>(this));
    Checks[i]->setObjectName(QString::fromLatin1(check.name));
    if (i < 2) toolBox->addWidget(Checks[i]);
    else top->addWidget(Checks[i]);
    connect(Checks[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (!showing_) model.SetChecked(i, on);
    });
  }
  auto* grid = new QHBoxLayout;
  auto* label = new QLabel(Q(u"ツールグリッド"), this);
  label->setObjectName(QStringLiteral("Label1"));
  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  ResetText1 = new QPushButton(Q(u"リセット"), this);
  ResetText1->setObjectName(QStringLiteral("ResetText1"));
  grid->addWidget(label);
  grid->addWidget(Text1);
  grid->addWidget(ResetText1);
  top->addLayout(grid);
  connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showing_) model.SetToolGridText(text.toStdU16String());
  });
  connect(ResetText1, &QPushButton::clicked, this, [this] {
    model.ResetText1();
    // The model changed behind the controls, so they are all written again.
    ShowModel();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  SetupDialogFont(this);
  Reset();
}

void frmConfig::Reset() {
  model.Reset();
  ShowModel();
}

void frmConfig::ShowModel() {
  // Setting a control emits the same signals as a user's change. Without the flag, a half-finished
  // refresh would write values back to the model.
  showing_ = true;
  // The modes serve as array indexes, so the model must keep the right-button mode within 0 to 3
  // and the fill mode within 0 to 2.
  Option1[static_cast<size_t>(model.RightButtonMode())]->setChecked(true);
  Option2[static_cast<size_t>(model.FillMode())]->setChecked(true);
  for (size_t i = 0; i < Checks.size(); ++i) Checks[i]->setChecked(model.Checked(i));
  Checks[0]->setEnabled(model.CheckToolsEnabled());
  Text1->setText(QString::fromStdU16String(model.ToolGridText()));
  showing_ = false;
}

void frmConfig::Ok() {
  // The model's Ok runs first and in every case; the job is added only if it returns true and a
  // hook is set.
  if (model.Ok() && AddModeJob) AddModeJob();
  close();
}

}  // namespace tw
