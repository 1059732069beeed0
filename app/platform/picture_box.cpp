/*
 * Draws shapes and text in software into a pixel buffer that each box owns and its device context
 * points into. Lines, outlines, fills and text all end in Plot, which clips and applies the draw
 * mode, while Cls and Move write the buffer directly. A form owns its boxes by name; separate
 * sibling lists of raw pointers hold their stacking order, so adding, removing and destroying must
 * keep both in step. Events go through Fire, which tolerates handlers that change the listeners.
 * StretchPixels stands apart and copies scaled pixels into any context.
 */
#include "platform/picture_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/font_names.h"
#include "platform/glyph_raster.h"

namespace tw::platform {
namespace {

// Largest side of the square the glyph rasterizer draws one text into.
constexpr int32_t kMaxTextSide = 1024;

// Sides of a box: 1 to kMaxBoxSide.
int32_t ClampSide(int32_t v) { return std::clamp<int32_t>(v, 1, kMaxBoxSide); }

// Twips per point over twips per pixel: the pixel height of a font size.
int32_t PixelHeight(double points) {
  const double tpp = Screen().TwipsPerPixelY();
  // A point is 20 twips: 9 points at 15 twips per pixel give 9 * 20 / 15 = 12 pixels.
  const double px = points * 20.0 / (tpp > 0 ? tpp : 15.0);
  // Written as a negation so that NaN also ends here and never reaches lround.
  if (!(px >= 1)) return 1;
  return px > 512 ? 512 : static_cast<int32_t>(std::lround(px));
}

}  // namespace

// Turns 0x00BBGGRR into 0x00RRGGBB by swapping the outer bytes: 0x0000FF (red) becomes 0xFF0000.
// With the top bit set, the low byte picks a system colour from a fixed table instead. The alpha
// byte of the result is 0, so code that stores it as a pixel adds 0xFF000000.
uint32_t ResolveColor(uint32_t c) {
  if (c & 0x80000000u) {
    switch (c & 0xFF) {
      case 0x0C: return 0xABABAB;  // application workspace
      case 0x0F: return 0xF0F0F0;  // button face
      case 0x05: return 0xFFFFFF;  // window
      case 0x08: return 0x000000;  // window text
      default: return 0xC0C0C0;
    }
  }
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

int32_t PictureFont::Size() const { return static_cast<int32_t>(std::lround(size)); }

// The origin pointers are kept rather than read, so ClientToScreen sees the form's position at the
// time of each call; what they point to must outlive the box.
PictureBox::PictureBox(std::u16string name, PictureBox* parent, const int32_t* formOriginX,
                       const int32_t* formOriginY)
    : name_(std::move(name)), parent_(parent), origin_x_(formOriginX), origin_y_(formOriginY) {
  pixels_.assign(static_cast<size_t>(width_) * height_, 0xFF000000u | ResolveColor(back_color_));
  dc_ = DeviceContext(pixels_.data(), width_, height_, width_);
}

// Leaves the sibling list and cuts each child's link to children_, which dies with this box, so a
// child destroyed later does not touch a dead list.
PictureBox::~PictureBox() {
  ++changes_;
  if (siblings_ != nullptr) std::erase(*siblings_, this);
  for (PictureBox* c : children_) c->siblings_ = nullptr;
}

// The context is rebuilt before the event fires, because it would otherwise still point into the
// replaced buffer when a Resize handler draws.
void PictureBox::Resized() {
  ++changes_;
  dc_ = DeviceContext(pixels_.data(), width_, height_, width_);
  Fire([](const PictureBoxEvents& e) { return e.Resize; });
}

void PictureBox::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (left != left_ || top != top_) ++changes_;
  left_ = left;
  top_ = top;
  width = ClampSide(width);
  height = ClampSide(height);
  // Compared after clamping, so asking for width 0 on a box 1 pixel wide is no change and fires no
  // Resize.
  if (width == width_ && height == height_) return;
  PixelVector<uint32_t> next(static_cast<size_t>(width) * height,
                             0xFF000000u | ResolveColor(back_color_));
  // Only the top-left part common to both sizes is kept; any new area already has the back colour.
  const int32_t cw = std::min(width, width_), ch = std::min(height, height_);
  for (int32_t y = 0; y < ch; ++y)
    std::copy_n(pixels_.data() + static_cast<size_t>(y) * width_, cw,
                next.data() + static_cast<size_t>(y) * width);
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  Resized();
}

// The end of the list is the top of the stack: position 1 sends the box to the bottom, any other
// value to the top. Erasing first keeps a single entry per box.
void PictureBox::ZOrder(int32_t position) {
  ++changes_;
  if (siblings_ == nullptr) return;
  std::erase(*siblings_, this);
  if (position == 1)
    siblings_->insert(siblings_->begin(), this);
  else
    siblings_->push_back(this);
}

// Index 0 is the bottom of the stack; -1 means the box is in no list.
int32_t PictureBox::StackIndex() const {
  if (siblings_ == nullptr) return -1;
  const auto it = std::find(siblings_->begin(), siblings_->end(), this);
  return it == siblings_->end() ? -1 : static_cast<int32_t>(it - siblings_->begin());
}

// Setting the colour also erases the drawing and resets the current point, through Cls.
void PictureBox::SetBackColor(uint32_t c) {
  back_color_ = c;
  Cls();
}

void PictureBox::Cls() {
  ++changes_;
  std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u | ResolveColor(back_color_));
  CurrentX = CurrentY = 0;
}

// Takes a colour already passed through ResolveColor. Points outside the box are dropped and do
// not count as a change. The XOR pen masks out the alpha byte, so a pixel stays opaque and a
// second plot restores it: 0xFF112233 with white gives 0xFFEEDDCC, then 0xFF112233 again.
void PictureBox::Plot(int32_t x, int32_t y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  ++changes_;
  uint32_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
  if (DrawMode == kDrawXorPen)
    p ^= rgb & 0xFFFFFFu;
  else
    p = 0xFF000000u | rgb;
}

// One point of a pen: a dashed pen of width 1 skips the gaps of its
// pattern; a wider pen is a square of its width around the point.
void PictureBox::PlotPen(int32_t x, int32_t y, uint32_t rgb) {
  const int32_t w = std::max<int32_t>(DrawWidth, 1);
  if (w == 1) {
    // The step advances in gaps and for points that Plot clips, which keeps the pattern tied to
    // the start of the line.
    const int64_t step = dash_step_++;
    if (DrawStyle == kStyleDash && step % (kDashOn + kDashOff) >= kDashOn) return;
    Plot(x, y, rgb);
    return;
  }
  // Even widths lean right and down: width 4 at x = 10 covers 9 to 12.
  const int32_t x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
  for (int32_t j = 0; j < w; ++j)
    for (int32_t i = 0; i < w; ++i) Plot(x0 + i, y0 + j, rgb);
}

// Walks `count` points from (x, y) in steps of (sx, sy), one of them 0,
// plotting only those near the box; the dash pattern counts every point.
void PictureBox::Run(int64_t x, int64_t y, int32_t sx, int32_t sy, int64_t count, uint32_t rgb) {
  if (count <= 0) return;
  // A wide pen centred just outside the box still reaches into it, so points within a pen's width
  // of the edge are kept.
  const int64_t margin = std::max<int32_t>(DrawWidth, 1);
  // The points to plot are k0 up to but not including k1; limit narrows this range once for each
  // axis.
  int64_t k0 = 0, k1 = count;
  const auto limit = [&](int64_t start, int32_t step, int64_t size) {
    if (step == 0) {
      if (start < -margin || start >= size + margin) k1 = k0;
      return;
    }
    // Points start + step * k with -margin <= value < size + margin.
    int64_t lo, hi;
    if (step > 0) {
      // With start -500, margin 1 and size 100 this gives lo = 499 and hi = 601, which leaves the
      // points from -1 to 100.
      lo = -margin - start;
      hi = size + margin - start;
    } else {
      // Walking backwards from start 10 with the same margin and size, hi = 12, so the last point
      // kept is 10 - 11 = -1.
      lo = start - size - margin + 1;
      hi = start + margin + 1;
    }
    k0 = std::max(k0, lo);
    k1 = std::min(k1, hi);
  };
  limit(x, sx, width_);
  limit(y, sy, height_);
  if (k1 <= k0) {
    dash_step_ += count;
    return;
  }
  // Points skipped here and after the loop still count as dash steps, so clipping does not shift
  // the pattern.
  dash_step_ += k0;
  for (int64_t k = k0; k < k1; ++k)
    PlotPen(static_cast<int32_t>(x + sx * k), static_cast<int32_t>(y + sy * k), rgb);
  dash_step_ += count - k1;
}

void PictureBox::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  const uint32_t rgb = ResolveColor(color);
  dash_step_ = 0;
  // The current point moves to the end of the line even when nothing gets drawn.
  CurrentX = x2;
  CurrentY = y2;
  // Widened to 64 bits because the difference of two 32-bit coordinates can overflow.
  const int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Straight lines go to Run, which clips before walking, so their length needs no cap. The + 1 is
  // there because both end points are drawn.
  if (dy == 0) return Run(x1, y1, sx, 0, dx + 1, rgb);
  if (dx == 0) return Run(x1, y1, 0, sy, dy + 1, rgb);
  // A slanted line far longer than any box is not drawn.
  if (dx > (int64_t{1} << 20) || dy > (int64_t{1} << 20)) return;
  // Bresenham's algorithm. From (0, 0) to (3, 1), err starts at 2 and the points are (0, 0), (1,
  // 0), (2, 1), (3, 1). Both tests below use the same e2, taken before err changes, so one pass
  // can step diagonally.
  int64_t x = x1, y = y1, err = dx - dy;
  for (;;) {
    PlotPen(static_cast<int32_t>(x), static_cast<int32_t>(y), rgb);
    if (x == x2 && y == y2) break;
    const int64_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

void PictureBox::LineRel(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t color) {
  const auto end = [](int32_t a, int32_t d) {
    // The end point saturates at the 32-bit limits instead of overflowing.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + d, INT32_MIN, INT32_MAX));
  };
  Line(x, y, end(x, dx), end(y, dy), color);
}

void PictureBox::Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t rgb = ResolveColor(color);
  // Each pixel of the outline once, clockwise from the top-left corner,
  // so XOR drawing leaves no corner undone.
  dash_step_ = 0;
  // From (0, 0) to (2, 2) the runs have 3, 2, 2 and 1 points, the 8 pixels of the outline. A
  // height of 0 leaves just the top run, and a width of 0 drops the left side, which would repeat
  // the right one.
  const int64_t w = int64_t{x2} - x1, h = int64_t{y2} - y1;
  Run(x1, y1, 1, 0, w + 1, rgb);
  if (h > 0) {
    Run(x2, int64_t{y1} + 1, 0, 1, h, rgb);
    Run(int64_t{x2} - 1, y2, -1, 0, w, rgb);
    if (w > 0) Run(x1, int64_t{y2} - 1, 0, -1, h - 1, rgb);
  }
  CurrentX = x2;
  CurrentY = y2;
}

void PictureBox::FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t rgb = ResolveColor(color);
  // Clipping before the loops bounds the work by the box's size, however large the rectangle. The
  // current point below still takes the unclipped corner.
  const int32_t l = std::max(x1, 0), r = std::min<int32_t>(x2, width_ - 1);
  const int32_t t = std::max(y1, 0), b = std::min<int32_t>(y2, height_ - 1);
  for (int32_t y = t; y <= b; ++y)
    for (int32_t x = l; x <= r; ++x) Plot(x, y, rgb);
  CurrentX = x2;
  CurrentY = y2;
}

void PictureBox::SetFont(const Font& f) {
  font.name = f.Name();
  font.size = f.Size();
  font.charset = f.Charset();
}

void PictureBox::DrawText(std::u16string_view text, int32_t x, int32_t y) {
  if (text.empty()) return;
  const int32_t px = PixelHeight(font.size);
  // Allows each character a full font height of width: 5 characters at 12 pixels ask for a side of
  // 60. Text that needs more than kMaxTextSide is cut off there.
  const int64_t want = std::max<int64_t>(px, int64_t{px} * static_cast<int64_t>(text.size()));
  const int32_t side = static_cast<int32_t>(std::min<int64_t>(want, kMaxTextSide));
  std::vector<uint32_t> glyphs(static_cast<size_t>(side) * side, 0xFF000000u);
  if (!Glyphs().Draw(InstalledFace(font.name), px, text, side, glyphs.data())) return;
  const uint32_t rgb = ResolveColor(fore_color_);
  // The rasterizer draws white on black, so the low byte serves as coverage. Half or more sets the
  // pixel in the fore colour and less leaves it alone, giving hard edges and a transparent
  // background.
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i)
      if ((glyphs[static_cast<size_t>(j) * side + i] & 0xFF) >= 128)
        Plot(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + i, INT32_MIN, INT32_MAX)),
             static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + j, INT32_MIN, INT32_MAX)), rgb);
}

// An estimate that does not consult the rasterizer. ASCII and the half-width range 0xFF61 to
// 0xFF9F take half the height, everything else the full height: at 12 pixels, two letters and one
// kanji make 6 + 6 + 12 = 24. A surrogate pair counts as two full characters.
void PictureBox::TextExtent(std::u16string_view text, int32_t& w, int32_t& h) {
  const int32_t px = PixelHeight(font.size);
  int64_t width = 0;
  for (char16_t c : text) width += c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? px / 2 : px;
  w = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  h = px;
}

// Gives the stored 0xAARRGGBB word, not the 0x00BBGGRR order that the drawing methods accept.
uint32_t PictureBox::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void PictureBox::SetDefaultPointer() {
  pointer_ = kPointerDefault;
  icon_.reset();
}

void PictureBox::SetCustomPointer(GdiBitmapRef icon) {
  pointer_ = kPointerCustom;
  icon_ = std::move(icon);
}

int32_t PictureBox::AddListener(PictureBoxEvents events) {
  const int32_t id = next_listener_++;
  listeners_.emplace(id, std::move(events));
  return id;
}

void PictureBox::RemoveListener(int32_t id) { listeners_.erase(id); }

// Calls one handler of every listener; a listener removed by an earlier
// handler is not called.
template <class F>
void PictureBox::Fire(F pick) {
  // The ids are copied first because handlers may add or remove listeners during the loop; one
  // added meanwhile is not called this time.
  std::vector<int32_t> ids;
  for (const auto& [id, e] : listeners_) ids.push_back(id);
  for (int32_t id : ids) {
    const auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    // A copy of the handler is run, so a handler that removes its own listener does not destroy
    // the function being executed.
    auto handler = pick(it->second);
    if (handler) handler();
  }
}

// Fire calls handlers without arguments, so the mouse events wrap a copy of the handler together
// with its arguments. An unset handler gives an empty function, which Fire skips.
void PictureBox::FireMouseDown(int16_t b, int16_t s, float x, float y) {
  Fire([&](const PictureBoxEvents& e) -> std::function<void()> {
    if (!e.MouseDown) return {};
    return [f = e.MouseDown, b, s, x, y] { f(b, s, x, y); };
  });
}
void PictureBox::FireMouseMove(int16_t b, int16_t s, float x, float y) {
  Fire([&](const PictureBoxEvents& e) -> std::function<void()> {
    if (!e.MouseMove) return {};
    return [f = e.MouseMove, b, s, x, y] { f(b, s, x, y); };
  });
}
void PictureBox::FireMouseUp(int16_t b, int16_t s, float x, float y) {
  Fire([&](const PictureBoxEvents& e) -> std::function<void()> {
    if (!e.MouseUp) return {};
    return [f = e.MouseUp, b, s, x, y] { f(b, s, x, y); };
  });
}
void PictureBox::FireClick() {
  Fire([](const PictureBoxEvents& e) { return e.Click; });
}
void PictureBox::FirePaint() {
  Fire([](const PictureBoxEvents& e) { return e.Paint; });
}

// Adds the offsets up the parent chain, then the form's origin: (5, 5) in a box at (10, 20),
// inside one at (100, 100) on a form at (300, 200), becomes (415, 325). The sums are 64-bit and
// saturate only at the end.
void PictureBox::ClientToScreen(int32_t& x, int32_t& y) const {
  int64_t sx = int64_t{x} + left_, sy = int64_t{y} + top_;
  for (const PictureBox* p = parent_; p != nullptr; p = p->parent_) {
    sx += p->left_;
    sy += p->top_;
  }
  if (origin_x_ != nullptr) sx += *origin_x_;
  if (origin_y_ != nullptr) sy += *origin_y_;
  x = static_cast<int32_t>(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX));
  y = static_cast<int32_t>(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX));
}

ScreenRect PictureBox::WindowRect() const {
  int32_t x = 0, y = 0;
  ClientToScreen(x, y);
  // The right and bottom edges are exclusive.
  return {x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width_, INT32_MAX)),
          static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height_, INT32_MAX))};
}

void PictureBox::ClientSize(int32_t& w, int32_t& h) const {
  w = width_;
  h = height_;
}

int32_t PictureBox::SetWindowPos(int32_t insertAfter, int32_t x, int32_t y, int32_t w, int32_t h,
                                 uint32_t flags) {
  const int32_t nx = (flags & kPosNoMove) ? left_ : x;
  const int32_t ny = (flags & kPosNoMove) ? top_ : y;
  const int32_t nw = (flags & kPosNoSize) ? width_ : w;
  const int32_t nh = (flags & kPosNoSize) ? height_ : h;
  Move(nx, ny, nw, nh);
  // Only kInsertTop restacks the box; any other insertAfter leaves the order as it is.
  if (!(flags & kPosNoZOrder) && insertAfter == kInsertTop) ZOrder(0);
  return 1;
}

// Nearest-pixel stretch that samples at pixel centres. The source has the given number of rows,
// each of pitch pixels, and ySrc counts from its first row. Valid arguments return hDest even when
// clipping leaves nothing to draw.
int32_t StretchPixels(DeviceContext& dc, int32_t xDest, int32_t yDest, int32_t wDest,
                      int32_t hDest, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                      const uint32_t* bits, int32_t pitch, int32_t rows) {
  if (bits == nullptr || pitch <= 0 || rows <= 0) return 0;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return 0;
  const int64_t x0 = std::max<int64_t>(xDest, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{xDest} + wDest, dc.Width());
  const int64_t y0 = std::max<int64_t>(yDest, 0);
  const int64_t y1 = std::min<int64_t>(int64_t{yDest} + hDest, dc.Height());
  // Source columns grow with the destination column, so the ones inside
  // the source form one run [xa, xb).
  static std::vector<int32_t> cols;
  // The table is static so that its memory is reused between calls, which means two calls must not
  // run at the same time.
  cols.clear();
  cols.reserve(static_cast<size_t>(std::max<int64_t>(x1 - x0, 0)));
  int64_t xa = x1, xb = x1;
  if (x0 < x1) {
    // scol = xSrc + q with q = ((2k + 1) wSrc) / (2 wDest), k = x - xDest,
    // stepped without a division per column.
    const int64_t den = 2 * int64_t{wDest}, step = 2 * int64_t{wSrc};
    // Stretching 2 columns onto 4 from 0 gives den = 8, step = 4 and num = 2, so q runs 0, 0, 1,
    // 1.
    const int64_t num = (2 * (x0 - xDest) + 1) * int64_t{wSrc};
    int64_t q = num / den, r = num % den;
    const int64_t sq = step / den, sr = step % den;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t scol = xSrc + q;
      // pitch is also the source's width here; as columns only grow, the first one past it ends
      // the run.
      if (scol >= pitch) {
        xb = x;
        break;
      }
      if (scol >= 0) {
        if (xa == x1) xa = x;
        cols.push_back(static_cast<int32_t>(scol));
      }
      q += sq;
      r += sr;
      // r and sr are both below den, so a single subtraction is enough.
      if (r >= den) {
        r -= den;
        ++q;
      }
    }
  }
  if (xa == x1) return hDest;
  if (xb > xa + static_cast<int64_t>(cols.size())) xb = xa + static_cast<int64_t>(cols.size());
  const size_t n = static_cast<size_t>(xb - xa);
  // One to one: whole runs copy.
  const bool straight = n > 0 && cols[n - 1] - cols[0] == static_cast<int32_t>(n) - 1;
  int64_t prev_row = -1;
  const uint32_t* prev_out = nullptr;
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t srow = ySrc + ((2 * (y - yDest) + 1) * hSrc) / (2 * int64_t{hDest});
    if (srow < 0 || srow >= rows) continue;
    uint32_t* out = dc.Row(static_cast<int32_t>(y)) + xa;
    // When enlarging, neighbouring rows often share a source row, so the finished row is copied
    // instead of sampled again.
    if (srow == prev_row) {
      std::memcpy(out, prev_out, n * 4);
    } else {
      const uint32_t* src = bits + static_cast<size_t>(srow) * static_cast<size_t>(pitch);
      if (straight) {
        // Column steps are all at least 1 when shrinking and all at most 1 when enlarging, so a
        // total span of n - 1 proves that every step is exactly 1.
        std::memcpy(out, src + cols[0], n * 4);
      } else {
        const int32_t* c = cols.data();
        for (size_t i = 0; i < n; ++i) out[i] = src[c[i]];
      }
      prev_row = srow;
    }
    prev_out = out;
  }
  return hDest;
}

PictureBoxForm::PictureBoxForm() = default;

PictureBoxForm::~PictureBoxForm() {
  // The map may destroy a parent before its child, so every link between boxes is cut first and no
  // destructor follows one to a box already gone.
  for (auto& [name, box] : boxes_) {
    box->siblings_ = nullptr;
    box->children_.clear();
  }
  boxes_.clear();
}

AddStatus PictureBoxForm::AddPictureBox(const std::u16string& name, PictureBox* parent,
                                        PictureBox*& out) {
  out = nullptr;
  if (boxes_.count(name) != 0) return AddStatus::NameExists;
  if (failAdd) return AddStatus::Failed;
  // The parent must be one of this form's own boxes, since the new box joins its child list.
  if (parent != nullptr && Find(parent->Name()) != parent) return AddStatus::Failed;
  auto box = std::make_unique<PictureBox>(name, parent, &ScreenX, &ScreenY);
  box->siblings_ = parent != nullptr ? &parent->children_ : &top_;
  // A new box starts on top of its siblings.
  box->siblings_->push_back(box.get());
  out = box.get();
  boxes_.emplace(name, std::move(box));
  return AddStatus::Added;
}

// Each recursive call destroys a child, whose destructor takes it out of children_; that is what
// ends the loop.
void PictureBoxForm::RemovePictureBox(const std::u16string& name) {
  PictureBox* box = Find(name);
  if (box == nullptr) return;
  // Children first, so each leaves a living parent's list.
  while (!box->children_.empty()) RemovePictureBox(box->children_.back()->Name());
  boxes_.erase(name);
}

PictureBox* PictureBoxForm::Find(const std::u16string& name) const {
  const auto it = boxes_.find(name);
  return it == boxes_.end() ? nullptr : it->second.get();
}

}  // namespace tw::platform
