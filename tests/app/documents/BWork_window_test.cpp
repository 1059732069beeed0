// A document's window lifecycle: what construction sets up, where Show
// places the frame (first document, cascade, restart with scripted random
// draws, large images, single-document mode), and closing through Hide
// and the close box with the save question scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "platform/random_source.h"
#include "platform/window.h"
#include "support/fake_main_window.h"
#include "support/scripted_dialogs.h"

namespace tw {
namespace {

using platform::MessageAnswer;
using namespace std::literals;

class ScriptedRandom final : public RandomSource {
 public:
  // Registration is global and the destructor resets it to null rather than to the previous
  // source, so keep one instance alive at a time.
  ScriptedRandom() { SetGeneralRandom(this); }
  ~ScriptedRandom() override { SetGeneralRandom(nullptr); }
  float Next() override {
    ++draws;
    // An empty queue yields 0 instead of failing. The draw has already been counted, so an
    // unplanned call still shows up in draws.
    if (values.empty()) return 0;
    const float v = values.front();
    values.erase(values.begin());
    return v;
  }
  void Seed(uint32_t) override {}
  std::vector<float> values;
  int draws = 0;
};

// Fixes the desktop at 1280 x 1024 pixels, expressed in twips at 15 per pixel, so the
// single-document test gets the same client size on every machine.
class Screen final : public platform::Desktop {
 public:
  Screen() { platform::SetDesktop(this); }
  ~Screen() override { platform::SetDesktop(nullptr); }
  double ScreenWidthTwips() override { return 1280 * 15.0; }
  double ScreenHeightTwips() override { return 1024 * 15.0; }
};

// Member order matters here: the desktop, main window, dialogs and random source are built before
// doc and destroyed after it, so they are in place for the document's whole life.
class DocumentWindow : public ::testing::Test {
 protected:
  // The body runs after the members are built, so doc is constructed before this reset. The
  // matching reset in the destructor is what keeps one test's settings from reaching the next
  // test's doc.
  DocumentWindow() {
    AppConfig = AppConfigRecord{};
    app.form.ScaleWidth = 1000;
    app.form.ScaleHeight = 700;
  }
  ~DocumentWindow() override { AppConfig = AppConfigRecord{}; }
  // A document with a new w x h image, as the main window makes it.
  void Make(int32_t w, int32_t h) {
    doc.initw = w;
    doc.inith = h;
    // The key comes back as the last number of the close job and as the entry in app.activated,
    // which is how tests recognise this document.
    doc.ItemKey = 3;
    ASSERT_FALSE(doc.Dialog.NewDocument());
  }
  // Writes straight to the image and records no undo step. That alone makes Hide put the save
  // question.
  void Change() { doc.b.dwSetPixel(0, 0, 0x00ABCDEF); }
  platform::PictureBox& Frame() { return *doc.ct.Container; }

  Screen screen;
  test::FakeMainWindow app;
  test::ScriptedDialogs ask;
  ScriptedRandom random;
  BWork doc;
};

TEST_F(DocumentWindow, ConstructionSetsUpUndoControllerAndZoom) {
  EXPECT_EQ(doc.History.HistoryMaxCount(), 10);
  ASSERT_EQ(doc.HistorySlots().size(), 10u);
  for (const HistorySlot& s : doc.HistorySlots()) {
    EXPECT_EQ(s.Image, nullptr);
    EXPECT_TRUE(s.Region.IsZero());
    EXPECT_FALSE(s.Full);
    EXPECT_EQ(s.Serial, 0);
  }
  EXPECT_EQ(doc.Dialog.OwnerForm(), app.mainForm);
  EXPECT_FALSE(doc.Dialog.AutoCaption());
  EXPECT_NE(doc.ct.Container, nullptr);
  EXPECT_EQ(doc.Client(), doc.ct.Client);
  EXPECT_EQ(doc.Zoom(), 100);
  EXPECT_EQ(doc.Dialog.GetName(), u"//");
}

TEST_F(DocumentWindow, DialogTextsWithAndWithoutPlugins) {
  EXPECT_EQ(doc.Dialog.DialogType, u"画像ファイル");
  EXPECT_EQ(doc.Dialog.DialogFilterCaption, u"*.bmp;*.jpg;*.png");
  // The sv suffix keeps the text after the embedded NUL. A plain literal would be compared only up
  // to the first one.
  EXPECT_EQ(doc.Dialog.DialogFilter, u"*.bmp;*.dib;*.bbi;*jpg;*png\0すべてのファイル\0*.*"sv);
  EXPECT_EQ(doc.Dialog.DialogTypeForSave, u"ﾋﾞｯﾄﾏｯﾌﾟ");
  EXPECT_EQ(doc.Dialog.DialogFilterForSave, u"*.bmp");
  EXPECT_EQ(doc.Dialog.DialogExtForSave, u"*.bmp");
  EXPECT_EQ(doc.Dialog.DialogFilterForSaveExpand,
            u"ﾎﾟｰﾀﾌﾞﾙﾈｯﾄﾜｰｸｸﾞﾗﾌｨｯｸｽ(*.png)\0*.png\0ﾍﾟｸﾞﾌｧｲﾙ(*.jpg)\0*.jpg\0"sv);
  // The filter texts are built during construction, so the extensions are set first and a second
  // document is made to pick them up.
  app.susieExt = u"*.pic;*.mag";
  BWork other;
  EXPECT_EQ(other.Dialog.DialogFilterCaption, u"*.bmp;*.jpg;*.png;*.pic;*.mag");
  EXPECT_EQ(other.Dialog.DialogFilter,
            u"*.bmp;*.dib;*.bbi;*jpg;*png;*.pic;*.mag\0すべてのファイル\0*.*"sv);
  // The save dialog lists bitmap, PNG and JPEG, in this order.
  ask.files = {std::nullopt};
  // The scripted answer holds no file name, and the call reports that with true; a successful
  // NewDocument returns false.
  EXPECT_TRUE(other.Dialog.SaveDocumentReName());
  ASSERT_EQ(ask.asked.size(), 1u);
  const auto& f = ask.asked[0].file.filters;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].description, u"ﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)");
  EXPECT_EQ(f[1].patterns, std::vector<std::u16string>{u"*.png"});
  EXPECT_EQ(f[2].patterns, std::vector<std::u16string>{u"*.jpg"});
}

// Free space is the main window less the image, not less the client: 0.3 * (1000 - 200) = 240 and
// 0.2 * (700 - 100) = 120. The client is the image plus 40 each way. A cascade step adds 20 to
// both coordinates, so 100, 50 becomes 120, 70, and -300 becomes -280 before it is raised to the
// minimum.
TEST_F(DocumentWindow, MultiDocumentPlacement) {
  struct Case {
    // A last position of 0, 0 selects first-document placement. One zero is not enough: 0, 400
    // takes the random branch.
    int32_t w, h, lastX, lastY;
    // The first draw shifts x and the second y, each scaled by 30: 0.5 gives 240 + 15 = 255.
    std::vector<float> draws;
    int32_t x, y, clientW, clientH;
  };
  const Case cases[] = {
      // First document: 30 % of the free width, 20 % of the free height.
      {200, 100, 0, 0, {}, 240, 120, 240, 140},
      // Cascade.
      {200, 100, 100, 50, {}, 120, 70, 240, 140},
      // Beyond half the width: the 30 %/20 % spot plus up to 30 random
      // pixels (127.5 rounds to 128).
      {200, 100, 600, 0, {0.5f, 0.25f}, 255, 128, 240, 140},
      // Beyond half the height.
      {200, 100, 0, 400, {0.0f, 0.9f}, 240, 147, 240, 140},
      // Raised to x 0 and y 18.
      {200, 100, -300, -300, {}, 0, 18, 240, 140},
      // 70 % of the main window for a large image: 700 x 490 plus 40.
      {2000, 1500, 0, 0, {}, 90, 42, 740, 530},
  };
  for (const Case& c : cases) {
    BWork d;
    d.initw = c.w;
    d.inith = c.h;
    ASSERT_FALSE(d.Dialog.NewDocument());
    app.lastX = c.lastX;
    app.lastY = c.lastY;
    random.values = c.draws;
    random.draws = 0;
    d.Show();
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " after " << c.lastX << "," << c.lastY);
    EXPECT_EQ(d.ct.Container->Left(), c.x);
    EXPECT_EQ(d.ct.Container->Top(), c.y);
    EXPECT_EQ(d.Client()->Width(), c.clientW);
    EXPECT_EQ(d.Client()->Height(), c.clientH);
    // Also proves that the first-document, cascade and large-image cases draw nothing, since their
    // lists are empty.
    EXPECT_EQ(random.draws, static_cast<int>(c.draws.size()));
    EXPECT_TRUE(d.ct.Container->Visible());
    EXPECT_TRUE(d.Client()->Visible());
    EXPECT_TRUE(d.ct.CloseBox != nullptr && d.ct.CloseBox->Visible());
    EXPECT_EQ(d.ct.WindowTitle(), u"新規作成");
    EXPECT_EQ(d.Client()->BackColor(), platform::kSysAppWorkspace);
    EXPECT_TRUE(d.IsActive());
    // In front of every other frame.
    EXPECT_EQ(app.form.TopLevel().back(), d.ct.Container);
  }
}

TEST_F(DocumentWindow, SingleDocumentFrameCoversTheDesktopBehindTheRest) {
  // doc was already constructed with the default setting, so this shows that Show reads the mode
  // when it runs.
  AppConfig.SDI = true;
  // Without a second frame, the check that doc is at the front of TopLevel, meaning rearmost,
  // would hold trivially.
  BWork other;  // a frame made earlier
  Make(64, 48);
  doc.Show();
  EXPECT_EQ(Frame().Left(), 0);
  EXPECT_EQ(Frame().Top(), 0);
  EXPECT_EQ(doc.Client()->Width(), 1280);
  EXPECT_EQ(doc.Client()->Height(), 1024);
  EXPECT_EQ(doc.ct.ControlSize(), 0);
  EXPECT_EQ(doc.ct.WindowSpace(), 0);
  EXPECT_FALSE(doc.ct.CloseBox != nullptr && doc.ct.CloseBox->Visible());
  EXPECT_FALSE(doc.ct.ScaleBox != nullptr && doc.ct.ScaleBox->Visible());
  EXPECT_TRUE(Frame().Visible());
  EXPECT_EQ(app.form.TopLevel().front(), doc.ct.Container);
  EXPECT_EQ(random.draws, 0);
}

TEST_F(DocumentWindow, HideOfAnUnchangedDocumentAsksNothing) {
  Make(30, 20);
  doc.Show();
  EXPECT_TRUE(doc.Hide());
  EXPECT_TRUE(ask.asked.empty());
  EXPECT_FALSE(Frame().Visible());
  EXPECT_EQ(app.jobs, (std::vector<test::FakeMainWindow::JobMessage>{{4, 100, 3}}));
  // A successful Hide stores the image size, not the client size, for the next new document.
  EXPECT_EQ(AppConfig.NewSize.Width, 30);
  EXPECT_EQ(AppConfig.NewSize.Height, 20);
}

TEST_F(DocumentWindow, HideCancelledAtTheQuestionKeepsTheDocument) {
  Make(30, 20);
  doc.Show();
  Change();
  ask.messages = {MessageAnswer::Cancel};
  EXPECT_FALSE(doc.Hide());
  EXPECT_TRUE(Frame().Visible());
  EXPECT_TRUE(app.jobs.empty());
  // Cancelling leaves the size unrecorded as well, so a refused close has no side effects on the
  // settings.
  EXPECT_EQ(AppConfig.NewSize.Width, 0);
}

TEST_F(DocumentWindow, CloseBoxAnswers) {
  const struct {
    MessageAnswer answer;
    bool closed;
  } cases[] = {{MessageAnswer::Cancel, false}, {MessageAnswer::No, true}};
  for (const auto& c : cases) {
    app.jobs.clear();
    BWork d;
    d.initw = 8;
    d.inith = 8;
    d.ItemKey = 5;
    ASSERT_FALSE(d.Dialog.NewDocument());
    d.Show();
    d.b.dwSetPixel(1, 1, 0x123456);
    // Raises the flag that Poll acts on, in place of a click on the close box.
    d.ct.ContainerHide = true;
    ask.messages = {c.answer};
    d.Poll();
    // The flag is cleared even when the answer is Cancel; otherwise the next Poll would ask again.
    EXPECT_FALSE(d.ct.ContainerHide);
    EXPECT_EQ(d.ct.Container->Visible(), !c.closed);
    EXPECT_EQ(app.jobs.size(), c.closed ? 1u : 0u);
    if (c.closed) {
      EXPECT_EQ(app.jobs[0], (test::FakeMainWindow::JobMessage{4, 100, 5}));
    }
    // The close box does not record the size for the next document.
    EXPECT_EQ(AppConfig.NewSize.Width, 0);
  }
  EXPECT_TRUE(ask.Spent());
}

TEST_F(DocumentWindow, PollClearsFlagsAndActivates) {
  Make(8, 8);
  doc.Show();
  doc.ct.ClientRePaint = true;
  doc.ct.ContainerActive = true;
  doc.Poll();
  EXPECT_FALSE(doc.ct.ClientRePaint);
  EXPECT_FALSE(doc.ct.ContainerActive);
  ASSERT_EQ(app.activated.size(), 1u);
  EXPECT_EQ(app.activated[0], 3);
  // A second Poll with no new flag must not activate again, so each request is consumed once.
  doc.Poll();
  EXPECT_EQ(app.activated.size(), 1u);
}

}  // namespace
}  // namespace tw
