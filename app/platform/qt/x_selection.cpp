/*
 * Reads an X selection over an xcb connection of its own. The constructor connects, makes a hidden
 * window and looks up the atoms; Read asks the selection's owner to put the value on that window's
 * property, waits for the notice, and takes the value whole or in increments. Targets is a Read
 * whose result is turned into names. SelectionBytes holds either the server's reply as it came or
 * a mapping that grows, not both. One overall deadline, set at construction, is shared by all
 * reads of an object, so an old object stops answering.
 */
#include "platform/qt/x_selection.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace tw::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A reply or event of xcb, freed with free().
template <typename T>
struct Freed {
  T* p = nullptr;
  explicit Freed(T* v) : p(v) {}
  ~Freed() { std::free(p); }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Rounds up to whole pages: with pages of 4096 bytes, 1 gives 4096 and 4097 gives 8192.
size_t PageRounded(size_t n) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace

SelectionBytes::~SelectionBytes() { Clear(); }

SelectionBytes::SelectionBytes(SelectionBytes&& other) noexcept { *this = std::move(other); }

SelectionBytes& SelectionBytes::operator=(SelectionBytes&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  // The other object is emptied as its fields are taken, so its destructor frees nothing that is
  // now held here.
  reply_ = std::exchange(other.reply_, nullptr);
  map_ = std::exchange(other.map_, nullptr);
  mapped_ = std::exchange(other.mapped_, 0);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

void SelectionBytes::Clear() {
  std::free(reply_);
  if (map_ != nullptr) munmap(map_, mapped_);
  reply_ = nullptr;
  map_ = nullptr;
  mapped_ = 0;
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// Takes over reply, which must come from malloc because Clear frees it. value points into the
// reply and lives as long as it does.
void SelectionBytes::Adopt(void* reply, const uint8_t* value, size_t n) {
  Clear();
  reply_ = reply;
  data_ = value;
  size_ = capacity_ = n;
}

bool SelectionBytes::Append(const uint8_t* bytes, size_t n, size_t most) {
  if (n == 0) return true;
  // Compared by subtraction so that the sum cannot overflow: with 90 held and most 100, adding 20
  // fails because 90 > 80. The first test keeps most - n from wrapping.
  if (n > most || size_ > most - n) return false;
  const size_t needed = size_ + n;
  // An adopted reply has no room to grow, so the first append moves to a mapping. A full 64 KiB
  // buffer taking 10 KiB more grows to 128 KiB, or to 100 KiB when that is most.
  if (map_ == nullptr || needed > capacity_) {
    // Doubling, never past most; mremap moves the pages, it copies none.
    const size_t grown = std::max(needed, std::min(most, std::max<size_t>(capacity_ * 2, 64 * 1024)));
    const size_t pages = PageRounded(grown);
    void* p = MAP_FAILED;
    if (map_ == nullptr) {
      p = mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return false;
      // data_ still points into the reply here, so the copy comes before the free.
      if (size_ != 0) std::memcpy(p, data_, size_);
      std::free(reply_);
      reply_ = nullptr;
    } else if (pages == mapped_) {
      // The larger capacity still fits the pages already mapped, so only the count changes.
      p = map_;
    } else {
      p = mremap(map_, mapped_, pages, MREMAP_MAYMOVE);
      // A failed mremap leaves the old mapping in place, and the bytes held so far stay valid.
      if (p == MAP_FAILED) return false;
    }
    map_ = static_cast<uint8_t*>(p);
    mapped_ = pages;
    data_ = map_;
    capacity_ = grown;
  }
  std::memcpy(map_ + size_, bytes, n);
  size_ = needed;
  return true;
}

struct XSelection::State {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = XCB_NONE;
  xcb_atom_t selection = XCB_ATOM_NONE, property = XCB_ATOM_NONE, incr = XCB_ATOM_NONE;
  std::chrono::milliseconds bound{0};
  Clock::time_point last{};  // everything asked must be answered by then
  size_t held = 0;           // the most the last Read's buffer held

  bool Usable() const { return c != nullptr && window != XCB_NONE && selection != XCB_ATOM_NONE; }

  // Creates the atom if the server does not know the name. This waits for the server, and a
  // failure gives XCB_ATOM_NONE.
  xcb_atom_t Intern(const std::string& name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data());
    Freed<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The first event that matches, or nothing once the deadline passed or
  // the connection broke. Other events are dropped.
  xcb_generic_event_t* Wait(Clock::time_point deadline,
                            const std::function<bool(xcb_generic_event_t*)>& wanted) {
    for (;;) {
      // The queue is emptied before sleeping: xcb may have read events in while it waited for a
      // reply, and poll() on the socket would not wake for those. The caller frees the event
      // returned.
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        if (wanted(e)) return e;
        std::free(e);
      }
      if (xcb_connection_has_error(c)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
      // The cast cut off part of a millisecond, so one is added: 4.7 ms left waits 5 instead of
      // waking early. A signal just goes round again with the time recomputed.
      if (poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return nullptr;
    }
  }

  // The property's whole value, deleted after; TooLarge when it is
  // larger than limit (deleted too). The reply is kept as it came.
  SelectionStatus TakeProperty(size_t limit, SelectionBytes& out, xcb_atom_t* type) {
    out.Clear();
    // Asking for zero bytes brings the type and, in bytes_after, the full size, so an oversized
    // value is turned down without being transferred.
    Freed<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head) return SelectionStatus::NoDisplay;
    if (type != nullptr) *type = head->type;
    const size_t size = head->bytes_after;
    if (size > limit) {
      xcb_delete_property(c, window, property);
      xcb_flush(c);
      return SelectionStatus::TooLarge;
    }
    // The length is in units of four bytes, rounded up: 10 bytes ask for 3 units. The 1 has the
    // server delete the property once it is read to its end.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c,
        xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<uint32_t>((size + 3) / 4)),
        nullptr);
    xcb_flush(c);
    if (r == nullptr) return SelectionStatus::NoDisplay;
    const int length = xcb_get_property_value_length(r);
    // Checked again, since the property may have changed between the two requests and rounding up
    // can let in a few bytes beyond limit.
    if (length < 0 || static_cast<size_t>(length) > limit) {
      std::free(r);
      return length < 0 ? SelectionStatus::NoDisplay : SelectionStatus::TooLarge;
    }
    out.Adopt(r, static_cast<const uint8_t*>(xcb_get_property_value(r)), static_cast<size_t>(length));
    return SelectionStatus::Ok;
  }
};

XSelection::XSelection(const char* selection, std::chrono::milliseconds bound)
    : s_(std::make_unique<State>()) {
  s_->bound = bound;
  // The time for everything this object will ever read: a bound of 500 ms gives 5 seconds from
  // now.
  s_->last = Clock::now() + bound * 10;
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (c == nullptr) return;
  // Stored before the error test, because xcb returns an object for a failed connection too and
  // the destructor has to release it. The early returns below leave the state unusable, which
  // Connected reports.
  s_->c = c;
  if (xcb_connection_has_error(c)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) return;
  // An unmapped window that receives the answers and sees its property
  // change during increments.
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, XCB_CW_EVENT_MASK, &events);
  s_->window = window;
  s_->selection = s_->Intern(selection);
  s_->property = s_->Intern("TW_SELECTION");
  s_->incr = s_->Intern("INCR");
}

XSelection::~XSelection() {
  if (s_->c != nullptr) xcb_disconnect(s_->c);
}

bool XSelection::Connected() const { return s_->Usable() && !xcb_connection_has_error(s_->c); }

size_t XSelection::LastReadHeld() const { return s_->held; }

// bytes is filled only when the result is Ok; every other status leaves it empty.
SelectionStatus XSelection::Read(const std::string& target, size_t limit, SelectionBytes& bytes) {
  bytes.Clear();
  State& s = *s_;
  s.held = 0;
  if (!Connected()) return SelectionStatus::NoDisplay;
  Freed<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(s.c, xcb_get_selection_owner(s.c, s.selection), nullptr));
  if (!owner) return SelectionStatus::NoDisplay;
  // Without an owner the server would answer the request itself with no property, which would look
  // like a refusal.
  if (owner->owner == XCB_NONE) return SelectionStatus::NoOwner;
  const xcb_atom_t target_atom = s.Intern(target);
  if (target_atom == XCB_ATOM_NONE) return SelectionStatus::NoDisplay;
  if (Clock::now() >= s.last) return SelectionStatus::NoAnswer;
  // Each wait gets the full bound again, but not past the overall deadline: with 200 ms left, a
  // bound of 500 ms shrinks to 200.
  const auto next_deadline = [&] { return std::min(Clock::now() + s.bound, s.last); };
  const auto failed = [&] {
    bytes.Clear();
    return xcb_connection_has_error(s.c) ? SelectionStatus::NoDisplay : SelectionStatus::NoAnswer;
  };

  // A value left from an earlier read must not be taken for the new answer.
  xcb_delete_property(s.c, s.window, s.property);
  xcb_convert_selection(s.c, s.window, s.selection, target_atom, s.property, XCB_CURRENT_TIME);
  // Wait does not send buffered requests, so without the flush the owner would not hear of this
  // one.
  xcb_flush(s.c);
  // The answer to this request: its target, and our property or none.
  xcb_generic_event_t* e = s.Wait(next_deadline(), [&](xcb_generic_event_t* ev) {
    // The top bit marks an event sent by another client, as the owner's answer is, and is masked
    // off.
    if ((ev->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
    const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
    return n->requestor == s.window && n->selection == s.selection && n->target == target_atom &&
           (n->property == s.property || n->property == XCB_NONE);
  });
  if (e == nullptr) return failed();
  const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_NONE;
  std::free(e);
  if (refused) return SelectionStatus::Refused;

  xcb_atom_t type = XCB_ATOM_NONE;
  SelectionBytes value;
  // Taking the value also deletes the property, which tells an owner sending in increments to
  // begin.
  if (const SelectionStatus taken = s.TakeProperty(limit, value, &type); taken != SelectionStatus::Ok)
    return taken;
  s.held = value.Capacity();
  if (type != s.incr) {
    bytes = std::move(value);
    return SelectionStatus::Ok;
  }
  // The owner's estimate of the size, a lower bound.
  uint32_t estimate = 0;
  // A value shorter than four bytes leaves the estimate at 0, and the pieces alone are then held
  // to the limit.
  if (value.size() >= 4) std::memcpy(&estimate, value.Span().data(), 4);
  if (estimate > limit) return SelectionStatus::TooLarge;
  // In increments: each new value of the property is the next piece, an
  // empty one the end; deleting it asks for the next. A piece that would
  // pass the limit ends the transfer before it is kept.
  for (;;) {
    xcb_generic_event_t* piece = s.Wait(next_deadline(), [&](xcb_generic_event_t* ev) {
      if ((ev->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
      const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(ev);
      // Deleting the property raises the same event with another state, so only new values count
      // as pieces.
      return n->window == s.window && n->atom == s.property && n->state == XCB_PROPERTY_NEW_VALUE;
    });
    if (piece == nullptr) return failed();
    std::free(piece);
    // Each piece may use what is left: with limit 100 and 70 held, up to 30. At exactly the limit
    // 0 is left, and the empty closing piece still passes.
    if (const SelectionStatus taken = s.TakeProperty(limit - bytes.size(), value, nullptr);
        taken != SelectionStatus::Ok) {
      bytes.Clear();
      return taken;
    }
    if (value.empty()) return SelectionStatus::Ok;
    const bool kept = bytes.Append(value.Span().data(), value.size(), limit);
    s.held = std::max(s.held, bytes.Capacity());
    if (!kept) {
      bytes.Clear();
      return SelectionStatus::TooLarge;
    }
  }
}

SelectionStatus XSelection::Targets(std::vector<std::string>& names) {
  names.clear();
  SelectionBytes bytes;
  const SelectionStatus status = Read("TARGETS", 1 << 20, bytes);
  if (status != SelectionStatus::Ok) return status;
  State& s = *s_;
  // Atoms are four bytes each; leftover bytes at the end are ignored.
  const size_t count = bytes.size() / 4;
  std::vector<xcb_get_atom_name_cookie_t> cookies(count);
  for (size_t i = 0; i < count; ++i) {
    xcb_atom_t atom = 0;
    std::memcpy(&atom, bytes.Span().data() + i * 4, 4);
    // All names are requested before any reply is awaited, which costs about one round trip
    // instead of one per name.
    cookies[i] = xcb_get_atom_name(s.c, atom);
  }
  for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
    Freed<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(s.c, cookie, nullptr));
    // An atom whose name cannot be had is skipped, so names may be shorter than the list of atoms.
    if (!r) continue;
    // The name in the reply has no terminating zero, so its length is passed.
    names.emplace_back(xcb_get_atom_name_name(r.p), static_cast<size_t>(xcb_get_atom_name_name_length(r.p)));
  }
  return SelectionStatus::Ok;
}

}  // namespace tw::platform
