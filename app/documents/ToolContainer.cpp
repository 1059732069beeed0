/*
 * Builds a window frame from five picture boxes and turns their events into moves, resizes and
 * flags. Connect makes the boxes and attaches the handlers, Design then sets the metrics and look,
 * and Layout places the inner boxes from the outer size whenever that changes through this class.
 * Both drags share drag_mode_, set on mouse down and tested on each move, so moving and resizing
 * exclude each other. Client and toolbox contents are not drawn here: their paint events only
 * raise a flag for the owner to act on.
 */
#include "documents/ToolContainer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "util/CApi.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

using platform::PictureBox;

constexpr std::u16string_view kFrameFont = u"ＭＳ ゴシック";
// Grey of the close and resize glyphs (red, green and blue 96).
constexpr uint32_t kGlyphGrey = 0x606060;
// Shortest time between two applied resize steps, in milliseconds.
constexpr int32_t kResizeStepMs = 20;

}  // namespace

// The handlers set by Listen capture this, so the boxes are removed along with the object. The
// owner form must still exist at this point.
ToolContainer::~ToolContainer() { UnConnect(); }

// Tries prefix1, prefix2 and so on until the form accepts a name, which lets several frames share
// one form: with 1 and 2 taken, the box gets 3. On failure number stays 0, and UnConnect then has
// nothing to remove for it.
PictureBox* ToolContainer::AddPictureBox(const std::u16string& prefix, PictureBox* parent,
                                         int32_t& number) {
  number = 0;
  for (int32_t n = 1; n < INT32_MAX; ++n) {
    PictureBox* box = nullptr;
    const std::u16string name = prefix + DecimalText(n);
    const platform::AddStatus st = owner_->AddPictureBox(name, parent, box);
    if (st == platform::AddStatus::NameExists) continue;
    if (st != platform::AddStatus::Added || box == nullptr) return nullptr;
    number = n;
    box->ScalePixels = true;
    box->Move(0, 0, 32, 32);
    box->AutoRedraw = false;
    box->AutoSize = false;
    box->BorderStyle = false;
    box->TabStop = false;
    // Boxes start hidden. Design shows the strip and the glyph boxes; showing Container and Client
    // is left to the owner.
    box->SetVisible(false);
    return box;
  }
  return nullptr;
}

void ToolContainer::Connect(platform::PictureBoxForm& ownerForm) {
  UnConnect();
  owner_ = &ownerForm;
  Container = AddPictureBox(u"ToolContainer", owner_box_, numbers_[0]);
  Client = AddPictureBox(u"ToolClient", Container, numbers_[1]);
  ToolBox = AddPictureBox(u"ToolToolBox", Container, numbers_[2]);
  CloseBox = AddPictureBox(u"ToolCloseBox", Container, numbers_[3]);
  ScaleBox = AddPictureBox(u"ToolScaleBox", Container, numbers_[4]);
  // Without a frame the other boxes were made with no parent, so they are not used. Their numbers
  // are kept, and UnConnect still removes them by name.
  if (Container == nullptr) Client = ToolBox = CloseBox = ScaleBox = nullptr;
  Listen();
}

void ToolContainer::Connect2(platform::PictureBoxForm& ownerForm, PictureBox& ownerPictureBox) {
  // Disconnecting first matters: Connect calls UnConnect again, which would clear owner_box_ if
  // owner_ were still set. With owner_ already null that second call returns early and the parent
  // box survives.
  UnConnect();
  owner_box_ = &ownerPictureBox;
  Connect(ownerForm);
}

void ToolContainer::UnConnect() {
  if (owner_ == nullptr) return;
  // Boxes inside the frame first; each removal frees its name.
  static const char16_t* const kPrefixes[5] = {u"ToolContainer", u"ToolClient", u"ToolToolBox",
                                               u"ToolCloseBox", u"ToolScaleBox"};
  for (int i = 4; i >= 0; --i) {
    if (numbers_[i] != 0) owner_->RemovePictureBox(kPrefixes[i] + DecimalText(numbers_[i]));
    numbers_[i] = 0;
  }
  ScaleBox = CloseBox = ToolBox = Client = Container = nullptr;
  owner_box_ = nullptr;
  owner_ = nullptr;
  drag_mode_ = 0;
}

// Attaches handlers to whichever boxes were made. A press on any of the five raises
// ContainerActive, either here or in ContainerDown and ScaleDown.
void ToolContainer::Listen() {
  if (Container != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t, int16_t, float x, float y) { ContainerDown(x, y); };
    e.MouseMove = [this](int16_t, int16_t, float x, float y) { ContainerMove(x, y); };
    e.MouseUp = [this](int16_t, int16_t, float, float) { ContainerUp(); };
    e.Paint = [this] { PaintFrame(); };
    Container->AddListener(std::move(e));
  }
  if (Client != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t, int16_t, float, float) { ContainerActive = true; };
    e.Paint = [this] { ClientRePaint = true; };
    e.Resize = [this] { ClientRePaint = true; };
    Client->AddListener(std::move(e));
  }
  if (ToolBox != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t, int16_t, float, float) { ContainerActive = true; };
    e.Paint = [this] { ToolBoxRePaint = true; };
    e.Resize = [this] { ToolBoxRePaint = true; };
    ToolBox->AddListener(std::move(e));
  }
  if (CloseBox != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t, int16_t, float, float) { ContainerActive = true; };
    // ContainerHide is raised even when closing is disabled; the frame then stays visible and the
    // owner decides what the click means.
    e.Click = [this] {
      if (enabled_close_ && Container != nullptr) Container->SetVisible(false);
      ContainerHide = true;
    };
    CloseBox->AddListener(std::move(e));
  }
  if (ScaleBox != nullptr) {
    platform::PictureBoxEvents e;
    e.MouseDown = [this](int16_t, int16_t, float x, float y) { ScaleDown(x, y); };
    e.MouseMove = [this](int16_t, int16_t, float x, float y) { ScaleMove(x, y); };
    e.MouseUp = [this](int16_t, int16_t, float, float) { drag_mode_ = 0; };
    ScaleBox->AddListener(std::move(e));
  }
}

void ToolContainer::Design(int32_t Width, int32_t Height, int32_t ControlSize,
                           uint32_t /*ControlColor*/, int32_t WindowSpace, uint32_t WindowColor,
                           uint32_t WindowBorder, const std::u16string& WindowTitle,
                           uint32_t WindowTitleColor, bool VisibleClose, bool VisibleScale,
                           bool EnabledClose, bool EnabledScale, bool WindowIn,
                           int32_t ToolBoxSize) {
  // The metrics are stored before SetClientSize because it and Layout compute from them. Negative
  // sizes become 0.
  control_size_ = std::max(ControlSize, 0);
  border_ = WindowBorder;
  window_space_ = std::max(WindowSpace, 0);
  title_ = WindowTitle;
  visible_close_ = VisibleClose;
  visible_scale_ = VisibleScale;
  enabled_scale_ = EnabledScale;
  window_in_ = WindowIn;
  enabled_close_ = EnabledClose;
  toolbox_size_ = std::max(ToolBoxSize, 0);

  SetClientSize(Width, Height);
  if (toolbox_size_ > 0 && ToolBox != nullptr) {
    ToolBox->SetBackColor(platform::kSysButtonFace);
    ToolBox->ZOrder(0);
    ToolBox->Cls();
    ToolBox->SetVisible(true);
    ToolBoxRePaint = true;
  }
  // A control size of 0 means a frame without title strip: both glyph boxes are hidden and the
  // frame's colours and font are left as they were.
  if (control_size_ == 0) {
    if (ScaleBox != nullptr) ScaleBox->SetVisible(false);
    if (CloseBox != nullptr) CloseBox->SetVisible(false);
    return;
  }
  if (Container != nullptr) {
    Container->AutoRedraw = false;
    Container->SetBackColor(WindowColor);
    Container->SetForeColor(WindowTitleColor);
    ApiDialogs::SetupFont(Container->font, kFrameFont);
    // Twips are twentieths of a point, so this turns a pixel height into a font size. At 15 twips
    // per pixel, 11 pixels give 8.25, rounded to 8; DesignBox keeps the fraction.
    Container->font.size =
        NearestInt(platform::Screen().TwipsPerPixelY() * control_size_ / 20.0);
    Container->font.bold = false;
    PaintFrame();
  }
  DesignBox(CloseBox, u"×", visible_close_);
  DesignBox(ScaleBox, u"／", visible_scale_);
  if (ScaleBox != nullptr) {
    // The resize box lies over the client's bottom right corner, so it must be in front to receive
    // the mouse.
    ScaleBox->ZOrder(0);
    ScaleBox->SetVisible(visible_scale_);
  }
}

// Draws the glyph once with AutoRedraw on; Listen gives these two boxes no paint handler that
// could draw it again.
void ToolContainer::DesignBox(PictureBox* box, std::u16string_view glyph, bool visible) {
  if (box == nullptr) return;
  box->AutoRedraw = true;
  box->SetBackColor(platform::kSysButtonFace);
  box->Cls();
  box->SetForeColor(kGlyphGrey);
  ApiDialogs::SetupFont(box->font, kFrameFont);
  box->font.bold = true;
  box->font.size = platform::Screen().TwipsPerPixelY() * control_size_ / 20.0;
  box->DrawText(glyph, 0, 0);
  box->Refresh();
  box->SetVisible(visible);
}

void ToolContainer::SetContainerBorder(uint32_t WindowBorder) {
  border_ = WindowBorder;
  PaintFrame();
}

void ToolContainer::SetContainerCaption(const std::u16string& WindowTitle) {
  title_ = WindowTitle;
  PaintFrame();
}

// Adds the margins and strips to the client size. A 200 x 100 client with margin 3, control size
// 11 and no toolbox gives a 206 x 117 frame. The owner's limits are not applied here; they act
// only on resizes by mouse.
void ToolContainer::SetClientSize(int32_t Width, int32_t Height) {
  if (Container == nullptr) return;
  const int64_t w = int64_t{Width} + 2 * int64_t{window_space_};
  const int64_t h = int64_t{Height} + control_size_ + toolbox_size_ + 2 * int64_t{window_space_};
  Container->Move(Container->Left(), Container->Top(), ClampToInt(w), ClampToInt(h));
  Layout();
}

// Stacks margin, title strip, toolbox, client and margin from top to bottom. For a 206 x 117 frame
// with margin 3 and control size 11, the client is 200 x 100 at (3, 14), the close box is at (192,
// 3) and the resize box at (192, 103). Client sides never drop below 1.
void ToolContainer::Layout() {
  if (Container == nullptr) return;
  const int64_t W = Container->Width(), H = Container->Height();
  const int64_t ws = window_space_, cs = control_size_, ts = toolbox_size_;
  const int32_t cw = ClampToInt(std::max<int64_t>(W - 2 * ws, 1));
  const int32_t ch = ClampToInt(std::max<int64_t>(H - 2 * ws - cs - ts, 1));
  if (Client != nullptr) Client->Move(ClampToInt(ws), ClampToInt(ws + cs + ts), cw, ch);
  if (cs > 0) {
    if (CloseBox != nullptr) CloseBox->Move(ClampToInt(W - ws - cs), ClampToInt(ws), ClampToInt(cs), ClampToInt(cs));
    if (ScaleBox != nullptr)
      ScaleBox->Move(ClampToInt(W - ws - cs), ClampToInt(H - ws - cs), ClampToInt(cs), ClampToInt(cs));
  }
  if (ts > 0 && ToolBox != nullptr)
    ToolBox->Move(ClampToInt(ws), ClampToInt(ws + cs), ClampToInt(std::max<int64_t>(W - 2 * ws, 1)), ClampToInt(ts));
}

void ToolContainer::PaintFrame() {
  if (Container == nullptr) return;
  const int32_t sw = Container->Width(), sh = Container->Height();
  Container->DrawMode = platform::kDrawCopyPen;
  Container->DrawStyle = platform::kStyleSolid;
  Container->DrawWidth = 1;
  Container->FillBox(1, 1, sw - 2, sh - 2, Container->BackColor());
  ApiDialogs::TextOut(*Container, title_, window_space_, window_space_);
  // The border comes last so that a long title cannot cover it.
  Container->Box(0, 0, sw - 1, sh - 1, border_);
}

void ToolContainer::ClampSize(int32_t& w, int32_t& h) const {
  // Later rules win over earlier ones: a maximum of 50 with a minimum of 80 gives 80, and a
  // maximum of 30 still ends at 40.
  if (MaxWidth != 0 && w > MaxWidth) w = MaxWidth;
  if (MaxHeight != 0 && h > MaxHeight) h = MaxHeight;
  if (MinWidth != 0 && w < MinWidth) w = MinWidth;
  if (MinHeight != 0 && h < MinHeight) h = MinHeight;
  const int64_t ws = window_space_, cs = control_size_, ts = toolbox_size_;
  if (int64_t{w} - 2 * ws <= 0) w = ClampToInt(2 * ws + 1);
  if (int64_t{h} - cs - ts - 2 * ws <= 0) h = ClampToInt(ts + cs + 2 * ws + 1);
  if (w < 40) w = 40;
  if (h < 40) h = 40;
}

void ToolContainer::OwnerArea(int32_t& w, int32_t& h, int32_t& sx, int32_t& sy) const {
  // ClientToScreen converts in place, so starting from (0, 0) yields the box's origin on the
  // screen. Without an owner box, owner_ must be set.
  if (owner_box_ != nullptr) {
    w = owner_box_->Width();
    h = owner_box_->Height();
    sx = sy = 0;
    owner_box_->ClientToScreen(sx, sy);
  } else {
    w = owner_->ScaleWidth;
    h = owner_->ScaleHeight;
    sx = owner_->ScreenX;
    sy = owner_->ScreenY;
  }
}

// Move1, Move2 and Move3 are one drag: started here, continued by ContainerMove and ended by
// ContainerUp.
void ToolContainer::ContainerDown(float x, float y) {
  Api().Move1(*Container, NearestInt(x), NearestInt(y));
  drag_mode_ = 2;
  Container->ZOrder(0);
  ContainerActive = true;
}

void ToolContainer::ContainerMove(float x, float y) {
  if (drag_mode_ != 2) return;
  Api().Move2(*Container, NearestInt(x), NearestInt(y), 1.0, 1.0);
  int32_t ow = 0, oh = 0, ox = 0, oy = 0;
  OwnerArea(ow, oh, ox, oy);
  int32_t left = Container->Left(), top = Container->Top();
  const int32_t w = Container->Width(), h = Container->Height();
  // The frame has already followed the pointer; this pulls it back. With an owner 800 wide and a
  // frame 206 wide, left 700 becomes 594. A frame as large as the owner or larger is not held at
  // the right or bottom edge.
  if (window_in_) {
    if (w < ow && int64_t{left} + w > ow) left = ow - w;
    if (h < oh && int64_t{top} + h > oh) top = oh - h;
    if (left < 0) left = 0;
  }
  // Applies even when the frame may leave the owner, so the title strip cannot be dragged out of
  // reach above the top.
  if (top < 0) top = 0;
  if (left != Container->Left() || top != Container->Top()) Container->Move(left, top, w, h);
}

void ToolContainer::ContainerUp() {
  drag_mode_ = 0;
  Api().Move3();
}

void ToolContainer::ScaleDown(float x, float y) {
  grab_x_ = x;
  grab_y_ = y;
  if (Container != nullptr) {
    frame_w_ = static_cast<float>(Container->Width());
    frame_h_ = static_cast<float>(Container->Height());
  }
  drag_mode_ = 1;
  ContainerActive = true;
}

void ToolContainer::ScaleMove(float x, float y) {
  if (drag_mode_ != 1 || Container == nullptr) return;
  pointer_x_ = x;
  pointer_y_ = y;
  // The current size is read again, not the size at the press, because x and y are relative to a
  // box that moves with the frame. Grabbed at 5 with the pointer at 15, a width of 206 becomes
  // 216; the box then shifts by 10 and the pointer is back at 5.
  frame_w_ = static_cast<float>(Container->Width());
  frame_h_ = static_cast<float>(Container->Height());
  int32_t w = NearestInt(static_cast<double>(pointer_x_) + frame_w_ - grab_x_);
  int32_t h = NearestInt(static_cast<double>(frame_h_) + pointer_y_ - grab_y_);
  ClampSize(w, h);
  int32_t px = NearestInt(x), py = NearestInt(y);
  ScaleBox->ClientToScreen(px, py);
  int32_t ow = 0, oh = 0, ox = 0, oy = 0;
  OwnerArea(ow, oh, ox, oy);
  // Resizing pauses while the pointer is beyond the owner's right or bottom edge.
  if (int64_t{px} >= int64_t{ox} + ow || int64_t{py} >= int64_t{oy} + oh) return;
  const auto now = static_cast<uint32_t>(ApiTime::GetTime());
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms. A
  // skipped step loses nothing, since the next one measures from the frame's actual size.
  if (static_cast<int32_t>(now - last_step_) < kResizeStepMs) return;
  last_step_ = now;
  Container->Move(Container->Left(), Container->Top(), w, h);
  Layout();
  ClientRePaint = true;
  ToolBoxRePaint = true;
}

}  // namespace tw
