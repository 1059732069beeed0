// The settings pop-up's copy: controls set from the record, each control
// writing its member, the grid field's bounds, and OK assigning the copy
// whole and telling when the display modes changed.
#include "dialogs/frmConfigModel.h"

#include <gtest/gtest.h>

#include "documents/AppConfig.h"

namespace tw {
namespace {

class FrmConfigModel : public ::testing::Test {
 protected:
  void SetUp() override { AppConfig = AppConfigRecord{}; }
  void TearDown() override { AppConfig = AppConfigRecord{}; }
  frmConfigModel dialog;
};

TEST_F(FrmConfigModel, GridFieldReadsWithinOneToTwoHundred) {
  const struct {
    int32_t saved;
    const char16_t* typed;
    const char16_t* shown;
    int32_t stored;
  } cases[] = {{0, nullptr, u"1", 1},     {-7, nullptr, u"1", 1}, {500, nullptr, u"500", 200},
               {16, nullptr, u"16", 16},  {4, u"500", u"500", 200}, {4, u"abc", u"abc", 1},
               {4, u"12ab", u"12ab", 12}, {4, u"", u"", 1},       {4, u"2.5", u"2.5", 2}};
  for (const auto& c : cases) {
    AppConfig.ToolGrid = c.saved;
    dialog.Reset();
    if (c.typed) dialog.SetToolGridText(c.typed);
    EXPECT_EQ(dialog.ToolGridText(), c.shown);
    EXPECT_FALSE(dialog.Ok());
    EXPECT_EQ(AppConfig.ToolGrid, c.stored);
  }
  AppConfig.ToolGrid = 50;
  dialog.Reset();
  dialog.ResetText1();
  EXPECT_EQ(dialog.ToolGridText(), u"1");
  dialog.Ok();
  EXPECT_EQ(AppConfig.ToolGrid, 1);
}

TEST_F(FrmConfigModel, ChecksEditTheirMembersOfTheCopyOnly) {
  for (size_t i = 0; i < frmConfigModel::kChecks.size(); ++i) {
    SCOPED_TRACE(frmConfigModel::kChecks[i].name);
    AppConfig = AppConfigRecord{};
    const auto& check = frmConfigModel::kChecks[i];
    if (check.value) AppConfig.*check.value = 5;  // any non-zero value ticks
    else AppConfig.*check.flag = true;
    dialog.Reset();
    EXPECT_TRUE(dialog.Checked(i));
    if (check.value) {
      EXPECT_EQ(dialog.copy.*check.value, 1);
    }
    dialog.SetChecked(i, false);
    EXPECT_FALSE(dialog.Checked(i));
    // The live record waits for OK.
    if (check.value) EXPECT_EQ(AppConfig.*check.value, 5);
    else EXPECT_TRUE(AppConfig.*check.flag);
    dialog.Ok();
    if (check.value) EXPECT_EQ(AppConfig.*check.value, 0);
    else EXPECT_FALSE(AppConfig.*check.flag);
  }
}

TEST_F(FrmConfigModel, OptionsWithinTheirRangesAndTheBlendBox) {
  const struct {
    int32_t fill, selected;
    bool blendEnabled;
  } cases[] = {{0, 0, false}, {1, 1, true}, {2, 2, true}, {7, 2, true}, {-1, 0, false}};
  for (const auto& c : cases) {
    AppConfig.FillMode = c.fill;
    AppConfig.RightButtonMode = c.fill + 2;
    dialog.Reset();
    EXPECT_EQ(dialog.FillMode(), c.selected);
    EXPECT_EQ(dialog.CheckToolsEnabled(), c.blendEnabled);
    EXPECT_GE(dialog.RightButtonMode(), 0);
    EXPECT_LE(dialog.RightButtonMode(), 3);
  }
  dialog.SetFillMode(0);
  EXPECT_FALSE(dialog.CheckToolsEnabled());
  dialog.SetFillMode(1);
  EXPECT_TRUE(dialog.CheckToolsEnabled());
}

TEST_F(FrmConfigModel, OkAssignsTheWholeCopyAndReportsModeChanges) {
  AppConfig.Color = 0x123456;
  AppConfig.Items[11].DataCount = 3;
  AppConfig.SizeOptions.Anchor = 4;
  dialog.Reset();
  // Right-button choice alone: no mode job.
  dialog.SetRightButtonMode(2);
  EXPECT_FALSE(dialog.Ok());
  EXPECT_EQ(AppConfig.RightButtonMode, 2);
  // Full screen or SDI changed: the mode job.
  for (size_t check : {size_t{2}, size_t{3}}) {
    dialog.Reset();
    dialog.SetChecked(check, true);
    const AppConfigRecord copy = dialog.copy;
    EXPECT_TRUE(dialog.Ok());
    EXPECT_EQ(AppConfig, copy);
    dialog.Reset();
    dialog.SetChecked(check, false);
    EXPECT_TRUE(dialog.Ok());
  }
  // Other members changed between Reset and OK are overwritten by the copy.
  dialog.Reset();
  AppConfig.Color = 0xABCDEF;
  dialog.Ok();
  EXPECT_EQ(AppConfig.Color, 0x123456);
  EXPECT_EQ(AppConfig.Items[11].DataCount, 3);
  EXPECT_EQ(AppConfig.SizeOptions.Anchor, 4);
}

}  // namespace
}  // namespace tw
