// A program that takes the X clipboard for the clipboard tests.
//   clipboard_owner hang                 owns it and never answers
//   clipboard_owner mute TYPE            says it offers TYPE, never gives it
//   clipboard_owner serve TYPE FILE      offers TYPE with the file's bytes,
//                                        in increments above 64 KiB
//   clipboard_owner dribble TYPE MS      answers everything MS late, in
//                                        increments MS apart: its types four
//                                        bytes a piece, TYPE without end
//   clipboard_owner lie TYPE SIZE        gives TYPE in increments announced
//                                        as 100 bytes, SIZE bytes in all
//   clipboard_owner late TYPE FILE MS    serves as serve does, its types MS
//                                        late and TYPE MS/5 late
// Prints "ready" once it owns the clipboard, then "targets" each time its
// types are asked; runs until killed or until another program takes the
// clipboard.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <chrono>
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

// An increment transfer under way: the requestor's property, its bytes
// and how far; endless ones repeat their bytes without end.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  const std::vector<char>* bytes;
  size_t offset;
  bool endless;
};

void Sleep(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool hang = mode == "hang" && argc == 2;
  const bool mute = mode == "mute" && argc == 3;
  const bool serve = mode == "serve" && argc == 4;
  const bool dribble = mode == "dribble" && argc == 4;
  const bool lie = mode == "lie" && argc == 4;
  const bool late = mode == "late" && argc == 5;
  if (!hang && !mute && !serve && !dribble && !lie && !late) {
    std::fprintf(stderr,
                 "usage: clipboard_owner hang | mute TYPE | serve TYPE FILE | dribble TYPE MS |"
                 " lie TYPE SIZE | late TYPE FILE MS\n");
    return 2;
  }
  std::vector<char> bytes;
  if (serve || late) {
    std::ifstream in(argv[3], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (lie) bytes.assign(static_cast<size_t>(std::atoll(argv[3])), 'x');
  if (dribble) bytes.assign(1024, 'x');
  const long delay = dribble ? std::atol(argv[3]) : late ? std::atol(argv[4]) : 0;
  // Pieces of an increment transfer; when a transfer goes in increments.
  const size_t piece = dribble ? 1024 : kPiece;
  const auto incremental = [&](size_t size) { return dribble || lie || size > kPiece; };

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
  // The types offered; dribbled, the list is padded to eight atoms.
  std::vector<xcb_atom_t> offered = {targets, type};
  if (dribble) offered.resize(8, targets);
  std::vector<char> offered_bytes(offered.size() * 4);
  std::memcpy(offered_bytes.data(), offered.data(), offered_bytes.size());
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
      if (r->target == targets) {
        std::printf("targets\n");
        std::fflush(stdout);
      }
      if (mute && r->target != targets) {
        std::free(e);
        continue;
      }
      if (late) Sleep(r->target == targets ? delay : delay / 5);
      if (dribble) Sleep(delay);
      bool answered = true;
      const std::vector<char>* answer =
          r->target == targets ? &offered_bytes : r->target == type ? &bytes : nullptr;
      if (answer == nullptr) {
        answered = false;
      } else if (r->target == targets && !dribble) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(offered.size()), offered.data());
      } else if (incremental(answer->size())) {
        const uint32_t size = lie ? 100 : static_cast<uint32_t>(answer->size());
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32, 1, &size);
        const xcb_atom_t piece_type = r->target == targets ? xcb_atom_t{XCB_ATOM_ATOM} : type;
        transfers.push_back({r->requestor, property, piece_type, answer, 0, dribble && answer == &bytes});
      } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, type, 8,
                            static_cast<uint32_t>(answer->size()), answer->data());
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
        if (dribble) Sleep(delay);
        if (t->endless && t->offset == t->bytes->size()) t->offset = 0;
        // The types go one atom a piece.
        const bool atoms = t->type == XCB_ATOM_ATOM;
        const size_t n = std::min(atoms ? size_t{4} : piece, t->bytes->size() - t->offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->type, atoms ? 32 : 8,
                            static_cast<uint32_t>(atoms ? n / 4 : n), t->bytes->data() + t->offset);
        t->offset += n;
        if (n == 0) transfers.erase(t);
        xcb_flush(c);
      }
    }
    std::free(e);
  }
  return 0;
}
