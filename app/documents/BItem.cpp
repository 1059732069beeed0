/*
 * Runs the tool windows: one class serves the kinds listed in kKinds, and the item key picks the
 * row whose sizes and functions are used. Connect has to set the key before Show, which does
 * nothing for a key without a row. Show designs the frame from the row and the saved record, Poll
 * turns messages and frame flags into painting, and UnConnect writes position, size and visibility
 * back to AppConfig. Mouse events step the button phases mL, mR and mM, map the pointer to mx and
 * my, and then run the row's mouse function. That mapping uses the zoom and the view offset, which
 * Hand changes by panning.
 */
#include "documents/BItem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "engine/spLibInput.h"
#include "platform/gdi.h"
#include "util/text_helpers.h"
#include "util/CApi.h"
#include "util/numbers.h"

namespace tw {
namespace {

// Added to the Shift value at a left press, so Alt with Space gives 12 and no longer equals
// kAltAlone.
constexpr int32_t kSpaceBit = 8;
constexpr int32_t kAltAlone = 4;

// Look shared by every tool window frame.
constexpr int32_t kControlSize = 11;
constexpr int32_t kWindowSpace = 2;
constexpr uint32_t kWindowColor = 0xC0C0C0;
constexpr uint32_t kWindowBorder = 0xA0A0A0;
constexpr uint32_t kTitleColor = 0xFFFFFF;
constexpr uint32_t kStripColor = 0xE0E0E0;
// At most one pan step in this many milliseconds.
constexpr uint32_t kPanInterval = 50;

// a \ b truncating toward zero, held within 32 bits; b is not 0.
int32_t IntDiv(int64_t a, int64_t b) { return ClampToInt(a / b); }

// The key's saved record, or nullptr for a key outside the table.
ItemSetting* Record(int32_t key) {
  // The bounds are those of AppConfig.Items, 0 to 99; callers must test for nullptr before using
  // the record.
  if (key < 0 || key >= kItemCount) return nullptr;
  return &AppConfig.Items[static_cast<size_t>(key)];
}

// Sizes the record's list to 0..count and fills entry i with values(i).
template <class F>
void FillData(ItemSetting& r, int32_t count, F values) {
  r.DataCount = count;
  // The upper bound is inclusive, so a count of 4 gives five entries, 0 to 4. The loop fills 0 to
  // 3; entry 4 is outside DataCount and keeps its old text, or stays empty when new.
  r.Data.Resize(0, count);
  for (int32_t i = 0; i < count; ++i) *r.Data.At(i) = values(i);
}

// What the view geometry of a window measures: its client, the active
// document's image or the window's own image g.
enum class ItemView { Client, Document, Own };

// One kind of tool window: its frame, the message bit that repaints it,
// and the members that design, draw and answer it. A null member does
// nothing for the kind.
struct ItemKind {
  // Show and the dispatch functions find the row by this key, so it must be unique in kKinds:
  // KindOf stops at the first match.
  int32_t key;
  const char16_t* title;  // nullptr: a bare frame, not designed
  int32_t width, height;
  bool fixedSize;  // the size ignores the saved record
  bool visibleScale;
  int32_t toolBoxSize;
  // Tested with a bitwise and against the message; 0 means no message repaints the kind, which
  // then relies on ct.ClientRePaint.
  int32_t repaintBit;
  ItemView view;
  // After the frame's design, with the key's record.
  void (*design)(BItem&, ItemSetting&);
  void (BItem::*paint)();
  void (BItem::*paintToolBox)();
  void (BItem::*toolBoxDown)(int16_t Button, float X, float Y);
  // A mouse event, with the phases and pointer already stepped.
  void (*mouse)(BItem&);
};

// The view windows: Alt with the left button or the right button picks
// a colour, the left or middle button pans.
template <void (BItem::*Pick)(int32_t)>
void ViewMouse(BItem& i) {
  if (i.mL != 0) {
    // An exact comparison: Alt together with Shift, Ctrl or Space pans instead of picking. mS is
    // taken at the press, so letting go of Alt during the drag does not change the action.
    if (i.mS == kAltAlone) {
      (i.*Pick)(i.mL);
    } else {
      i.Hand(i.mL);
    }
  }
  // The phase is passed on, so the pick function can tell the press (1), the drag (above 1) and
  // the release (below 0) apart.
  if (i.mR != 0) (i.*Pick)(i.mR);
  if (i.mM != 0) i.Hand(i.mM);
}

constexpr ItemKind kKinds[] = {
    {kItemColor, u"カラー", 140, 70, false, true, 0, kItemMessageColor, ItemView::Client,
     nullptr, &BItem::SetupColor, nullptr, nullptr,
     [](BItem& i) { if (i.mL != 0) i.DoColor(i.mL); }},
    {kItemColorPalette, u"カラーパレット", 165, 165, false, true, 18, 0, ItemView::Client,
     [](BItem&, ItemSetting& r) {
       r.DataCount = kPaletteCells;
       // Keeps the cells already saved and only adds what is missing; filling in the colours is
       // not done here.
       r.Data.Resize(0, kPaletteCells);
     },
     &BItem::SetupColorPalette, &BItem::PaintPaletteToolBox, &BItem::PaletteToolBox_MouseDown,
     [](BItem& i) { if (i.mL == 1 || i.mR == 1) i.DoColorPalette(); }},
    {kItemTools, u"ツール", 128, 224, true, false, 0, kItemMessageTool, ItemView::Client,
     [](BItem&, ItemSetting& r) {
       // Filled only while the record has no data, so a saved tool list survives; the first list
       // is the numbers 0 to 99 in order.
       if (r.DataCount == 0) FillData(r, 100, [](int32_t i) { return DecimalText(i); });
     },
     &BItem::SetupToolPalette, nullptr, nullptr,
     [](BItem& i) { if (i.mL == 1) i.DoTools(); }},
    {kItemGradation, u"グラデーションパレット", 160, 160, false, true, 0, 0, ItemView::Client,
     [](BItem& i, ItemSetting& r) {
       // The four starting colours are written only to an empty record, as decimal text: 0xFF0000
       // is stored as 16711680.
       if (r.DataCount == 0) {
         static constexpr int32_t kCorners[4] = {0xFFFFFF, 0xFF0000, 0x808080, 0};
         FillData(r, 4, [](int32_t c) { return DecimalText(kCorners[c]); });
       }
       i.ct.MinWidth = 64;
       i.ct.MinHeight = 80;
     },
     &BItem::SetupEdit, nullptr, nullptr,
     [](BItem& i) { if (i.mL != 0) i.DoEdit(); }},
    {kItemBrushSize, u"ブラシサイズ", 120, 72, true, false, 0, kItemMessageToolSize,
     ItemView::Client, [](BItem& i, ItemSetting&) { i.BuildBrushSheet(); },
     &BItem::SetupBlushSize, nullptr, nullptr,
     [](BItem& i) { if (i.mL == 1) i.DoBrushSize(); }},
    {kItemHistory, u"ヒストリー", 72, 130, false, true, 0, kItemMessageHistory, ItemView::Client,
     nullptr, &BItem::SetupHistory, nullptr, nullptr,
     [](BItem& i) { if (i.mL == 1) i.DoHistory(); }},
    {kItemRealSize, u"実寸表示", 160, 160, false, true, 12, kItemMessageRealSize,
     ItemView::Document,
     [](BItem& i, ItemSetting&) {
       // The zoom must be set before the caption is made from it. A saved zoom of 0 counts as 100
       // percent through Zoom().
       i.SetZoom(AppConfig.ItemZoom);
       i.ct.SetContainerCaption(i.ZoomCaption());
     },
     &BItem::SetupView, &BItem::PaintViewToolBox, &BItem::ViewToolBoxDown,
     ViewMouse<&BItem::Spoit>},
    {kItemFileViewer, u"ファイルビューア", 320, 240, false, true, 30, 0, ItemView::Own,
     nullptr, &BItem::SetupFileViewer, &BItem::PaintViewerToolBox, &BItem::ViewerToolBoxDown,
     ViewMouse<&BItem::SpoitB>},
    // Empty frames: they draw nothing and take no mouse action; 31 is not
    // even designed.
    {kItemToolGrid, u"ツールグリッド", 120, 72, true, false, 0, 0, ItemView::Client,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {kItemAnimation, u"アニメーション", 480, 300, false, true, 0, 0, ItemView::Client,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {kItemMoira, nullptr, 0, 0, false, false, 0, 0, ItemView::Client,
     nullptr, nullptr, nullptr, nullptr, nullptr},
};

const ItemKind* KindOf(int32_t key) {
  for (const ItemKind& k : kKinds)
    if (k.key == key) return &k;
  return nullptr;
}

// The image a view of an image shows: the active document's (nullptr
// without one) or the window's own.
const CtwBBI* ViewedImage(const BItem& item, ItemView view) {
  // The pointer is borrowed from the window or the document and is not to be deleted or kept. The
  // window's own image is never nullptr here, though it may still be empty.
  if (view == ItemView::Own) return &item.g;
  const BWork* doc = TheApp().Act();
  return doc == nullptr ? nullptr : &doc->b;
}

}  // namespace

// ---------------------------------------------------------------- life

BItem::BItem() {
  // Must come first: the client and toolbox pictures are taken from ct on the next lines.
  ct.Connect(TheApp().Form());
  Client = ct.Client;
  ToolBox = ct.ToolBox;
  if (Client != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t b, int16_t s, float x, float y) { Client_MouseDown(b, s, x, y); };
    e.MouseMove = [this](int16_t b, int16_t s, float x, float y) { Client_MouseMove(b, s, x, y); };
    e.MouseUp = [this](int16_t b, int16_t s, float x, float y) { Client_MouseUp(b, s, x, y); };
    client_listener_ = Client->AddListener(std::move(e));
    // The face colour: the client's first pixel, from window colour order.
    Client->AutoRedraw = true;
    // 0xFFFFFFFF is what GetPixel returns on failure; FaceColor then keeps its earlier value.
    // AutoRedraw is on just for this reading.
    const uint32_t bgr = platform::GetPixel(Client->hDC(), 0, 0);
    if (bgr != 0xFFFFFFFFu) FaceColor = ApiMath::Math_FlipColor(static_cast<int32_t>(bgr));
    Client->AutoRedraw = false;
  }
  if (ToolBox != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t b, int16_t s, float x, float y) {
      ToolBox_MouseDown(b, s, x, y);
    };
    toolbox_listener_ = ToolBox->AddListener(std::move(e));
  }
}

BItem::~BItem() {
  // Saves the window's state while Client is still set; once it is nullptr, width and height would
  // not be recorded.
  UnConnect();
  // A listener is removed only if ct still holds the very picture it was added to. The listeners
  // capture this, so they have to go before the object does.
  if (Client != nullptr && ct.Client == Client) Client->RemoveListener(client_listener_);
  if (ToolBox != nullptr && ct.ToolBox == ToolBox) ToolBox->RemoveListener(toolbox_listener_);
  ToolBox = nullptr;
  Client = nullptr;
  ct.UnConnect();
}

CtwBBI& BItem::Image() {
  // Gives callers an image of at least 1 by 1 pixel, created on first use or when the present one
  // has no area.
  if (g.GetBBIHandle() == nullptr || g.Width() <= 0 || g.Height() <= 0) g.CreateBBI(1, 1, 0);
  return g;
}

// ---------------------------------------------------------------- frame

void BItem::Connect(int32_t key) { Key = key; }

// For paint functions that need the active document: nullptr tells them to stop, and without a
// document the client has already been cleared.
BWork* BItem::DocumentToDraw() {
  if (Client == nullptr) return nullptr;
  BWork* doc = TheApp().Act();
  if (doc == nullptr) Client->Cls();
  return doc;
}

// Records the state and releases nothing, so Poll can call it on hiding and the destructor again
// later. Without a container or a valid key the record stays as it was.
void BItem::UnConnect() {
  if (ct.Container == nullptr) return;
  ItemSetting* r = Record(Key);
  if (r == nullptr) return;
  r->Left = NearestInt(ct.Container->LeftTwips());
  r->Top = NearestInt(ct.Container->TopTwips());
  if (Client != nullptr) {
    // The client's inner size is saved, not the frame's, because Show hands these two numbers to
    // ct.Design as the client size.
    r->Width = NearestInt(Client->ScaleWidth());
    r->Height = NearestInt(Client->ScaleHeight());
  }
  r->Visible = ct.Container->Visible();
  r->Key = Key;
}

void BItem::Show() {
  ItemSetting* r = Record(Key);
  const ItemKind* k = KindOf(Key);
  if (r == nullptr || k == nullptr) return;
  if (k->title != nullptr) {
    int32_t w = k->width, h = k->height;
    if (!k->fixedSize) {
      // Width and height are judged separately: a record of 200 by 0 for the colour window opens
      // at 200 by 70.
      if (r->Width != 0) w = r->Width;
      if (r->Height != 0) h = r->Height;
    }
    ct.Design(w, h, kControlSize, platform::kSysButtonFace, kWindowSpace, kWindowColor,
              kWindowBorder, k->title, kTitleColor, true, k->visibleScale, true, true, true,
              k->toolBoxSize);
    if (k->toolBoxSize > 0 && ToolBox != nullptr) ToolBox->SetBackColor(kStripColor);
    // Runs after ct.Design, as the design functions may change ct, such as its least size or
    // caption.
    if (k->design != nullptr) k->design(*this, *r);
  }
  if (ct.Container != nullptr) {
    // Only the position comes from the record; passing the container's own width and height back
    // leaves its size alone.
    ct.Container->Move(r->Left, r->Top, ct.Container->Width(), ct.Container->Height());
    ct.Container->SetVisible(true);
    ct.Container->ZOrder(0);
  }
  if (Client != nullptr) Client->SetVisible(true);
}

bool BItem::RepaintOnMessage(int32_t msg) const {
  const ItemKind* k = KindOf(Key);
  return k != nullptr && (msg & k->repaintBit) != 0;
}

void BItem::Poll(int32_t msg) {
  if (RepaintOnMessage(msg)) ct.ClientRePaint = true;
  if (ct.ClientRePaint) {
    // Cleared before painting, so a request raised while Paint runs is kept for the next poll. The
    // toolbox flag works the same way.
    ct.ClientRePaint = false;
    Paint();
  }
  if (ct.ToolBoxRePaint) {
    ct.ToolBoxRePaint = false;
    PaintToolBox();
  }
  if (ct.ContainerActive) {
    ct.ContainerActive = false;
    if (ct.Container != nullptr) ct.Container->ZOrder(0);
  }
  if (ct.ContainerHide) {
    ct.ContainerHide = false;
    // Saves the state at the time of hiding, including the visibility the container reports.
    UnConnect();
  }
}

// ---------------------------------------------------------------- dispatch

void BItem::Paint() {
  // A hidden window draws nothing, and the request that Poll has already cleared is not repeated
  // by this function.
  if (ct.Container == nullptr || !ct.Container->Visible()) return;
  const ItemKind* k = KindOf(Key);
  if (k != nullptr && k->paint != nullptr) (this->*k->paint)();
}

void BItem::PaintToolBox() {
  const ItemKind* k = KindOf(Key);
  if (k != nullptr && k->paintToolBox != nullptr) (this->*k->paintToolBox)();
}

void BItem::ToolBox_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  (void)Shift;
  const ItemKind* k = KindOf(Key);
  if (k != nullptr && k->toolBoxDown != nullptr) (this->*k->toolBoxDown)(Button, X, Y);
}

void BItem::DoEfects() {
  const ItemKind* k = KindOf(Key);
  if (k != nullptr && k->mouse != nullptr) k->mouse(*this);
}

// ---------------------------------------------------------------- mouse

void BItem::StepMousePhase() {
  for (int32_t* phase : {&mL, &mR, &mM}) {
    // A negative phase marks a release and lasts for one event. Press, two moves and release give
    // 1, 2, 3 and -4; the next event sets 0. The upper limit keeps a very long drag from
    // overflowing.
    if (*phase < 0) {
      *phase = 0;
    } else if (*phase > 0 && *phase < INT32_MAX) {
      ++*phase;
    }
  }
}

void BItem::Client_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  // Stepping first turns a release left by the previous event into 0, so it cannot block this
  // press.
  StepMousePhase();
  switch (Button) {
    case kButtonLeft:
      // One button at a time: a second press during a drag is dropped without any action, while
      // the held button's phase has still moved on by one.
      if (mR != 0 || mM != 0) return;
      mL = 1;
      mS = (spLibInput::KeySpace != 0 ? kSpaceBit : 0) | Shift;
      break;
    case kButtonRight:
      if (mL != 0 || mM != 0) return;
      mR = 1;
      break;
    case kButtonMiddle:
      if (mL != 0 || mR != 0) return;
      mM = 1;
      break;
    default:
      return;
  }
  MapMouseToItem(X, Y);
  DoEfects();
}

void BItem::Client_MouseMove(int16_t Button, int16_t Shift, float X, float Y) {
  (void)Button, (void)Shift;
  StepMousePhase();
  MapMouseToItem(X, Y);
  DoEfects();
}

void BItem::Client_MouseUp(int16_t Button, int16_t Shift, float X, float Y) {
  (void)Shift;
  StepMousePhase();
  MapMouseToItem(X, Y);
  switch (Button) {
    case kButtonLeft:
      // The phase was stepped just before, so a click without moves gives 1 and then -2. A button
      // that was not held stays at 0, as -0 is 0.
      mL = -mL;
      break;
    case kButtonRight:
      mR = -mR;
      break;
    case kButtonMiddle:
      mM = -mM;
      break;
    default:
      break;
  }
  DoEfects();
}

void BItem::MapMouseToItem(float X, float Y) {
  // A zoom that rounds to 0 maps nothing.
  const int64_t z = NearestInt(Zoom());
  // Avoids dividing by zero; mx and my keep their last values. This concerns zooms such as 0.4,
  // since a stored 0 reads as 100.
  if (z == 0) return;
  // With a zoom of 200 and the view starting at 10, a pointer at 50 gives (50 - 10) * 100 / 200 =
  // 20.
  mx = IntDiv(NearestInt((static_cast<double>(X) - GetViewX()) * 100), z);
  my = IntDiv(NearestInt((static_cast<double>(Y) - GetViewY()) * 100), z);
}

// ---------------------------------------------------------------- view

float BItem::Zoom() const { return zoom_ == 0 ? 100.0f : zoom_; }

void BItem::SetZoom(float value) { zoom_ = value; }

void BItem::SetCX(float value) {
  // NaN has no order, so bounding cannot be relied on to catch it; it is replaced by 0, the
  // centred position.
  if (std::isnan(value)) value = 0;
  ApiMath::Math_Bound(value, -1.0f, 1.0f);
  cx_ = value;
}

void BItem::SetCY(float value) {
  if (std::isnan(value)) value = 0;
  ApiMath::Math_Bound(value, -1.0f, 1.0f);
  cy_ = value;
}

int32_t BItem::GetViewWidth() const {
  const ItemKind* k = KindOf(Key);
  if (k == nullptr || k->view == ItemView::Client) return GetClientWidth();
  const CtwBBI* b = ViewedImage(*this, k->view);
  // An image 300 wide at 50 percent measures 150. Without a document the width is 0, which also
  // makes the scroll range 0.
  return b == nullptr ? 0 : NearestInt(static_cast<double>(b->Width()) * Zoom() / 100);
}

int32_t BItem::GetViewHeight() const {
  const ItemKind* k = KindOf(Key);
  if (k == nullptr || k->view == ItemView::Client) return GetClientHeight();
  const CtwBBI* b = ViewedImage(*this, k->view);
  return b == nullptr ? 0 : NearestInt(static_cast<double>(b->Height()) * Zoom() / 100);
}

// Half the view, so an offset of 1 or -1 brings an edge of the image to the middle of the client.
float BItem::GetScrollRangeX() const { return static_cast<float>(GetViewWidth()) / 2; }

float BItem::GetScrollRangeY() const { return static_cast<float>(GetViewHeight()) / 2; }

int32_t BItem::GetViewX() const {
  // Centres the view, then shifts it by the offset. A client of 200 and a view of 400 give -100 at
  // offset 0, -300 at 1 and 100 at -1. Both halves are integer divisions.
  return NearestInt(-static_cast<double>(CX()) * GetScrollRangeX() + GetClientWidth() / 2 -
             GetViewWidth() / 2);
}

int32_t BItem::GetViewY() const {
  return NearestInt(-static_cast<double>(CY()) * GetScrollRangeY() + GetClientHeight() / 2 -
             GetViewHeight() / 2);
}

int32_t BItem::GetClientWidth() const {
  return Client == nullptr ? 0 : NearestInt(Client->ScaleWidth());
}

int32_t BItem::GetClientHeight() const {
  return Client == nullptr ? 0 : NearestInt(Client->ScaleHeight());
}

// ---------------------------------------------------------------- panning

void BItem::Hand(int32_t flopM) {
  // Set while Paint runs below; a mouse event delivered during that time must not start a second
  // step inside the first.
  if (Panning) return;
  const uint32_t now = static_cast<uint32_t>(ApiTime::GetTime());
  const float t = static_cast<float>(static_cast<int32_t>(now));
  if (flopM == 1) {
    // The offset and pointer at the press are the anchor. Later steps are measured from it and not
    // from the step before, so moves skipped by the time limit lose no distance.
    PanCX = CX();
    PanCY = CY();
    PanMouseX = static_cast<float>(spLibInput::MouseX);
    PanMouseY = static_cast<float>(spLibInput::MouseY);
    SetMousePointer(0);
  } else if (flopM <= 0) {
    SetMousePointer(-1);
  } else {
    // Measured on the wrapping counter, so a clock passing 2^31 or a
    // float too coarse to hold it never stops panning.
    if (now - pan_clock_ < kPanInterval) return;
    Panning = true;
    const float rx = GetScrollRangeX(), ry = GetScrollRangeY();
    // Dividing by the range makes the image follow the pointer: 50 to the right with a range of
    // 200 lowers the offset by 0.25, which moves the view 50 to the right. A range of 0 is
    // skipped, as it cannot be divided by.
    if (rx > 0) SetCX(PanCX - (static_cast<float>(spLibInput::MouseX) - PanMouseX) / rx);
    if (ry > 0) SetCY(PanCY - (static_cast<float>(spLibInput::MouseY) - PanMouseY) / ry);
    // The step shows at once; the toolkit's own loop delivers what is pending.
    Paint();
    Panning = false;
  }
  PanTime = t;
  // Also set at the press, so the first step comes 50 ms after it at the earliest. A move that
  // returned early leaves it unchanged.
  pan_clock_ = now;
}

void BItem::SetMousePointer(int32_t Index) {
  if (Client == nullptr) return;
  // -1 restores the default pointer, 0 to 3 choose one of the application's images, and other
  // numbers change nothing.
  if (Index == -1) {
    Client->SetDefaultPointer();
  } else if (Index >= 0 && Index <= 3) {
    Client->SetCustomPointer(TheApp().CurImage(Index));
  }
}

}  // namespace tw
