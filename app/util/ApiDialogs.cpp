/*
 * Carries out the program's dealings with the desktop: asking for files and folders, measuring the
 * screen and text, opening documents, and placing, dragging and setting up windows. File questions
 * pass through PrepareFileDialog, which builds the request, and then AskFile, which shows it and
 * tidies the answer. Desktop sizes arrive in twips and are turned into pixels before FormToCenter
 * uses them and hands the position to SetupForm. Only the drag methods keep state in the object:
 * Move1 must come before Move2, and MoveObject needs a call with MoveStart first. Both drags move
 * a window at most once in 20 milliseconds.
 */
#include "util/ApiDialogs.h"

#include <cmath>

#include "platform/launcher.h"
#include "util/ApiPaths.h"
#include "util/ApiTime.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/numbers.h"
#include "util/text_codec.h"
#include "util/text_compare.h"

namespace tw {
namespace {

using platform::Control;
using platform::Form;
using platform::Window;

// Milliseconds from then to now on the 32-bit clock.
uint32_t Since(int32_t now, int32_t then) {
  // Unsigned subtraction stays right when the clock wraps: from INT32_MAX to INT32_MIN gives 1.
  return static_cast<uint32_t>(now) - static_cast<uint32_t>(then);
}

// What survives the trip through the system code page.
std::u16string ThroughCodePage(std::u16string_view s) { return FromCp932(ToCp932(s)); }

// Shared end of the load and save dialogs. A cancelled dialog gives empty text, and an answer is
// cut at its first NUL so that no padding or further entries reach the caller.
std::u16string AskFile(bool save, Window* owner, std::u16string_view filter,
                       std::u16string_view ext, int32_t index, std::u16string_view name,
                       std::u16string_view folder, std::u16string_view title) {
  const FileDialogSetup setup =
      ApiDialogs::PrepareFileDialog(save, owner, filter, ext, index, name, folder, title);
  std::optional<std::u16string> chosen = platform::Ask().FileDialog(setup.request);
  if (!chosen) return {};
  const size_t nul = chosen->find(u'\0');
  if (nul != std::u16string::npos) chosen->resize(nul);
  // A file-system name ("/a/b") is given in the system's form ("Z:\a\b").
  if (!chosen->empty() && chosen->front() == u'/') return FromNativePath(ToUtf8(*chosen));
  return *chosen;
}

// Both values are rounded before the integer division, which drops the remainder: 15360 twips at
// 15 per pixel give 1024. A zero divisor gives 0 instead of a fault.
int32_t ScreenPixels(double twips, double perPixel) {
  const int32_t t = RoundToInt(twips);
  const int32_t p = RoundToInt(perPixel);
  return p == 0 ? 0 : t / p;
}

}  // namespace

// Fills the request without showing anything, so its rules can be checked apart from the dialog.
FileDialogSetup ApiDialogs::PrepareFileDialog(bool save, Window* ownerForm,
                                              std::u16string_view sFileFilter,
                                              std::u16string_view sDefExt, int32_t lFilterIndex,
                                              std::u16string_view sDefName,
                                              std::u16string_view sInitDir,
                                              std::u16string_view sTitle) {
  std::u16string ext(sDefExt);
  // The pattern below adds its own dot, so an extension that contains one goes through GetFileExt
  // first.
  if (ext.find(u'.') != std::u16string::npos) ext = ApiPaths::GetFileExt(ext);
  std::u16string filter(sFileFilter);
  // A filter without NUL is only a description and gets its pattern from the extension: "Text"
  // with "txt" becomes "Text", NUL, "*.txt". A filter that already holds a NUL brings its own
  // patterns and stays as it is.
  if (!ext.empty() && filter.find(u'\0') == std::u16string::npos) {
    filter += u'\0';
    filter += u"*.";
    filter += ext;
  }
  FileDialogSetup out;
  const auto nameBytes = static_cast<int64_t>(ToCp932(sDefName).size());
  // Measured in code-page bytes, not UTF-16 units, and kept between 512 and INT32_MAX: a name of
  // 20 bytes gives 512, one of 600 gives 600.
  out.nameBufferBytes = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(512, nameBytes)));
  platform::FileDialogRequest& r = out.request;
  r.save = save;
  r.owner = ownerForm;
  r.filters = platform::ParseFilterList(filter);
  r.filterIndex = lFilterIndex;
  r.defaultName = std::u16string(sDefName);
  r.initialFolder = std::u16string(sInitDir);
  r.title = std::u16string(sTitle);
  r.defaultExt = ext;
  // Only saving can replace a file, so loading does not ask.
  r.confirmOverwrite = save;
  return out;
}

std::u16string ApiDialogs::ShowSaveDialog(Window* ownerForm, std::u16string_view sFileFilter,
                                          std::u16string_view sDefExt, int32_t lFilterIndex,
                                          std::u16string_view sDefName,
                                          std::u16string_view sInitDir,
                                          std::u16string_view sTitle) {
  return AskFile(true, ownerForm, sFileFilter, sDefExt, lFilterIndex, sDefName, sInitDir, sTitle);
}

std::u16string ApiDialogs::ShowLoadDialog(Window* ownerForm, std::u16string_view sFileFilter,
                                          std::u16string_view sDefExt, int32_t lFilterIndex,
                                          std::u16string_view sDefName,
                                          std::u16string_view sInitDir,
                                          std::u16string_view sTitle) {
  return AskFile(false, ownerForm, sFileFilter, sDefExt, lFilterIndex, sDefName, sInitDir, sTitle);
}

std::u16string ApiDialogs::ShowSaveDialogInstant(Window* ownerForm,
                                                 std::u16string_view sFileFilter) {
  // With no default extension PrepareFileDialog adds no pattern, so the filter must contain its
  // own.
  return ShowSaveDialog(ownerForm, sFileFilter, u"", 0, u"", u"", u"保存");
}

std::u16string ApiDialogs::ShowLoadDialogInstant(Window* ownerForm,
                                                 std::u16string_view sFileFilter) {
  return ShowLoadDialog(ownerForm, sFileFilter, u"", 0, u"", u"", u"開く");
}

std::u16string ApiDialogs::ShowFolderDialog(Form* ownerForm, std::u16string_view DialogTitle) {
  // Without an owner form the question is not asked, and the result looks the same as a cancelled
  // one.
  if (ownerForm == nullptr) return {};
  std::optional<std::u16string> chosen =
      platform::Ask().FolderDialog(ownerForm, std::u16string(DialogTitle));
  if (!chosen) return {};
  const size_t nul = chosen->find(u'\0');
  if (nul != std::u16string::npos) chosen->resize(nul);
  return *chosen;
}

int32_t ApiDialogs::DTWidth() {
  platform::Desktop& d = platform::Screen();
  // When width and height are reported equal, the width is derived from the height in the ratio 4
  // to 3: a height of 1080 gives 1439.64, rounded to 1440.
  if (d.ScreenWidthTwips() == d.ScreenHeightTwips()) return RoundToInt(DTHeight() * 1.333);
  return ScreenPixels(d.ScreenWidthTwips(), d.TwipsPerPixelX());
}

int32_t ApiDialogs::DTHeight() {
  platform::Desktop& d = platform::Screen();
  return ScreenPixels(d.ScreenHeightTwips(), d.TwipsPerPixelY());
}

void ApiDialogs::SetupObjectMove(Window* object, int32_t x, int32_t y, int32_t w, int32_t h) {
  // A null object or a size that is not positive leaves everything as it was.
  if (object != nullptr && w > 0 && h > 0) object->MoveAndSize(x, y, w, h);
}

void ApiDialogs::GetMousePos(int32_t& x, int32_t& y) { platform::Screen().CursorPos(x, y); }

int32_t ApiDialogs::GetMouseX() {
  int32_t x = 0, y = 0;
  GetMousePos(x, y);
  return x;
}

int32_t ApiDialogs::GetMouseY() {
  int32_t x = 0, y = 0;
  GetMousePos(x, y);
  return y;
}

void ApiDialogs::SetMousePos(int32_t x, int32_t y) { platform::Screen().SetCursorPos(x, y); }

int32_t ApiDialogs::TextBoxCursorLine(const Control& edit) { return edit.CaretLine(); }

void ApiDialogs::TextOut(platform::TextCanvas& TergetObject, std::u16string_view Text, int32_t x,
                         int32_t y, std::optional<uint32_t> color, const platform::Font* font) {
  // Colour and font are set on the canvas itself and not put back here; leaving one out draws with
  // what the canvas already has.
  if (color) TergetObject.SetForeColor(*color);
  if (font != nullptr) TergetObject.SetFont(*font);
  TergetObject.DrawText(ThroughCodePage(Text), x, y);
}

int32_t ApiDialogs::TextWidth(platform::TextCanvas& hdc, std::u16string_view Text) {
  int32_t w = 0, h = 0;
  // Measures the text after the same code-page trip that TextOut makes, so the extent belongs to
  // the characters that are really drawn.
  hdc.TextExtent(ThroughCodePage(Text), w, h);
  return w;
}

int32_t ApiDialogs::TextHeight(platform::TextCanvas& hdc, std::u16string_view Text) {
  int32_t w = 0, h = 0;
  hdc.TextExtent(ThroughCodePage(Text), w, h);
  return h;
}

int32_t ApiDialogs::ShellEx(Window*, std::u16string_view Filename, std::u16string_view, int32_t) {
  // A name that yields no native path is never passed to the shell and counts as not started.
  const std::string path = NativePath(Filename);
  return !path.empty() && platform::Shell().Open(path) ? kShellStarted : 0;
}

int32_t ApiDialogs::ShellExplore(Window*, std::u16string_view Filename) {
  const std::string path = NativePath(Filename);
  return !path.empty() && platform::Shell().Open(path) ? kShellStarted : 0;
}

void ApiDialogs::FormToCenter(Form& form) {
  const platform::ScreenRect r = form.WindowRect();
  // Uses the outer window size, frame included: a window 400 wide on a desktop of 1024 goes to
  // 312. The differences are taken in double, so they cannot overflow.
  int32_t x = RoundToInt((static_cast<double>(DTWidth()) - (static_cast<double>(r.right) - r.left)) / 2);
  int32_t y = RoundToInt((static_cast<double>(DTHeight()) - (static_cast<double>(r.bottom) - r.top)) / 2);
  // A window larger than the desktop would get a negative position; the limit keeps its top left
  // corner on the screen.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetupForm(&form, x, y);
}

void ApiDialogs::FormMove(Form& TergetForm) { TergetForm.StartSystemMove(); }

// Starts a drag. The point is kept in screen coordinates because client coordinates shift as soon
// as the window itself moves.
void ApiDialogs::Move1(Window& Terget, int32_t x, int32_t y) {
  Terget.ClientToScreen(x, y);
  drag_x_ = x;
  drag_y_ = y;
  dragging_ = true;
}

// Takes one pointer event of the drag. The twips-per-pixel arguments replace the screen's own
// values when given.
void ApiDialogs::Move2(Window& Terget, int32_t x, int32_t y, std::optional<double> STPPx,
                       std::optional<double> STPPy) {
  if (!dragging_) return;
  Terget.ClientToScreen(x, y);
  const int32_t now = ApiTime::GetTime();
  // Events less than 20 ms after the last move only add their distance to drag_dx_ and drag_dy_,
  // which the next move includes.
  if (Since(now, drag_time_) < 20) {
    drag_dx_ = WrapAdd(drag_dx_, WrapSub(x, drag_x_));
    drag_dy_ = WrapAdd(drag_dy_, WrapSub(y, drag_y_));
  } else {
    drag_time_ = now;
    const double sx = STPPx.value_or(platform::Screen().TwipsPerPixelX());
    const double sy = STPPy.value_or(platform::Screen().TwipsPerPixelY());
    try {
      // New position = this event's distance + the saved distance + the current position in
      // pixels. With 2 now, 3 saved and 1500 twips at 15 per pixel, left = 2 + 3 + 100 = 105.
      const int32_t left = RoundToInt(static_cast<double>(x) - drag_x_ + drag_dx_ + Terget.LeftTwips() / sx);
      const int32_t top = RoundToInt(static_cast<double>(y) - drag_y_ + drag_dy_ + Terget.TopTwips() / sy);
      // The flags make the window system ignore the zero size and the insert position, so only the
      // place changes.
      Terget.SetWindowPos(platform::kInsertTop, left, top, 0, 0,
                          platform::kPosNoSize | platform::kPosNoZOrder | platform::kPosNoActivate);
    } catch (const Error&) {
      // a position beyond 32 bits (a zero twips-per-pixel): no move
    }
    drag_dx_ = 0;
    drag_dy_ = 0;
  }
  // Updated on every event, moved or not, because each distance is counted from the event before.
  drag_x_ = x;
  drag_y_ = y;
}

// Further Move2 calls do nothing until Move1 starts a new drag.
void ApiDialogs::Move3() { dragging_ = false; }

// One entry point for start, motion and end, reading the cursor itself. The end flag is handled
// before the start flag, so a call with both begins a new drag.
void ApiDialogs::MoveObject(Window& Terget, Window* Owner, bool MoveStart, bool MoveEnd) {
  if (MoveEnd) obj_active_ = false;
  if (MoveStart) {
    GetMousePos(obj_x_, obj_y_);
    obj_active_ = true;
    return;
  }
  if (!obj_active_) return;
  int32_t cx = 0, cy = 0;
  GetMousePos(cx, cy);
  const int32_t now = ApiTime::GetTime();
  // The stored cursor point stays untouched here, so a skipped event loses no distance: after a
  // start at 100, a skipped 105 and then 112, the window moves by 12.
  if (Since(now, obj_time_) < 20) return;
  obj_time_ = now;
  const platform::ScreenRect r = Terget.WindowRect();
  int64_t nx = static_cast<int64_t>(r.left) + cx - obj_x_;
  int64_t ny = static_cast<int64_t>(r.top) + cy - obj_y_;
  if (Owner != nullptr) {
    int32_t ox = 0, oy = 0, ow = 0, oh = 0;
    // Converting the client point (0, 0) gives the owner's client origin on the screen, which
    // turns the position into one relative to the owner.
    Owner->ClientToScreen(ox, oy);
    Owner->ClientSize(ow, oh);
    const int64_t ww = static_cast<int64_t>(r.right) - r.left;
    const int64_t wh = static_cast<int64_t>(r.bottom) - r.top;
    nx -= ox;
    ny -= oy;
    // Right and bottom are limited before left and top, so a child larger than its owner ends at
    // 0. In an owner 300 wide, a child of 100 at 250 goes back to 200, while a child of 400 first
    // gets -100 and then 0.
    if (nx + ww > ow) nx = ow - ww;
    if (ny + wh > oh) ny = oh - wh;
    if (nx < 0) nx = 0;
    if (ny < 0) ny = 0;
  }
  // The sums were made in 64 bits and must fit again before the narrowing casts.
  if (nx > INT32_MAX) nx = INT32_MAX;
  if (nx < INT32_MIN) nx = INT32_MIN;
  if (ny > INT32_MAX) ny = INT32_MAX;
  if (ny < INT32_MIN) ny = INT32_MIN;
  Terget.SetWindowPos(platform::kInsertTop, static_cast<int32_t>(nx), static_cast<int32_t>(ny), 0, 0,
                      platform::kPosNoSize | platform::kPosNoZOrder | platform::kPosNoActivate);
  obj_x_ = cx;
  obj_y_ = cy;
}

void ApiDialogs::FormOnPosition(const Window& Terget, int32_t& x, int32_t& y) {
  Terget.ClientToScreen(x, y);
}

bool ApiDialogs::FormIn(const Window& Terget, double px, double py) {
  // The right and bottom edges are outside: at a width of 100, 99.5 is in and 100 is not. The
  // point must be in the window's own scale units.
  return px >= 0 && px < Terget.ScaleWidth() && py >= 0 && py < Terget.ScaleHeight();
}

// Applies only the settings that were passed. The result is what SetWindowPos returned, or empty
// when it was not called, as for a null form or one that is minimized or maximized.
std::optional<int32_t> ApiDialogs::SetupForm(Form* f, std::optional<int32_t> x,
                                             std::optional<int32_t> y, std::optional<int32_t> w,
                                             std::optional<int32_t> h,
                                             std::optional<int32_t> TopKeep,
                                             std::optional<int32_t> FontSize,
                                             std::optional<std::u16string> FontName,
                                             std::optional<bool> TitleReleace,
                                             std::optional<bool> InvisibleAllMenu) {
  std::optional<int32_t> result;
  if (f == nullptr || f->State() != platform::WindowState::Normal) return result;
  if (TitleReleace) {
    if (*TitleReleace) {
      platform::Screen().ProcessEvents();
      f->RemoveCaptionFrame();
    } else {
      f->SetCaption(f->Caption());
    }
  }
  if (InvisibleAllMenu) {
    for (Control* c : f->Controls())
      if (c != nullptr && c->IsMenuItem()) c->SetVisible(!*InvisibleAllMenu);
    platform::Screen().ProcessEvents();
  }
  // Measured only after the caption and menu changes, as both can alter the frame. The frame is
  // the outer size less the client size.
  const platform::ScreenRect wr = f->WindowRect();
  int32_t cw = 0, ch = 0;
  f->ClientSize(cw, ch);
  const int32_t frameW = WrapSub(WrapSub(wr.right, wr.left), cw);
  const int32_t frameH = WrapSub(WrapSub(wr.bottom, wr.top), ch);
  uint32_t flags = 0;
  int32_t px = 0, py = 0, sw = 0, sh = 0;
  if (x || y) {
    // When only one coordinate is given, the other keeps its present value.
    px = x.value_or(wr.left);
    py = y.value_or(wr.top);
  } else {
    flags |= platform::kPosNoMove;
  }
  if (w || h) {
    // w and h are client sizes, so the frame is added: a window of 416 with a client width of 400
    // has a frame of 16, and w = 640 asks for 656.
    sw = WrapAdd(frameW, w.value_or(cw));
    sh = WrapAdd(frameH, h.value_or(ch));
  } else {
    flags |= platform::kPosNoSize;
  }
  int32_t after = platform::kInsertTop;
  if (TopKeep) {
    // Only the value 1 puts the form above all others; any other value takes it out of the topmost
    // group.
    after = *TopKeep == 1 ? platform::kInsertTopmost : platform::kInsertNotTopmost;
  } else {
    flags |= platform::kPosNoOwnerZOrder;
  }
  // All three flags together mean that no position, size or order was asked for, so the window is
  // left alone.
  if (flags != (platform::kPosNoSize | platform::kPosNoMove | platform::kPosNoOwnerZOrder))
    result = f->SetWindowPos(after, px, py, sw, sh, flags);
  if (FontSize || FontName) {
    platform::Font& font = f->FormFont();
    // Size 0 stands for the default of 9.
    if (FontSize) font.SetSize(*FontSize == 0 ? 9 : *FontSize);
    // A copy is taken because SetupFont renames this same font and then still compares against the
    // name.
    const std::u16string face = FontName ? *FontName : font.Name();
    SetupFont(font, face);
    // The controls receive the font after the form's own is complete, including a fallback face.
    for (Control* c : f->Controls())
      if (c != nullptr) c->SetFont(font);
  }
  return result;
}

bool ApiDialogs::hasMenu(Form& TergetForm) {
  for (Control* c : TergetForm.Controls())
    if (c != nullptr && c->IsMenuItem()) return true;
  return false;
}

int32_t ApiDialogs::SetupFont(platform::Font& objFont, std::u16string_view sFontName) {
  int32_t result = 0;
  objFont.SetName(sFontName);
  // Reading the name back shows whether the font took it; a difference in case alone still counts
  // as accepted.
  if (CompareTextNoCase(objFont.Name(), sFontName) != 0) {
    objFont.SetName(u"ＭＳ ゴシック");
    result = 1;
  }
  objFont.SetCharset(128);
  return result;
}

// Returns the window to draw on: the first control named Picture1 that has a window, or the form
// itself, so the result is never null.
platform::Window* ApiDialogs::Client(Form& form) {
  // Menu entries are no windows: their names need no look.
  for (Control* c : form.Controls())
    if (c != nullptr && c->AsWindow() != nullptr && CompareTextNoCase(c->Name(), u"Picture1") == 0)
      return c->AsWindow();
  return &form;
}

// Looks at names alone, ignoring case, and does not ask whether the control has a window.
bool ApiDialogs::hasPictureBox(Form& form) {
  for (Control* c : form.Controls())
    if (c != nullptr && CompareTextNoCase(c->Name(), u"Picture1") == 0) return true;
  return false;
}

}  // namespace tw
