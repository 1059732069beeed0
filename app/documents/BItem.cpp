#include "documents/BItem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "engine/spLibInput.h"
#include "platform/gdi.h"
#include "util/CApi.h"
#include "util/numbers.h"

namespace tw {
namespace {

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
int32_t IntDiv(int64_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(a / b, INT32_MIN, INT32_MAX));
}

struct FrameDesign {
  int32_t key;
  const char16_t* title;
  int32_t width, height;
  bool fixedSize;  // the size ignores the saved record
  bool visibleScale;
  int32_t toolBoxSize;
};

constexpr FrameDesign kDesigns[] = {
    {kItemColor, u"カラー", 140, 70, false, true, 0},
    {kItemColorPalette, u"カラーパレット", 165, 165, false, true, 18},
    {kItemTools, u"ツール", 128, 224, true, false, 0},
    {kItemGradation, u"グラデーションパレット", 160, 160, false, true, 0},
    {kItemBrushSize, u"ブラシサイズ", 120, 72, true, false, 0},
    {kItemHistory, u"ヒストリー", 72, 130, false, true, 0},
    {kItemRealSize, u"実寸表示", 160, 160, false, true, 12},
    {kItemToolGrid, u"ツールグリッド", 120, 72, true, false, 0},
    {kItemFileViewer, u"ファイルビューア", 320, 240, false, true, 30},
    {kItemAnimation, u"アニメーション", 480, 300, false, true, 0},
};

const FrameDesign* DesignOf(int32_t key) {
  for (const FrameDesign& d : kDesigns)
    if (d.key == key) return &d;
  return nullptr;
}

// The key's saved record, or nullptr for a key outside the table.
ItemSetting* Record(int32_t key) {
  if (key < 0 || key >= kItemCount) return nullptr;
  return &AppConfig.Items[static_cast<size_t>(key)];
}

// Sizes the record's list to 0..count and fills entry i with values(i).
template <class F>
void FillData(ItemSetting& r, int32_t count, F values) {
  r.DataCount = count;
  r.Data.Resize(0, count);
  for (int32_t i = 0; i < count; ++i) *r.Data.At(i) = values(i);
}

std::u16string Decimal(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---------------------------------------------------------------- life

BItem::BItem() {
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
  UnConnect();
  if (Client != nullptr && ct.Client == Client) Client->RemoveListener(client_listener_);
  if (ToolBox != nullptr && ct.ToolBox == ToolBox) ToolBox->RemoveListener(toolbox_listener_);
  ToolBox = nullptr;
  Client = nullptr;
  ct.UnConnect();
}

CtwBBI& BItem::Image() {
  if (g.GetBBIHandle() == nullptr || g.Width() <= 0 || g.Height() <= 0) g.CreateBBI(1, 1, 0);
  return g;
}

// ---------------------------------------------------------------- frame

void BItem::Connect(int32_t key) { Key = key; }

void BItem::UnConnect() {
  if (ct.Container == nullptr) return;
  ItemSetting* r = Record(Key);
  if (r == nullptr) return;
  r->Left = NearestInt(ct.Container->LeftTwips());
  r->Top = NearestInt(ct.Container->TopTwips());
  if (Client != nullptr) {
    r->Width = NearestInt(Client->ScaleWidth());
    r->Height = NearestInt(Client->ScaleHeight());
  }
  r->Visible = ct.Container->Visible();
  r->Key = Key;
}

void BItem::Show() {
  ItemSetting* r = Record(Key);
  const FrameDesign* d = DesignOf(Key);
  if (r == nullptr || (d == nullptr && Key != kItemMoira)) return;
  if (d != nullptr) {
    int32_t w = d->width, h = d->height;
    if (!d->fixedSize) {
      if (r->Width != 0) w = r->Width;
      if (r->Height != 0) h = r->Height;
    }
    ct.Design(w, h, kControlSize, platform::kSysButtonFace, kWindowSpace, kWindowColor,
              kWindowBorder, d->title, kTitleColor, true, d->visibleScale, true, true, true,
              d->toolBoxSize);
    if (d->toolBoxSize > 0 && ToolBox != nullptr) ToolBox->SetBackColor(kStripColor);
    switch (Key) {
      case kItemColorPalette:
        r->DataCount = kPaletteCells;
        r->Data.Resize(0, kPaletteCells);
        break;
      case kItemTools:
        if (r->DataCount == 0) FillData(*r, 100, [](int32_t i) { return Decimal(i); });
        break;
      case kItemGradation:
        if (r->DataCount == 0) {
          static constexpr int32_t kCorners[4] = {0xFFFFFF, 0xFF0000, 0x808080, 0};
          FillData(*r, 4, [](int32_t i) { return Decimal(kCorners[i]); });
        }
        ct.MinWidth = 64;
        ct.MinHeight = 80;
        break;
      case kItemBrushSize:
        BuildBrushSheet();
        break;
      case kItemRealSize:
        SetZoom(AppConfig.ItemZoom);
        ct.SetContainerCaption(ZoomCaption());
        break;
      default:
        break;
    }
  }
  if (ct.Container != nullptr) {
    ct.Container->Move(r->Left, r->Top, ct.Container->Width(), ct.Container->Height());
    ct.Container->SetVisible(true);
    ct.Container->ZOrder(0);
  }
  if (Client != nullptr) Client->SetVisible(true);
}

bool BItem::RepaintOnMessage(int32_t msg) const {
  static constexpr struct {
    int32_t bit, key;
  } kRepaints[] = {{kItemMessageColor, kItemColor},
                   {kItemMessageTool, kItemTools},
                   {kItemMessageToolSize, kItemBrushSize},
                   {kItemMessageHistory, kItemHistory},
                   {kItemMessageRealSize, kItemRealSize}};
  for (const auto& p : kRepaints)
    if ((msg & p.bit) != 0 && Key == p.key) return true;
  return false;
}

void BItem::Poll(int32_t msg) {
  if (RepaintOnMessage(msg)) ct.ClientRePaint = true;
  if (ct.ClientRePaint) {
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
    UnConnect();
  }
}

// ---------------------------------------------------------------- dispatch

void BItem::Paint() {
  if (ct.Container == nullptr || !ct.Container->Visible()) return;
  switch (Key) {
    case kItemHistory:
      SetupHistory();
      break;
    case kItemRealSize:
      SetupView();
      break;
    case kItemFileViewer:
      SetupFileViewer();
      break;
    case kItemTools:
      SetupToolPalette();
      break;
    case kItemGradation:
      SetupEdit();
      break;
    case kItemBrushSize:
      SetupBlushSize();
      break;
    case kItemColor:
      SetupColor();
      break;
    case kItemColorPalette:
      SetupColorPalette();
      break;
    default:
      break;
  }
}

void BItem::PaintToolBox() {
  switch (Key) {
    case kItemRealSize:
      PaintViewToolBox();
      break;
    case kItemFileViewer:
      PaintViewerToolBox();
      break;
    case kItemColorPalette:
      PaintPaletteToolBox();
      break;
    default:
      break;
  }
}

void BItem::ToolBox_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  (void)Shift;
  switch (Key) {
    case kItemRealSize:
      ViewToolBoxDown(Button, X, Y);
      break;
    case kItemFileViewer:
      ViewerToolBoxDown(Button, X, Y);
      break;
    case kItemColorPalette:
      PaletteToolBox_MouseDown(Button, X, Y);
      break;
    default:
      break;
  }
}

void BItem::DoEfects() {
  switch (Key) {
    case kItemHistory:
      if (mL == 1) DoHistory();
      break;
    case kItemRealSize:
      if (mL != 0) {
        if (mS == kAltAlone) {
          Spoit(mL);
        } else {
          Hand(mL);
        }
      }
      if (mR != 0) Spoit(mR);
      if (mM != 0) Hand(mM);
      break;
    case kItemFileViewer:
      if (mL != 0) {
        if (mS == kAltAlone) {
          SpoitB(mL);
        } else {
          Hand(mL);
        }
      }
      if (mR != 0) SpoitB(mR);
      if (mM != 0) Hand(mM);
      break;
    case kItemTools:
      if (mL == 1) DoTools();
      break;
    case kItemGradation:
      if (mL != 0) DoEdit();
      break;
    case kItemBrushSize:
      if (mL == 1) DoBrushSize();
      break;
    case kItemColor:
      if (mL != 0) DoColor(mL);
      break;
    case kItemColorPalette:
      if (mL == 1 || mR == 1) DoColorPalette();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- mouse

void BItem::StepMousePhase() {
  for (int32_t* phase : {&mL, &mR, &mM}) {
    if (*phase < 0) {
      *phase = 0;
    } else if (*phase > 0 && *phase < INT32_MAX) {
      ++*phase;
    }
  }
}

void BItem::Client_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  StepMousePhase();
  switch (Button) {
    case kButtonLeft:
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
  if (z == 0) return;
  mx = IntDiv(NearestInt((static_cast<double>(X) - GetViewX()) * 100), z);
  my = IntDiv(NearestInt((static_cast<double>(Y) - GetViewY()) * 100), z);
}

// ---------------------------------------------------------------- view

float BItem::Zoom() const { return zoom_ == 0 ? 100.0f : zoom_; }

void BItem::SetZoom(float value) { zoom_ = value; }

void BItem::SetCX(float value) {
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
  switch (Key) {
    case kItemRealSize: {
      const BWork* doc = TheApp().Act();
      if (doc == nullptr) return 0;
      return NearestInt(static_cast<double>(doc->b.Width()) * Zoom() / 100);
    }
    case kItemFileViewer:
      return NearestInt(static_cast<double>(g.Width()) * Zoom() / 100);
    default:
      return GetClientWidth();
  }
}

int32_t BItem::GetViewHeight() const {
  switch (Key) {
    case kItemRealSize: {
      const BWork* doc = TheApp().Act();
      if (doc == nullptr) return 0;
      return NearestInt(static_cast<double>(doc->b.Height()) * Zoom() / 100);
    }
    case kItemFileViewer:
      return NearestInt(static_cast<double>(g.Height()) * Zoom() / 100);
    default:
      return GetClientHeight();
  }
}

float BItem::GetScrollRangeX() const { return static_cast<float>(GetViewWidth()) / 2; }

float BItem::GetScrollRangeY() const { return static_cast<float>(GetViewHeight()) / 2; }

int32_t BItem::GetViewX() const {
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
  if (Panning) return;
  const uint32_t now = static_cast<uint32_t>(ApiTime::GetTime());
  const float t = static_cast<float>(static_cast<int32_t>(now));
  if (flopM == 1) {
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
    if (rx > 0) SetCX(PanCX - (static_cast<float>(spLibInput::MouseX) - PanMouseX) / rx);
    if (ry > 0) SetCY(PanCY - (static_cast<float>(spLibInput::MouseY) - PanMouseY) / ry);
    // The step shows at once; the toolkit's own loop delivers what is pending.
    Paint();
    Panning = false;
  }
  PanTime = t;
  pan_clock_ = now;
}

void BItem::SetMousePointer(int32_t Index) {
  if (Client == nullptr) return;
  if (Index == -1) {
    Client->SetDefaultPointer();
  } else if (Index >= 0 && Index <= 3) {
    Client->SetCustomPointer(TheApp().CurImage(Index));
  }
}

}  // namespace tw
