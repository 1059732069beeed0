// The Edit menu's commands on a document of a recording main window: the
// frame (no document, inert rows, undo steps and busy captions), undo and
// the clipboard through an in-memory clipboard, the image commands, the
// cleaners, presets and noise.
#include "shell/EditCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/shell/edit_fixture.h"
#include "support/scripted_dialogs.h"
#include "util/numbers.h"

namespace tw {
namespace {

using test::Pattern;
using test::Pixels;
using test::PixelsOf;

// A clipboard that refuses to be emptied.
struct StuckClipboard final : platform::Clipboard {
  // Both Clear and Place fail, so a Copy made with this clipboard can leave its picture only in
  // the command object. Read reports Empty, the outcome that lets a paste fall back on that
  // internal copy.
  bool Clear() override { return false; }
  bool HasBitmap() override { return false; }
  bool Place(const platform::PixelView&) override { return false; }
  platform::ClipboardRead Read(const platform::PictureSink&) override {
    return platform::ClipboardRead::Empty;
  }
};

class EditCommandsTest : public test::EditDocumentTest {
 protected:
  // Flattens the recorded busy calls in order. A call that takes the caption away shows up as
  // "(clear)", so a command that finished its work leaves two entries, its caption and then the
  // clear.
  std::vector<std::u16string> BusyTexts() const {
    std::vector<std::u16string> v;
    for (const auto& [text, clear] : app.busy) v.push_back(clear ? u"(clear)" : text);
    return v;
  }

  // The object under test shares app, clipboard and hooks with the fixture, so a test can change
  // them between clicks and read the effects there.
  EditCommands edit{app, clipboard, hooks, BBIFunction()};
};

TEST_F(EditCommandsTest, InstallFillsBothTablesAndTheirHandlers) {
  MenuTable e, m;
  edit.Install(e, m);
  ASSERT_NE(e.Find(33), nullptr);
  EXPECT_EQ(e.Find(33)->Caption, u"90°回転");
  EXPECT_EQ(e.Find(0)->Shortcut, u"Ctrl+Z");
  EXPECT_FALSE(e.Find(37)->Visible);
  EXPECT_EQ(e.Items.back().Index, 99);
  // Visible is added as 0 or 1, so the sum counts the shown rows of the second table: exactly one.
  int32_t visibleMoira = 0;
  for (const MenuItem& item : m.Items) visibleMoira += item.Visible;
  EXPECT_EQ(visibleMoira, 1);
  EXPECT_EQ(m.Find(12)->Caption, u"自動レベル補正");
  NewImage(3, 2);
  const Pixels before = PixelsOf(doc.b);
  // These clicks go through the tables and not through the command object, so they only have an
  // effect if Install connected both handlers.
  e.Click(30);
  m.Click(15);
  EXPECT_NE(PixelsOf(doc.b), before);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"色を反転(&I)", u"ビットを減少444"}));
}

TEST_F(EditCommandsTest, WithoutADocumentNothingHappens) {
  NewImage(4, 3);
  // The copy must come before the document is taken away. Otherwise the paste commands would have
  // nothing to paste and would pass this test for the wrong reason.
  edit.z編集_Click(11);  // a clipboard picture for the paste commands
  app.busy.clear();
  const Pixels before = PixelsOf(doc.b);
  const int32_t steps = doc.History.ItemCount();
  // Only the active pointer is cleared. The document itself lives on in the fixture, so its pixels
  // and step count can still be compared after every row of both tables has been clicked.
  app.active = nullptr;
  test::ScriptedDialogs dialogs;  // any question fails the test
  for (const EditCommands::Row& row : EditCommands::EditRows()) edit.z編集_Click(row.index);
  for (const EditCommands::Row& row : EditCommands::MoiraRows()) edit.zモイラ_Click(row.index);
  EXPECT_TRUE(app.busy.empty());
  EXPECT_TRUE(app.tools.empty());
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_EQ(doc.History.ItemCount(), steps);
}

TEST_F(EditCommandsTest, RowsWithoutACommandAreInertEvenWithASelection) {
  NewImage(6, 5);
  Select(1, 1, 3, 3);
  const Pixels before = PixelsOf(doc.b);
  // None of these numbers may reach a neighbouring command: a selection is set, so a stray fill,
  // invert or delete would change pixels or add a step. The -1 also shows that the number is not
  // used as a position unchecked.
  for (int32_t index : {1, 9, 20, 21, 22, 29, 38, 60, 99, 100, -1}) edit.z編集_Click(index);
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
  EXPECT_TRUE(app.busy.empty());
  EXPECT_EQ(clipboard.HasBitmap(), false);
  EXPECT_EQ(Editing().OverlayState, kOverlaySelection);
}

// ---------------------------------------------------------------- 30-37

TEST_F(EditCommandsTest, InvertingASelectionTwiceRestoresAndTouchesNothingElse) {
  NewImage(7, 6);
  const Pixels before = PixelsOf(doc.b);
  Select(2, 1, 3, 4);
  edit.z編集_Click(30);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      // PixelsOf gives width, height and then the rows from the top, so pixel (x, y) is at 2 + y *
      // width + x. In this image, 7 wide, (3, 2) is at 2 + 14 + 3 = 19.
      const int32_t was = before[2 + y * 7 + x];
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 5;
      // The XOR flips the three colour bytes and leaves the top byte alone, which is why a second
      // inversion restores the pixel exactly.
      EXPECT_EQ(doc.b.dwGetPixel(x, y), inside ? was ^ 0xFFFFFF : was) << x << "," << y;
    }
  edit.z編集_Click(30);
  EXPECT_EQ(PixelsOf(doc.b), before);
  // The second inversion is a step of its own, even though it brings the first image back.
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"色を反転(&I)", u"色を反転(&I)"}));
  EXPECT_EQ(BusyTexts(), (std::vector<std::u16string>{u"[色反転………]", u"(clear)", u"[色反転………]",
                                                      u"(clear)"}));
}

TEST_F(EditCommandsTest, RotationsTurnTheWholeImageAndFourQuarterTurnsRestore) {
  NewImage(5, 3);
  // The selection must neither limit the turn nor be changed by it; the last line of the test
  // checks that its width is still 2.
  Select(1, 1, 2, 1);  // ignored
  const Pixels before = PixelsOf(doc.b);
  edit.z編集_Click(33);
  ASSERT_EQ(doc.b.Width(), 3);
  ASSERT_EQ(doc.b.Height(), 5);
  // The top row becomes the right column.
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(doc.b.dwGetPixel(2, x), before[2 + x]) << x;
  // A turn by 270° after one by 90° completes the circle, so the image must be back in its first
  // shape and content.
  edit.z編集_Click(35);
  EXPECT_EQ(PixelsOf(doc.b), before);
  edit.z編集_Click(34);
  // After a half turn the old bottom right pixel is at the top left. In the 5 by 3 image that was
  // (4, 2), at index 2 + 2 * 5 + 4 = 16.
  EXPECT_EQ(doc.b.dwGetPixel(0, 0), before[2 + 2 * 5 + 4]);
  edit.z編集_Click(34);
  EXPECT_EQ(PixelsOf(doc.b), before);
  for (int i = 0; i < 4; ++i) edit.z編集_Click(33);
  EXPECT_EQ(PixelsOf(doc.b), before);
  // The turns so far are 90°, 270°, 180° twice and then 90° four times, which makes eight steps.
  // Each turn also left two busy entries, so the captions are at the even positions below.
  EXPECT_EQ(Steps().size(), 8u);
  EXPECT_EQ(Steps()[2], u"180°回転 [Ctrl+Shift+R]");
  EXPECT_EQ(Steps()[1], u"270°回転 [Shift+R]");
  EXPECT_EQ(BusyTexts()[0], u"[９０°回転………]");
  EXPECT_EQ(BusyTexts()[2], u"[２７０°回転………]");
  EXPECT_EQ(BusyTexts()[4], u"[１８０°回転………]");
  EXPECT_EQ(Editing().SelectionRect.Width, 2);
}

// A quarter turn of an image higher than an image may be wide would make
// a wrong-sized image: nothing turns, no step.
TEST_F(EditCommandsTest, QuarterTurnsOfTooHighImagesDoNothing) {
  // The height is one more than the greatest width of 8191, so a quarter turn would need an image
  // 8192 wide.
  NewImage(2, 8192);
  const Pixels before = PixelsOf(doc.b);
  edit.z編集_Click(33);
  edit.z編集_Click(35);
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
  EXPECT_TRUE(app.busy.empty());
  // A half turn keeps width and height, so the same image can still be turned this way and gets
  // its step.
  edit.z編集_Click(34);
  EXPECT_EQ(Steps().size(), 1u);
}

TEST_F(EditCommandsTest, MirrorsTurnOnlyTheSelectionsPartOnTheImage) {
  NewImage(6, 4);
  const Pixels before = PixelsOf(doc.b);
  // Reads the image as it was before the first mirror. It stays usable after the redraw further
  // down, because Pattern draws the same pixels again for the same size.
  auto was = [&](int32_t x, int32_t y) { return before[2 + y * 6 + x]; };
  // Columns 4..5 of a selection from column 4, 5 wide: only they swap.
  Select(4, 0, 5, 2);
  edit.z編集_Click(31);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // The mirror axis is that of the part on the image, columns 4 and 5, so 9 - x swaps 4 with
      // 5. An axis through the whole selection, columns 4 to 8, would give 12 - x and bring in
      // columns that do not exist.
      const int32_t want = y < 2 && x >= 4 ? was(9 - x, y) : was(x, y);
      EXPECT_EQ(doc.b.dwGetPixel(x, y), want) << x << "," << y;
    }
  // Rows -2..1 of the vertical mirror: rows 0 and 1 swap.
  Pattern(doc.b, 6, 4);
  Select(0, -2, 6, 4);
  edit.z編集_Click(32);
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(doc.b.dwGetPixel(x, 0), was(x, 1));
    EXPECT_EQ(doc.b.dwGetPixel(x, 1), was(x, 0));
    EXPECT_EQ(doc.b.dwGetPixel(x, 2), was(x, 2));
  }
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"水平反転(&W)", u"垂直反転(&H)"}));
  // Wholly off the image: nothing, no step.
  Select(6, 0, 3, 3);
  // Column 6 is the first one past an image 6 wide, and a selection 5 wide from -5 ends at -1.
  // Both touch the edge without covering a pixel.
  edit.z編集_Click(31);
  Select(-5, -5, 5, 5);
  edit.z編集_Click(32);
  EXPECT_EQ(Steps().size(), 2u);
}

TEST_F(EditCommandsTest, FillAndDeleteWriteAllFourBytesOfTheirColour) {
  // Both colours have a top byte that is not zero, so the comparison below fails if a command
  // writes only the three colour bytes.
  AppConfig.Color = static_cast<int32_t>(0x80123456u);
  AppConfig.BKColor = static_cast<int32_t>(0x7F654321u);
  NewImage(5, 4);
  const Pixels before = PixelsOf(doc.b);
  Select(1, 1, 2, 2);
  edit.z編集_Click(36);
  // This selection runs past the right and bottom edges of the 5 by 4 image; only columns 3 to 4
  // and rows 2 to 3 may be written.
  Select(3, 2, 5, 5);
  edit.z編集_Click(13);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      int32_t want = before[2 + y * 5 + x];
      if (x >= 1 && x < 3 && y >= 1 && y < 3) want = AppConfig.Color;
      if (x >= 3 && y >= 2) want = AppConfig.BKColor;
      EXPECT_EQ(doc.b.dwGetPixel(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"塗りつぶし(&G)", u"削除"}));
  // Delete shows the same busy caption as Cut, and the fill shows none, so a single pair is left
  // from two commands.
  EXPECT_EQ(BusyTexts(), (std::vector<std::u16string>{u"[切り取り………]", u"(clear)"}));
  // With a floating paste the fill covers the whole image.
  Editing().OverlayState = kOverlayPaste;
  // SelectionRect still holds the rectangle of the delete here, but with a paste floating it is
  // not taken as the area to fill.
  edit.z編集_Click(36);
  // Two entries for the size and 5 * 4 = 20 for the pixels.
  Pixels want(2 + 20, AppConfig.Color);
  want[0] = 5;
  want[1] = 4;
  EXPECT_EQ(PixelsOf(doc.b), want);
}

TEST_F(EditCommandsTest, FrameAroundOnePixelAndAroundTheWholeImage) {
  AppConfig.Color = 0x00FF00;
  NewImage(5, 4);
  const Pixels before = PixelsOf(doc.b);
  Select(2, 1, 1, 1);
  edit.z編集_Click(37);
  Pixels want = before;
  // The framed pixel is taken over from the result, so this comparison shows only that no other
  // pixel changed. Its colour is checked on its own with the top byte masked off.
  want[2 + 1 * 5 + 2] = doc.b.dwGetPixel(2, 1);
  EXPECT_EQ(doc.b.dwGetPixel(2, 1) & 0xFFFFFF, 0x00FF00);
  EXPECT_EQ(PixelsOf(doc.b), want);
  Editing().OverlayState = kOverlayNone;
  // Without a selection the frame runs along the image's own edge. The inside is compared with
  // want, not before, because (2, 1) still has the colour of the first frame.
  edit.z編集_Click(37);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool border = x == 0 || y == 0 || x == 4 || y == 3;
      if (border) EXPECT_EQ(doc.b.dwGetPixel(x, y) & 0xFFFFFF, 0x00FF00) << x << "," << y;
      else EXPECT_EQ(doc.b.dwGetPixel(x, y), want[2 + y * 5 + x]) << x << "," << y;
    }
  EXPECT_EQ(Steps(), (std::vector<std::u16string>(2, u"枠線を引く [Ctrl+Shift+G]")));
}

// ---------------------------------------------------------------- clipboard

TEST_F(EditCommandsTest, CopyThenPasteBringsBackTheAlphaTheClipboardLoses) {
  NewImage(4, 3);
  Select(1, 1, 2, 2);
  edit.z編集_Click(11);
  EXPECT_TRUE(Steps().empty());
  // Other programs see colour only.
  const auto placed = clipboard.GetBitmap();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->width, 2);
  for (uint32_t p : placed->pixels) EXPECT_EQ(p >> 24, 0u);
  EXPECT_EQ(placed->pixels[0], static_cast<uint32_t>(doc.b.dwGetPixel(1, 1)) & 0xFFFFFF);
  Editing().OverlayState = kOverlayNone;
  // This paste replaces the whole image and takes the picture's size, so the 4 by 3 image becomes
  // 2 by 2. Alpha that is right afterwards must come from the internal copy.
  edit.z編集_Click(14);
  ASSERT_EQ(doc.b.Width(), 2);
  ASSERT_EQ(doc.b.Height(), 2);
  CtwBBI original;
  // The document has been overwritten by now, so the source is drawn anew. Pixel (x, y) of the
  // paste was (x + 1, y + 1) there, as the selection began at (1, 1).
  Pattern(original, 4, 3);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(doc.b.dwGetPixel(x, y), original.dwGetPixel(x + 1, y + 1));
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"サイズを変更して貼り付け [Ctrl+Shift+V]"}));
}

TEST_F(EditCommandsTest, AForeignPictureIsPastedAsRead) {
  NewImage(4, 3);
  // This leaves an internal copy behind. The picture set next is not the one the command placed,
  // so that copy must not be used in its stead.
  edit.z編集_Click(11);
  platform::ClipboardPicture other{2, 1, {0x11223344u, 0x55667788u}};
  clipboard.SetBitmap(other);
  edit.z編集_Click(14);
  // The top bytes 0x11 and 0x55 are dropped: 0x11223344 comes in as 0x223344.
  EXPECT_EQ(PixelsOf(doc.b), (Pixels{2, 1, 0x223344, 0x667788}));
}

TEST_F(EditCommandsTest, OverLargeClipboardPicturesAreRefused) {
  NewImage(4, 3);
  const Pixels before = PixelsOf(doc.b);
  // Each picture is one past a single limit, 8191 wide or 32767 high, so both limits are tested
  // apart from each other.
  for (auto [w, h] : {std::pair{8192, 1}, std::pair{1, 32768}}) {
    platform::ClipboardPicture big{w, h, std::vector<uint32_t>(size_t(w) * h, 0x123456u)};
    ASSERT_TRUE(clipboard.SetBitmap(big));
    edit.z編集_Click(14);
    edit.z編集_Click(12);
  }
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
  EXPECT_NE(Editing().OverlayState, kOverlayPaste);
  // The largest picture an image can hold is taken.
  platform::ClipboardPicture wide{8191, 1, std::vector<uint32_t>(8191, 0x123456u)};
  clipboard.SetBitmap(wide);
  edit.z編集_Click(14);
  EXPECT_EQ(doc.b.Width(), 8191);
}

// A picture wider or taller than an image is refused with a message that
// gives the limits; the document stays as it was.
TEST_F(EditCommandsTest, ATooLargeClipboardPictureIsRefusedWithAMessage) {
  NewImage(4, 3);
  const Pixels before = PixelsOf(doc.b);
  for (auto [w, h] : {std::pair{8192, 2}, std::pair{3, 32768}}) {
    platform::ClipboardPicture big{w, h, std::vector<uint32_t>(size_t(w) * h, 0x123456u)};
    ASSERT_TRUE(clipboard.SetBitmap(big));
    test::ScriptedDialogs dialogs;
    // One answer for each of the two pastes below. The dialogs object is made anew for each size,
    // so the count of questions starts at zero again.
    dialogs.messages = {platform::MessageAnswer::Ok, platform::MessageAnswer::Ok};
    edit.z編集_Click(12);
    edit.z編集_Click(14);
    ASSERT_EQ(dialogs.asked.size(), 2u) << w << "x" << h;
    for (const test::ScriptedDialogs::Question& q : dialogs.asked) {
      EXPECT_EQ(q.kind, u"message");
      EXPECT_EQ(q.title, u"貼り付けできません");
      EXPECT_EQ(q.buttons, platform::MessageButtons::Ok);
      EXPECT_EQ(q.text, u"クリップボードの画像が大きすぎます\n貼り付けられる画像は幅 8191、高さ 32767 までです");
    }
  }
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
  EXPECT_TRUE(app.tools.empty());
  EXPECT_NE(Editing().OverlayState, kOverlayPaste);
}

// A clipboard that holds a picture and reads it with a given outcome; a
// picture read is one pixel.
struct OutcomeClipboard final : platform::Clipboard {
  // Tests change this after their Copy to choose how the next read ends.
  platform::ClipboardRead outcome = platform::ClipboardRead::Read;
  bool Clear() override { return true; }
  bool HasBitmap() override { return true; }
  bool Place(const platform::PixelView&) override { return true; }
  platform::ClipboardRead Read(const platform::PictureSink& sink) override {
    // Any other outcome is returned before the sink is called, so the reader is never asked for
    // memory and gets no pixels.
    if (outcome != platform::ClipboardRead::Read) return outcome;
    // The sink is told the size and answers with the place to write the pixels, or with null when
    // it refuses that size. A refusal must end as TooLarge, since there is nowhere to write.
    uint32_t* out = sink(1, 1);
    if (out == nullptr) return platform::ClipboardRead::TooLarge;
    *out = 0x00ABCDEFu;
    return outcome;
  }
};

// Refusals are told, each with its reason; a clipboard that does not
// answer in time is refused too: the internal copy is older than what the
// other program holds. Only an empty clipboard pastes the internal copy.
TEST_F(EditCommandsTest, EachReadOutcomeOfTheClipboardEndsThePasteItsWay) {
  struct Case {
    platform::ClipboardRead outcome;
    std::u16string message;  // empty: none
    bool internalCopy;       // the copy of the last Copy is pasted
  };
  const Case cases[] = {
      {platform::ClipboardRead::Read, u"", false},
      {platform::ClipboardRead::Empty, u"", true},
      {platform::ClipboardRead::NoAnswer, u"クリップボードが応答しません", false},
      {platform::ClipboardRead::TooLarge,
       u"クリップボードの画像が大きすぎます\n貼り付けられる画像は幅 8191、高さ 32767 までです", false},
      {platform::ClipboardRead::Unreadable, u"クリップボードの画像の読み込みに失敗しました", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    OutcomeClipboard clip;
    // Each case gets its own command object, so an internal copy from the case before cannot be
    // pasted here.
    EditCommands e{app, clip, hooks, BBIFunction()};
    NewImage(3, 2);
    const Pixels copied = PixelsOf(doc.b);
    e.z編集_Click(11);
    // After the copy the document gets another size and other pixels. The three possible ends can
    // then be told apart: 1 by 1 for the clipboard's picture, 3 by 2 for the internal copy, and 5
    // by 4 when nothing was pasted.
    Pattern(doc.b, 5, 4, 2);
    const Pixels other = PixelsOf(doc.b);
    clip.outcome = c.outcome;
    test::ScriptedDialogs dialogs;
    // An answer is scripted only where a message is due; the other cases must not ask anything.
    if (!c.message.empty()) dialogs.messages = {platform::MessageAnswer::Ok};
    e.z編集_Click(14);
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs.asked.empty());
    } else {
      ASSERT_EQ(dialogs.asked.size(), 1u);
      EXPECT_EQ(dialogs.asked[0].text, c.message);
      EXPECT_EQ(dialogs.asked[0].title, u"貼り付けできません");
      EXPECT_EQ(dialogs.asked[0].buttons, platform::MessageButtons::Ok);
    }
    if (c.outcome == platform::ClipboardRead::Read)
      EXPECT_EQ(PixelsOf(doc.b), (Pixels{1, 1, 0xABCDEF}));
    else
      EXPECT_EQ(PixelsOf(doc.b), c.internalCopy ? copied : other);
    // A paste that took place is one step and a refused one is none. The count holds for each case
    // alone, since NewImage starts every round without steps.
    EXPECT_EQ(Steps().size(), c.message.empty() ? 1u : 0u);
  }
}

// The floating paste too: with an internal copy at hand, a clipboard that
// did not answer floats nothing.
TEST_F(EditCommandsTest, AFloatingPasteWhoseClipboardDidNotAnswerFloatsNothing) {
  OutcomeClipboard clip;
  EditCommands e{app, clip, hooks, BBIFunction()};
  NewImage(3, 2);
  e.z編集_Click(11);
  // Without an internal copy nothing could float in any case, and the checks below would prove
  // nothing.
  ASSERT_NE(e.ClipboardImage(), nullptr);
  const Pixels before = PixelsOf(doc.b);
  clip.outcome = platform::ClipboardRead::NoAnswer;
  test::ScriptedDialogs dialogs;
  dialogs.messages = {platform::MessageAnswer::Ok};
  e.z編集_Click(12);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, u"貼り付けできません");
  EXPECT_EQ(dialogs.asked[0].text, u"クリップボードが応答しません");
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_TRUE(app.tools.empty());
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
}

// A clipboard in memory that counts how often a command asks it anything
// about its contents (each ask of another program's clipboard costs up to
// the whole wait).
struct CountingClipboard final : platform::Clipboard {
  // The real work is passed on to a clipboard in memory. Only HasBitmap and Read are counted;
  // Clear and Place write and do not ask about contents.
  platform::MemoryClipboard held;
  int asks = 0;
  bool Clear() override { return held.Clear(); }
  bool HasBitmap() override {
    ++asks;
    return held.HasBitmap();
  }
  bool Place(const platform::PixelView& picture) override { return held.Place(picture); }
  platform::ClipboardRead Read(const platform::PictureSink& sink) override {
    ++asks;
    return held.Read(sink);
  }
};

TEST_F(EditCommandsTest, EachPasteAsksTheClipboardOnce) {
  // Floating, resized and the paste of a trim: each asks once, with a
  // picture there and without.
  for (const bool full : {true, false}) {
    // In the second round both the clipboard and the internal copy are empty, and even then the
    // one ask must be enough to find out.
    SCOPED_TRACE(full);
    for (const int32_t index : {12, 14, 15}) {
      SCOPED_TRACE(index);
      CountingClipboard clip;
      EditCommands e{app, clip, hooks, BBIFunction()};
      NewImage(3, 2);
      if (full) e.z編集_Click(11);
      // Counting starts here, so whatever the Copy above asked is left out.
      clip.asks = 0;
      e.z編集_Click(index);
      EXPECT_EQ(clip.asks, 1);
      // The floating paste of one round would otherwise be there when the next command runs.
      Editing() = EditingState{};
    }
  }
}

TEST_F(EditCommandsTest, PasteFloatsAtTheVisibleTopLeftOfTheView) {
  NewImage(200, 150);
  // The client area is smaller than the image, so part of the image can be scrolled out of view.
  doc.ct.SetClientSize(100, 80);
  edit.z編集_Click(11);
  edit.z編集_Click(12);
  // Floating a paste also switches to tool 2, and app.tools records that switch.
  EXPECT_EQ(app.tools, (std::vector<int32_t>{2}));
  EXPECT_EQ(Editing().OverlayState, kOverlayPaste);
  EXPECT_EQ(PixelsOf(Editing().PasteImage), PixelsOf(doc.b));
  // Scrolled: the image starts left of and above the client.
  doc.SetZoom(200);
  doc.SetCX(0.5f);
  doc.SetCY(1.0f);
  // A negative offset means that the image's corner is out of view; the two checks below need
  // that.
  ASSERT_LT(doc.tx(), 0);
  ASSERT_LT(doc.ty(), 0);
  edit.z編集_Click(12);
  // At 200 percent an image pixel covers two client pixels, so the client's corner is at -tx / 2
  // in the image: an offset of -50 would give column 25. The selection is kept in image pixels,
  // which is why its width stays 200.
  EXPECT_EQ(Editing().SelectionRect.Left, NearestInt(-doc.tx() / 2.0));
  EXPECT_EQ(Editing().SelectionRect.Top, NearestInt(-doc.ty() / 2.0));
  EXPECT_EQ(Editing().SelectionRect.Width, 200);
  // In full view it sits at 0, 0.
  doc.SetZoom(25);
  // At 25 percent the image takes about 50 by 38 of the 100 by 80 client, so its corner is in view
  // and the offset is not negative.
  ASSERT_GE(doc.tx(), 0);
  edit.z編集_Click(12);
  EXPECT_EQ(Editing().SelectionRect.Left, 0);
  EXPECT_EQ(Editing().SelectionRect.Top, 0);
  // A paste that still floats has not changed the image, so no step is due yet.
  EXPECT_TRUE(Steps().empty());
}

TEST_F(EditCommandsTest, UndoDropsAFloatingPasteThenTogglesTheLastTwoStates) {
  AppConfig.Color = 0x010203;
  NewImage(4, 4);
  const Pixels original = PixelsOf(doc.b);
  edit.z編集_Click(36);
  const Pixels filled = PixelsOf(doc.b);
  edit.z編集_Click(30);
  const Pixels inverted = PixelsOf(doc.b);
  edit.z編集_Click(11);
  edit.z編集_Click(12);
  ASSERT_EQ(Editing().OverlayState, kOverlayPaste);
  // The first undo only takes the floating paste away; the image keeps its last state.
  edit.z編集_Click(0);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  EXPECT_EQ(PixelsOf(doc.b), inverted);
  edit.z編集_Click(0);
  EXPECT_EQ(PixelsOf(doc.b), filled);
  // A further undo goes forward again to the inverted image, not back to the original: the command
  // switches between the last two states.
  edit.z編集_Click(0);
  EXPECT_EQ(PixelsOf(doc.b), inverted);
  EXPECT_NE(original, filled);
  // Only the fill and the inversion count. The copy, the floating paste and the three undos add no
  // step.
  EXPECT_EQ(Steps().size(), 2u);
}

TEST_F(EditCommandsTest, CutFillsTheWholeImageWithoutASelection) {
  AppConfig.BKColor = static_cast<int32_t>(0xFFABCDEFu);
  NewImage(3, 3);
  const Pixels before = PixelsOf(doc.b);
  edit.z編集_Click(10);
  // Two entries for the size and 3 * 3 = 9 for the pixels; the colour is compared with its top
  // byte.
  Pixels want(11, AppConfig.BKColor);
  want[0] = want[1] = 3;
  EXPECT_EQ(PixelsOf(doc.b), want);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"切り取り(&X)"}));
  EXPECT_EQ(BusyTexts(), (std::vector<std::u16string>{u"[切り取り………]", u"(clear)"}));
  ASSERT_NE(edit.ClipboardImage(), nullptr);
  // The copy has to be taken before the area is filled, or it would hold nothing but the
  // background colour.
  EXPECT_EQ(PixelsOf(*edit.ClipboardImage()), before);
}

TEST_F(EditCommandsTest, TrimRecordsItsStepAndPadsASelectionPastTheEdge) {
  NewImage(4, 3);
  const Pixels before = PixelsOf(doc.b);
  // Without a selection the trim is of the whole image: no pixel changes, yet the step is
  // recorded.
  edit.z編集_Click(15);
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_EQ(Steps(), (std::vector<std::u16string>{u"選択範囲でトリミング [Ctrl+Shift+X]"}));
  // On the 4 by 3 image this selection covers columns 2 to 4 and rows 1 to 3, so its last column
  // and last row lie outside.
  Select(2, 1, 3, 3);
  edit.z編集_Click(15);
  EXPECT_EQ(Editing().OverlayState, kOverlayNone);
  ASSERT_EQ(doc.b.Width(), 3);
  ASSERT_EQ(doc.b.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      // Only the upper left 2 by 2 has a source; the rest must be 0. Pixel (0, 0) comes from (2,
      // 1), at index 2 + 4 + 2 = 8 of the old image.
      const bool on = x < 2 && y < 2;
      EXPECT_EQ(doc.b.dwGetPixel(x, y), on ? before[2 + (y + 1) * 4 + x + 2] : 0) << x << "," << y;
    }
  // Trim works through a copy, so the clipboard holds a picture afterwards.
  EXPECT_TRUE(clipboard.HasBitmap());
}

// A clipboard that cannot be emptied keeps nothing of ours, so a paste
// takes the internal copy with its alpha.
TEST_F(EditCommandsTest, AFailedClipboardLeavesTheInternalCopyForPaste) {
  StuckClipboard stuck;
  EditCommands e{app, stuck, hooks, BBIFunction()};
  NewImage(3, 2);
  const Pixels before = PixelsOf(doc.b);
  e.z編集_Click(11);
  // LastClipboardImage stays null since nothing was placed, while the internal copy is kept all
  // the same.
  EXPECT_EQ(e.LastClipboardImage(), nullptr);
  ASSERT_NE(e.ClipboardImage(), nullptr);
  // The document is made different first, so only a real paste can bring the copied pixels back.
  Pattern(doc.b, 5, 5, 2);
  e.z編集_Click(14);
  EXPECT_EQ(PixelsOf(doc.b), before);
}

TEST_F(EditCommandsTest, PasteWithNothingToPasteDoesNothing) {
  NewImage(3, 2);
  // Nothing has been copied yet, so both the clipboard and the internal copy are empty.
  edit.z編集_Click(12);
  edit.z編集_Click(14);
  EXPECT_TRUE(app.tools.empty());
  EXPECT_TRUE(Steps().empty());
}

// Selections too large for an image are refused whole: no copy, no
// change, no step.
TEST_F(EditCommandsTest, OverLargeSelectionsAreRefused) {
  NewImage(4, 4);
  const Pixels before = PixelsOf(doc.b);
  for (auto [w, h] : {std::pair{8192, 2}, std::pair{2, 32768}}) {
    Select(0, 0, w, h);
    // Cut, copy, trim and invert. The size of the selection itself counts, not its part on the
    // image: clipped to the 4 by 4 image each of these would fit, but the commands still refuse.
    for (int32_t index : {10, 11, 15, 30}) edit.z編集_Click(index);
  }
  EXPECT_EQ(PixelsOf(doc.b), before);
  EXPECT_TRUE(Steps().empty());
  // Not even the internal copy may be made, or a later paste would bring in the refused selection.
  EXPECT_EQ(edit.ClipboardImage(), nullptr);
  EXPECT_FALSE(clipboard.HasBitmap());
}

}  // namespace
}  // namespace tw
