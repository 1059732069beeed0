// Copy and paste of the Edit menu through the real QClipboard (offscreen):
// the alpha the clipboard drops comes back from the internal copy, and a
// picture another program placed is taken as it is.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "platform/qt/qt_clipboard.h"
#include "shell/EditCommands.h"
#include "app/platform/qt/qt_app.h"
#include "support/fake_main_window.h"

namespace tw {
namespace {

TEST(EditClipboard, CopyAndPasteThroughTheSystemClipboard) {
  test::QtApp();
  Editing() = EditingState{};
  test::FakeMainWindow app;
  BWork doc;
  app.active = &doc;
  doc.b.CreateBBI(3, 2, 0);
  const int32_t pixels[] = {0x00102030, static_cast<int32_t>(0xFF405060u), 0x7F708090,
                            0x01A0B0C0, static_cast<int32_t>(0x80D0E0F0u), -1};
  for (int32_t i = 0; i < 6; ++i) doc.b.dwSetPixel(i % 3, i / 3, pixels[i]);
  doc.History.ClearUndo(u"新規作成");
  platform::QtClipboard clipboard;
  TheAppCore::Hooks hooks;
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
  edit.z編集_Click(11);
  const QImage placed = QGuiApplication::clipboard()->image();
  ASSERT_EQ(placed.size(), QSize(3, 2));
  EXPECT_FALSE(placed.hasAlphaChannel());
  doc.b.CreateBBI(1, 1, 0);
  edit.z編集_Click(14);
  ASSERT_EQ(doc.b.Width(), 3);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(doc.b.dwGetPixel(i % 3, i / 3), pixels[i]) << i;
  // Another program's picture replaces ours.
  QImage other(2, 1, QImage::Format_RGB32);
  other.fill(0xFF123456u);
  QGuiApplication::clipboard()->setImage(other);
  edit.z編集_Click(14);
  ASSERT_EQ(doc.b.Width(), 2);
  EXPECT_EQ(doc.b.dwGetPixel(1, 0), 0x123456);
  Editing() = EditingState{};
}

}  // namespace
}  // namespace tw
