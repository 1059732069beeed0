// The settings pop-up through its controls: the copy shown, edited and
// assigned on OK (with the mode job through the job registry), dropped
// when the pop-up loses activation.
#include "dialogs/forms/frmConfig.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/forms/PopupDialogs.h"
#include "documents/BWork.h"
#include "engine/ImageServices.h"
#include "engine/spLib.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"
#include "platform/event_form.h"
#include "popup_test_support.h"
#include "shell/TheAppCore.h"
#include "shell/mdCF.h"
#include "support/engine_reset.h"
#include "support/fake_clock.h"
#include "util/CJobPlus.h"

namespace tw {
namespace {

class FrmConfigForm : public test::PopupTest {
 protected:
  // The pop-up as the main window opens it, with the mode job going to a
  // real registry whose dispatches are recorded.
  frmConfig* Open() {
    // Set before the pop-up opens. The closure reaches the registry through the fixture, so OK
    // adds a real job that waits for the next Poll.
    dialogs.AddModeJob = [this] { job.Add(kJobDisplayModes); };
    dialogs.ShowSettings(10, 20);
    return dialogs.Settings;
  }
  // One pass of the registry: the keys that came with message 1 (added).
  std::vector<int32_t> Added() {
    std::vector<int32_t> keys;
    // Poll delivers the messages to the handler connected in SetUp. The list is never emptied
    // here, so the result holds all keys since the last clear, not only those of this pass.
    job.Poll();
    return keys = added;
  }
  void SetUp() override {
    PopupTest::SetUp();
    job.Coming.Connect([this](int32_t key, int32_t param, int32_t) {
      // Only message 1 is recorded; the registry's other messages about a job are ignored.
      if (param == 1) added.push_back(key);
    });
  }
  CJobPlus job;
  std::vector<int32_t> added;
  // Declared last and so destroyed first, while the job registry its AddModeJob closure uses is
  // still there.
  PopupDialogs dialogs{&owner};
};

TEST_F(FrmConfigForm, ShowsTheRecordAndOkStoresTheGrid) {
  // Below the smallest grid: the field shows 1 instead, and OK stores that 1 although nobody typed
  // it.
  AppConfig.ToolGrid = 0;
  AppConfig.FillMode = 0;
  AppConfig.RightButtonMode = 3;
  AppConfig.ViewTiling = 1;
  frmConfig* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(f->pos(), owner.mapToGlobal(QPoint(10, 20)));
  EXPECT_EQ(f->Text1->text(), QStringLiteral("1"));
  EXPECT_TRUE(f->Option1[3]->isChecked());
  EXPECT_TRUE(f->Option2[0]->isChecked());
  EXPECT_FALSE(f->Checks[0]->isEnabled());  // single colour: no additive blend
  EXPECT_TRUE(f->findChild<QCheckBox*>(QStringLiteral("CheckViewTiling"))->isChecked());
  // The additive check box follows the fill mode at once, before OK: off for mode 0, on for mode
  // 2.
  test::Tick(f->Option2[2]);
  EXPECT_TRUE(f->Checks[0]->isEnabled());
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(AppConfig.ToolGrid, 1);
  EXPECT_EQ(AppConfig.FillMode, 2);
  // Grid and fill mode are stored without adding the mode job.
  EXPECT_TRUE(Added().empty());
}

TEST_F(FrmConfigForm, TypedGridIsBounded) {
  const struct {
    const char* typed;
    // The grid is held within 1 to 200 and read from the leading digits: "12ab" gives 12, and
    // "abc" has none and ends at 1.
    int32_t stored;
  } cases[] = {{"500", 200}, {"abc", 1}, {"12ab", 12}, {"37", 37}};
  for (const auto& c : cases) {
    frmConfig* f = Open();
    f->Text1->selectAll();
    QTest::keyClicks(f->Text1, QString::fromLatin1(c.typed));
    // The field keeps what was typed; the limits are applied only when OK stores the value.
    EXPECT_EQ(f->Text1->text(), QString::fromLatin1(c.typed));
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    EXPECT_EQ(AppConfig.ToolGrid, c.stored) << c.typed;
  }
  frmConfig* f = Open();
  // The button changes the field alone. The record still holds 37 from the last case until OK is
  // clicked.
  QTest::mouseClick(f->ResetText1, Qt::LeftButton);
  EXPECT_EQ(f->Text1->text(), QStringLiteral("1"));
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_EQ(AppConfig.ToolGrid, 1);
}

TEST_F(FrmConfigForm, ModeJobOnlyWhenFullScreenOrSdiChanged) {
  // The right-button action alone adds no job.
  frmConfig* f = Open();
  test::Tick(f->Option1[1]);
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_EQ(AppConfig.RightButtonMode, 1);
  EXPECT_TRUE(Added().empty());
  // Full screen ticked and OK: the mode job runs on the next pass.
  f = Open();
  test::Tick(f->findChild<QCheckBox*>(QStringLiteral("Check1")));
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_TRUE(AppConfig.FullScreen);
  EXPECT_EQ(Added(), std::vector<int32_t>{kJobDisplayModes});
  // SDI ticked: stored as asked (the mode job decides whether it holds).
  added.clear();
  // Takes the earlier mode job out and lets one pass handle the removal, so the SDI change is seen
  // adding its own job. The list was cleared first, because Added would otherwise still return the
  // full-screen key.
  job.Remove(kJobDisplayModes);
  job.Poll();
  f = Open();
  test::Tick(f->findChild<QCheckBox*>(QStringLiteral("Check2")));
  QTest::mouseClick(f->Command1, Qt::LeftButton);
  EXPECT_TRUE(AppConfig.SDI);
  EXPECT_EQ(Added(), std::vector<int32_t>{kJobDisplayModes});
}

TEST_F(FrmConfigForm, LosingActivationDropsTheCopy) {
  AppConfig.ToolGrid = 8;
  frmConfig* f = Open();
  // Becomes null when the pop-up is deleted. Losing activation only hides it at first; the
  // deletion happens in Flush, after which f must not be used.
  QPointer<frmConfig> alive = f;
  test::Tick(f->findChild<QCheckBox*>(QStringLiteral("Check1")));
  test::Tick(f->Option1[2]);
  f->Text1->setText(QStringLiteral("99"));
  test::Deactivate(f);
  EXPECT_FALSE(f->isVisible());
  test::Flush();
  EXPECT_TRUE(alive.isNull());
  EXPECT_FALSE(AppConfig.FullScreen);
  // The tick on Option1[2] would have stored 2, and 99 in the field would have changed the grid of
  // 8.
  EXPECT_EQ(AppConfig.RightButtonMode, 0);
  EXPECT_EQ(AppConfig.ToolGrid, 8);
  EXPECT_TRUE(Added().empty());
}

// The main window's logic with a window and documents that only record:
// the settings pop-up's OK reaches the mode job on the next pass.
struct ModesHost final : MainWindowHost {
  platform::EventForm& EventForm() override { return form; }
  std::u16string Caption() override { return caption; }
  void SetCaption(std::u16string_view c) override { caption = c; }
  platform::WindowState State() override { return platform::WindowState::Normal; }
  void SetState(platform::WindowState) override {}
  void SetupForm(int32_t, int32_t, int32_t, int32_t, int32_t, std::u16string_view) override {}
  // The only trace full screen leaves in this host; the tests read it to see when the mode job has
  // run.
  void SetFrameless(bool on) override { frameless = on; }
  void CreateClipPictureBox() override {}
  void ProcessEvents() override {}
  platform::HeadlessEventForm form;
  std::u16string caption;
  bool frameless = false;
};

// Documents without files or windows: a new one gets an 8 by 8 image, and showing one makes it the
// active document.
struct ModesFiles final : DocumentFiles {
  bool LoadDocument(BWork&, std::u16string_view) override { return true; }
  bool NewDocument(BWork& doc) override {
    doc.b.CreateBBI(8, 8, 0);
    return false;
  }
  void Show(BWork& doc) override { TheApp().SetActiveDocument(doc.ItemKey); }
  bool Hide(BWork&) override { return true; }
  void Poll(BWork&) override {}
  std::u16string GetName(BWork&) override { return {}; }
  std::u16string GetCaption(BWork&) override { return u"doc"; }
};

// Joins the pop-up to a real TheAppCore: OK stores the record and adds the mode job, and the job
// acts only in a later core->Pass(). The tests look at the state on both sides of that pass.
class FrmConfigModes : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetEngine();
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
    saved.emplace();
    SetDefaultConfig(*saved);
    for (auto& item : saved->Items) item.Visible = false;
    saved->SDI = false;
    // Encodes the record at each read, so start-up gets its settings through the stored format.
    // The closure needs saved to be filled by then, and SetConfigLocation keeps a pointer to
    // location until TearDown clears it.
    location.read = [this]() -> std::optional<std::vector<uint8_t>> { return EncodeConfig(*saved); };
    location.write_path = [] { return std::string(); };
    SetConfigLocation(&location);
    owner.show();
    core = std::make_unique<TheAppCore>(host, files);
    dialogs = std::make_unique<PopupDialogs>(&owner);
    // The core supplies the key for its own mode job, and the closure uses core whenever OK asks
    // for it. That is why TearDown releases the dialogs before the core.
    dialogs->AddModeJob = [this] { core->Job().Add(core->Key(kJobDisplayModes)); };
    core->StartUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a core
    // whose first passes failed.
    ASSERT_TRUE(core->Pass());
    ASSERT_TRUE(core->Pass());
  }
  void TearDown() override {
    // The order matters: an open pop-up may still apply its state or add a job while closing, so
    // the dialogs go and their pending events are flushed while the core exists. The shared
    // library state is released and reopened only after the core is gone.
    dialogs.reset();
    test::Flush();
    core.reset();
    ReleaseSpLibShared();
    ReopenSpLibShared();
    spLib::SetCpuProbe(nullptr);
    spLibInput::ResetState();
    SetConfigLocation(nullptr);
    AppConfig = AppConfigRecord{};
    Editing() = EditingState{};
  }
  // Opens the pop-up, ticks a check box and leaves by OK or by losing
  // activation.
  void Tick(const char* check, bool ok) {
    dialogs->ShowSettings(0, 0);
    frmConfig* f = dialogs->Settings;
    test::Tick(f->findChild<QCheckBox*>(QString::fromLatin1(check)));
    // Both ways out close the pop-up, and only OK assigns its copy to AppConfig. The flush then
    // clears the closed pop-up away before the next one opens.
    if (ok) QTest::mouseClick(f->Command1, Qt::LeftButton);
    else test::Deactivate(f);
    test::Flush();
  }

  QApplication& qt = test::QtApp();
  test::FakeClock clock;
  ModesHost host;
  ModesFiles files;
  std::optional<AppConfigRecord> saved;
  ConfigLocation location;
  QWidget owner;
  std::unique_ptr<TheAppCore> core;
  std::unique_ptr<PopupDialogs> dialogs;
};

TEST_F(FrmConfigModes, FullScreenSwitchesOnTheNextPassOnlyAfterOk) {
  ASSERT_FALSE(host.frameless);
  // Leaving by losing activation drops the tick, so a following pass finds nothing to switch.
  Tick("Check1", false);  // clicked elsewhere
  ASSERT_TRUE(core->Pass());
  EXPECT_FALSE(host.frameless);
  EXPECT_FALSE(AppConfig.FullScreen);
  Tick("Check1", true);
  EXPECT_TRUE(AppConfig.FullScreen);
  // OK has changed the record but not yet the window; the switch waits for the mode job in the
  // next pass.
  EXPECT_FALSE(host.frameless);
  ASSERT_TRUE(core->Pass());
  EXPECT_TRUE(host.frameless);
}

TEST_F(FrmConfigModes, SingleDocumentModeIsStoredThenRefusedWithTwoDocuments) {
  ASSERT_EQ(core->NewDocumentSlot(), 0);
  // One document was open already after start-up, so this new one makes two.
  ASSERT_EQ(core->OpenDocumentCount(), 2);
  Tick("Check2", true);
  // OK stores the wish unchecked. The mode job in the next pass finds two open documents and sets
  // SDI back to false.
  EXPECT_TRUE(AppConfig.SDI);
  ASSERT_TRUE(core->Pass());
  EXPECT_FALSE(AppConfig.SDI);
}

}  // namespace
}  // namespace tw
