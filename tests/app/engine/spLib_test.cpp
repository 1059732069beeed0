#include "engine/spLib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/spLibShared.h"
#include "platform/desktop_services.h"
#include "platform/dialogs.h"
#include "support/fake_clock.h"

namespace tw {
namespace {

struct Box {
  std::u16string text, title;
  platform::MessageKind kind;
};

// Answers Ok without blocking and keeps what was shown. A message with other buttons than Ok fails
// the test.
class RecordingDialogs : public platform::Dialogs {
 public:
  platform::MessageAnswer Message(const std::u16string& text, const std::u16string& title,
                                  platform::MessageButtons buttons,
                                  platform::MessageKind kind) override {
    boxes.push_back({text, title, kind});
    EXPECT_EQ(buttons, platform::MessageButtons::Ok);
    return platform::MessageAnswer::Ok;
  }
  std::vector<Box> boxes;
};

class RecordingDesktop : public platform::DesktopServices {
 public:
  void TimerResolution(bool request) override { log.push_back(request ? "period on" : "period off"); }
  void CursorHide(bool hide) override { log.push_back(hide ? "hide" : "show"); }
  std::vector<std::string> log;
};

// Records the order in which engine objects go away.
std::vector<std::string>* g_released = nullptr;
struct Tracked : EngineObject {
  explicit Tracked(std::string n) : name(std::move(n)) {}
  // The pointer is tested because an object may outlive the fixture, whose TearDown clears it.
  ~Tracked() override {
    if (g_released != nullptr) g_released->push_back(name);
  }
  std::string name;
};
struct TrackedSurface : platform::DrawSurface {
  explicit TrackedSurface(std::string n) : DrawSurface(platform::SurfaceDesc{}, {}), name(std::move(n)) {}
  ~TrackedSurface() override {
    if (g_released != nullptr) g_released->push_back(name);
  }
  // Logged under a different text from the destructor's, so a test can tell detaching from the
  // later release.
  void DeleteAttachedSurfaces() override {
    if (g_released != nullptr) g_released->push_back("detach " + name);
  }
  std::string name;
};
struct TrackedClipper : platform::DirectDrawClipper {
  ~TrackedClipper() override {
    if (g_released != nullptr) g_released->push_back("DDClipper");
  }
};
struct TrackedDraw : platform::DirectDraw {
  ~TrackedDraw() override {
    if (g_released != nullptr) g_released->push_back("DDraw");
  }
  // The level change is logged in the same list as the releases, which shows that it comes before
  // the object is destroyed.
  void SetCooperativeLevel(platform::WindowHandle, int32_t flags) override {
    if (g_released != nullptr) g_released->push_back("level " + std::to_string(flags));
  }
};

class EngineTest : public ::testing::Test {
 protected:
  // The substitutes go in before the engine can be created, because its construction already uses
  // the probe, the DirectX factory and the object factories.
  void SetUp() override {
    g_released = &released;
    platform::SetDialogs(&dialogs);
    platform::SetDesktopServices(&desktop);
    // The handler returns instead of ending the process, so the code after a requested exit still
    // runs in these tests.
    spLib::SetExitHandler([this](int status) { exits.push_back(status); });
    spLib::SetCpuProbe([this] { return cpu; });
    platform::SetDirectX7Factory([this]() -> std::shared_ptr<platform::DirectX7> {
      // Read when the engine asks for its root, not when the factory is installed, so a test can
      // clear directx in its first lines.
      if (!directx) return nullptr;
      return std::make_shared<platform::DirectX7>();
    });
    Factories().IMDevice = [] { return std::make_unique<Tracked>("IMDevice"); };
    Factories().IMArk = [] { return std::make_unique<Tracked>("IMArk"); };
    Factories().IMTexture = [] { return std::make_unique<Tracked>("IMTexture"); };
    Factories().BBIFunction = [] { return std::make_unique<Tracked>("BBIFunction"); };
    ReopenSpLibShared();
  }
  // The engine is released first, while the dialogs, the desktop and the list of names are still
  // reachable. g_released is cleared last, so that objects destroyed along the way still have a
  // list to write to.
  void TearDown() override {
    ReleaseSpLibShared();
    ReopenSpLibShared();
    Factories() = {};
    Shared() = {};
    spLib::SetExitHandler(nullptr);
    spLib::SetCpuProbe(nullptr);
    platform::SetDirectX7Factory(nullptr);
    platform::SetDesktopServices(nullptr);
    platform::SetDialogs(nullptr);
    g_released = nullptr;
  }
  // Shared() holds the only reference to each object made here, so resetting a field runs the
  // tracked destructor at once and the log shows the exact order.
  void FillDraw() {
    EngineShared& s = Shared();
    s.DDraw = std::make_shared<TrackedDraw>();
    s.DDPrimary = std::make_shared<TrackedSurface>("DDPrimary");
    s.DDClipper = std::make_shared<TrackedClipper>();
    s.DG = std::make_shared<TrackedSurface>("DG");
    s.DFG = std::make_shared<TrackedSurface>("DFG");
    s.DGZBuffer = std::make_shared<TrackedSurface>("DGZBuffer");
    s.DFGZBuffer = std::make_shared<TrackedSurface>("DFGZBuffer");
  }

  // Outlive the engine: it is released in TearDown.
  platform::HeadlessForm form, first, second;
  RecordingDialogs dialogs;
  RecordingDesktop desktop;
  test::FakeClock clock;
  std::vector<std::string> released;
  std::vector<int> exits;
  bool directx = true;
  int32_t cpu = 2;
};

TEST_F(EngineTest, BothChecksFailingShowTheLogThenEndWithFailure) {
  directx = false;
  // A probe result of -1 fails the second check, while the 1 and 2 used elsewhere pass it.
  cpu = -1;
  spLib* lib = spLibShared();
  ASSERT_NE(lib, nullptr);
  EXPECT_FALSE(Shared().DX7);
  EXPECT_TRUE(Shared().Api) << "the steps after a failed check still run";
  // With false the collected errors stay unreported, although both checks have already failed.
  // Only the call with true shows the box and ends the program.
  lib->init(false);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(exits.empty());

  lib->init(true);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, u"起動できません");
  EXPECT_EQ(dialogs.boxes[0].kind, platform::MessageKind::Error);
  // Both titles stand at the front because each new entry puts its title before the whole log and
  // its message and hint after it.
  EXPECT_EQ(dialogs.boxes[0].text,
            u"インストールエラー\r\nインストールエラー\r\nDirectX7の初期化に失敗しました\r\n"
            u"DirectX7以降をインストールしてください\r\nTOLVO.DLLがインストールされていません\r\n"
            u"ＤＬＬファイルをフォルダにコピーしてください\r\n");
  EXPECT_EQ(exits, std::vector<int>{1});
  // The destruction steps ran before the end, in reverse order of creation.
  EXPECT_EQ(released, (std::vector<std::string>{"IMTexture", "IMArk", "IMDevice", "BBIFunction"}));
  EXPECT_FALSE(Shared().Api);
  EXPECT_FALSE(Shared().BBIString);
}

TEST_F(EngineTest, HealthyStartUpIsSilentAndDestructionUndoesItsSettings) {
  spLib* lib = spLibShared();
  EXPECT_TRUE(lib->ErrorLog.empty());
  EXPECT_TRUE(Shared().DX7);
  EXPECT_TRUE(Shared().BBIString);
  lib->init(true);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(exits.empty());
  // Hides the cursor so that destruction has something to undo; the log below must end with it
  // shown again.
  Shared().Api->MouseInvisible(true);
  ReleaseSpLibShared();
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"period on", "hide", "period off", "show"}));
  EXPECT_EQ(released, (std::vector<std::string>{"IMTexture", "IMArk", "IMDevice", "BBIFunction"}));
  // A late access during shutdown makes no second engine.
  EXPECT_EQ(spLibShared(), nullptr);
  EXPECT_EQ(desktop.log.size(), 4u);
}

// Traced: the second call turns "A m1 h1" into "B" + "A m1 h1" + "m2 h2", so titles run newest
// first and messages oldest first.
TEST_F(EngineTest, ErrorLogPutsEachTitleInFront) {
  spLib* lib = spLibShared();
  lib->ErrorLog.clear();
  lib->AddErrorLog(u"A", u"m1", u"h1");
  EXPECT_EQ(lib->ErrorLog, u"A\r\nm1\r\nh1\r\n");
  lib->AddErrorLog(u"B", u"m2", u"h2");
  EXPECT_EQ(lib->ErrorLog, u"B\r\nA\r\nm1\r\nh1\r\nm2\r\nh2\r\n");
}

TEST_F(EngineTest, ConnectAddsNumberedControlsAndReconnectUnloadsFirst) {
  spLib* lib = spLibShared();
  // Takes the name with number 1, so the engine's timer has to become spLibTimer2. The picture's
  // name is still free and keeps number 1.
  first.AddStatic(u"spLibTimer1");  // a control of the form's own
  int unloads = 0;
  lib->OnUnload.Listen([&] { ++unloads; });
  lib->UnConnect();  // never connected: nothing happens
  EXPECT_EQ(unloads, 0);

  lib->Connect(&first);
  EXPECT_EQ(lib->MainForm(), &first);
  auto* timer = first.FindTimer(u"spLibTimer2");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval, 10);
  EXPECT_FALSE(timer->enabled) << "nothing listens to OnTimer yet";
  auto* pic = first.FindPicture(u"spLibPicture1");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(lib->Picture(), pic);
  EXPECT_TRUE(pic->scalePixels);
  // A left of -32 with a width of 16 puts the right edge at -16, outside the form.
  EXPECT_EQ(std::vector<int32_t>({pic->left, pic->top, pic->width, pic->height}),
            std::vector<int32_t>({-32, 0, 16, 16}));
  EXPECT_TRUE(pic->autoRedraw);
  EXPECT_FALSE(pic->autoSize);
  EXPECT_FALSE(pic->border);
  EXPECT_FALSE(pic->visible);

  // Put in by hand so that the reconnect has input and sound objects to release.
  Shared().DInput = platform::CreateSystemDirectInput();
  Shared().DSound = std::make_shared<platform::DirectSound>();
  lib->Connect(&second);
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(Shared().DInput);
  EXPECT_FALSE(Shared().DSound);
  EXPECT_EQ(first.Count(), 1u) << "only the form's own control is left";
  // The second form has no control of that name, so the numbering begins again at 1.
  EXPECT_NE(second.FindTimer(u"spLibTimer1"), nullptr);
  EXPECT_EQ(lib->MainForm(), &second);

  lib->UnConnect();
  EXPECT_EQ(unloads, 2);
  EXPECT_EQ(second.Count(), 0u);
  EXPECT_EQ(lib->Picture(), nullptr);
  EXPECT_EQ(lib->MainForm(), nullptr);
}

TEST_F(EngineTest, AFailedControlIsLoggedAndTheOtherStillMade) {
  spLib* lib = spLibShared();
  // Makes the form refuse the timer. Connect must log this and carry on, and UnConnect must cope
  // with a null timer.
  form.failTimer = true;
  lib->Connect(&form);
  EXPECT_EQ(lib->Timer(), nullptr);
  ASSERT_NE(lib->Picture(), nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // title leads the log.
  EXPECT_EQ(lib->ErrorLog.rfind(u"CreateObject\r\n", 0), 0u);
  EXPECT_NE(lib->ErrorLog.find(u"タイマーの作成に失敗しました\r\n"), std::u16string::npos);
  lib->UnConnect();
  EXPECT_EQ(form.Count(), 0u);
}

// A step is the time since the previous tick, held between 0 and 1000. The clock reads 5000, 5012,
// 10012, 3 and 7, giving 5000 capped to 1000, then 12, 5000 capped again, a negative step raised
// to 0, and 7 - 3 = 4. The last value shows that the wrapped tick still became the new reference.
TEST_F(EngineTest, TimerTicksReportCappedStepTimes) {
  spLib* lib = spLibShared();
  lib->Connect(&form);
  std::vector<int32_t> steps;
  lib->OnTimer.Listen([&](int32_t ms) { steps.push_back(ms); });
  clock.ms = 5000;
  form.TickTimers();  // first tick measures from 0
  clock.Advance(12);
  form.TickTimers();
  clock.Advance(5000);
  form.TickTimers();
  clock.ms = 3;  // wrapped
  form.TickTimers();
  clock.ms = 7;
  form.TickTimers();
  EXPECT_EQ(steps, (std::vector<int32_t>{1000, 12, 1000, 0, 4}));
}

TEST_F(EngineTest, TimerRunsOnlyWhileOnTimerHasListeners) {
  spLib* lib = spLibShared();
  lib->Connect(&form);
  auto* timer = form.FindTimer(u"spLibTimer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->enabled);
  EXPECT_EQ(timer->interval, 10);

  int a_calls = 0, b_calls = 0;
  const int32_t a = lib->OnTimer.Listen([&](int32_t) { ++a_calls; });
  EXPECT_TRUE(timer->enabled) << "the first listener starts it";
  const int32_t b = lib->OnTimer.Listen([&](int32_t) { ++b_calls; });
  lib->OnTimer.Unlisten(a);
  EXPECT_TRUE(timer->enabled) << "one listener is left";
  // Removing an unknown id must not be counted as a listener leaving, or the timer would stop
  // while b still listens.
  lib->OnTimer.Unlisten(a + b + 100);  // no such listener
  EXPECT_TRUE(timer->enabled);
  form.TickTimers();
  EXPECT_EQ(a_calls, 0);
  EXPECT_EQ(b_calls, 1);
  lib->OnTimer.Unlisten(b);
  EXPECT_FALSE(timer->enabled) << "the last listener stops it";
  // Other events' listeners do not start it.
  lib->OnUnload.Listen([] {});
  lib->OnVideoMemoryCash.Listen([] {});
  EXPECT_FALSE(timer->enabled);

  // A listener that leaves from inside its own tick stops it too.
  int32_t self = 0;
  int self_calls = 0;
  // The id is known only after Listen returns, so the lambda captures self by reference and reads
  // it at tick time.
  self = lib->OnTimer.Listen([&](int32_t) {
    ++self_calls;
    lib->OnTimer.Unlisten(self);
  });
  EXPECT_TRUE(timer->enabled);
  form.TickTimers();
  EXPECT_FALSE(timer->enabled);
  // The stopped timer must not fire here, so both counts stay where they were.
  form.TickTimers();
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(b_calls, 1);
}

// A listener removed during an event is not called after its removal,
// even when it was registered when the event began; one added during the
// event waits for the next.
TEST_F(EngineTest, AListenerRemovedDuringAnEventIsNotCalled) {
  EngineEvent<int32_t> event;
  std::vector<std::string> calls;
  // This second is a listener id and hides the fixture's form of the same name.
  int32_t second = 0, added = 0;
  // The second listener reads through this pointer, so calling it after its removal would
  // dereference null.
  auto owner = std::make_unique<std::string>("second");
  event.Listen([&](int32_t) {
    calls.push_back("first");
    event.Unlisten(second);
    owner.reset();  // what the removed listener refers to is gone
    // The test on added keeps the second Raise from registering another copy. The first listener
    // also repeats its Unlisten then, with an id that is already gone.
    if (added == 0) added = event.Listen([&](int32_t) { calls.push_back("added"); });
  });
  second = event.Listen([&](int32_t) { calls.push_back(*owner); });
  event.Listen([&](int32_t) { calls.push_back("third"); });
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  event.Raise(2);
  // The added listener comes after "third" because listeners run in the order they were
  // registered.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "added"}));
}

TEST_F(EngineTest, ListenersKeepTheTimerStateAcrossReconnects) {
  spLib* lib = spLibShared();
  // Registered before a form exists. The listener belongs to the engine and not to a form, so it
  // survives both connects below and its id stays valid.
  const int32_t id = lib->OnTimer.Listen([](int32_t) {});
  EXPECT_EQ(lib->Timer(), nullptr) << "no form yet";
  lib->Connect(&first);
  auto* one = first.FindTimer(u"spLibTimer1");
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->enabled) << "a listener from before Connect runs it at once";
  lib->Connect(&second);
  auto* two = second.FindTimer(u"spLibTimer1");
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(two->enabled);
  lib->OnTimer.Unlisten(id);
  EXPECT_FALSE(two->enabled);
  lib->UnConnect();
  EXPECT_EQ(lib->Timer(), nullptr);
  // This listener has nothing to start yet; the next Connect has to find it and enable the new
  // timer.
  lib->OnTimer.Listen([](int32_t) {});  // no timer to start: nothing happens
  lib->Connect(&form);
  auto* three = form.FindTimer(u"spLibTimer1");
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(three->enabled);
}

// Where a tick's first step is measured from: listeners present at
// Connect keep the capped step measured from the clock's start; a
// listener that starts a stopped timer counts from its arrival; one that
// joins a running timer changes nothing.
TEST_F(EngineTest, FirstStepCountsFromWhenTheTimerStarted) {
  // Traced with a listener arriving after Connect: it joins at 5700 and the tick at 5712 gives 12.
  // The next tick at 5737 gives 25, not 5, because the listener that joined at 5732 does not move
  // the reference. After the stop, listening again at 9737 and ticking at 9777 gives 40. With a
  // listener before Connect only the first step differs: 5712 measured from 0, capped to 1000.
  struct Case {
    const char* name;
    bool listenBeforeConnect;
    std::vector<int32_t> expected;
  };
  for (const Case& c : {Case{"listener before Connect", true, {1000, 25, 40}},
                        Case{"listener after Connect", false, {12, 25, 40}}}) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh engine, since listeners and the timer's reference time would
    // otherwise carry over.
    ReleaseSpLibShared();
    ReopenSpLibShared();
    platform::HeadlessForm host;
    spLib* lib = spLibShared();
    std::vector<int32_t> steps;
    clock.ms = 5000;
    int32_t id = 0;
    const auto listen = [&] { id = lib->OnTimer.Listen([&](int32_t ms) { steps.push_back(ms); }); };
    if (c.listenBeforeConnect) listen();
    clock.Advance(300);
    lib->Connect(&host);
    clock.Advance(400);
    if (!c.listenBeforeConnect) listen();
    clock.Advance(12);
    host.TickTimers();
    clock.Advance(20);
    const int32_t late = lib->OnTimer.Listen([](int32_t) {});  // joins a running timer
    clock.Advance(5);
    host.TickTimers();
    // Stopped for a long while, then started again by a new listener.
    lib->OnTimer.Unlisten(id);
    lib->OnTimer.Unlisten(late);
    clock.Advance(4000);
    listen();
    clock.Advance(40);
    host.TickTimers();
    EXPECT_EQ(steps, c.expected);
    // The host form is local to this pass and goes away before the engine does, so it has to be
    // disconnected here.
    lib->UnConnect();
  }
}

TEST_F(EngineTest, DrawExitKeepsTheDisplayObjectsUnlessAskedToDropThem) {
  spLib* lib = spLibShared();
  int terminates = 0;
  lib->OnTerminateDraw.Listen([&] {
    ++terminates;
    // The first exit must still see DG. A later exit runs with DG already released but DDraw still
    // there, so the event is raised again and the counter excuses the empty field.
    EXPECT_TRUE(Shared().DG || terminates > 1) << "listeners run before anything is released";
  });
  lib->DirectDrawExit(true);  // no DirectDraw: no event
  lib->DirectDrawVideoMemoryRelease();
  EXPECT_EQ(terminates, 0);

  FillDraw();
  lib->DirectDrawExit(false);
  EXPECT_EQ(terminates, 1);
  // Surfaces attached to DG are detached first, then both Z buffers go, and only then the two
  // surfaces they belong to.
  EXPECT_EQ(released, (std::vector<std::string>{"detach DG", "DGZBuffer", "DFGZBuffer", "DG", "DFG"}));
  EXPECT_TRUE(Shared().DDraw);
  EXPECT_TRUE(Shared().DDPrimary);
  EXPECT_TRUE(Shared().DDClipper);
  lib->DirectDrawExit(false);
  EXPECT_EQ(terminates, 2);

  int cash = 0;
  lib->OnVideoMemoryCash.Listen([&] { ++cash; });
  lib->DirectDrawVideoMemoryCash();
  EXPECT_EQ(cash, 1);

  // Forget the names from the first exit, so the next comparison covers only the display objects.
  released.clear();
  lib->DirectDrawExit(true);
  // The cooperative level is set back while DDraw is still alive, after the clipper and the
  // primary surface are gone.
  EXPECT_EQ(released, (std::vector<std::string>{"DDClipper", "DDPrimary", "level 8", "DDraw"}));
  EXPECT_FALSE(Shared().DDraw);
}

TEST_F(EngineTest, AudioEventsRaiseWithoutASoundObject) {
  spLib* lib = spLibShared();
  std::vector<int32_t> seen;
  // The reset event carries no value, so -1 marks it in the list beside the fade-out's argument.
  lib->OnAudioVolumeReset.Listen([&] { seen.push_back(-1); });
  lib->OnAudioVolumeFadeout.Listen([&](int32_t t) { seen.push_back(t); });
  int sound = 0;
  lib->OnTerminateSound.Listen([&] { ++sound; });
  lib->DirectSoundAudioVolumeReset();
  lib->DirectSoundAudioVolumeFadeout(250);
  lib->DirectSoundExit();
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, 250}));
  // DirectSoundExit differs from the two volume calls: without a sound object it raises nothing.
  EXPECT_EQ(sound, 0);
}

}  // namespace
}  // namespace tw
