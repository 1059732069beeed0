// Filter dialog launchers with a fake dialog: the busy captions, the
// hand-over of a copy, and the copy back only on confirmation (the
// selection only where the launcher takes it).
#include "shell/FilterLaunchers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/image/function_images.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

using test::Bytes;
using test::Px;

// The two colours differ in every byte, so a pixel copied only in part matches neither. kNew is
// what the fake dialog paints: 0x55 in the top byte, then 0x66, 0x77 and 0x88.
constexpr int32_t kOld = 0x11223344;
constexpr int32_t kNew = 0x55667788;

// Records what the launcher does with it; on show it paints the work
// image and answers as told.
struct FakeRun {
  // Launch points this at its own window. The record lives outside the dialog because the launcher
  // has already destroyed the dialog when the tests look.
  test::FakeMainWindow* app = nullptr;
  bool confirm = false;
  std::vector<std::string> events;
  std::vector<std::pair<std::u16string, bool>> busyAtShow;
  CtwBBI* work = nullptr;
  BWork* document = nullptr;
  bool workWasCopy = false;
};

class FakeDialog final : public LaunchedFilterDialog {
 public:
  // Construction and destruction are logged as events, which makes the dialog's lifetime part of
  // the order the tests compare.
  explicit FakeDialog(FakeRun& run) : run_(run) { run_.events.push_back("load"); }
  ~FakeDialog() override { run_.events.push_back("unload"); }
  void HandOver(CtwBBI& work, BWork& document) override {
    run_.events.push_back("hand-over");
    run_.work = &work;
    run_.document = &document;
    // A copy is a different object with equal bytes. The comparison has to happen at hand-over,
    // since ShowModal paints over the work image.
    run_.workWasCopy = &work != &document.b && Bytes(work) == Bytes(document.b);
  }
  void ShowModal() override {
    run_.events.push_back("show");
    // Takes a snapshot of the captions at this moment, so a caption cleared only after the dialog
    // closed would be missing from it.
    run_.busyAtShow = run_.app->busy;
    BBIFunction().ChooseColor(*run_.work, 0x66, 0x77, 0x88, 0x55);
    ok_ = run_.confirm;
  }
  bool isOK() const override { return ok_; }

 private:
  FakeRun& run_;
  bool ok_ = false;
};

// One complete setup per run. The callbacks capture this, so a Launch must stay where it was
// built. They use loaded and after, which are initialised later than launchers, so they may run
// only once construction is over.
struct Launch {
  test::FakeMainWindow app;
  BWork doc;
  FakeRun run;
  FilterLaunchers launchers;
  std::vector<FilterDialogKind> loaded;
  int after = 0;

  Launch()
      : launchers(app, FilterDialogSeam{[this](FilterDialogKind k) {
                                          loaded.push_back(k);
                                          return std::make_unique<FakeDialog>(run);
                                        },
                                        [this] {
                                          run.events.push_back("after");
                                          ++after;
                                        }}) {
    run.app = &app;
    app.active = &doc;
    doc.b = test::Flat(10, 8, kOld);
    // Editing() is state shared beyond this object, so the overlay is reset here and again in the
    // destructor. Otherwise a selection would leak into the next case.
    Editing().OverlayState = kOverlayNone;
  }
  ~Launch() { Editing().OverlayState = kOverlayNone; }
};

struct Case {
  const char* name;
  FilterDialogKind kind;
  // A pointer to the launcher method, so one loop can run each case on a fresh Launch.
  bool (FilterLaunchers::*run)();
  const char16_t* busy;
  bool selectionOnly;  // with a selection, only it comes back
};

const Case kCases[] = {
    {"mixer", FilterDialogKind::ChannelMixer, &FilterLaunchers::RunChannelMixer,
     u"[チャンネルミキサー起動中………]", false},
    {"composite", FilterDialogKind::CompositeFilter, &FilterLaunchers::RunCompositeFilter,
     u"[複合フィルタ起動中………]", true},
    {"cleaner", FilterDialogKind::PhotoNoiseCleaner, &FilterLaunchers::RunPhotoNoiseCleaner,
     u"[写真画像用ノイズクリーナー起動中………]", true},
    {"text", FilterDialogKind::TextInput, &FilterLaunchers::RunTextInput, nullptr, false},
};

TEST(FilterLaunchers, ConfirmedCopiesBackWithTheSelectionWhereTaken) {
  for (const Case& c : kCases) {
    for (const bool selection : {false, true}) {
      Launch l;
      l.run.confirm = true;
      if (selection) {
        Editing().OverlayState = kOverlaySelection;
        // Left 2, top 3, width 4, height 2: the selection covers x 2 to 5 and y 3 to 4.
        Editing().SelectionRect.Create(2, 3, 4, 2);
      }
      EXPECT_TRUE((l.launchers.*c.run)()) << c.name;
      ASSERT_EQ(l.loaded, std::vector<FilterDialogKind>{c.kind}) << c.name;
      // The dialog is unloaded before the after callback runs, on the confirmed path shown here.
      EXPECT_EQ(l.run.events, (std::vector<std::string>{"load", "hand-over", "show", "unload",
                                                        "after"}))
          << c.name;
      EXPECT_TRUE(l.run.workWasCopy) << c.name;
      EXPECT_EQ(l.run.document, &l.doc) << c.name;
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
          const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
          // With a selection, the composite filter changes pixel 5, 4 but leaves 6, 4 old; the
          // mixer takes no selection and changes both.
          const bool changed = !(selection && c.selectionOnly) || inside;
          EXPECT_EQ(Px(l.doc.b, x, y), static_cast<uint32_t>(changed ? kNew : kOld))
              << c.name << " selection " << selection << " at " << x << ", " << y;
        }
    }
  }
}

TEST(FilterLaunchers, CancelledLeavesTheImage) {
  for (const Case& c : kCases) {
    Launch l;
    const BBIBlock before = Bytes(l.doc.b);
    EXPECT_FALSE((l.launchers.*c.run)()) << c.name;
    // The fake has painted the work image by now, so unchanged bytes show that the painting never
    // reached the document.
    EXPECT_EQ(Bytes(l.doc.b), before) << c.name;
    // The after callback also runs when the dialog was cancelled.
    EXPECT_EQ(l.after, 1) << c.name;
  }
}

TEST(FilterLaunchers, BusyCaptionWhilePreparingOnly) {
  for (const Case& c : kCases) {
    Launch l;
    (l.launchers.*c.run)();
    std::vector<std::pair<std::u16string, bool>> expected;
    // The first pair sets the caption and the second clears it. The text launcher has no caption,
    // so its expected list stays empty.
    if (c.busy != nullptr) expected = {{c.busy, false}, {u"", true}};
    EXPECT_EQ(l.app.busy, expected) << c.name;
    EXPECT_EQ(l.run.busyAtShow, expected) << c.name << ": cleared before the dialog shows";
  }
}

TEST(FilterLaunchers, NothingWithoutADocument) {
  Launch l;
  l.app.active = nullptr;
  // Confirmation is on, so the false result comes from the missing document and not from a
  // cancelled dialog.
  l.run.confirm = true;
  EXPECT_FALSE(l.launchers.RunCompositeFilter());
  EXPECT_TRUE(l.loaded.empty());
  EXPECT_TRUE(l.app.busy.empty());
}

TEST(FilterLaunchers, InstalledIntoTheHooks) {
  Launch l;
  l.run.confirm = true;
  TheAppCore::Hooks hooks;
  l.launchers.Install(hooks);
  ASSERT_TRUE(hooks.RunPhotoNoiseCleaner);
  // Calls one hook to prove that it leads to its own launcher; the others are checked only for
  // being set.
  EXPECT_TRUE(hooks.RunPhotoNoiseCleaner());
  EXPECT_EQ(l.loaded, std::vector<FilterDialogKind>{FilterDialogKind::PhotoNoiseCleaner});
  EXPECT_TRUE(hooks.RunChannelMixer && hooks.RunCompositeFilter && hooks.RunTextInput);
}

}  // namespace
}  // namespace tw
