// The history list: rows, colours, clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "engine/spLibInput.h"
#include "platform/gdi.h"
#include "app/documents/item_doc_fixture.h"

namespace tw {
namespace {

using test::kMarker;

class ItemHistoryView : public test::ItemDocFixture {};

TEST_F(ItemHistoryView, HistoryRowsShowTheCursorUndoneAndOlderSteps) {
  Image(8, 8);
  doc.History.ClearUndo(u"新規作成");
  doc.History.SetUndo(u"ペン");
  doc.History.SetUndo(u"塗りつぶし");
  ASSERT_EQ(doc.History.ItemCount(), 3);
  doc.History.Undo(1);
  Open(kItemHistory, 72, 130);
  Mark();
  item->SetupHistory();
  const int32_t x = 70;
  // Newest on top: undone (grey), current (light), older (back colour).
  EXPECT_EQ(At(x, 5), 0x808080u);
  EXPECT_EQ(At(x, 12 + 5), 0xE0E0E0u);
  EXPECT_EQ(At(x, 24 + 5), kMarker);
  for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(At(x, row * 12 + 11), 0xA0A0A0u) << row;
  // Below the rows, the back colour.
  EXPECT_EQ(At(x, 40), kMarker);
  EXPECT_EQ(At(x, 129), kMarker);
}

TEST_F(ItemHistoryView, HistoryRowsStopPastTheClient) {
  Image(8, 8);
  doc.History.ClearUndo(u"新規作成");
  for (int i = 0; i < 8; ++i) doc.History.SetUndo(u"ペン");
  Open(kItemHistory, 40, 30);
  Mark();
  item->SetupHistory();
  // Cursor on the newest: row 0 light, then older rows on the back colour.
  EXPECT_EQ(At(39, 0), 0xE0E0E0u);
  EXPECT_EQ(At(39, 11), 0xA0A0A0u);
  EXPECT_EQ(At(39, 15), kMarker);
  EXPECT_EQ(At(39, 23), 0xA0A0A0u);
  EXPECT_EQ(At(39, 29), kMarker);
}

TEST_F(ItemHistoryView, EmptyHistoryOrNoDocumentClearsTheClient) {
  Open(kItemHistory, 72, 130);
  Mark();
  item->Client->FillBox(0, 0, 71, 129, 0x00FF00);
  item->SetupHistory();  // no steps yet
  EXPECT_EQ(At(3, 3), kMarker);
  EXPECT_EQ(item->Client->ForeColor(), 0x404040u);
  EXPECT_EQ(item->Client->font.name, u"ＭＳ ゴシック");
  item->Client->FillBox(0, 0, 71, 129, 0x00FF00);
  app.active = nullptr;
  item->SetupHistory();
  EXPECT_EQ(At(3, 3), kMarker);
}

TEST_F(ItemHistoryView, ClickingARowMovesTheUndoCursor) {
  Image(8, 8);
  doc.History.ClearUndo(u"新規作成");
  doc.History.SetUndo(u"ペン");
  doc.History.SetUndo(u"ペン");
  Open(kItemHistory, 72, 130);
  const struct {
    float y;
    int32_t cursor;
  } cases[] = {{30, 0}, {0, 2}, {13, 1}, {23.5f, 1}, {35.9f, 0}, {12, 1},
               // Below the last row: nothing.
               {36, 1}, {120, 1}};
  doc.History.Undo(1);
  for (const auto& c : cases) {
    Click(kButtonLeft, 0, 5, c.y);
    EXPECT_EQ(doc.History.Cursor(), c.cursor) << c.y;
  }
  // A right click and a click without a document do nothing.
  Click(kButtonRight, 0, 5, 0);
  EXPECT_EQ(doc.History.Cursor(), 1);
  app.active = nullptr;
  Click(kButtonLeft, 0, 5, 0);
  EXPECT_EQ(doc.History.Cursor(), 1);
}

}  // namespace
}  // namespace tw
