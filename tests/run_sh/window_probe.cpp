// Helper of run_sh_test.sh, built by it with g++ alone (Xlib and zlib):
//   window_probe png FILE
//     writes the fixture picture, 48 x 36 distinct opaque pixels, as PNG;
//   window_probe open NAME COMMAND [ARGS...]
//     runs COMMAND in the current folder under the X server of DISPLAY,
//     waits for the program's main window (title ending in "Tintwick") to
//     begin with "NAME - " and show the fixture's pixels, then closes it
//     as a window manager's close button does and expects the command to
//     end with status 0. Exit status 0 when all of that happened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makes a picture whose pixels can be recognised on a screen and checks that a program displays
// it. FixturePixel is the shared definition: WritePng encodes it and FixtureOnScreen searches a
// screen capture for the same values. Open connects to the X server, starts the command in its own
// process group, polls for window, title and pixels, then sends a close request and waits for the
// exit. Its failures go through Fail, which also stops the group if the command has not been
// reaped yet.
constexpr int kW = 48;
constexpr int kH = 36;

// Red depends on the column alone and green on the row alone, which makes all pixels distinct.
// They run from 40 to 228 and from 30 to 240, so a larger picture could overflow them; only blue
// is masked. Pixel (1, 2) has red 44, green 42, blue 33.
uint32_t FixturePixel(int x, int y) {
  return (static_cast<uint32_t>(40 + x * 4) << 16) | (static_cast<uint32_t>(30 + y * 6) << 8) |
         static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
}

using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ------------------------------------------------------------------ PNG

void PutU32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data, which is why body
// joins just those two. type must have 4 characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutU32(out, static_cast<uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

bool WritePng(const char* path) {
  std::string raw;
  for (int y = 0; y < kH; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < kW; ++x) {
      const uint32_t c = FixturePixel(x, y);
      raw += static_cast<char>(c >> 16);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>(c & 0xFF);
    }
  }
  // Goes into compress as the room available and comes back as the bytes used, so packed is cut to
  // it afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
               reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string header;
  PutU32(header, kW);
  PutU32(header, kH);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only then.
  return std::fclose(f) == 0 && ok;
}

// ------------------------------------------------------------------ X

std::string WindowTitle(Display* d, Window w) {
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The limit of 4096 counts 32-bit units, so up to 16384 bytes are read. A property of another
  // type also returns Success, so type and format are checked before the bytes are used.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 4096, False, utf8, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// The length test comes first because the subtraction would wrap for a title shorter than the
// tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The viewable top-level window whose title ends in "Tintwick", or 0;
// `titles` gets every viewable top-level title seen.
Window FindMainWindow(Display* d, std::string& titles) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  titles.clear();
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    const std::string title = WindowTitle(d, children[i]);
    if (title.empty()) continue;
    titles += " [" + title + "]";
    // Keeps the first match but goes on, so that the list of titles is complete.
    if (found == 0 && EndsWith(title, "Tintwick")) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Whether every fixture pixel shows, unscaled, somewhere on the screen.
bool FixtureOnScreen(Display* d) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  XGetWindowAttributes(d, root, &a);
  XImage* im = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (im == nullptr) return false;
  // The top byte is masked off because FixturePixel leaves it 0. The comparison needs a screen
  // whose pixel values hold red, green and blue as 8 bits each, in that order.
  std::vector<uint32_t> px(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) px[static_cast<size_t>(y) * a.width + x] = XGetPixel(im, x, y) & 0xFFFFFF;
  XDestroyImage(im);
  const uint32_t first = FixturePixel(0, 0);
  // Stops where the picture would no longer fit, so the inner loops cannot index past px.
  for (int y = 0; y + kH <= a.height; ++y)
    for (int x = 0; x + kW <= a.width; ++x) {
      if (px[static_cast<size_t>(y) * a.width + x] != first) continue;
      bool all = true;
      for (int j = 0; j < kH && all; ++j)
        for (int i = 0; i < kW && all; ++i)
          all = px[static_cast<size_t>(y + j) * a.width + x + i] == FixturePixel(i, j);
      if (all) return true;
    }
  return false;
}

// Asks the program to close itself, so its own shutdown runs and its exit status can be judged.
void SendClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  // Open makes no X call while it waits for the exit, so without this the request could stay in
  // Xlib's buffer.
  XFlush(d);
}

// Ends the command's process group (the command, its build, the program).
void EndGroup(pid_t pid) {
  // The minus sign addresses the whole group, which exists because Open calls setpgid. The command
  // gets 50 waits of 100 ms, about 5 seconds, before SIGKILL.
  kill(-pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    Pause(100);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Callers pass 0 when no command is running or it is already reaped; kill must not get 0, which
// would signal the probe's own group.
int Fail(pid_t pid, const std::string& why) {
  std::fprintf(stderr, "window_probe: %s\n", why.c_str());
  if (pid > 0) EndGroup(pid);
  return 1;
}

int Open(const std::string& name, char** command) {
  Display* d = nullptr;
  // Allows about 10 seconds for a server that is still starting.
  for (int i = 0; i < 100 && d == nullptr; ++i) {
    d = XOpenDisplay(nullptr);
    if (d == nullptr) Pause(100);
  }
  if (d == nullptr) {
    const char* display = std::getenv("DISPLAY");
    return Fail(0, std::string("no X server at DISPLAY=") + (display != nullptr ? display : "(unset)"));
  }
  const pid_t pid = fork();
  if (pid < 0) return Fail(0, "fork failed");
  if (pid == 0) {
    // Done here and in the parent, so the group exists before the command runs or the parent
    // signals it, whichever process comes first.
    setpgid(0, 0);
    execvp(command[0], command);
    std::perror("window_probe: exec");
    _exit(127);
  }
  setpgid(pid, pid);

  // Up to 40 minutes for the window: the command may build the program.
  const auto buildEnd = Clock::now() + std::chrono::minutes(40);
  Clock::time_point shownEnd{};
  Window main = 0;
  std::string titles;
  bool titled = false, shown = false;
  for (;;) {
    int status = 0;
    // Even a status of 0 is a failure at this point. The number printed is the raw wait status, so
    // on Linux exit code 1 reads as 256.
    if (waitpid(pid, &status, WNOHANG) == pid)
      return Fail(0, "the command ended (status " + std::to_string(status) + ") before its picture showed");
    const Window w = FindMainWindow(d, titles);
    // The 45 seconds start when the window is first seen and are not restarted, so a long build
    // does not use them up.
    if (w != 0 && main == 0) shownEnd = Clock::now() + std::chrono::seconds(45);
    if (w != 0) main = w;
    if (main != 0) {
      // Read again on each poll because the title may change while the program loads; title and
      // pixels must both hold in the same poll.
      titled = WindowTitle(d, main).rfind(name + " - ", 0) == 0;
      shown = FixtureOnScreen(d);
      if (titled && shown) break;
      if (Clock::now() > shownEnd)
        return Fail(pid, std::string("the main window opened but ") +
                             (titled ? "" : "its title does not begin with " + name + (shown ? "" : " and ")) +
                             (shown ? "" : "the picture's pixels are not on the screen") +
                             "; windows:" + titles);
    } else if (Clock::now() > buildEnd) {
      return Fail(pid, "no main window after 40 minutes; windows:" + titles);
    }
    Pause(200);
  }
  std::printf("window_probe: \"%s\" shows the picture\n", WindowTitle(d, main).c_str());
  SendClose(d, main);
  const auto closeEnd = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < closeEnd) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      XCloseDisplay(d);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
      return Fail(0, "the program ended with status " + std::to_string(status) + " after the close request");
    }
    Pause(100);
  }
  return Fail(pid, "the program was still running 60 s after the close request");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "png") == 0) return WritePng(argv[2]) ? 0 : 1;
  // argv ends with a null pointer, so argv + 3 is already the list execvp needs.
  if (argc >= 4 && std::strcmp(argv[1], "open") == 0) return Open(argv[2], argv + 3);
  std::fprintf(stderr, "usage: window_probe png FILE | window_probe open NAME COMMAND [ARGS...]\n");
  return 2;
}
