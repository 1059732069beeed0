/*
 * Shows an editable image in a scrollable, zoomable client area, keeps its undo pictures and turns
 * mouse events into tool actions. A mouse event updates the phase mL and the image position mx,
 * my, then DoEfects picks the eyedropper, the hand or the installed tool dispatcher. Painting runs
 * from SetupWork through SetupView and RePaint: margins, then image, then the overlay chosen by
 * the shared editing state. Undo storage is driven by the History callback, which stores whole or
 * partial copies of b in slots; a restore rebuilds b from the nearest whole copy and the later
 * parts.
 */
#include "documents/BWork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <limits>

#include "documents/AppConfig.h"
#include "documents/EditingState.h"
#include "documents/MainWindowPort.h"
#include "documents/StretchToBox.h"
#include "engine/spLibInput.h"
#include "image/BBIHeader.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIFunction.h"
#include "platform/dialogs.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

// Shared by all BWork objects and null until one is installed, so each use tests it first.
ToolDispatch* g_dispatch = nullptr;

// The lower bound also keeps zoom_ above zero, which MapMouseToImage relies on when it divides by
// it.
constexpr int32_t kZoomMin = 25;
constexpr int32_t kZoomMax = 1600;
constexpr uint32_t kWhite = 0xFFFFFF;
// Back colour of the zoom label showing the current zoom.
constexpr uint32_t kZoomLabelOn = 0x909090;
// Above any serial a slot gets, so it serves as the starting minimum in NextHistory and as "after
// the newest" in BackHistory.
constexpr int64_t kSerialEnd = std::numeric_limits<int64_t>::max();

// The number a caption starts with ("25%" gives 25); 0 without one.
int32_t LeadingNumber(std::u16string_view text) {
  int64_t v = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  // The loop stops once v reaches INT32_MAX, so one more digit still fits in 64 bits and a long
  // digit string ends up clamped instead of overflowing.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && v < INT32_MAX; ++i)
    v = v * 10 + (text[i] - u'0');
  return ClampToInt(v);
}

// The image to write into: im itself when nothing else holds it, else a
// fresh one in its place.
CtwBBI& OwnImage(std::shared_ptr<CtwBBI>& im) {
  // A shared image is replaced, not copied, so the caller gets an empty picture and must create it
  // at its size before drawing.
  if (im == nullptr || im.use_count() > 1) im = std::make_shared<CtwBBI>();
  return *im;
}

// A plain copy of a rectangle; nothing for an empty one.
void CopyRect(CtwBBI& dst, const CtwBBI& src, int32_t dx, int32_t dy, int32_t w, int32_t h,
              int32_t sx, int32_t sy) {
  if (w <= 0 || h <= 0) return;
  BBIFunction().BBIBlt(dst, src, dx, dy, w, h, sx, sy, 1.0f);
}

}  // namespace

void SetToolDispatch(ToolDispatch* dispatch) { g_dispatch = dispatch; }
ToolDispatch* InstalledToolDispatch() { return g_dispatch; }

// The history callback is set first and the slot table takes its size from the list's own
// capacity, so the list's slot numbers index it directly. SetZoom comes last because it paints,
// which needs the client connected.
BWork::BWork() {
  History.HistoryOperate = [this](int32_t slot, int32_t operation, const CRect* Dirt) {
    HistoryOperate(slot, operation, Dirt);
  };
  History.SetHistoryMaxCount(10);
  slots_.clear();
  slots_.resize(static_cast<size_t>(History.HistoryMaxCount()));
  BindDialog();
  ct.Connect(TheApp().Form());
  client_ = ct.Client;
  if (client_ != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t b, int16_t s, float x, float y) { ClientMouseDown(b, s, x, y); };
    e.MouseMove = [this](int16_t b, int16_t s, float x, float y) { ClientMouseMove(b, s, x, y); };
    e.MouseUp = [this](int16_t b, int16_t s, float x, float y) { ClientMouseUp(b, s, x, y); };
    client_listener_ = client_->AddListener(std::move(e));
  }
  SetZoom(100);
}

BWork::~BWork() {
  // The listener's lambdas hold this, so it must go before the object does. It is removed only
  // while ct still has the same client as at construction.
  if (client_ != nullptr && ct.Client == client_) client_->RemoveListener(client_listener_);
  client_ = nullptr;
  Dialog.Release();
  // This callback holds this as well and is dropped before the members are destroyed.
  History.HistoryOperate = nullptr;
  ct.UnConnect();
}

// ---------------------------------------------------------------- activation

void BWork::Active() {
  is_active_ = true;
  ct.SetContainerBorder(0);
  SetupWork();
  TheApp().SendItemMessage(kItemMessageHistory | kItemMessageDocument | kItemMessageRealSize);
  TheApp().Busy(u"", true);
  if (!AppConfig.SDI && ct.Container != nullptr) ct.Container->ZOrder(0);
}

void BWork::DisActive() {
  // From here on ClientMouseDown ignores presses, so no new stroke starts on an inactive document.
  is_active_ = false;
  ct.SetContainerBorder(platform::kSysAppWorkspace);
}

// ---------------------------------------------------------------- undo storage

void BWork::HistoryOperate(int32_t slot, int32_t operation, const CRect* Dirt) {
  // Operations on a single slot are ignored for a number outside the table; the cursor and cleared
  // notices don't use the number.
  const bool in_table = slot >= 0 && static_cast<size_t>(slot) < slots_.size();
  switch (operation) {
    case kHistoryStore:
      if (in_table) StoreSlot(slots_[static_cast<size_t>(slot)], Dirt);
      break;
    case kHistoryFold:
      if (in_table) FoldSlot(slots_[static_cast<size_t>(slot)]);
      break;
    case kHistoryFree:
      if (in_table) {
        HistorySlot& s = slots_[static_cast<size_t>(slot)];
        s.Image.reset();
        s.Full = false;
        // Serial -1 marks a slot as free: BackHistory and NextHistory both pass over it.
        s.Serial = -1;
      }
      break;
    case kHistoryRestore:
      if (in_table) RestoreSlot(slot);
      break;
    case kHistoryCursor:
      TheApp().SendItemMessage(kItemMessageHistory);
      break;
    case kHistoryCleared:
      slot_serial_ = 0;
      // The table follows the list's capacity.
      if (slots_.size() != static_cast<size_t>(History.HistoryMaxCount()))
        slots_.resize(static_cast<size_t>(History.HistoryMaxCount()));
      break;
    default:
      break;
  }
}

// Records b as it is now. A null Dirt stores the whole image, which RestoreSlot can start from;
// otherwise only the changed rectangle is stored, to be laid over an earlier state. OwnImage
// matters here because the slot's old picture may be shared, and writing into it would alter the
// other holder's copy.
void BWork::StoreSlot(HistorySlot& s, const CRect* Dirt) {
  CtwBBI& im = OwnImage(s.Image);
  const int32_t w = b.Width(), h = b.Height();
  if (Dirt == nullptr) {
    im.CreateBBI(w, h, 0);
    CopyRect(im, b, 0, 0, w, h, 0, 0);
    s.Full = true;
  } else {
    // Only the part inside the image is kept: a stroke that wraps around a
    // seamless image reaches far past its edges.
    CRect r;
    r.CreateCopy(*Dirt);
    CRect image;
    image.Create(0, 0, w, h);
    r.TrimRect(image);
    // A negative size after the trim means nothing of the rectangle lies inside the image, so it
    // is reset to count as empty. The slot still gets its region and serial, and restoring or
    // folding skips its pixels.
    if (r.Width < 0 || r.Height < 0) r.Delete();
    if (!r.IsZero()) {
      im.CreateBBI(r.Width, r.Height, 0);
      CopyRect(im, b, 0, 0, r.Width, r.Height, r.Left, r.Top);
    }
    s.Region.CreateCopy(r);
    s.Full = false;
  }
  // Slots are reused in any order, so the serial and not the index tells which state is older.
  s.Serial = slot_serial_;
  ++slot_serial_;
}

// Merges a slot into base_image_, the state a restore starts from when no whole copy precedes it,
// and then frees the slot. A partial slot is drawn onto the base, so a base must exist by then and
// slots have to be folded from oldest to newest.
void BWork::FoldSlot(HistorySlot& s) {
  if (s.Image != nullptr) {
    if (s.Full) {
      // The whole image becomes the base as it is, shared or not.
      base_image_ = std::move(s.Image);
    } else if (!s.Region.IsZero()) {
      // The base may be shared with another holder, for example after a whole slot was moved in as
      // it was. It is cloned before the patch so that the other holder's picture stays unchanged.
      if (base_image_.use_count() > 1) {
        auto own = std::make_shared<CtwBBI>();
        own->CreateBBICopy(*base_image_);
        base_image_ = std::move(own);
      }
      CopyRect(*base_image_, *s.Image, s.Region.Left, s.Region.Top, s.Region.Width,
               s.Region.Height, 0, 0);
    }
  }
  s.Full = false;
  s.Serial = -1;
}

// Goes back from slot k to the nearest whole copy, or to the base, then forward again laying each
// partial picture over b. With slot 2 whole at serial 4, slot 0 partial at 5 and slot 1 partial at
// 6, restoring slot 1 walks 1, 0, 2, copies slot 2 and then applies 0 and 1.
void BWork::RestoreSlot(int32_t k) {
  int32_t j = k;
  for (;;) {
    const HistorySlot& s = slots_[static_cast<size_t>(j)];
    if (s.Full && s.Image != nullptr) {
      b.CreateBBICopy(*s.Image);
      break;
    }
    j = BackHistory(j);
    // j stays -1 here, and NextHistory(-1) then begins the forward walk.
    if (j == -1) {
      b.CreateBBICopy(*base_image_);
      break;
    }
  }
  while (j != k) {
    j = NextHistory(j);
    // The forward walk ran out before reaching k. The user is told, and b is shown with the parts
    // applied so far.
    if (j == -1) {
      platform::Ask().Message(u"historyerror", u"", platform::MessageButtons::Ok);
      break;
    }
    const HistorySlot& s = slots_[static_cast<size_t>(j)];
    if (s.Image != nullptr && !s.Region.IsZero())
      CopyRect(b, *s.Image, s.Region.Left, s.Region.Top, s.Region.Width, s.Region.Height, 0, 0);
  }
  SetupWork();
}

// Finds the slot with the smallest serial above that of Index, or -1 when there is none or Index
// is past the table. A negative Index searches from serial 0, exclusive.
int32_t BWork::NextHistory(int32_t Index) const {
  if (Index >= 0 && static_cast<size_t>(Index) >= slots_.size()) return -1;
  const int64_t a = Index >= 0 ? slots_[static_cast<size_t>(Index)].Serial : 0;
  int32_t best = -1;
  int64_t best_serial = kSerialEnd;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const int64_t c = slots_[i].Serial;
    if (a < c && c < best_serial) {
      best = static_cast<int32_t>(i);
      best_serial = c;
    }
  }
  return best;
}

// The mirror of NextHistory: the largest serial below that of Index. A negative Index gives the
// newest slot, as each stored serial is below kSerialEnd.
int32_t BWork::BackHistory(int32_t Index) const {
  if (Index >= 0 && static_cast<size_t>(Index) >= slots_.size()) return -1;
  const int64_t a = Index >= 0 ? slots_[static_cast<size_t>(Index)].Serial : kSerialEnd;
  int32_t best = -1;
  int64_t best_serial = -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const int64_t c = slots_[i].Serial;
    if (best_serial < c && c < a) {
      best = static_cast<int32_t>(i);
      best_serial = c;
    }
  }
  return best;
}

// ---------------------------------------------------------------- view

void BWork::SetZoom(int32_t value) {
  zoom_ = std::clamp(value, kZoomMin, kZoomMax);
  SetupWork();
}

void BWork::SetCX(float value) {
  // A NaN would pass through std::clamp unchanged and spoil every position derived from it.
  // Nothing is repainted here; the caller does that after setting both axes.
  cx_ = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

void BWork::SetCY(float value) {
  cy_ = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

int32_t BWork::GetClientWidth() const { return client_ ? NearestInt(client_->ScaleWidth()) : 0; }
int32_t BWork::GetClientHeight() const { return client_ ? NearestInt(client_->ScaleHeight()) : 0; }
// The product is formed in 64 bits and the division rounds down, so a 3-pixel image at 25 percent
// has a zoomed width of 0. Painting code must allow for that.
int32_t BWork::tw() const { return ClampToInt(int64_t{zoom_} * b.Width() / 100); }
int32_t BWork::th() const { return ClampToInt(int64_t{zoom_} * b.Height() / 100); }
double BWork::GetScrollRangeX() const { return tw() / 2.0; }
double BWork::GetScrollRangeY() const { return th() / 2.0; }

// Left edge of the zoomed image in client pixels. cx_ = 0 centres it, and -1 or 1 brings its left
// or right edge to the client's centre. For a 400-pixel client and a zoomed width of 200, cx_ = 0
// gives 100 and cx_ = 1 gives 0, with the right edge at 200.
int32_t BWork::tx() const {
  return NearestInt(-GetScrollRangeX() * cx_ + GetClientWidth() / 2 - tw() / 2);
}

int32_t BWork::ty() const {
  return NearestInt(-GetScrollRangeY() * cy_ + GetClientHeight() / 2 - th() / 2);
}

int32_t BWork::GetZoomedWidth(const CRect& r) const { return ClampToInt(int64_t{zoom_} * r.Width / 100); }
int32_t BWork::GetZoomedHeight(const CRect& r) const {
  return ClampToInt(int64_t{zoom_} * r.Height / 100);
}
int32_t BWork::GetClientX(const CRect& r) const {
  return ClampToInt(int64_t{tx()} + int64_t{zoom_} * r.Left / 100);
}
int32_t BWork::GetClientY(const CRect& r) const {
  return ClampToInt(int64_t{ty()} + int64_t{zoom_} * r.Top / 100);
}

void BWork::SetupWork() {
  MainWindowPort& app = TheApp();
  for (int32_t i = 0, n = app.ZoomLabelCount(); i < n; ++i)
    app.SetZoomLabelBackColor(
        i, LeadingNumber(app.ZoomLabelCaption(i)) == zoom_ ? kZoomLabelOn : platform::kSysButtonFace);
  SetupView();
}

void BWork::SetupView() {
  if (client_ != nullptr) {
    platform::PictureBox& c = *client_;
    // The overlays leave the client with an XOR pen and dashed lines, so plain drawing is set
    // again before the margins are filled.
    c.DrawMode = platform::kDrawCopyPen;
    c.DrawStyle = platform::kStyleSolid;
    c.DrawWidth = 1;
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    const int32_t x = tx(), y = ty();
    const int64_t right = int64_t{x} + tw(), bottom = int64_t{y} + th();
    const uint32_t back = c.BackColor();
    if (y > 0) c.FillBox(0, -1, cw, y - 1, back);
    if (x > 0) c.FillBox(-1, y, x - 1, ClampToInt(int64_t{ch} + 1), back);
    if (right < cw) c.FillBox(ClampToInt(right), y, ClampToInt(int64_t{cw} + 1), ch, back);
    if (bottom < ch) c.FillBox(0, ClampToInt(bottom), cw, ClampToInt(int64_t{ch} + 1), back);
  }
  RePaint();
}

void BWork::RePaint() {
  // The image goes down before the overlay, because XOR lines drawn over an old overlay would
  // erase it. In the paste state the overlay step draws its own blended image, so b isn't drawn
  // first.
  if (Editing().OverlayState != kOverlayPaste) BltToClient(b);
  CreateComposeBBI();
  RePaintView();
}

void BWork::RePaintView() { TheApp().SendItemMessage(kItemMessageRealSize); }

// Widens Dirt to an 8-pixel grid with sizes in steps of 16, trims it to the image and repaints
// that part; the caller's rectangle is changed. Left 13 and Width 10 become Left 8 and Width 16,
// which still covers 13 to 22. The sizes must be computed first, since they need the low bits of
// Left and Top that the masks then clear.
void BWork::RePaintRgn(CRect& Dirt) {
  Dirt.Width = WrapAdd(WrapAdd(Dirt.Left & 7, Dirt.Width), 15) & -16;
  Dirt.Height = WrapAdd(WrapAdd(Dirt.Top & 7, Dirt.Height), 15) & -16;
  Dirt.Left &= -8;
  Dirt.Top &= -8;
  CRect image;
  image.Create(0, 0, b.Width(), b.Height());
  Dirt.TrimRect(image);
  if (Dirt.IsZero()) return;
  // In this mode BltToClient shrinks the whole image through the library, so a part stretched
  // directly would not match its surroundings.
  if (zoom_ < 100 && AppConfig.Reference == 1) {
    RePaint();
    return;
  }
  if (Editing().OverlayState != kOverlayPaste && client_ != nullptr) {
    const int32_t zw = GetZoomedWidth(Dirt), zh = GetZoomedHeight(Dirt);
    if (zw > 0 && zh > 0)
      StretchToBox(b, *client_, GetClientX(Dirt), GetClientY(Dirt), zw, zh, Dirt.Left,
                      Dirt.Top, Dirt.Width, Dirt.Height);
  }
  CreateComposeBBI();
}

void BWork::BltToClient(CtwBBI& bbi) {
  if (client_ == nullptr) return;
  const int32_t w = tw(), h = th();
  // A zoomed size of 0 draws nothing (0 would mean the whole image).
  if (w <= 0 || h <= 0) return;
  if (zoom_ >= 100 || AppConfig.Reference != 1) {
    StretchToBox(bbi, *client_, tx(), ty(), w, h, 0, 0, bbi.Width(), bbi.Height());
    return;
  }
  reduced_view_.CreateBBI(w, h, 0);
  // Handles are passed to the library only for usable images. If this test or the call fails, the
  // client keeps what it showed before.
  if (!UsableImage(reduced_view_) || !UsableImage(bbi)) return;
  try {
    Tolvo().BBIExpandBlt(reduced_view_.GetBBIHandle(), bbi.GetBBIHandle(), 0, 0,
                         reduced_view_.Width(), reduced_view_.Height(), 0, 0, bbi.Width(),
                         bbi.Height(), 1.0f);
  } catch (const Error&) {
    return;
  }
  reduced_view_.BltToDIB(&client_->hDC(), tx(), ty(), 0, 0, 0, 0);
}

// Draws what belongs on top of the image. States without a case of their own are handed to the
// dispatcher as the tool to apply.
void BWork::CreateComposeBBI() {
  EditingState& ed = Editing();
  switch (ed.OverlayState) {
    case kOverlayNone:
      return;
    case kOverlaySelecting: {
      if (client_ == nullptr) return;
      const double W = b.Width(), H = b.Height();
      const CRect& s = ed.SelectionRect;
      const int32_t TW = tw(), TH = th(), TX = tx(), TY = ty();
      const int32_t x0 = NearestInt(static_cast<double>(s.Left) * TW / W + TX);
      const int32_t y0 = NearestInt(static_cast<double>(s.Top) * TH / H + TY);
      // Width - 1 gives the distance to the last selected column. At 400 percent a width of 10
      // gives 36, and the lines at offsets 36 to 39 cover that column.
      const int32_t dx = NearestInt(static_cast<double>(TW) * (static_cast<double>(s.Width) - 1) / W);
      const int32_t dy = NearestInt(static_cast<double>(TH) * (static_cast<double>(s.Height) - 1) / H);
      platform::PictureBox& c = *client_;
      c.DrawMode = platform::kDrawXorPen;
      c.DrawStyle = platform::kStyleDash;
      c.DrawWidth = 1;
      // The outline is one zoomed pixel thick: n is 3 at 400 percent, for four passes, and 0 at
      // 100 percent or below, for one.
      const int32_t n = std::max(zoom_ / 100 - 1, 0);
      for (int32_t i = 0; i <= n; ++i) {
        c.LineRel(x0, y0 + i, dx, 0, kWhite);
        // The left side starts below the top lines, because an XOR pen crossing the corner twice
        // would wipe it out.
        c.LineRel(x0 + i, y0 + n + 1, 0, dy - n - 1, kWhite);
        c.LineRel(x0 + dx + i, y0, 0, dy, kWhite);
        c.LineRel(x0, y0 + dy + i, dx, 0, kWhite);
      }
      return;
    }
    case kOverlaySelection:
      DashedXorBox();
      return;
    case kOverlayPaste: {
      if (client_ == nullptr) return;  // no view to show the pasted picture on
      // The blend is made on a copy, so b stays untouched while the paste is still being placed.
      CtwBBI copy;
      copy.CreateBBICopy(b);
      const CtwBBI& paste = ed.PasteImage;
      BBIFunction().BBIBlt(copy, paste, ed.SelectionRect.Left, ed.SelectionRect.Top,
                           paste.Width(), paste.Height(), 0, 0, 0.66f);
      BltToClient(copy);
      DashedXorBox();
      return;
    }
    default:
      if (g_dispatch != nullptr) g_dispatch->ApplyTool(*this, ed.OverlayState);
      return;
  }
}

// Outlines the selection one client pixel outside its edges, cut to the zoomed image. With TX = 0
// at 200 percent, Left 10 and Width 20 give x = 19 and w = 42, a box from 19 to 60 around the
// pixels 20 to 59.
void BWork::DashedXorBox() {
  if (client_ == nullptr) return;
  const CRect& s = Editing().SelectionRect;
  const double W = b.Width(), H = b.Height();
  const int32_t TW = tw(), TH = th(), TX = tx(), TY = ty();
  int64_t x = NearestInt(static_cast<double>(s.Left) * TW / W + TX - 1);
  int64_t y = NearestInt(static_cast<double>(s.Top) * TH / H + TY - 1);
  int64_t w = NearestInt(static_cast<double>(TW) * s.Width / W + 2);
  int64_t h = NearestInt(static_cast<double>(TH) * s.Height / H + 2);
  if (x < TX) {
    // The width shrinks by as much as the left edge moves, so the right edge stays in place.
    w = w + x - TX;
    x = TX;
  }
  if (y < TY) {
    h = h + y - TY;
    y = TY;
  }
  if (x + w >= int64_t{TX} + TW) w = int64_t{TX} + TW - x;
  if (y + h >= int64_t{TY} + TH) h = int64_t{TY} + TH - y;
  platform::PictureBox& c = *client_;
  c.DrawMode = platform::kDrawXorPen;
  c.DrawStyle = platform::kStyleDash;
  c.DrawWidth = 1;
  c.Box(ClampToInt(x), ClampToInt(y), ClampToInt(x + w - 1), ClampToInt(y + h - 1), kWhite);
}

// ---------------------------------------------------------------- mouse road

int32_t BWork::ModifierWord(int16_t Shift) const {
  return Shift | (spLibInput::KeySpace != 0 ? kModSpace : 0);
}

// mL is 1 on the press, counts up with each later event and is negative on the release, which the
// next event turns to 0. The count stops at INT32_MAX instead of overflowing.
void BWork::StepMousePhase() {
  if (mL < 0) mL = 0;
  if (mL > 0 && mL < INT32_MAX) ++mL;
}

void BWork::MapMouseToImage(float X, float Y) {
  // The offset is scaled by 100 before the division to keep precision: at 400 percent with tx at
  // 20, X = 31 gives 1100 / 400, image column 2.
  mx = NearestInt((static_cast<double>(X) - tx()) * 100) / zoom_;
  my = NearestInt((static_cast<double>(Y) - ty()) * 100) / zoom_;
}

// Nothing leaves a toolkit event: a failure inside the road ends the event.
void BWork::ClientMouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  if (!is_active_) return;
  StepMousePhase();
  // A phase other than 0 means a button is already held, so a second press can't take over the
  // stroke.
  if (mL != 0) return;
  if (Button == kButtonLeft || Button == kButtonRight) {
    mB = Button;
    mL = 1;
    // mT keeps the modifiers of the press for the whole stroke, while mS follows them on each
    // move.
    mS = mT = ModifierWord(Shift);
  } else if (Button == kButtonMiddle) {
    mB = kButtonMiddle;
    mL = 1;
  }
  MapMouseToImage(X, Y);
  try {
    DoEfects();
  } catch (const Error&) {
  }
}

void BWork::ClientMouseMove(int16_t Button, int16_t Shift, float X, float Y) {
  // Moves whose button state isn't the one that began the stroke are dropped.
  if (Button != mB) return;
  if (mB == kButtonLeft || mB == kButtonRight) mS = ModifierWord(Shift);
  StepMousePhase();
  MapMouseToImage(X, Y);
  try {
    DoEfects();
  } catch (const Error&) {
  }
}

void BWork::ClientMouseUp(int16_t Button, int16_t /*Shift*/, float X, float Y) {
  if (Button != mB) return;
  StepMousePhase();
  MapMouseToImage(X, Y);
  // The phase is stepped before its sign is flipped, so a click without a move goes from 1 to 2
  // and is released as -2.
  mL = -std::abs(mL);
  try {
    DoEfects();
  } catch (const Error&) {
  }
}

void BWork::LeftAction() {
  // The match is exact: Alt together with another modifier goes to the tool, not to the
  // eyedropper.
  if (mT == kModAlt) {
    Spoit();
  } else if (mT == kModSpace) {
    Hand();
  } else if (g_dispatch != nullptr) {
    g_dispatch->ApplyTool(*this, 0);
  }
}

void BWork::DoEfects() {
  switch (mB) {
    case kButtonLeft:
      LeftAction();
      break;
    case kButtonRight:
      switch (AppConfig.RightButtonMode) {
        case 0:
          Spoit();
          break;
        case 1:
          // Tested against the press phase, or the colours would swap again on each move of the
          // drag.
          if (mL == 1) TheApp().FlipFBColor();
          break;
        case 2:
          // Black becomes white and any other colour becomes black.
          if (mL == 1) TheApp().SetColor(AppConfig.Color == 0 ? 0xFFFFFF : 0);
          break;
        case 3: {
          const int32_t keep = AppConfig.Color;
          AppConfig.Color = AppConfig.BKColor;
          LeftAction();
          AppConfig.Color = keep;
          break;
        }
        default:
          break;
      }
      // Runs after every right-button mode, including those already handled above.
      if (g_dispatch != nullptr) g_dispatch->ApplyToolRightButton(*this);
      break;
    case kButtonMiddle:
      Hand();
      break;
    default:
      break;
  }
}

void BWork::Spoit() {
  if (mL == 1) SetMousePointer(1);
  if (mL < 0) SetMousePointer(-1);
  if (mx >= 0 && mx < b.Width() && my >= 0 && my < b.Height())
    TheApp().SetColor(b.dwGetPixel(mx, my) & 0xFFFFFF);
}

// Pans by the distance from the press, not from the last move, so rounding doesn't build up. With
// a zoomed width of 200 the range is 100, so 10 pixels to the right lower cx_ by 0.1 and shift the
// image 10 pixels right, in step with the pointer.
void BWork::Hand() {
  EditingState& ed = Editing();
  if (mL == 1) {
    pan_cx_ = cx_;
    pan_cy_ = cy_;
    pan_mouse_x_ = static_cast<float>(spLibInput::MouseX);
    pan_mouse_y_ = static_cast<float>(spLibInput::MouseY);
    SetMousePointer(0);
  } else if (mL <= 0) {
    SetMousePointer(-1);
  } else {
    // Moves are skipped while PanFlag is set. None of the distance is lost, as the next accepted
    // move again measures from the press.
    if (ed.PanFlag != 0) return;
    const double rx = GetScrollRangeX(), ry = GetScrollRangeY();
    // An image with a zoomed size of 0 has no range, and dividing by it must be avoided.
    if (rx > 0)
      SetCX(static_cast<float>(pan_cx_ - (spLibInput::MouseX - static_cast<double>(pan_mouse_x_)) / rx));
    if (ry > 0)
      SetCY(static_cast<float>(pan_cy_ - (spLibInput::MouseY - static_cast<double>(pan_mouse_y_)) / ry));
    SetupView();
  }
  ed.PanFlag = 1;
}

// -1 restores the default pointer and 0 to 3 select a custom one; other values leave it as it is.
void BWork::SetMousePointer(int32_t Index) {
  if (client_ == nullptr) return;
  if (Index == -1) {
    client_->SetDefaultPointer();
  } else if (Index >= 0 && Index <= 3) {
    client_->SetCustomPointer(TheApp().CurImage(Index));
  }
}

}  // namespace tw
