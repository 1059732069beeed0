// A program that takes the X clipboard for the clipboard tests.
//   clipboard_owner hang                 owns it and never answers
//   clipboard_owner mute TYPE            says it offers TYPE, never gives it
//   clipboard_owner serve TYPE FILE      offers TYPE with the file's bytes,
//                                        in increments above 64 KiB
// Prints "ready" once it owns the clipboard; runs until killed or until
// another program takes the clipboard.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 64 * 1024;

xcb_atom_t Intern(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
  const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

// An increment transfer under way: the requestor's property and how far.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  size_t offset;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool hang = mode == "hang";
  const bool mute = mode == "mute" && argc == 3;
  if (!hang && !mute && !(mode == "serve" && argc == 4)) {
    std::fprintf(stderr, "usage: clipboard_owner hang | mute TYPE | serve TYPE FILE\n");
    return 2;
  }
  std::vector<char> bytes;
  if (mode == "serve") {
    std::ifstream in(argv[3], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
  const xcb_atom_t clipboard = Intern(c, "CLIPBOARD");
  const xcb_atom_t targets = Intern(c, "TARGETS");
  const xcb_atom_t incr = Intern(c, "INCR");
  const xcb_atom_t type = hang ? xcb_atom_t{XCB_ATOM_NONE} : Intern(c, argv[2]);
  xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
  const bool owned = owner != nullptr && owner->owner == window;
  std::free(owner);
  if (!owned) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<Transfer> transfers;
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    const uint8_t kind = e->response_type & 0x7F;
    if (kind == XCB_SELECTION_CLEAR) return 0;
    if (kind == XCB_SELECTION_REQUEST && !hang) {
      const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
      const xcb_atom_t property = r->property == XCB_NONE ? r->target : r->property;
      bool answered = true;
      if (mute && r->target != targets) {
        std::free(e);
        continue;
      }
      if (r->target == targets) {
        const xcb_atom_t offered[] = {targets, type};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
      } else if (r->target == type && bytes.size() > kPiece) {
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32, 1, &size);
        transfers.push_back({r->requestor, property, 0});
      } else if (r->target == type) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, type, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
      } else {
        answered = false;
      }
      xcb_selection_notify_event_t n{};
      n.response_type = XCB_SELECTION_NOTIFY;
      n.time = r->time;
      n.requestor = r->requestor;
      n.selection = r->selection;
      n.target = r->target;
      n.property = answered ? property : XCB_NONE;
      xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
      xcb_flush(c);
    }
    if (kind == XCB_PROPERTY_NOTIFY) {
      // The requestor took the last piece: the next one, empty at the end.
      const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
      auto t = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& x) {
        return x.requestor == p->window && x.property == p->atom;
      });
      if (p->state == XCB_PROPERTY_DELETE && t != transfers.end()) {
        const size_t n = std::min(kPiece, bytes.size() - t->offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, type, 8,
                            static_cast<uint32_t>(n), bytes.data() + t->offset);
        t->offset += n;
        if (n == 0) transfers.erase(t);
        xcb_flush(c);
      }
    }
    std::free(e);
  }
  return 0;
}
