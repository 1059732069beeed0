/*
 * Supplies the replaceable event wait and a form that exists only as plain fields. EventWaiter
 * hands out the installed wait or a built-in one that sleeps. The form keeps its geometry in
 * client coordinates, and its menus and picture boxes are Entry objects that point back to it, so
 * their screen positions follow the form when it moves. RequestUnload runs the sink's handler
 * before it records a close.
 */
#include "platform/event_form.h"

#include "platform/clock.h"

namespace tw::platform {

namespace {
// Not owned: an installed wait must outlive its use here, or be replaced with nullptr first.
EventWait* installed_wait = nullptr;
}  // namespace

void EventWait::WaitEvents(uint32_t ms) { SystemClock().Sleep(ms); }

// The choice is made on each call, so a caller that keeps the reference will not notice a later
// SetEventWait.
EventWait& EventWaiter() {
  static EventWait sleeper;
  return installed_wait != nullptr ? *installed_wait : sleeper;
}

void SetEventWait(EventWait* wait) { installed_wait = wait; }

struct HeadlessEventForm::PlainFont final : Font {
  std::u16string Name() const override { return name; }
  void SetName(std::u16string_view face) override { name = face; }
  int32_t Size() const override { return size; }
  void SetSize(int32_t points) override { size = points; }
  int32_t Charset() const override { return charset; }
  void SetCharset(int32_t c) override { charset = c; }
  std::u16string name = u"MS UI Gothic";
  int32_t size = 9;
  int32_t charset = 128;
};

// A menu entry, or the picture box with its window inside the client.
struct HeadlessEventForm::Entry final : Control, Window {
  Entry(HeadlessEventForm* owner, std::u16string n, bool menu) : form(owner), name(std::move(n)), menu(menu) {}
  std::u16string Name() const override { return name; }
  bool IsMenuItem() const override { return menu; }
  void SetVisible(bool v) override { visible = v; }
  bool SetFont(const Font&) override { return !menu; }
  // A menu entry has no window, so callers must be ready for null here.
  Window* AsWindow() override { return menu ? nullptr : this; }

  // x and y are relative to the client area, so the form's origin is added on each call. A box at
  // x 10 in a form at 100 starts at 110, while LeftTwips stays relative and gives 150.
  ScreenRect WindowRect() const override {
    return {form->clientX + x, form->clientY + y, form->clientX + x + w, form->clientY + y + h};
  }
  void ClientSize(int32_t& cw, int32_t& ch) const override { cw = w, ch = h; }
  void ClientToScreen(int32_t& px, int32_t& py) const override {
    px += form->clientX + x;
    py += form->clientY + y;
  }
  double LeftTwips() const override { return x * 15.0; }
  double TopTwips() const override { return y * 15.0; }
  double ScaleWidth() const override { return w; }
  double ScaleHeight() const override { return h; }
  int32_t SetWindowPos(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override { return 0; }
  void MoveAndSize(int32_t nx, int32_t ny, int32_t nw, int32_t nh) override { x = nx, y = ny, w = nw, h = nh; }

  HeadlessEventForm* form;
  std::u16string name;
  bool menu;
  bool visible = true;
  int32_t x = 0, y = 0, w = 0, h = 0;
};

HeadlessEventForm::HeadlessEventForm() : font_(std::make_unique<PlainFont>()) {}
// Defined here, where Entry and PlainFont are complete types; the unique_ptr members could not
// delete them from the header.
HeadlessEventForm::~HeadlessEventForm() = default;

void HeadlessEventForm::RequestUnload() {
  ++unloadRequests;
  bool cancel = false;
  // The handler runs synchronously and cancel starts false, so a sink that leaves it alone lets
  // the close through, as does having no sink. A later cancelled request does not clear unloaded.
  if (sink != nullptr) sink->Unload(cancel);
  if (!cancel) unloaded = true;
}

ScreenRect HeadlessEventForm::WindowRect() const {
  return {clientX, clientY, clientX + clientW, clientY + clientH};
}

int32_t HeadlessEventForm::SetWindowPos(int32_t, int32_t x, int32_t y, int32_t w, int32_t h,
                                        uint32_t flags) {
  // The two flags act independently, so a call may move, resize, do both or do neither.
  if (!(flags & kPosNoMove)) clientX = x, clientY = y;
  if (!(flags & kPosNoSize)) clientW = w, clientH = h;
  return 1;
}

void HeadlessEventForm::MoveAndSize(int32_t x, int32_t y, int32_t w, int32_t h) {
  clientX = x, clientY = y, clientW = w, clientH = h;
}

Font& HeadlessEventForm::FormFont() { return *font_; }

// The pointers stay owned by the form. Adding more controls does not invalidate them, since each
// Entry has its own allocation.
std::vector<Control*> HeadlessEventForm::Controls() {
  std::vector<Control*> out;
  for (auto& c : controls_) out.push_back(c.get());
  return out;
}

void HeadlessEventForm::AddMenu(const std::u16string& name) {
  controls_.push_back(std::make_unique<Entry>(this, name, true));
}

bool HeadlessEventForm::MenuVisible(const std::u16string& name) const {
  // The first menu with the name decides, so a duplicate added later is not consulted. An unknown
  // name reads as not visible.
  for (const auto& c : controls_)
    if (c->menu && c->name == name) return c->visible;
  return false;
}

void HeadlessEventForm::AddPicture(int32_t x, int32_t y, int32_t w, int32_t h) {
  auto e = std::make_unique<Entry>(this, u"Picture1", false);
  e->x = x, e->y = y, e->w = w, e->h = h;
  controls_.push_back(std::move(e));
}

}  // namespace tw::platform
