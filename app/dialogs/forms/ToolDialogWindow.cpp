/*
 * Builds the two tool dialogs from code and ties their controls to a model member that holds the
 * texts and does the work. Edits travel from a field's textChanged signal into the model, and
 * button clicks call the model's handlers. In the selection dialog the model also writes back
 * through ShowFields, with showing_ keeping that refresh from being taken for typing. Each
 * constructor sets the font and loads the model before it fixes the window's size.
 */
#include "dialogs/forms/ToolDialogWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/forms/PopupForm.h"

namespace tw {
namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

ToolDialogWindow::ToolDialogWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint) {}

QLineEdit* ToolDialogWindow::NewField(const char* name, int32_t index) {
  auto* e = new QLineEdit(this);
  // The object name joins name and index, so "Text1" and 3 give "Text1_3".
  e->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(index));
  SelectAllOnFocus(e);
  return e;
}

// ---------------------------------------------------------------- 選択範囲

frmCutSizeWindow::frmCutSizeWindow(QWidget* owner, int32_t* keptGrid) : ToolDialogWindow(owner) {
  setObjectName(QStringLiteral("frmCutSize"));
  setWindowTitle(Q(u"選択範囲"));
  auto* g = new QGridLayout(this);
  const char16_t* labels[5] = {u"左 Left", u"上 Top", u"横幅 Width", u"縦幅 Height", u"グリッド"};
  for (int32_t i = 0; i < 5; ++i) {
    g->addWidget(new QLabel(Q(labels[i]), this), i, 0);
    Text1[static_cast<size_t>(i)] = NewField("Text1", i);
    g->addWidget(Text1[static_cast<size_t>(i)], i, 1);
    connect(Text1[static_cast<size_t>(i)], &QLineEdit::textChanged, this,
            [this, i](const QString& text) {
              // Text set by ShowFields came from the model and must not go back as a change, or
              // Text1_Change would run in the middle of the refresh.
              if (showing_) return;
              // The model's copy is updated first so that Text1_Change sees the new text.
              model.Text1[static_cast<size_t>(i)] = text.toStdU16String();
              model.Text1_Change(i);
            });
  }
  const char16_t* captions[8] = {u"↑", u"↓", u"←", u"→", u"・", u"□", u"・", u"□"};
  for (int32_t i = 0; i < 8; ++i) {
    auto* b = new QPushButton(Q(captions[i]), this);
    b->setObjectName(QStringLiteral("Command1_%1").arg(i));
    b->setFixedSize(24, 22);
    Command1[static_cast<size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { model.Command1_Click(i); });
  }
  // The cross beside the left and top fields, the pairs beside the sizes.
  g->addWidget(Command1[0], 0, 3);
  g->addWidget(Command1[2], 1, 2);
  g->addWidget(Command1[3], 1, 4);
  g->addWidget(Command1[1], 2, 3);
  g->addWidget(Command1[4], 2, 5);
  g->addWidget(Command1[5], 2, 6);
  g->addWidget(Command1[6], 3, 5);
  g->addWidget(Command1[7], 3, 6);
  // The hooks are set before Form_Load, so that anything it writes or asks to show already reaches
  // this window.
  model.FieldsWritten = [this] { ShowFields(); };
  model.ShowRequested = [this] { show(); };
  SetupDialogFont(this);
  model.Form_Load(keptGrid);
  // The size hint depends on the font and the finished layout, so this stays last.
  setFixedSize(sizeHint());
}

void frmCutSizeWindow::ShowFields() {
  showing_ = true;
  for (size_t i = 0; i < Text1.size(); ++i) {
    const QString t = QString::fromStdU16String(model.Text1[i]);
    // Equal text is skipped because setText would move the caret to the end and drop the selection
    // in the field being typed in.
    if (Text1[i]->text() != t) Text1[i]->setText(t);
  }
  showing_ = false;
}

// ---------------------------------------------------------------- 座標指定

frmLineTool::frmLineTool(QWidget* owner) : ToolDialogWindow(owner) {
  setObjectName(QStringLiteral("frmLineTool"));
  setWindowTitle(Q(u"座標指定"));
  auto* g = new QGridLayout(this);
  // Fields by index with their labels and grid places.
  const struct {
    // The position in this table is the model's index, not the reading order: index 4 sits at the
    // right of row 2 and index 5 at its left. Each field goes one column after its label.
    const char16_t* label;
    int row, column;
  } fields[6] = {{u"X1", 0, 0}, {u"Y1", 0, 2}, {u"X2", 1, 0},
                 {u"Y2", 1, 2}, {u"Y分割", 2, 2}, {u"X分割", 2, 0}};
  for (int32_t i = 0; i < 6; ++i) {
    const auto& f = fields[i];
    g->addWidget(new QLabel(Q(f.label), this), f.row, f.column);
    Text1[static_cast<size_t>(i)] = NewField("Text1", i);
    g->addWidget(Text1[static_cast<size_t>(i)], f.row, f.column + 1);
    connect(Text1[static_cast<size_t>(i)], &QLineEdit::textChanged, this,
            [this, i](const QString& text) {
              model.Text1[static_cast<size_t>(i)] = text.toStdU16String();
            });
  }
  for (int32_t i = 0; i < frmLineToolModel::kPatterns; ++i) {
    auto* o = new QRadioButton(Q(frmLineToolModel::kPatternCaptions[static_cast<size_t>(i)]), this);
    o->setObjectName(QStringLiteral("Option1_%1").arg(i));
    Option1[static_cast<size_t>(i)] = o;
    // Three patterns to a row below the fields: index 4 goes to row 4, column 1. Option1 has five
    // places, so kPatterns must not exceed that.
    g->addWidget(o, 3 + i / 3, i % 3);
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      // A change of choice also signals the button being switched off; only the one switched on
      // sets the pattern.
      if (on) model.Pattern = i;
    });
  }
  // Done after the connections, so the signal also sets the model's Pattern to 0.
  Option1[0]->setChecked(true);
  Command1 = new QPushButton(Q(u"描く"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  g->addWidget(Command1, 5, 0, 1, 4);
  connect(Command1, &QPushButton::clicked, this, [this] { model.Command1_Click(); });
  SetupDialogFont(this);
  model.Form_Load();
  for (QLineEdit* e : Text1) e->clear();
  setFixedSize(sizeHint());
}

}  // namespace tw
