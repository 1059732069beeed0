// Copy and paste of the Edit menu through the real QClipboard (offscreen):
// the alpha the clipboard drops comes back from the internal copy, and a
// picture another program placed is taken as it is; another program's
// picture bytes go through the picture checks before any decoding.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "platform/qt/picture_loader_qt.h"
#include "platform/qt/qt_clipboard.h"
#include "shell/EditCommands.h"
#include "app/platform/qt/qt_app.h"
#include "support/fake_main_window.h"
#include "support/picture_files.h"
#include "support/scripted_dialogs.h"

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

// Another program's clipboard holding picture file bytes, read as the X
// clipboard's are; it keeps every size the paste's sink was asked for.
struct BytesClipboard final : platform::Clipboard {
  test::PictureBytes bytes;
  std::vector<std::pair<int32_t, int32_t>> asked;
  bool Clear() override { return true; }
  bool HasBitmap() override { return true; }
  bool Place(const platform::PixelView&) override { return true; }
  platform::ClipboardRead Read(const platform::PictureSink& sink) override {
    return platform::ReadPictureBytes(bytes, [&](int32_t w, int32_t h) {
      asked.emplace_back(w, h);
      return sink(w, h);
    });
  }
};

// A bitmap cut short and one of 154 bytes whose header claims the largest
// picture are refused with the box before any pixels are asked for; a
// whole one is pasted.
TEST(EditClipboard, PictureBytesOfAnotherProgramAreCheckedBeforeDecoding) {
  test::QtApp();
  test::FakeMainWindow app;
  BWork doc;
  app.active = &doc;
  TheAppCore::Hooks hooks;
  test::PictureBytes claiming = test::BitmapHeaders(8191, 32767, 32, 0, 0, 8191u * 4u * 32767u);
  claiming.resize(154, 0);
  test::PictureBytes cut = test::MakeBitmap24(16, 12);
  cut.resize(cut.size() * 2 / 3);
  struct Case {
    const char* name;
    test::PictureBytes bytes;
    bool pasted;
  };
  const Case cases[] = {
      {"whole", test::MakeBitmap24(16, 12), true},
      {"cut short", cut, false},
      {"claiming the largest", claiming, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editing() = EditingState{};
    doc.b.CreateBBI(2, 2, 0);
    doc.b.dwSetPixel(1, 1, 0x445566);
    doc.History.ClearUndo(u"新規作成");
    BytesClipboard clipboard;
    clipboard.bytes = c.bytes;
    EditCommands edit{app, clipboard, hooks, BBIFunction()};
    test::ScriptedDialogs dialogs;
    if (!c.pasted) dialogs.messages = {platform::MessageAnswer::Ok};
    edit.z編集_Click(14);
    if (c.pasted) {
      EXPECT_TRUE(dialogs.asked.empty());
      EXPECT_EQ(clipboard.asked, (std::vector<std::pair<int32_t, int32_t>>{{16, 12}}));
      ASSERT_EQ(doc.b.Width(), 16);
      ASSERT_EQ(doc.b.Height(), 12);
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{7, 11}})
        EXPECT_EQ(static_cast<uint32_t>(doc.b.dwGetPixel(x, y)), test::Pattern(x, y)) << x << "," << y;
      continue;
    }
    EXPECT_EQ(dialogs.asked.size(), 1u);
    for (const auto& q : dialogs.asked) {
      EXPECT_EQ(q.title, u"貼り付けできません");
      EXPECT_EQ(q.text, u"クリップボードの画像の読み込みに失敗しました");
    }
    EXPECT_TRUE(clipboard.asked.empty());
    EXPECT_EQ(doc.b.Width(), 2);
    if (doc.b.Width() == 2) {
      EXPECT_EQ(doc.b.dwGetPixel(1, 1), 0x445566);
    }
    EXPECT_EQ(doc.History.ItemCount(), 1);
  }
  Editing() = EditingState{};
}

}  // namespace
}  // namespace tw
