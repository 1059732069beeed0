#include "shell/forms/TheAppForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "app/platform/qt/qt_app.h"
#include "shell/TheAppCore.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

const bool kDeviceListFirst = [] {
  (void)QInputDevice::devices();
  return true;
}();

struct Devices {
  QPointingDevice mouse{"test mouse", 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3};
};

void Mouse(Devices& d, QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), QPointF(at), w->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier, &d.mouse);
  QCoreApplication::sendEvent(w, &e);
}

// Documents that load every file and refuse to close in the slots listed.
struct Files final : DocumentFiles {
  bool LoadDocument(BWork&, std::u16string_view name) override {
    loads.push_back(ToUtf8(name));
    return false;
  }
  bool NewDocument(BWork&) override { return false; }
  void Show(BWork&) override {}
  bool Hide(BWork&) override { return !refuse; }
  void Poll(BWork&) override {}
  std::u16string GetName(BWork&) override { return {}; }
  std::u16string GetCaption(BWork&) override { return u"doc"; }
  std::vector<std::string> loads;
  bool refuse = false;
};

struct Recorder final : platform::FormEventSink {
  void Unload(bool& Cancel) override {
    ++unloads;
    Cancel = true;
  }
  int unloads = 0;
};

class TheAppFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    AppConfig = AppConfigRecord{};
    AppConfig.SDI = false;
  }
  void TearDown() override { AppConfig = AppConfigRecord{}; }
};

TEST_F(TheAppFormTest, ShowsVisibleBoxesAndTheirChildrenInPlace) {
  platform::PictureBoxForm boxes;
  platform::PictureBox *outer = nullptr, *inner = nullptr, *hidden = nullptr;
  ASSERT_EQ(boxes.AddPictureBox(u"outer", nullptr, outer), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"inner", outer, inner), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"hidden", nullptr, hidden), platform::AddStatus::Added);
  outer->Move(10, 5, 8, 6);
  outer->SetBackColor(0x0000FF);  // toolkit order: red
  outer->SetVisible(true);
  inner->Move(2, 1, 3, 2);
  inner->SetBackColor(0xFF0000);  // blue
  inner->SetVisible(true);
  hidden->Move(0, 0, 4, 4);
  hidden->SetBackColor(0x00FF00);
  TheAppWidget w;
  w.resize(40, 30);
  w.Attach(&boxes, nullptr);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 5), 0xFF0000u);
  EXPECT_EQ(at(17, 10), 0xFF0000u);
  EXPECT_EQ(at(12, 6), 0x0000FFu);
  EXPECT_EQ(at(14, 7), 0x0000FFu);
  EXPECT_EQ(at(15, 8), 0xFF0000u);
  EXPECT_NE(at(1, 1), 0x00FF00u) << "a hidden box is not shown";
  EXPECT_NE(at(18, 5), 0xFF0000u) << "nothing right of the box";
  EXPECT_EQ(w.width(), 40);
  EXPECT_EQ(boxes.ScaleWidth, 40) << "the boxes' form takes the client size";
  EXPECT_EQ(boxes.ScaleHeight, 30);
}

TEST_F(TheAppFormTest, MouseGoesToTheBoxUnderThePointerAndThePressedBoxKeepsIt) {
  platform::PictureBoxForm boxes;
  platform::PictureBox *a = nullptr, *b = nullptr;
  ASSERT_EQ(boxes.AddPictureBox(u"a", nullptr, a), platform::AddStatus::Added);
  ASSERT_EQ(boxes.AddPictureBox(u"b", a, b), platform::AddStatus::Added);
  a->Move(10, 10, 20, 20);
  a->SetVisible(true);
  b->Move(5, 5, 4, 4);
  b->SetVisible(true);
  std::vector<std::string> log;
  const auto listen = [&](platform::PictureBox* box, const std::string& name) {
    platform::PictureBoxEvents e;
    const auto rec = [&log, name](const char* what) {
      return [&log, name, what](int16_t button, int16_t, float x, float y) {
        log.push_back(name + " " + what + " " + std::to_string(button) + " " +
                      std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
      };
    };
    e.MouseDown = rec("down");
    e.MouseMove = rec("move");
    e.MouseUp = rec("up");
    e.Click = [&log, name] { log.push_back(name + " click"); };
    box->AddListener(std::move(e));
  };
  listen(a, "a");
  listen(b, "b");
  TheAppWidget w;
  w.resize(60, 60);
  w.Attach(&boxes, nullptr);
  Devices d;
  Mouse(d, &w, QEvent::MouseMove, {12, 12}, Qt::NoButton, Qt::NoButton);
  Mouse(d, &w, QEvent::MouseButtonPress, {16, 17}, Qt::LeftButton, Qt::LeftButton);
  Mouse(d, &w, QEvent::MouseMove, {40, 45}, Qt::NoButton, Qt::LeftButton);
  Mouse(d, &w, QEvent::MouseButtonRelease, {40, 45}, Qt::LeftButton, Qt::NoButton);
  Mouse(d, &w, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
  Mouse(d, &w, QEvent::MouseMove, {29, 29}, Qt::NoButton, Qt::NoButton);
  const std::vector<std::string> want = {"a move 0 2,2",   "b down 1 1,2", "b move 1 25,30",
                                         "b up 1 25,30",   "b click",      "a move 0 19,19"};
  EXPECT_EQ(log, want);
}

TEST_F(TheAppFormTest, DropsTakeLocalFilesOnlyAndOpenTheFirst) {
  const auto dir = std::filesystem::temp_directory_path() / "theappform_drop";
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "one.png") << "x";
  std::ofstream(dir / "two.png") << "x";
  struct Case {
    const char* name;
    std::vector<QUrl> urls;
    std::vector<std::string> loads;
  };
  const QString d = QString::fromStdString(dir.string());
  const std::string one = ToUtf8(FromNativePath((dir / "one.png").string()));
  const std::vector<Case> cases = {
      {"two files", {QUrl::fromLocalFile(d + "/one.png"), QUrl::fromLocalFile(d + "/two.png")}, {one}},
      {"a web address first", {QUrl("http://example.com/a.png"), QUrl::fromLocalFile(d + "/one.png")}, {one}},
      {"a folder", {QUrl::fromLocalFile(d + "/folder")}, {}},
      {"a missing file", {QUrl::fromLocalFile(d + "/none.png")}, {}},
      {"no file", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheAppForm form;
    Files files;
    TheAppCore core(form, files);
    form.Attach(&core);
    form.Widget().Dropped(QList<QUrl>(c.urls.begin(), c.urls.end()));
    EXPECT_EQ(files.loads, c.loads);
    EXPECT_EQ(core.OpenDocumentCount(), static_cast<int32_t>(c.loads.size()));
    form.Attach(nullptr);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(TheAppFormTest, TheCloseRequestAsksTheDocumentsBeforeThePumpSeesIt) {
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "a document refuses" : "documents agree");
    TheAppForm form;
    Files files;
    files.refuse = refuse;
    TheAppCore core(form, files);
    form.Attach(&core);
    ASSERT_EQ(core.NewDocumentSlot(), 0);
    Recorder pump;
    form.EventForm().SetEventSink(&pump);
    form.Widget().show();
    form.Widget().close();
    EXPECT_EQ(pump.unloads, refuse ? 0 : 1);
    EXPECT_TRUE(form.Widget().isVisible()) << "the pump keeps the window; the loop ends it";
    form.EventForm().SetEventSink(nullptr);
    form.Attach(nullptr);
  }
}

TEST_F(TheAppFormTest, WindowStateCaptionAndFullScreen) {
  TheAppForm form;
  form.SetupForm(0, 0, 1016, 738, 9, u"MS UI Gothic");
  EXPECT_EQ(form.Widget().width(), 1016);
  EXPECT_EQ(form.Widget().height(), 738);
  form.SetCaption(u"新規作成 - Tintwick");
  EXPECT_EQ(form.Caption(), u"新規作成 - Tintwick");
  form.SetFrameless(true);
  EXPECT_TRUE(form.Widget().windowFlags().testFlag(Qt::FramelessWindowHint));
  form.SetFrameless(false);
  EXPECT_FALSE(form.Widget().windowFlags().testFlag(Qt::FramelessWindowHint));
  form.CreateClipPictureBox();
  form.CreateClipPictureBox();
  EXPECT_EQ(form.Widget().findChildren<QWidget*>(QStringLiteral("ClipPictureBox1")).size(), 1);
}

}  // namespace
}  // namespace tw
