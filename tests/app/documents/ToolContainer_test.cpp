// The floating window frame: box naming and reuse, layout, size limits,
// painting, the flags its boxes raise, and dragging: moves follow the
// utility layer's 20 ms window drag, resizes apply at most one step per
// 20 ms and none while the pointer is beyond the owner's client.
#include "documents/ToolContainer.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace tw {
namespace {

using platform::PictureBox;

// A frame designed the way the document window designs it.
void DesignDocumentLike(ToolContainer& ct, int32_t w, int32_t h, bool enabledClose = false,
                        bool windowIn = false) {
  ct.Design(w, h, 11, platform::kSysButtonFace, 4, 0xC0C0C0, platform::kSysAppWorkspace,
            u"title", 0xFFFFFF, true, true, enabledClose, true, windowIn, 0);
}

struct Place {
  int32_t l, t, w, h;
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << "(" << p.l << ", " << p.t << ", " << p.w << " x " << p.h << ")";
}
Place Of(const PictureBox* b) { return {b->Left(), b->Top(), b->Width(), b->Height()}; }

TEST(ToolContainer, ConnectNamesBoxesByFirstFreeNumberAndUnConnectFreesThem) {
  platform::PictureBoxForm form;
  PictureBox* other = nullptr;
  form.AddPictureBox(u"ToolClient1", nullptr, other);  // a clash for the first client
  {
    ToolContainer a, b;
    a.Connect(form);
    b.Connect(form);
    EXPECT_EQ(a.Container->Name(), u"ToolContainer1");
    EXPECT_EQ(a.Client->Name(), u"ToolClient2");
    EXPECT_EQ(b.Container->Name(), u"ToolContainer2");
    EXPECT_EQ(b.ScaleBox->Name(), u"ToolScaleBox2");
    EXPECT_EQ(a.Client->Parent(), a.Container);
    EXPECT_FALSE(a.Container->Visible());
    EXPECT_EQ(form.Count(), 11u);
    a.UnConnect();
    EXPECT_EQ(a.Container, nullptr);
    EXPECT_EQ(form.Count(), 6u);
    a.UnConnect();  // harmless
    ToolContainer c;
    c.Connect(form);  // takes the freed numbers
    EXPECT_EQ(c.Container->Name(), u"ToolContainer1");
    EXPECT_EQ(c.ToolBox->Name(), u"ToolToolBox1");
  }
  EXPECT_EQ(form.Count(), 1u);  // destroyed frames leave nothing behind
}

TEST(ToolContainer, RefusedBoxesLeaveTheFrameWithoutThem) {
  platform::PictureBoxForm form;
  form.failAdd = true;
  ToolContainer ct;
  ct.Connect(form);
  EXPECT_EQ(ct.Container, nullptr);
  EXPECT_EQ(ct.Client, nullptr);
  DesignDocumentLike(ct, 100, 80);  // nothing to draw into: no crash
  ct.SetContainerCaption(u"x");
  ct.SetClientSize(5, 5);
}

TEST(ToolContainer, LayoutForAClient) {
  platform::PictureBoxForm form;
  ToolContainer ct;
  ct.Connect(form);
  DesignDocumentLike(ct, 100, 80);
  EXPECT_EQ(Of(ct.Container), (Place{0, 0, 108, 99}));
  EXPECT_EQ(Of(ct.Client), (Place{4, 15, 100, 80}));
  EXPECT_EQ(Of(ct.CloseBox), (Place{93, 4, 11, 11}));
  EXPECT_EQ(Of(ct.ScaleBox), (Place{93, 84, 11, 11}));
  EXPECT_TRUE(ct.CloseBox->Visible());
  EXPECT_TRUE(ct.ScaleBox->Visible());
  EXPECT_FALSE(ct.ToolBox->Visible());
  // The resize box lies above the client's corner.
  EXPECT_GT(ct.ScaleBox->StackIndex(), ct.Client->StackIndex());

  // A toolbox strip under the title strip.
  ct.ToolBoxRePaint = false;
  ct.Design(50, 30, 11, 0, 3, 0xC0C0C0, 0, u"", 0, false, false, false, false, false, 20);
  EXPECT_EQ(Of(ct.Container), (Place{0, 0, 56, 67}));
  EXPECT_EQ(Of(ct.ToolBox), (Place{3, 14, 50, 20}));
  EXPECT_EQ(Of(ct.Client), (Place{3, 34, 50, 30}));
  EXPECT_TRUE(ct.ToolBox->Visible());
  EXPECT_TRUE(ct.ToolBoxRePaint);
  EXPECT_FALSE(ct.CloseBox->Visible());

  // No title strip: the client covers the frame, the boxes are hidden.
  ct.Design(640, 480, 0, 0, 0, 0xC0C0C0, 0, u"", 0, true, true, false, false, false, -5);
  EXPECT_EQ(Of(ct.Container), (Place{0, 0, 640, 480}));
  EXPECT_EQ(Of(ct.Client), (Place{0, 0, 640, 480}));
  EXPECT_FALSE(ct.CloseBox->Visible());
  EXPECT_FALSE(ct.ScaleBox->Visible());
  EXPECT_EQ(ct.ToolBoxSize(), 0);

  // Sizes that leave no room still give a 1 x 1 client.
  ct.Design(-50, -50, 11, 0, 3, 0, 0, u"", 0, false, false, false, false, false, 0);
  EXPECT_EQ(ct.Client->Width(), 1);
  EXPECT_EQ(ct.Client->Height(), 1);
}

TEST(ToolContainer, PaintingFillsInsideAndDrawsTheBorder) {
  platform::PictureBoxForm form;
  ToolContainer ct;
  ct.Connect(form);
  DesignDocumentLike(ct, 20, 10);
  const PictureBox& c = *ct.Container;
  EXPECT_EQ(c.Pixel(0, 0) & 0xFFFFFF, 0xABABABu);  // application workspace border
  EXPECT_EQ(c.Pixel(c.Width() - 1, c.Height() - 1) & 0xFFFFFF, 0xABABABu);
  EXPECT_EQ(c.Pixel(1, 1) & 0xFFFFFF, 0xC0C0C0u);
  ct.SetContainerBorder(0x0000FF);  // toolkit red
  EXPECT_EQ(c.Pixel(5, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(ct.WindowBorder(), 0x0000FFu);
  ct.SetContainerCaption(u"新しい題");
  EXPECT_EQ(ct.WindowTitle(), u"新しい題");
  EXPECT_EQ(c.font.name, u"ＭＳ ゴシック");
  EXPECT_EQ(c.font.size, 8);  // 15 x 11 / 20, rounded
  EXPECT_DOUBLE_EQ(ct.CloseBox->font.size, 8.25);
  EXPECT_TRUE(ct.CloseBox->font.bold);
}

TEST(ToolContainer, ClampSize) {
  ToolContainer ct;  // WindowSpace 3, ControlSize 11
  const struct { int32_t maxW, maxH, minW, minH, w, h, outW, outH; } cases[] = {
      {0, 0, 0, 0, 10, 10, 40, 40},        // the 40 x 40 floor
      {0, 0, 20, 20, 30, 30, 40, 40},      // wins over smaller minima
      {50, 0, 64, 0, 100, 100, 64, 100},   // a minimum wins over a maximum
      {200, 150, 0, 0, 500, 500, 200, 150},
      {0, 0, 0, 0, 300, 45, 300, 45},
      {0, 0, 0, 0, INT32_MIN, INT32_MIN, 40, 40},
  };
  for (const auto& c : cases) {
    ct.MaxWidth = c.maxW;
    ct.MaxHeight = c.maxH;
    ct.MinWidth = c.minW;
    ct.MinHeight = c.minH;
    int32_t w = c.w, h = c.h;
    ct.ClampSize(w, h);
    EXPECT_EQ(w, c.outW) << c.w;
    EXPECT_EQ(h, c.outH) << c.h;
  }
}

TEST(ToolContainer, FlagsFromTheBoxes) {
  platform::PictureBoxForm form;
  ToolContainer ct;
  ct.Connect(form);
  DesignDocumentLike(ct, 50, 50);
  ct.ClientRePaint = ct.ToolBoxRePaint = ct.ContainerActive = false;
  ct.Client->FirePaint();
  EXPECT_TRUE(ct.ClientRePaint);
  ct.ToolBox->FirePaint();
  EXPECT_TRUE(ct.ToolBoxRePaint);
  for (PictureBox* b : {ct.Client, ct.ToolBox, ct.CloseBox, ct.ScaleBox, ct.Container}) {
    ct.ContainerActive = false;
    b->FireMouseDown(1, 0, 1, 1);
    b->FireMouseUp(1, 0, 1, 1);
    EXPECT_TRUE(ct.ContainerActive) << std::string(b->Name().begin(), b->Name().end());
  }
}

TEST(ToolContainer, CloseBoxHidesOnlyWhenEnabled) {
  platform::PictureBoxForm form;
  for (bool enabled : {false, true}) {
    ToolContainer ct;
    ct.Connect(form);
    DesignDocumentLike(ct, 50, 50, enabled);
    ct.Container->SetVisible(true);
    ct.CloseBox->FireMouseDown(1, 0, 2, 2);
    ct.CloseBox->FireClick();
    EXPECT_TRUE(ct.ContainerHide);
    EXPECT_TRUE(ct.ContainerActive);
    EXPECT_EQ(ct.Container->Visible(), !enabled);
  }
}

class ToolContainerDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts far from the last (the window drag is process-wide).
    static uint32_t start = 1000;
    start += 100000;
    clock.ms = start;
    form.ScaleWidth = 400;
    form.ScaleHeight = 300;
    form.ScreenX = 100;
    form.ScreenY = 50;
    ct.Connect(form);
  }
  test::FakeClock clock;
  platform::PictureBoxForm form;
  ToolContainer ct;
};

TEST_F(ToolContainerDrag, MovingNeverGoesAboveTheOwnersTop) {
  DesignDocumentLike(ct, 100, 80);  // 108 x 99 at (0, 0)
  ct.Container->Move(50, 40, 108, 99);
  PictureBox& c = *ct.Container;
  c.FireMouseDown(1, 0, 10, 5);
  EXPECT_EQ(ct.DragMode(), 2);
  clock.Advance(25);
  c.FireMouseMove(1, 0, 10 - 80, 5 - 70);  // left and up, past both edges
  EXPECT_EQ(c.Left(), -30);  // partly off the left edge
  EXPECT_EQ(c.Top(), 0);     // never above the top
  clock.Advance(25);
  c.FireMouseMove(1, 0, 10 + 400, 5 + 300);  // right and down, past both edges
  EXPECT_GT(c.Left() + c.Width(), 400);
  EXPECT_GT(c.Top() + c.Height(), 300);
  c.FireMouseUp(1, 0, 0, 0);
  EXPECT_EQ(ct.DragMode(), 0);
  const Place after = Of(&c);
  clock.Advance(25);
  c.FireMouseMove(1, 0, 50, 50);  // no drag: nothing
  EXPECT_EQ(Of(&c), after);
}

TEST_F(ToolContainerDrag, MovingInsideKeepsTheFrameInTheOwner) {
  DesignDocumentLike(ct, 100, 80, false, true);
  ct.Container->Move(50, 40, 108, 99);
  PictureBox& c = *ct.Container;
  c.FireMouseDown(1, 0, 10, 5);
  clock.Advance(25);
  c.FireMouseMove(1, 0, 10 + 500, 5 + 500);
  EXPECT_EQ(c.Left(), 400 - 108);
  EXPECT_EQ(c.Top(), 300 - 99);
  clock.Advance(25);
  c.FireMouseMove(1, 0, -900, -900);
  EXPECT_EQ(c.Left(), 0);
  EXPECT_EQ(c.Top(), 0);
  c.FireMouseUp(1, 0, 0, 0);
}

TEST_F(ToolContainerDrag, ResizeStepsAreThrottledAndClamped) {
  DesignDocumentLike(ct, 100, 80);
  PictureBox& s = *ct.ScaleBox;
  s.FireMouseDown(1, 0, 5, 5);
  EXPECT_EQ(ct.DragMode(), 1);
  ct.ClientRePaint = false;
  s.FireMouseMove(1, 0, 15, 25);  // +10, +20
  EXPECT_EQ(Of(ct.Container), (Place{0, 0, 118, 119}));
  EXPECT_EQ(Of(ct.Client), (Place{4, 15, 110, 100}));
  EXPECT_EQ(Of(ct.ScaleBox), (Place{103, 104, 11, 11}));
  EXPECT_TRUE(ct.ClientRePaint);
  EXPECT_TRUE(ct.ToolBoxRePaint);
  clock.Advance(19);
  s.FireMouseMove(1, 0, 25, 25);  // within 20 ms: dropped, not applied later
  EXPECT_EQ(ct.Container->Width(), 118);
  clock.Advance(1);
  s.FireMouseMove(1, 0, -500, -500);  // shrink below the floor
  EXPECT_EQ(ct.Container->Width(), 40);
  EXPECT_EQ(ct.Container->Height(), 40);
  s.FireMouseUp(1, 0, 0, 0);
  EXPECT_EQ(ct.DragMode(), 0);
  clock.Advance(50);
  s.FireMouseMove(1, 0, 100, 100);  // no drag: nothing
  EXPECT_EQ(ct.Container->Width(), 40);
}

TEST_F(ToolContainerDrag, ResizeWaitsWhileThePointerIsBeyondTheOwner) {
  DesignDocumentLike(ct, 100, 80);  // resize box at (93, 84), screen (193, 134)
  PictureBox& s = *ct.ScaleBox;
  s.FireMouseDown(1, 0, 5, 5);
  s.FireMouseMove(1, 0, 400 - 93, 5);  // screen x 500 = owner's right edge
  EXPECT_EQ(ct.Container->Width(), 108);
  s.FireMouseMove(1, 0, 5, 300 - 84);  // screen y 350 = owner's bottom edge
  EXPECT_EQ(ct.Container->Height(), 99);
  s.FireMouseMove(1, 0, 400 - 94, 5);  // back inside
  EXPECT_EQ(ct.Container->Width(), 108 + 400 - 94 - 5);
}

}  // namespace
}  // namespace tw
