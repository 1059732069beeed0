/*
 * Checks the Qt side of windows, controls, fonts, text and the desktop, largely through the
 * ApiDialogs functions that use it. The form tests build a small main window, wrap it in a QtForm,
 * act through the wrapper and compare the outcome with what Qt itself reports. Wrappers only point
 * at widgets the tests own, so they are declared after them and go first. The text tests count
 * pixels by colour instead of comparing whole images.
 */
#include "platform/qt/qt_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>

#include "image/CtwBBIString.h"
#include "platform/qt/qt_glyphs.h"
#include "platform/qt/qt_picture_boxes.h"
#include "qt_app.h"
#include "util/ApiDialogs.h"

namespace tw::platform {
namespace {

// A form with a menu, a picture box and an edit box.
struct TestForm {
  TestForm() {
    window.setWindowTitle("Form1");
    QMenu* file = window.menuBar()->addMenu("File");
    QAction* open = file->addAction("Open");
    open->setObjectName("mnuOpen");
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    picture = new QLabel(central);
    picture->setObjectName("Picture1");
    picture->setGeometry(5, 5, 50, 40);
    edit = new QPlainTextEdit(central);
    edit->setObjectName("Text1");
    edit->setGeometry(60, 5, 80, 60);
    window.resize(300, 200);
    window.show();
  }
  // The first member, so that the application exists before the window is built; member
  // initialisers run in the order of declaration, ahead of the constructor body.
  QApplication& app = test::QtApp();
  QMainWindow window;
  // Both controls belong to the central widget and go with the window. A test that deletes the
  // label early sets this pointer to null.
  QLabel* picture;
  QPlainTextEdit* edit;
};

TEST(QtWindows, SetupFormSizesTheClientAreaAndOrders) {
  TestForm t;
  QtForm form(&t.window);
  EXPECT_EQ(form.State(), WindowState::Normal);
  // Only a font size of 0: size 9, no window call.
  const QRect before = t.window.geometry();
  // The empty result tells that no window call was made; a call that succeeds gives 1, as below.
  EXPECT_FALSE(ApiDialogs::SetupForm(&form, {}, {}, {}, {}, {}, 0).has_value());
  EXPECT_EQ(t.window.font().pointSize(), 9);
  EXPECT_EQ(t.window.geometry(), before);
  EXPECT_EQ(t.edit->font().pointSize(), 9);  // controls take the form's font

  EXPECT_EQ(ApiDialogs::SetupForm(&form, {}, {}, 200, 100), 1);
  // width() and height() leave out the frame, so the size asked for is that of the client area.
  EXPECT_EQ(t.window.width(), 200);
  EXPECT_EQ(t.window.height(), 100);

  ApiDialogs::SetupForm(&form, 30, 40);
  // The position, unlike the size, is that of the outer frame's corner.
  EXPECT_EQ(t.window.frameGeometry().topLeft(), QPoint(30, 40));

  ApiDialogs::SetupForm(&form, {}, {}, {}, {}, 1);
  EXPECT_TRUE(form.IsTopmost());
  // Qt hides a window when its window flags change, so the form has to be visible again after
  // topmost is switched on, and again after it is switched off.
  EXPECT_TRUE(t.window.isVisible());
  ApiDialogs::SetupForm(&form, {}, {}, {}, {}, 0);
  EXPECT_FALSE(form.IsTopmost());
  EXPECT_TRUE(t.window.isVisible());
}

TEST(QtWindows, SetupFormOnAMinimisedFormChangesNothing) {
  TestForm t;
  QtForm form(&t.window);
  t.window.showMinimized();
  if (!t.window.isMinimized()) GTEST_SKIP() << "this platform plugin does not minimise";
  const QSize size = t.window.size();
  // A position, a size, topmost and a font size are all asked for at once. The minimised state has
  // to stop the call before the size or the topmost flag is touched.
  EXPECT_FALSE(ApiDialogs::SetupForm(&form, 1, 1, 50, 50, 1, 20).has_value());
  EXPECT_EQ(t.window.size(), size);
  EXPECT_FALSE(form.IsTopmost());
}

TEST(QtWindows, ControlsMenusAndPictureBox) {
  TestForm t;
  QtForm form(&t.window);
  EXPECT_TRUE(ApiDialogs::hasMenu(form));
  EXPECT_TRUE(ApiDialogs::hasPictureBox(form));
  // Client gives the picture box when the form has one, and otherwise the form itself, as the bare
  // widget at the end of this test shows.
  auto* client = dynamic_cast<QtWindow*>(ApiDialogs::Client(form));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Widget(), t.picture);
  EXPECT_EQ(client->ScaleWidth(), 50);
  // The label is 50 by 40, so its points run from (0, 0) to (49, 39), and x 50 is already outside.
  EXPECT_TRUE(ApiDialogs::FormIn(*client, 49, 39));
  EXPECT_FALSE(ApiDialogs::FormIn(*client, 50, 0));

  // The last argument hides the menu entries when true and brings them back when false.
  ApiDialogs::SetupForm(&form, {}, {}, {}, {}, {}, {}, {}, {}, true);
  for (QAction* a : t.window.menuBar()->findChildren<QAction*>())
    if (a->objectName() == "mnuOpen") {
      EXPECT_FALSE(a->isVisible());
    }
  ApiDialogs::SetupForm(&form, {}, {}, {}, {}, {}, {}, {}, {}, false);
  for (QAction* a : t.window.menuBar()->findChildren<QAction*>())
    if (a->objectName() == "mnuOpen") {
      EXPECT_TRUE(a->isVisible());
    }

  t.edit->setPlainText("one\ntwo\nthree");
  QTextCursor c = t.edit->textCursor();
  c.setPosition(6);  // in "two"
  t.edit->setTextCursor(c);
  for (Control* ctl : form.Controls())
    if (ctl->Name() == u"Text1") {
      EXPECT_EQ(ApiDialogs::TextBoxCursorLine(*ctl), 1);
    }

  QWidget bare;
  QtForm plain(&bare);
  EXPECT_FALSE(ApiDialogs::hasMenu(plain));
  EXPECT_FALSE(ApiDialogs::hasPictureBox(plain));
  EXPECT_EQ(ApiDialogs::Client(plain), &plain);
}

TEST(QtWindows, TheControlListFollowsControlsAddedRenamedAndRemoved) {
  TestForm t;
  QtForm form(&t.window);
  // Copies the names out, so nothing here points at a control that a later step removes.
  const auto names = [&form] {
    std::vector<std::u16string> out;
    for (Control* c : form.Controls()) out.push_back(c->Name());
    return out;
  };
  const std::vector<std::u16string> first = names();
  EXPECT_EQ(names(), first) << "asked again, the same";
  auto* added = new QLabel(t.window.centralWidget());
  added->setObjectName("Label9");
  std::vector<std::u16string> want = names();
  EXPECT_EQ(want.size(), first.size() + 1);
  EXPECT_NE(std::find(want.begin(), want.end(), u"Label9"), want.end());
  added->setObjectName("Label10");
  want = names();
  EXPECT_NE(std::find(want.begin(), want.end(), u"Label10"), want.end()) << "renamed";
  delete t.picture;
  t.picture = nullptr;
  want = names();
  EXPECT_EQ(std::find(want.begin(), want.end(), u"Picture1"), want.end()) << "removed";
  EXPECT_EQ(ApiDialogs::Client(form), &form) << "no picture box any more";
  // The frames' picture boxes shown in the form are not among its controls.
  const std::vector<std::u16string> before = names();
  PictureBoxForm boxes;
  PictureBox* box = nullptr;
  // Given the name the deleted label had. If the walk took in the widgets of picture boxes,
  // "Picture1" would be back in the list.
  ASSERT_EQ(boxes.AddPictureBox(u"Picture1", nullptr, box), AddStatus::Added);
  box->SetVisible(true);
  QtPictureBoxes shown(*t.window.centralWidget());
  shown.Attach(&boxes);
  // Makes sure the box really has a widget inside the form; without one the two checks below would
  // prove nothing.
  ASSERT_NE(shown.WidgetOf(box), nullptr);
  EXPECT_EQ(names(), before);
  EXPECT_EQ(ApiDialogs::Client(form), &form);
}

// Between walks a form hands out the list it found last; after any change
// to what a walk finds, the list it hands out is the one a new form over
// the same window finds.
TEST(QtWindows, TheKeptControlListFollowsEveryChangeAWalkWouldSee) {
  TestForm t;
  QtForm form(&t.window);
  // Pairs the address of each object with its name, so a rename shows in the second part, and a
  // changed order or another object in the first. Addresses are only compared, never followed, so
  // those of deleted objects in an older list do no harm.
  const auto found = [](QtForm& f) {
    std::vector<std::pair<const QObject*, std::u16string>> out;
    for (Control* c : f.Controls()) {
      auto* q = dynamic_cast<QtControl*>(c);
      out.emplace_back(q != nullptr ? q->Object() : nullptr, c->Name());
    }
    return out;
  };
  QWidget* central = t.window.centralWidget();
  auto* box = new QWidget(central);  // unnamed, with named widgets inside
  auto* inner = new QLabel(box);
  inner->setObjectName("Inner1");
  auto* other = new QLabel(box);
  other->setObjectName("Inner2");
  QMenu* file = t.window.menuBar()->findChild<QMenu*>();
  ASSERT_NE(file, nullptr);
  // Sits two levels down without a name, so naming it has to be noticed below a widget that is
  // itself not directly under the central one.
  QWidget* late = new QLabel(other);  // unnamed until a later change
  QAction* entry = nullptr;
  // The steps run in this order on one window and build on each other. The separator steps need
  // the entry made before them, the stacking step needs the label that is deleted later, and box
  // goes last because other steps put objects under it. Everything is captured by reference, so a
  // step sees the pointers an earlier one has set.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a named widget added deep inside", [&] { (new QLabel(inner))->setObjectName("Deep1"); }},
      {"an unnamed widget named", [&] { late->setObjectName("Late1"); }},
      {"renamed", [&] { inner->setObjectName("Inner9"); }},
      {"name cleared", [&] { other->setObjectName(QString()); }},
      {"raised over its siblings", [&] { inner->raise(); }},
      {"lowered under them", [&] { inner->lower(); }},
      {"stacked under another", [&] { t.edit->stackUnder(t.picture); }},
      {"moved to another parent", [&] { inner->setParent(central); }},
      {"a menu entry added",
       [&] {
         entry = file->addAction("Save");
         entry->setObjectName("mnuSave");
       }},
      {"the entry made a separator", [&] { entry->setSeparator(true); }},
      {"a separator made an entry again", [&] { entry->setSeparator(false); }},
      {"an entry under a plain object", [&] { (new QAction(new QObject(box)))->setObjectName("mnuDeep"); }},
      {"a widget deleted",
       [&] {
         delete t.picture;
         t.picture = nullptr;
       }},
      {"a whole branch deleted", [&] { delete box; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Asking here fills the kept list just before the change, so a form that missed the change
    // would hand out this old list below.
    const auto before = found(form);
    EXPECT_EQ(found(form), before) << "asked again without a change";
    change();
    // A form made after the change has nothing kept, so its list comes from a new walk and serves
    // as the expected value.
    QtForm fresh(&t.window);
    const auto walked = found(fresh);
    // Guards the test itself: a change that a walk cannot see would let an outdated list pass.
    EXPECT_NE(walked, before) << "the change shows in a walk";
    EXPECT_EQ(found(form), walked);
  }
}

TEST(QtWindows, FontsFallBackWhenTheFaceIsMissing) {
  TestForm t;
  QtForm form(&t.window);
  // 0 means the face asked for was taken; 1, as below, that another was put in its place, whose
  // name then reads back.
  EXPECT_EQ(ApiDialogs::SetupFont(form.FormFont(), u"ＭＳ 明朝"), 0);
  EXPECT_EQ(form.FormFont().Name(), u"ＭＳ 明朝");
  EXPECT_EQ(form.FormFont().Charset(), 128);
  EXPECT_EQ(ApiDialogs::SetupFont(form.FormFont(), u"No Such Face 4711"), 1);
  EXPECT_EQ(form.FormFont().Name(), u"ＭＳ ゴシック");
  EXPECT_EQ(form.FormFont().Charset(), 128);
  // Name() gives the face as the program knows it, while the window's font lists the family Qt is
  // to draw with.
  EXPECT_TRUE(t.window.font().families().contains("Noto Sans Mono CJK JP"));
}

TEST(QtWindows, ClientPositionsAndPlacement) {
  TestForm t;
  QtForm form(&t.window);
  int32_t x = 3, y = 4;
  // x and y go in as client coordinates and come back in the same variables as screen coordinates.
  ApiDialogs::FormOnPosition(form, x, y);
  const QPoint p = t.window.mapToGlobal(QPoint(3, 4));
  EXPECT_EQ(x, p.x());
  EXPECT_EQ(y, p.y());
  QtWindow picture(t.picture);
  // The size flag makes the two zeros count for nothing, so the label moves and stays 50 by 40.
  picture.SetWindowPos(kInsertTop, 20, 25, 0, 0, kPosNoSize | kPosNoZOrder | kPosNoActivate);
  EXPECT_EQ(t.picture->pos(), QPoint(20, 25));
  EXPECT_EQ(t.picture->size(), QSize(50, 40));
  ApiDialogs::SetupObjectMove(&picture, 1, 2, 30, 20);
  EXPECT_EQ(t.picture->geometry(), QRect(1, 2, 30, 20));
}

TEST(QtWindows, TextOnAnImage) {
  test::QtApp();
  QImage img(120, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QtImageCanvas canvas(&img);
  QWidget w;
  QtFont font(&w);
  font.SetName(u"ＭＳ ゴシック");
  font.SetSize(12);
  ApiDialogs::TextOut(canvas, u"絵A", 2, 2, 0x0000FFu, &font);  // red, as blue-green-red
  int red = 0, other = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Red smoothed into white gives (255, v, v), such as (255, 128, 128): green equals blue and
      // red is not below them. Swapped channels or smoothing that differs by channel would land in
      // the other count, which must stay 0.
      const QRgb c = img.pixel(x, y);
      if (c == qRgb(255, 255, 255)) continue;
      (qRed(c) > 0 && qGreen(c) == qBlue(c) && qRed(c) >= qGreen(c)) ? ++red : ++other;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0);
  const int32_t one = ApiDialogs::TextWidth(canvas, u"絵");
  EXPECT_GT(one, 0);
  EXPECT_EQ(ApiDialogs::TextWidth(canvas, u"絵絵"), 2 * one);  // a fixed-pitch face
  EXPECT_GT(ApiDialogs::TextHeight(canvas, u"絵"), 10);
}

TEST(QtWindows, GlyphsAreWhiteOnBlackFromTheTopLeft) {
  test::QtApp();
  QtGlyphRasterizer r;
  for (const char16_t* ch : {u"A", u"あ"}) {
    // A square of 60 by 60 pixels, one value each, indexed as y * 60 + x; it starts black, so
    // whatever is not 0 was drawn.
    std::vector<uint32_t> px(60 * 60, 0);
    ASSERT_TRUE(r.Draw(u"ＭＳ ゴシック", 60, ch, 60, px.data()));
    int lit = 0, coloured = 0, lowest = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const uint32_t c = px[y * 60 + x] & 0xFFFFFF;
        if (c == 0) continue;
        ++lit;
        // Rows count downwards, so the largest y is the lowest lit row. Past 30 it shows that the
        // glyph reaches into the lower half of the cell.
        lowest = std::max(lowest, y);
        const uint32_t b = c & 0xFF;
        if (((c >> 8) & 0xFF) != b || ((c >> 16) & 0xFF) != b) ++coloured;
      }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(coloured, 0);  // grey levels only
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u);
    EXPECT_GT(lowest, 30);  // the cell fills the height
  }
  std::vector<uint32_t> px(4);
  // A zero as the second or the fourth argument is refused with false. The four values would hold
  // a 2 by 2 image.
  EXPECT_FALSE(r.Draw(u"x", 0, u"A", 2, px.data()));
  EXPECT_FALSE(r.Draw(u"x", 10, u"A", 0, px.data()));
}

TEST(QtWindows, DesktopSizeIsThePrimaryScreen) {
  test::QtApp();
  QtDesktop desktop;
  // The hook points at a local object, so it has to be cleared before the test returns.
  SetDesktop(&desktop);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  if (screen.width() != screen.height()) {
    EXPECT_EQ(ApiDialogs::DTWidth(), screen.width());
  }
  EXPECT_EQ(ApiDialogs::DTHeight(), screen.height());
  SetDesktop(nullptr);
}

TEST(QtWindows, BitmapTextDrawsThroughQt) {
  test::QtApp();
  QtGlyphRasterizer r;
  SetGlyphRasterizer(&r);
  CtwBBIString s;
  // No font files can be found in this folder, so the glyphs have to come from the rasterizer set
  // above.
  s.FontFolder(u"Z:\\nonexistent\\tw\\");
  s.FontAntiAreas(false);
  for (const char16_t* ch : {u"W", u"漢"}) {
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, ch);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Height(), 20);
    int lit = 0;
    // Looks at the lowest byte of the pixel only and counts values over 128, so faint edge pixels
    // do not help to reach the limit.
    for (int32_t y = 0; y < g->Height(); ++y)
      for (int32_t x = 0; x < g->Width(); ++x) lit += (g->dwGetPixel(x, y) & 0xFF) > 128;
    EXPECT_GT(lit, 10) << "glyph " << static_cast<int>(ch[0]);
  }
  SetGlyphRasterizer(nullptr);
}

}  // namespace
}  // namespace tw::platform
