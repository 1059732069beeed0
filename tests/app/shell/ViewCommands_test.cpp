/*
 * Drives the label bar, the tool bar and the view menu straight on the core, with no real window.
 * Results are read from two logs: hooks_, where the pop-up hooks write a name and position, and
 * host_.log, which takes the tool-window and palette calls. Start-up by itself opens no document,
 * so tests that need one run the later passes too.
 */
#include "shell/ViewCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/BItem.h"
#include "shell/ItemWindows.h"
#include "support/shell_fixture.h"

namespace tw {
namespace {

class ViewCommandsTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Makes a hook that logs its name and position, such as "size 192,18". It keeps the bare char
    // pointer, so the name must outlive the core's hooks, as a string literal does.
    const auto at = [this](const char* name) {
      return [this, name](int32_t x, int32_t y) {
        hooks_.push_back(std::string(name) + " " + std::to_string(x) + "," + std::to_string(y));
      };
    };
    core_->hooks.ShowSettings = at("settings");
    core_->hooks.ShowSizeDialog = at("size");
    core_->hooks.ShowBrushSize = at("brush");
    core_->hooks.ShowColorCode = at("colour");
  }
};

TEST_F(ViewCommandsTest, SizeLabelAndItemDoNothingWithoutADocument) {
  core_->StartUp();
  ASSERT_EQ(core_->Act(), nullptr);
  LabelBarPress(*core_, kLabelSize);
  サイズ_Click(*core_, 50, 60);
  EXPECT_TRUE(hooks_.empty());
  // Settings does not depend on a document, so the same press and click now reach their hook.
  LabelBarPress(*core_, kLabelSettings);
  設定_Click(*core_, 50, 60);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"settings 144,18", "settings 50,60"}));
}

TEST_F(ViewCommandsTest, PopUpsOpenUnderTheirLabelsWhereverTheBarsWereDragged) {
  Started();
  hooks_.clear();
  LabelBarPress(*core_, kLabelSize);
  サイズ_Click(*core_, 50, 60);
  ToolBarPress(*core_, ToolBarControl::ColorBox);
  ToolBarPress(*core_, ToolBarControl::SizeLabel);
  // Moves the label bar to 300,200 and the tool bar to 10,400. The size label sits 192 into its
  // bar and is 18 high, so its pop-up goes from 192,18 to 492,218. The brush pop-up opens 408 into
  // the tool bar whichever size control was pressed: 256 + 408 = 664 before, 10 + 408 = 418 after.
  core_->Option1 = {300, 200, 249, 20};
  core_->Option2 = {10, 400, 472, 22};
  LabelBarPress(*core_, kLabelSize);
  LabelBarPress(*core_, kLabelSettings);
  ToolBarPress(*core_, ToolBarControl::ColorLabel);
  ToolBarPress(*core_, ToolBarControl::SizeBox);
  ToolBarPress(*core_, ToolBarControl::BkColorBox);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"size 192,18", "size 50,60", "colour 458,17", "brush 664,19",
                                              "size 492,218", "settings 444,218", "colour 212,418",
                                              "brush 418,420"}));
  int32_t x = 0, y = 0;
  core_->LabelBottomLeft(kLabelEdit, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(348, 218));
}

TEST_F(ViewCommandsTest, MenuLabelsShowTheirPopUpTwoPassesLater) {
  Started();
  hooks_.clear();
  LabelBarPress(*core_, kLabelView);
  ASSERT_TRUE(core_->Pass());
  EXPECT_TRUE(hooks_.empty());
  ASSERT_TRUE(core_->Pass());
  EXPECT_EQ(hooks_, (std::vector<std::string>{"popup 2"}));
}

TEST_F(ViewCommandsTest, ZoomLabels) {
  core_->StartUp();
  ZoomLabelPress(*core_, 3);  // no document: nothing
  ZoomLabelDblClick(*core_, 3);
  ASSERT_TRUE(core_->Pass());
  ASSERT_TRUE(core_->Pass());
  BWork& doc = *core_->Act();
  for (int32_t i = 0; i < 6; ++i) {
    ZoomLabelPress(*core_, i);
    EXPECT_EQ(doc.Zoom(), kZoomSteps[static_cast<size_t>(i)]);
  }
  // The labels are 0 to 5, so index 6 must change nothing; 25 is what label 5 left.
  ZoomLabelPress(*core_, 6);
  EXPECT_EQ(doc.Zoom(), 25);
  doc.SetCX(0.25f);
  doc.SetCY(-0.5f);
  ZoomLabelDblClick(*core_, 0);
  EXPECT_EQ(doc.CX(), 0.0f);
  EXPECT_EQ(doc.CY(), 0.0f);
  EXPECT_EQ(doc.Zoom(), 25) << "a double click recentres only";
}

TEST_F(ViewCommandsTest, ViewItemsOpenTheirToolWindowsAndThePalette) {
  Saved();  // no tool window open at start
  Started();
  host_.log.clear();
  // Items 18 and 19 leave nothing in the log, and just one of 21, 29 and 30 shows there, as the
  // palette.
  for (int32_t i : {10, 16, 17, 18, 19, 20, 21, 29, 30, 31}) core_->ViewMenu.Click(i);
  ToolBarPress(*core_, ToolBarControl::ToolName);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"item 10 connect", "item 10 show", "item 16 connect",
                                                 "item 16 show", "item 17 connect", "item 17 show",
                                                 "item 20 connect", "item 20 show", "palette open",
                                                 "item 31 connect", "item 31 show", "item 12 connect",
                                                 "item 12 show"}));
  host_.log.clear();
  // Item 10 is still open, so its window is unconnected before it is connected again.
  core_->ViewMenu.Click(10);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"item 10 unconnect", "item 10 connect", "item 10 show"}));
}

TEST_F(ViewCommandsTest, ReopeningAnOpenToolWindowKeepsItsPlace) {
  core_->hooks.NewItemWindow = NewBItemWindow;
  Started();
  core_->ViewMenu.Click(kItemColor);
  auto* window = static_cast<BItemWindow*>(core_->ItemWindowAt(kItemColor));
  ASSERT_NE(window, nullptr);
  platform::PictureBox* frame = window->Item().ct.Container;
  ASSERT_NE(frame, nullptr);
  frame->Move(321, 123, frame->Width(), frame->Height());
  core_->ViewMenu.Click(kItemColor);
  ASSERT_EQ(core_->ItemWindowAt(kItemColor), window) << "the same window object";
  // Reopening unconnects and reconnects the window, so the container is read again instead of
  // trusting the earlier pointer.
  frame = window->Item().ct.Container;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(std::make_pair(frame->Left(), frame->Top()), std::make_pair(321, 123));
  EXPECT_TRUE(frame->Visible());
}

struct PointerAt final : platform::Desktop {
  void CursorPos(int32_t& x, int32_t& y) override { x = 350, y = 260; }
};

TEST_F(ViewCommandsTest, HiddenItemsOpenAtThePointerAndFormsArePlacedByClientPoints) {
  host_.form.clientX = 100;
  host_.form.clientY = 40;
  PointerAt pointer;
  platform::SetDesktop(&pointer);
  Started();
  hooks_.clear();
  サイズ_Click(*core_);
  設定_Click(*core_);
  // The global must let go of the local pointer object before the test ends. With no position
  // given, both commands take the pointer less the client origin: 350 - 100 and 260 - 40.
  platform::SetDesktop(nullptr);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"size 250,220", "settings 250,220"}));
  platform::HeadlessEventForm dialog;
  dialog.clientW = 120;
  dialog.clientH = 90;
  PlaceForm(*core_, dialog, 10, 20);
  const platform::ScreenRect r = dialog.WindowRect();
  EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(110, 60));
  EXPECT_EQ(std::make_pair(dialog.clientW, dialog.clientH), std::make_pair(120, 90)) << "the size stays";
}

}  // namespace
}  // namespace tw
