// The tool window frame: design and placement per key, the saved record,
// the per-frame poll, the mouse phases and their mapping into the item's
// image, the view geometry of the real-size view and the viewer, panning
// with its 50 ms step and the pointers.
#include "documents/BItem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "documents/BWork.h"
#include "app/documents/bitem_fixture.h"

namespace tw {
namespace {

using platform::PictureBox;

// Adds access to the saved records and a small picture to the shared fixture. The inherited item
// is the window under test; a test either uses the reference that Open returns or reads item again
// after another Open.
class BItemTest : public test::BItemFixture {
 protected:
  // Runs before the inherited fixture members are destroyed, so an item torn down there no longer
  // finds app.active pointing at a document that was local to a test body.
  ~BItemTest() override { app.active = nullptr; }
  // Returns the live record, so a value set before Open is what Show reads, and one read after
  // UnConnect is what was saved. The key is used as an index without a check and must lie in 0 to
  // kItemCount - 1.
  ItemSetting& Rec(int32_t key) { return AppConfig.Items[static_cast<size_t>(key)]; }
  // A 64 x 48 picture in the viewer.
  static void Fill(BItem& w) {
    w.g.CreateBBI(64, 48, 0);
    w.g.ChooseColor(10, 20, 30, 255);
  }
};

// The container has no parent, yet the form finds it by name, which makes it a top-level control.
// The image is 1 x 1 before anything is loaded, so size calculations have a picture to work with
// from the start.
TEST_F(BItemTest, ConstructionBindsTheFrameAndReadsTheFaceColour) {
  BItem& w = Open(kItemToolGrid);
  ASSERT_NE(w.Client, nullptr);
  EXPECT_EQ(w.Client, w.ct.Client);
  EXPECT_EQ(w.ToolBox, w.ct.ToolBox);
  EXPECT_EQ(w.ct.Container->Parent(), nullptr);
  EXPECT_EQ(app.form.Find(w.ct.Container->Name()), w.ct.Container);
  // The client starts in the button-face colour.
  EXPECT_EQ(w.FaceColor, 0xF0F0F0);
  EXPECT_FALSE(w.Client->AutoRedraw);
  EXPECT_EQ(w.Image().Width(), 1);
  EXPECT_EQ(w.Image().Height(), 1);
}

// Width and Height in the records stay unset here, so every client size comes from the design.
// Only the position is taken from the record.
TEST_F(BItemTest, ShowDesignsEveryKeyOfTheTable) {
  const struct {
    int32_t key;
    const char16_t* title;
    int32_t w, h, strip;
    bool scale;
  } cases[] = {
      {10, u"カラー", 140, 70, 0, true},
      {11, u"カラーパレット", 165, 165, 18, true},
      {12, u"ツール", 128, 224, 0, false},
      {13, u"グラデーションパレット", 160, 160, 0, true},
      {14, u"ブラシサイズ", 120, 72, 0, false},
      {15, u"ヒストリー", 72, 130, 0, true},
      {16, u"実寸表示", 160, 160, 12, true},
      {17, u"ツールグリッド", 120, 72, 0, false},
      {20, u"ファイルビューア", 320, 240, 30, true},
      {30, u"アニメーション", 480, 300, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The position differs for each key, so a window that read another key's record would fail the
    // placement checks below.
    Rec(c.key).Left = 10 + c.key;
    Rec(c.key).Top = 5 + c.key;
    BItem& w = Open(c.key);
    EXPECT_EQ(w.ct.WindowTitle(), c.title);
    EXPECT_EQ(w.ct.ControlSize(), 11);
    EXPECT_EQ(w.ct.WindowSpace(), 2);
    EXPECT_EQ(w.ct.WindowBorder(), 0xA0A0A0u);
    EXPECT_EQ(w.ct.ToolBoxSize(), c.strip);
    EXPECT_EQ(w.Client->Width(), c.w);
    EXPECT_EQ(w.Client->Height(), c.h);
    EXPECT_EQ(w.ct.ScaleBox->Visible(), c.scale);
    EXPECT_TRUE(w.ct.CloseBox->Visible());
    EXPECT_EQ(w.ToolBox->Visible(), c.strip > 0);
    if (c.strip > 0) {
      EXPECT_EQ(w.ToolBox->BackColor(), 0xE0E0E0u);
    }
    EXPECT_EQ(w.ct.Container->Left(), 10 + c.key);
    EXPECT_EQ(w.ct.Container->Top(), 5 + c.key);
    EXPECT_TRUE(w.ct.Container->Visible());
    EXPECT_TRUE(w.Client->Visible());
    // The frame adds the window space of 2 on both sides. The height also takes the title bar of
    // 11 and the strip: key 20 gives 320 + 4 = 324 wide and 240 + 11 + 30 + 4 = 285 high.
    EXPECT_EQ(w.ct.Container->Width(), c.w + 4);
    EXPECT_EQ(w.ct.Container->Height(), c.h + 11 + c.strip + 4);
  }
}

// Each side is decided separately: a saved 0 falls back to the design, so key 10 saved as 200 x 0
// opens as 200 x 70. Keys without a scale box keep their design size whatever was saved, as key 12
// does with 50 x 60.
TEST_F(BItemTest, SavedSizesServeOnlyResizableKeysSideBySide) {
  const struct {
    int32_t key, savedW, savedH, w, h;
  } cases[] = {
      {10, 200, 0, 200, 70},   {15, 0, 90, 72, 90},     {20, 100, 80, 100, 80},
      {12, 50, 60, 128, 224},  {14, 300, 300, 120, 72}, {17, 33, 44, 120, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Rec(c.key).Width = c.savedW;
    Rec(c.key).Height = c.savedH;
    BItem& w = Open(c.key);
    EXPECT_EQ(w.Client->Width(), c.w);
    EXPECT_EQ(w.Client->Height(), c.h);
  }
}

// The record may hold any 32-bit value, so the client has to be limited to 1 to kMaxBoxSide before
// it is painted or panned. The extremes also exercise the arithmetic on positions at both ends of
// the integer range.
TEST_F(BItemTest, AbsurdSavedPlacesAndSizesStillGiveAUsableFrame) {
  const int32_t values[] = {INT32_MIN, -5, 1, 20000, INT32_MAX};
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    ItemSetting& r = Rec(kItemFileViewer);
    r.Left = r.Top = r.Width = r.Height = v;
    BItem& w = Open(kItemFileViewer);
    EXPECT_TRUE(w.ct.Container->Visible());
    EXPECT_GE(w.Client->Width(), 1);
    EXPECT_LE(w.Client->Width(), platform::kMaxBoxSide);
    EXPECT_GE(w.Client->Height(), 1);
    Fill(w);
    w.Paint();
    Down(1, 5, 5);
    // More than the 50 ms pan step, so the move that follows is not skipped for coming too early.
    clock.Advance(100);
    Move(1, 50, 50);
    Up(1, 50, 50);
    w.UnConnect();
    // UnConnect writes the size in use back to the record, so r, which is a reference, now holds
    // the limited width instead of v.
    EXPECT_EQ(r.Width, w.Client->Width());
  }
}

TEST_F(BItemTest, ShowPreparesTheDataListsOfItsKeys) {
  // Tools: an empty record gets tool numbers 0..99.
  Open(kItemTools);
  EXPECT_EQ(Rec(kItemTools).DataCount, 100);
  // The upper bound is inclusive: a DataCount of 100 goes with elements 0 to 100, and the last one
  // stays blank.
  ASSERT_NE(Rec(kItemTools).Data.At(100), nullptr);
  EXPECT_EQ(*Rec(kItemTools).Data.At(0), u"0");
  EXPECT_EQ(*Rec(kItemTools).Data.At(57), u"57");
  EXPECT_EQ(*Rec(kItemTools).Data.At(99), u"99");
  EXPECT_EQ(*Rec(kItemTools).Data.At(100), u"");
  // A record that has data keeps it.
  *Rec(kItemTools).Data.At(3) = u"42";
  Open(kItemTools);
  EXPECT_EQ(*Rec(kItemTools).Data.At(3), u"42");

  Open(kItemGradation);
  EXPECT_EQ(Rec(kItemGradation).DataCount, 4);
  const char16_t* corners[] = {u"16777215", u"16711680", u"8421504", u"0"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*Rec(kItemGradation).Data.At(i), corners[i]) << i;
  EXPECT_EQ(item->ct.MinWidth, 64);
  EXPECT_EQ(item->ct.MinHeight, 80);

  // The palette is always sized 0..10000 and keeps its cells.
  Rec(kItemColorPalette).Data.Resize(0, 20);
  *Rec(kItemColorPalette).Data.At(17) = u"255";
  // Smaller than kPaletteCells, so Show has to enlarge the list, and cell 17 shows whether the old
  // contents survive that.
  Rec(kItemColorPalette).DataCount = 20;
  Open(kItemColorPalette);
  EXPECT_EQ(Rec(kItemColorPalette).DataCount, kPaletteCells);
  ASSERT_NE(Rec(kItemColorPalette).Data.At(kPaletteCells), nullptr);
  EXPECT_EQ(*Rec(kItemColorPalette).Data.At(17), u"255");
}

TEST_F(BItemTest, RealSizeViewTakesItsZoomFromTheSettings) {
  AppConfig.ItemZoom = 12.5f;
  BItem& w = Open(kItemRealSize);
  EXPECT_EQ(w.Zoom(), 12.5f);
  AppConfig.ItemZoom = 0;
  // Show reads the setting again on a window that is already connected. The 0 now stored counts as
  // no zoom and reads back as 100.
  w.Show();
  EXPECT_EQ(w.Zoom(), 100.0f);
}

// Key 31 is placed from its record and made visible, but gets no title and no close box. Keys
// without a design stay hidden, whether or not they have a record.
TEST_F(BItemTest, BareFrameShowsWithoutDesignAndOtherKeysShowNothing) {
  Rec(kItemMoira).Left = 7;
  BItem& bare = Open(kItemMoira);
  EXPECT_TRUE(bare.ct.Container->Visible());
  EXPECT_EQ(bare.ct.Container->Left(), 7);
  EXPECT_EQ(bare.ct.WindowTitle(), u"");
  EXPECT_FALSE(bare.ct.CloseBox->Visible());

  // Mixes keys that lie between the designed ones with keys outside the record table. The latter
  // must not be used as an index when the window polls or disconnects.
  for (int32_t key : {0, 9, 18, 19, 21, 29, 32, 99, 100, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(key);
    BItem& w = Open(key);
    EXPECT_FALSE(w.ct.Container->Visible());
    // A key without a record saves nothing.
    const AppConfigRecord before = AppConfig;
    w.Poll(-1);
    w.UnConnect();
    // Only keys outside the table are compared, because UnConnect may write the record of a key
    // that has one.
    if (key < 0 || key >= kItemCount) {
      EXPECT_TRUE(AppConfig == before);
    }
  }
}

// Follows a size and place through the whole cycle: the close box hides the frame, Poll notices
// and saves, and both a reconnected window and a new one read the record back.
TEST_F(BItemTest, ClosedWindowReopensAtItsPlaceAndSize) {
  BItem& w = Open(kItemHistory);
  w.ct.Container->Move(70, 80, w.ct.Container->Width(), w.ct.Container->Height());
  w.ct.SetClientSize(90, 150);
  w.Poll(0);
  // The close box hides the frame; the next poll saves the record.
  w.ct.CloseBox->FireMouseDown(1, 0, 3, 3);
  w.ct.CloseBox->FireMouseUp(1, 0, 3, 3);
  w.ct.CloseBox->FireClick();
  EXPECT_FALSE(w.ct.Container->Visible());
  w.Poll(0);
  const ItemSetting& r = Rec(kItemHistory);
  EXPECT_FALSE(r.Visible);
  EXPECT_EQ(r.Key, kItemHistory);
  EXPECT_EQ(r.Left, 70);
  EXPECT_EQ(r.Top, 80);
  EXPECT_EQ(r.Width, 90);
  EXPECT_EQ(r.Height, 150);
  // Poll takes the hide request back once it has saved, so the next poll does not treat the window
  // as closed again.
  EXPECT_FALSE(w.ct.ContainerHide);

  // Reopened from the menu: UnConnect, Connect, Show.
  w.UnConnect();
  w.Connect(kItemHistory);
  w.Show();
  EXPECT_TRUE(w.ct.Container->Visible());
  EXPECT_EQ(w.ct.Container->Left(), 70);
  EXPECT_EQ(w.ct.Container->Top(), 80);
  EXPECT_EQ(w.Client->Width(), 90);
  EXPECT_EQ(w.Client->Height(), 150);

  // A window made anew from the record (the next start-up) does the same.
  Open(kItemHistory);
  EXPECT_EQ(item->ct.Container->Left(), 70);
  EXPECT_EQ(item->Client->Height(), 150);
}

TEST_F(BItemTest, DestructionSavesTheRecord) {
  BItem& w = Open(kItemColor);
  w.ct.Container->Move(11, 22, w.ct.Container->Width(), w.ct.Container->Height());
  // Destroys the window while its frame is still shown, which is why the saved record says
  // Visible. The record belongs to AppConfig and outlives the item.
  item.reset();
  const ItemSetting& r = Rec(kItemColor);
  EXPECT_TRUE(r.Visible);
  EXPECT_EQ(r.Key, kItemColor);
  EXPECT_EQ(r.Left, 11);
  EXPECT_EQ(r.Top, 22);
  EXPECT_EQ(r.Width, 140);
  EXPECT_EQ(r.Height, 70);
}

// Bits 1, 2 and 4 belong to keys 10, 12 and 14. Keys 15 and 16 are covered by 56, that is 8 + 16 +
// 32, of which 16 alone repaints nothing. A message of -1 has all bits set and so reaches the same
// five keys as 63.
TEST_F(BItemTest, MessageBitsRepaintOnlyTheirKeys) {
  const struct {
    int32_t msg;
    // Unused places are filled with 0, which matches no key in the list below, so an empty row
    // expects no repaint.
    int32_t keys[5];
  } cases[] = {
      {16, {}},
      {56, {15, 16}},
      {1, {10}},
      {2, {12}},
      {4, {14}},
      {63, {10, 12, 14, 15, 16}},
      {-1, {10, 12, 14, 15, 16}},
      {64 | 128, {}},
      {0, {}},
  };
  const int32_t keys[] = {10, 11, 12, 13, 14, 15, 16, 17, 20, 30, 31};
  for (const auto& c : cases) {
    for (int32_t key : keys) {
      item = std::make_unique<BItem>();
      // Connect without Show is enough, since the answer depends on the key and the message and
      // not on a designed frame.
      item->Connect(key);
      bool expected = false;
      for (int32_t k : c.keys) expected = expected || k == key;
      EXPECT_EQ(item->RepaintOnMessage(c.msg), expected) << c.msg << " key " << key;
    }
  }
}

TEST_F(BItemTest, PollClearsTheFlagsAndBringsAnActivatedFrameToTheFront) {
  // A local window beside the fixture's item, so that two frames exist at once. Its destructor
  // saves its record, which happens only after the last check of this test.
  BItem back;
  back.Connect(kItemToolGrid);
  back.Show();
  BItem& front = Open(kItemColor);
  EXPECT_GT(front.ct.Container->StackIndex(), back.ct.Container->StackIndex());
  // A press on the client only raises ContainerActive. The frame comes forward later, when Poll
  // sees the flag and clears it.
  back.Client->FireMouseDown(1, 0, 5, 5);
  back.Client->FireMouseUp(1, 0, 5, 5);
  EXPECT_TRUE(back.ct.ContainerActive);
  back.ct.ClientRePaint = back.ct.ToolBoxRePaint = true;
  back.Poll(0);
  EXPECT_FALSE(back.ct.ContainerActive);
  EXPECT_FALSE(back.ct.ClientRePaint);
  EXPECT_FALSE(back.ct.ToolBoxRePaint);
  EXPECT_GT(back.ct.Container->StackIndex(), front.ct.Container->StackIndex());
  // Polling saves nothing until the close box is used.
  EXPECT_FALSE(Rec(kItemToolGrid).Visible);
}

// The space counter adds 8 once when it is not 0, whatever its size or sign: shift 4 with a
// counter of 3 gives 4 + 8 = 12, and shift 1 with -1 gives 9.
TEST_F(BItemTest, LeftPressTakesTheModifierWordWithTheSpaceCounter) {
  const struct {
    int16_t shift;
    int32_t space, mS;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {4, 0, 4}, {7, 0, 7},
               {0, 1, 8}, {4, 3, 12}, {1, -1, 9}};
  BItem& w = Open(kItemToolGrid);
  for (const auto& c : cases) {
    spLibInput::KeySpace = c.space;
    Down(1, 4, 4, c.shift);
    EXPECT_EQ(w.mS, c.mS) << c.shift << " " << c.space;
    EXPECT_EQ(w.mL, 1);
    Up(1, 4, 4);
  }
}

// A phase is 1 at the press, grows with each move, and is stepped once more and negated at the
// release: 1, 2, 3, then -4. The negative value tells the item that the drag has just ended and
// how long it was.
TEST_F(BItemTest, PhasesGrowAndReleasesNegateThenClear) {
  BItem& w = Open(kItemToolGrid);
  Down(1, 1, 1);
  EXPECT_EQ(w.mL, 1);
  Move(1, 2, 2);
  Move(1, 3, 3);
  EXPECT_EQ(w.mL, 3);
  Up(1, 4, 4);
  EXPECT_EQ(w.mL, -4);
  EXPECT_EQ(w.mx, 4);
  Move(0, 5, 5);
  // The release phase lasts until the next mouse event, which clears it; further moves without a
  // button leave it at 0.
  EXPECT_EQ(w.mL, 0);
  Move(0, 6, 6);
  EXPECT_EQ(w.mL, 0);
  // The middle button the same way, alone.
  Down(4, 1, 1);
  Move(4, 1, 1);
  Up(4, 1, 1);
  EXPECT_EQ(w.mM, -3);
  EXPECT_EQ(w.mL, 0);
  EXPECT_EQ(w.mR, 0);
}

TEST_F(BItemTest, APressUnderAnotherHeldButtonIsIgnoredEntirely) {
  const struct {
    int16_t held, pressed;
  } cases[] = {{1, 2}, {1, 4}, {2, 1}, {2, 4}, {4, 1}, {4, 2}};
  BItem& w = Open(kItemToolGrid);
  // Gives the phase that belongs to a button number: 1 left, 2 right, 4 middle.
  auto phase = [&](int16_t b) -> int32_t& { return b == 1 ? w.mL : b == 2 ? w.mR : w.mM; };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " then " << c.pressed);
    Down(c.held, 10, 10, 1);
    Move(c.held, 12, 12);
    // Copied as a value, because phase returns a reference to the live field and the later check
    // would otherwise compare that field with itself.
    const int32_t heldPhase = phase(c.held);
    const int32_t mS = w.mS;
    Down(c.pressed, 30, 40, 4);
    // No phase, no step of the held button, no mapping, no modifiers.
    EXPECT_EQ(phase(c.pressed), 0);
    // The held button's phase goes on counting, here from 2 to 3, while the position stays at 12,
    // 12 and the new press is not mapped.
    EXPECT_EQ(phase(c.held), heldPhase + 1);
    EXPECT_EQ(w.mx, 12);
    EXPECT_EQ(w.my, 12);
    EXPECT_EQ(w.mS, mS);
    // Its release negates a phase that is 0.
    Up(c.pressed, 30, 40);
    EXPECT_EQ(phase(c.pressed), 0);
    EXPECT_GT(phase(c.held), 0);
    Up(c.held, 12, 12);
    // A move without a button clears the negative phase left by the release, so the next pair of
    // buttons starts from 0.
    Move(0, 0, 0);
    EXPECT_EQ(phase(c.held), 0);
  }
}

// Only a left press takes the modifiers, so the 6 passed with the other buttons is dropped and mS
// stays at 1.
TEST_F(BItemTest, RightAndMiddlePressesSeeTheLastLeftModifiers) {
  BItem& w = Open(kItemToolGrid);
  Down(1, 1, 1, 1);
  Up(1, 1, 1, 1);
  for (int16_t b : {2, 4}) {
    Down(b, 5, 5, 6);
    EXPECT_EQ(w.mS, 1) << b;
    Up(b, 5, 5, 0);
    EXPECT_EQ(w.mS, 1) << b;
  }
  // The right button's release phase has been cleared by the middle button's events, while the
  // middle one's, 1 at the press and -2 at the release, has had no event after it.
  EXPECT_EQ(w.mR, 0);
  EXPECT_EQ(w.mM, -2);
}

TEST_F(BItemTest, MappingRoundsHalvesToEvenAndTruncatesTheQuotient) {
  // Other keys: the view is the client, so the item is in client pixels.
  const struct {
    float x;
    int32_t mx;
  } plain[] = {{10, 10}, {10.5f, 10}, {10.994f, 10}, {10.996f, 11}, {-0.5f, 0},
               {-1.0f, -1}, {-1.5f, -1}, {0.005f, 0}, {0.015f, 0}};
  BItem& w = Open(kItemToolGrid);
  for (const auto& c : plain) {
    // The mirrored y must give the mirrored result, since the fraction is dropped towards zero on
    // both sides: 1.5 gives 1 and -1.5 gives -1.
    Move(0, c.x, -c.x);
    EXPECT_EQ(w.mx, c.mx) << c.x;
    EXPECT_EQ(w.my, -c.mx) << c.x;
  }

  // The viewer: 100 x 100 in a 320 x 240 client.
  const struct {
    float zoom;
    int32_t vx, vy;
    float x;
    int32_t mx;
  } viewer[] = {
      {100, 110, 70, 110, 0},   {100, 110, 70, 109, -1},  {100, 110, 70, 209, 99},
      {12.5f, 154, 114, 155, 8}, {12.5f, 154, 114, 166, 100},  // divides by 12
      {16.66f, 152, 112, 153, 5}, {16.66f, 152, 112, 169, 100},  // divides by 17
      {50, 135, 95, 136, 2},     {50, 135, 95, 134, -2},
      {400, -40, -80, 0, 10},    {0, 110, 70, 120, 10},  // stored 0 reads 100
  };
  Open(kItemFileViewer);
  item->g.CreateBBI(100, 100, 0);
  for (const auto& c : viewer) {
    SCOPED_TRACE(testing::Message() << c.zoom << " at " << c.x);
    item->SetZoom(c.zoom);
    EXPECT_EQ(item->GetViewX(), c.vx);
    EXPECT_EQ(item->GetViewY(), c.vy);
    // Chooses y so that its distance from the view's top equals that of x from its left edge; both
    // coordinates must then map to the same number.
    Move(0, c.x, c.x - static_cast<float>(c.vx - c.vy));
    EXPECT_EQ(item->mx, c.mx);
    EXPECT_EQ(item->my, c.mx);
  }
  // A zoom that rounds to 0 maps nothing rather than divide by it.
  item->SetZoom(0.4f);
  Move(0, 300, 300);
  // The position is left as the last case of the table set it: 120 - 110 at 100 % is 10.
  EXPECT_EQ(item->mx, 10);
}

// A zoom of 0 stands for 100, but other values, even -3, are kept as given. Offsets are limited to
// -1 to 1, and a NaN becomes 0 so that it cannot spread into the view position.
TEST_F(BItemTest, ZoomAndOffsets) {
  BItem& w = Open(kItemFileViewer);
  EXPECT_EQ(w.Zoom(), 100.0f);
  const float zooms[] = {25, 12.5f, 16.66f, 400, -3};
  for (float z : zooms) {
    w.SetZoom(z);
    EXPECT_EQ(w.Zoom(), z);
  }
  w.SetZoom(0);
  EXPECT_EQ(w.Zoom(), 100.0f);
  const struct {
    float in, out;
  } offsets[] = {{0.25f, 0.25f}, {-0.75f, -0.75f}, {1, 1}, {1.5f, 1}, {-9, -1}, {NAN, 0}};
  for (const auto& c : offsets) {
    w.SetCX(c.in);
    w.SetCY(-c.in);
    EXPECT_EQ(w.CX(), c.out) << c.in;
    EXPECT_EQ(w.CY(), c.out == 0 ? 0 : -c.out) << c.in;
  }
}

// The view is centred and then shifted against the offset by up to half its own size. At 200 % the
// 202-wide view starts at (300 - 202) / 2 = 49, and an offset of -1 moves it by the range of 101
// to 150. Halves go to the even number: 49 - 50.5 = -1.5 gives -2, and 49 + 25.5 = 74.5 gives 74.
TEST_F(BItemTest, ViewGeometryOfTheRealSizeViewAndTheViewer) {
  BItem& view = Open(kItemRealSize);
  view.ct.SetClientSize(300, 200);
  // No document: an empty view in the middle.
  EXPECT_EQ(view.GetViewWidth(), 0);
  EXPECT_EQ(view.GetViewHeight(), 0);
  EXPECT_EQ(view.GetViewX(), 150);
  EXPECT_EQ(view.GetScrollRangeX(), 0.0f);

  BWork doc;
  doc.b.CreateBBI(101, 51, 0);
  app.active = &doc;
  view.SetZoom(200);
  EXPECT_EQ(view.GetViewWidth(), 202);
  EXPECT_EQ(view.GetViewHeight(), 102);
  EXPECT_EQ(view.GetScrollRangeX(), 101.0f);
  EXPECT_EQ(view.GetScrollRangeY(), 51.0f);
  const struct {
    float cx, cy;
    int32_t vx, vy;
  } offsets[] = {{0, 0, 49, 49}, {-1, -1, 150, 100}, {1, 1, -52, -2}, {0.5f, -0.5f, -2, 74}};
  for (const auto& c : offsets) {
    view.SetCX(c.cx);
    view.SetCY(c.cy);
    EXPECT_EQ(view.GetViewX(), c.vx) << c.cx;
    EXPECT_EQ(view.GetViewY(), c.vy) << c.cy;
  }
  // 12.5 % of 101 is 12.625, rounded to 13.
  view.SetZoom(12.5f);
  EXPECT_EQ(view.GetViewWidth(), 13);
  EXPECT_EQ(view.GetViewHeight(), 6);
  // Cleared while doc still exists; the viewer sizes that follow come from the item's own g.
  app.active = nullptr;

  // The viewer: 640 x 480 at 50 % is 320 x 240, centred.
  Open(kItemFileViewer);
  item->ct.SetClientSize(400, 300);
  item->g.CreateBBI(640, 480, 0);
  item->SetZoom(50);
  EXPECT_EQ(item->GetViewWidth(), 320);
  EXPECT_EQ(item->GetViewHeight(), 240);
  EXPECT_EQ(item->GetViewX(), 40);
  EXPECT_EQ(item->GetViewY(), 30);

  // Other keys: the client.
  Open(kItemHistory);
  EXPECT_EQ(item->GetViewWidth(), 72);
  EXPECT_EQ(item->GetViewHeight(), 130);
  EXPECT_EQ(item->GetViewX(), 0);
  EXPECT_EQ(item->GetClientWidth(), 72);
}

// Calls Hand directly with a phase: 1 starts a pan, larger values continue it and a negative one
// ends it. No mouse events are involved, so the timing is controlled by the clock alone.
class BItemPan : public BItemTest {
 protected:
  // The viewer with a 200 x 100 picture: scroll ranges 100 and 50.
  BItem& Viewer() {
    BItem& w = Open(kItemFileViewer);
    w.g.CreateBBI(200, 100, 0);
    return w;
  }
  // Sets the global pointer position that Hand reads; a pan does not use the coordinates of a
  // mouse event.
  void Pointer(int32_t x, int32_t y) {
    spLibInput::MouseX = x;
    spLibInput::MouseY = y;
  }
};

// Offsets are worked out from the press and not from the previous step: 0.25 - (550 - 500) / 100 =
// -0.25. The last row shows it, as y returns to exactly 0 at the starting height although the step
// before was clamped at 1.
TEST_F(BItemPan, PanFollowsThePointerAtMostOneStepPer50ms) {
  BItem& w = Viewer();
  w.SetCX(0.25f);
  Pointer(500, 300);
  w.Hand(1);
  EXPECT_EQ(w.PanCX, 0.25f);
  EXPECT_EQ(w.PanMouseX, 500.0f);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerCustom);
  EXPECT_EQ(w.Client->MouseIcon(), app.cursors[0]);

  const struct {
    uint32_t advance;
    int32_t mouseX, mouseY;
    float cx, cy;
  } steps[] = {
      {30, 550, 300, 0.25f, 0},   // 30 ms after the press: skipped
      {20, 550, 310, -0.25f, -0.2f},  // 50 ms: pans to this frame's pointer
      {30, 600, 300, -0.25f, -0.2f},  // 30 ms after that step: skipped
      {19, 600, 300, -0.25f, -0.2f},  // 49 ms: still skipped
      {1, 600, 275, -0.75f, 0.5f},    // 50 ms
      {60, 900, 200, -1, 1},          // clamped
      {50, 350, 300, 1, 0},
  };
  for (const auto& s : steps) {
    // A skipped call does not restart the wait, so 30, 19 and 1 ms add up to the 50 ms that let
    // the fifth step through.
    clock.Advance(s.advance);
    Pointer(s.mouseX, s.mouseY);
    w.Hand(2);
    EXPECT_FLOAT_EQ(w.CX(), s.cx) << s.mouseX;
    EXPECT_FLOAT_EQ(w.CY(), s.cy) << s.mouseY;
  }
  w.Hand(-5);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);
  EXPECT_FALSE(w.Panning);
}

// The elapsed time has to be an unsigned difference: 44 - 0xFFFFFFF0 wraps round to 60, which is
// past the 50 ms. Comparing the two times directly would hold the pan still after the wrap.
TEST_F(BItemPan, PanKeepsWorkingAcrossTheClockWrapping) {
  BItem& w = Viewer();
  clock.ms = 0xFFFFFFF0u;
  Pointer(0, 0);
  w.Hand(1);
  clock.Advance(60);  // the counter wraps to 44
  Pointer(-50, 0);
  w.Hand(2);
  EXPECT_FLOAT_EQ(w.CX(), 0.5f);
  clock.Advance(10);
  Pointer(-100, 0);
  w.Hand(3);
  // Only 10 ms have passed since the last step, so the pointer's further 50 pixels are not applied
  // yet.
  EXPECT_FLOAT_EQ(w.CX(), 0.5f);
}

// At 0.1 % the picture's single pixel rounds to a view of 0 and the scroll range is 0. The
// pointer's 80 pixels must not be divided by it, so both offsets stay as they were.
TEST_F(BItemPan, PanWithNothingToScrollKeepsTheOffsets) {
  BItem& w = Open(kItemFileViewer);  // a 1 x 1 picture at 0 %: no range
  w.SetZoom(0.1f);
  w.SetCX(0.5f);
  Pointer(0, 0);
  w.Hand(1);
  clock.Advance(100);
  Pointer(80, 80);
  w.Hand(2);
  EXPECT_EQ(w.CX(), 0.5f);
  EXPECT_EQ(w.CY(), 0.0f);
}

// Panning guards against a call made while another is still at work. Hand then returns before it
// records a position or time or changes the pointer, and leaves the flag for the call that set it.
TEST_F(BItemPan, APanInProgressTurnsAwayEveryCall) {
  BItem& w = Viewer();
  w.Panning = true;
  Pointer(40, 40);
  w.Hand(1);
  EXPECT_EQ(w.PanMouseX, 0.0f);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);
  clock.Advance(500);
  w.Hand(2);
  EXPECT_EQ(w.CX(), 0.0f);
  EXPECT_EQ(w.PanTime, 0.0f);
  EXPECT_TRUE(w.Panning);
}

TEST_F(BItemTest, MousePointers) {
  BItem& w = Open(kItemToolGrid);
  for (int32_t i = 0; i <= 3; ++i) {
    w.SetMousePointer(i);
    EXPECT_EQ(w.Client->MousePointer(), platform::kPointerCustom) << i;
    EXPECT_EQ(w.Client->MouseIcon(), app.cursors[i]) << i;
  }
  // An index outside 0 to 3 falls back to cursor 3 instead of reading past the list. The exception
  // is -1, which restores the default pointer.
  for (int32_t i : {4, -2, INT32_MIN, INT32_MAX}) {
    w.SetMousePointer(i);
    EXPECT_EQ(w.Client->MouseIcon(), app.cursors[3]) << i;
  }
  w.SetMousePointer(-1);
  EXPECT_EQ(w.Client->MousePointer(), platform::kPointerDefault);
}

}  // namespace
}  // namespace tw
