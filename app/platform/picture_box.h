// The toolkit's picture box: a window made at run time on a form (or
// inside another picture box) that owns a 32-bit back buffer and draws
// into it with a back and fore colour, a draw mode (copy or XOR), a solid
// or dashed pen of a width, boxes, relative lines and text, and lends the
// buffer to a device context for the image transfers. It raises mouse,
// click, paint and resize events to its listeners, carries a pointer, a
// placement in its container and a place in its siblings' stacking order.
//
// Here the picture box is headless: the buffer is the picture, events come
// from whoever drives it (the toolkit's window or a test). Colours are the
// toolkit's: 0xBBGGRR, or a system colour reference (high bit set).
// Pixels are stored 0xFFRRGGBB; XOR drawing flips red, green and blue only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/pixel_memory.h"
#include "platform/runtime_controls.h"
#include "platform/window.h"

namespace tw::platform {

// System colour references and the colours they stand for.
inline constexpr uint32_t kSysAppWorkspace = 0x8000000Cu;
inline constexpr uint32_t kSysButtonFace = 0x8000000Fu;
// A toolkit colour (0xBBGGRR or a system reference) as 0x00RRGGBB.
uint32_t ResolveColor(uint32_t toolkitColor);

// Draw modes and pen styles.
inline constexpr int32_t kDrawCopyPen = 13;
inline constexpr int32_t kDrawXorPen = 7;
inline constexpr int32_t kStyleSolid = 0;
inline constexpr int32_t kStyleDash = 1;
// Dash pattern of a one-pixel dashed pen: on, then off, in pixels.
inline constexpr int32_t kDashOn = 18;
inline constexpr int32_t kDashOff = 6;

// Largest side of a picture box, in pixels.
inline constexpr int32_t kMaxBoxSide = 16384;

// Mouse pointer kinds.
inline constexpr int32_t kPointerDefault = 0;
inline constexpr int32_t kPointerCustom = 99;

// The font a picture box draws its text in.
class PictureFont final : public Font {
 public:
  std::u16string Name() const override { return name; }
  void SetName(std::u16string_view face) override { name = std::u16string(face); }
  int32_t Size() const override;
  void SetSize(int32_t points) override { size = points; }
  int32_t Charset() const override { return charset; }
  void SetCharset(int32_t c) override { charset = c; }

  std::u16string name = u"MS UI Gothic";
  double size = 9;  // points, the fraction kept
  bool bold = false;
  int32_t charset = 0;
};

// Listeners of one picture box; any may be empty. Button 1 left, 2 right,
// 4 middle; Shift 1, Ctrl 2, Alt 4; positions in the box's pixels.
struct PictureBoxEvents {
  std::function<void(int16_t button, int16_t shift, float x, float y)> MouseDown;
  std::function<void(int16_t button, int16_t shift, float x, float y)> MouseMove;
  std::function<void(int16_t button, int16_t shift, float x, float y)> MouseUp;
  std::function<void()> Click;
  std::function<void()> Paint;
  std::function<void()> Resize;
};

class PictureBox final : public Window, public TextCanvas {
 public:
  // A hidden 32 x 32 box; parent nullptr places it on the form, whose
  // client starts at the form's screen origin.
  PictureBox(std::u16string name, PictureBox* parent, const int32_t* formOriginX,
             const int32_t* formOriginY);
  ~PictureBox() override;
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  const std::u16string& Name() const { return name_; }
  PictureBox* Parent() const { return parent_; }

  // ---- Placement, visibility, stacking ----
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Moves and sizes (sides kept within 1..kMaxBoxSide); a new size keeps the pixels
  // that still fit, clears the rest to the back colour and raises Resize.
  void Move(int32_t left, int32_t top, int32_t width, int32_t height);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) {
    if (visible != visible_) ++changes_;
    visible_ = visible;
  }
  // 0 brings the box to the front of its siblings, 1 sends it to the back.
  void ZOrder(int32_t position);
  // Place among the siblings: 0 is the back.
  int32_t StackIndex() const;

  // ---- Drawing state ----
  uint32_t BackColor() const { return back_color_; }
  // Sets the back colour and clears the box to it.
  void SetBackColor(uint32_t toolkitColor);
  uint32_t ForeColor() const { return fore_color_; }
  void SetForeColor(uint32_t toolkitColor) override { fore_color_ = toolkitColor; }
  int32_t DrawMode = kDrawCopyPen;
  int32_t DrawStyle = kStyleSolid;
  int32_t DrawWidth = 1;
  bool AutoRedraw = false;
  bool AutoSize = false;
  bool BorderStyle = false;
  bool TabStop = false;
  bool ScalePixels = true;
  // The pen position after the last line.
  int32_t CurrentX = 0;
  int32_t CurrentY = 0;
  PictureFont font;

  // ---- Drawing ----
  // Clears the whole box to the back colour.
  void Cls();
  // A line from (x1, y1) to (x2, y2), both ends drawn, in the pen; the pen
  // position becomes (x2, y2).
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t toolkitColor);
  // A line from (x, y) to (x + dx, y + dy).
  void LineRel(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t toolkitColor);
  // The outline of the box with corners (x1, y1) and (x2, y2), both
  // included, in the pen.
  void Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t toolkitColor);
  // The same box filled (the draw mode applies; the style does not).
  void FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t toolkitColor);
  void SetFont(const Font& f) override;
  // Text at (x, y) in the fore colour and font, through the glyph
  // rasterizer (nothing headless).
  void DrawText(std::u16string_view text, int32_t x, int32_t y) override;
  void TextExtent(std::u16string_view text, int32_t& w, int32_t& h) override;
  // Refresh of a retained picture: nothing to do here.
  void Refresh() {}

  // The picture as 0xFFRRGGBB pixels, rows top first.
  uint32_t Pixel(int32_t x, int32_t y) const;
  const uint32_t* Row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  // A device context over the buffer, valid until the next resize.
  DeviceContext& hDC() {
    ++changes_;
    return dc_;
  }
  // Boxes inside this one, back first.
  const std::vector<PictureBox*>& Children() const { return children_; }
  // Grows whenever any picture box may have changed what it shows (a
  // drawing, a lent device context, a move, a change of visibility or
  // stacking): a window showing the boxes repaints when it differs.
  static uint64_t Changes() { return changes_; }

  // ---- Pointer ----
  int32_t MousePointer() const { return pointer_; }
  const GdiBitmapRef& MouseIcon() const { return icon_; }
  void SetDefaultPointer();
  void SetCustomPointer(GdiBitmapRef icon);

  // ---- Events ----
  int32_t AddListener(PictureBoxEvents events);
  void RemoveListener(int32_t id);
  // What the toolkit calls when the user acts; each listener in the order
  // added.
  void FireMouseDown(int16_t button, int16_t shift, float x, float y);
  void FireMouseMove(int16_t button, int16_t shift, float x, float y);
  void FireMouseUp(int16_t button, int16_t shift, float x, float y);
  void FireClick();
  void FirePaint();

  // ---- Window ----
  ScreenRect WindowRect() const override;
  void ClientSize(int32_t& w, int32_t& h) const override;
  void ClientToScreen(int32_t& x, int32_t& y) const override;
  // Left and top as the box's own properties: the container's scale
  // units, which are pixels here.
  double LeftTwips() const override { return left_; }
  double TopTwips() const override { return top_; }
  double ScaleWidth() const override { return width_; }
  double ScaleHeight() const override { return height_; }
  int32_t SetWindowPos(int32_t insertAfter, int32_t x, int32_t y, int32_t w, int32_t h,
                       uint32_t flags) override;
  void MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) override { Move(x, y, w, h); }

 private:
  friend class PictureBoxForm;
  template <class F>
  void Fire(F pick);
  void Plot(int32_t x, int32_t y, uint32_t rgb);
  void PlotPen(int32_t x, int32_t y, uint32_t rgb);
  void Run(int64_t x, int64_t y, int32_t sx, int32_t sy, int64_t count, uint32_t rgb);
  void Resized();

  static inline uint64_t changes_ = 0;
  std::u16string name_;
  PictureBox* parent_;
  const int32_t* origin_x_;
  const int32_t* origin_y_;
  std::vector<PictureBox*>* siblings_ = nullptr;
  std::vector<PictureBox*> children_;
  int32_t left_ = 0, top_ = 0, width_ = 32, height_ = 32;
  bool visible_ = false;
  uint32_t back_color_ = kSysButtonFace;
  uint32_t fore_color_ = 0;
  PixelVector<uint32_t> pixels_;  // starts on a 64-byte line, as image rows do
  DeviceContext dc_;
  int64_t dash_step_ = 0;
  int32_t pointer_ = kPointerDefault;
  GdiBitmapRef icon_;
  std::map<int32_t, PictureBoxEvents> listeners_;
  int32_t next_listener_ = 1;
};

// The pixels StretchDIBits gives for a top-down 32-bit DIB of `rows` rows
// of `pitch` pixels, ySrc counted from the top: each destination pixel
// takes the source pixel under its centre. One column table serves every
// row, and a row that repeats the previous source row is copied.
int32_t StretchPixels(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t wDest,
                      int32_t hDest, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                      const uint32_t* bits, int32_t pitch, int32_t rows);

// A form that takes picture boxes by name: the main window's control
// collection as the frames see it.
class PictureBoxForm {
 public:
  PictureBoxForm();
  ~PictureBoxForm();
  PictureBoxForm(const PictureBoxForm&) = delete;
  PictureBoxForm& operator=(const PictureBoxForm&) = delete;

  // Adds a box named `name` inside `parent` (nullptr: on the form). Any
  // control of that name on the form is a clash.
  AddStatus AddPictureBox(const std::u16string& name, PictureBox* parent, PictureBox*& out);
  // Removes the box and every box inside it; nothing for an unknown name.
  void RemovePictureBox(const std::u16string& name);
  PictureBox* Find(const std::u16string& name) const;
  size_t Count() const { return boxes_.size(); }
  // Boxes placed directly on the form, back first.
  const std::vector<PictureBox*>& TopLevel() const { return top_; }

  // The form's client area: size in its scale units (pixels) and its
  // top-left corner on the screen.
  int32_t ScaleWidth = 800;
  int32_t ScaleHeight = 600;
  int32_t ScreenX = 0;
  int32_t ScreenY = 0;
  // Set: adding a picture box fails (not as a name clash).
  bool failAdd = false;

 private:
  std::map<std::u16string, std::unique_ptr<PictureBox>> boxes_;
  std::vector<PictureBox*> top_;
};

}  // namespace tw::platform
