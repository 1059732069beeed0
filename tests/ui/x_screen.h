// What the tests of the real program under an X server share: the screen
// grabbed as 0xRRGGBB pixels, saved as a picture, searched for a pattern;
// the program's top-level window and its client origin; the mapped
// override-redirect windows (pop-up menus); a program folder to run it from.
#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: the X headers define short macros (Status, None, Bool).
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <X11/Xutil.h>

#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::test {

// A connection to the X server that DISPLAY names, tried for up to
// `seconds` while a server just started comes up; nullptr when none
// answers. The screen tests fail without one: CTest runs them under
// xvfb-run.
inline Display* OpenDisplay(int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    if (std::getenv("DISPLAY") == nullptr || std::chrono::steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Why OpenDisplay gave nothing, for a failure message.
inline std::string NoDisplayMessage() {
  const char* name = std::getenv("DISPLAY");
  return std::string("no X server at DISPLAY=") + (name != nullptr ? name : "(unset)") +
         " (the screen tests run under xvfb-run: ctest starts them so)";
}

struct Screen {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline std::optional<Screen> Grab(Display* d) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  XGetWindowAttributes(d, root, &a);
  XImage* im = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (im == nullptr) return std::nullopt;
  Screen s;
  s.w = a.width;
  s.h = a.height;
  s.px.resize(static_cast<size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) s.px[static_cast<size_t>(y) * s.w + x] = XGetPixel(im, x, y) & 0xFFFFFF;
  XDestroyImage(im);
  return s;
}

inline void Save(const Screen& s, const std::filesystem::path& path) {
  QImage image(s.w, s.h, QImage::Format_RGB32);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) image.setPixel(x, y, 0xFF000000u | s.At(x, y));
  image.save(QString::fromStdString(path.string()));
}

// Top-left corner on the screen where a w x h picture whose pixel (x, y)
// is pixel(x, y) shows whole, or nothing.
inline std::optional<std::pair<int, int>> FindPicture(const Screen& s, int w, int h,
                                                      const std::function<uint32_t(int, int)>& pixel) {
  const uint32_t first = pixel(0, 0);
  for (int y = 0; y + h <= s.h; ++y)
    for (int x = 0; x + w <= s.w; ++x) {
      if (s.At(x, y) != first) continue;
      bool all = true;
      for (int j = 0; j < h && all; ++j)
        for (int i = 0; i < w && all; ++i) all = s.At(x + i, y + j) == pixel(i, j);
      if (all) return std::make_pair(x, y);
    }
  return std::nullopt;
}

// A window's title in UTF-8: its _NET_WM_NAME, else its WM_NAME in
// whatever encoding it is stored (a title beyond Latin-1 is stored as
// compound text). Empty when it has none.
inline std::string WindowTitle(Display* d, Window w) {
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 4096, False, utf8, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    std::string title = type == utf8 && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
    XFree(data);
    if (!title.empty()) return title;
  }
  std::string title;
  XTextProperty prop{};
  if (XGetWMName(d, w, &prop) && prop.value != nullptr) {
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(d, &prop, &list, &n) >= Success && n > 0 && list != nullptr) title = list[0];
    if (list != nullptr) XFreeStringList(list);
    XFree(prop.value);
  }
  return title;
}

// The first viewable top-level window whose title passes `want`, or 0.
inline Window FindTopLevel(Display* d, const std::function<bool(const std::string&)>& want) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (want(WindowTitle(d, children[i]))) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The top-level window whose title ends in "Tintwick", or 0.
inline Window FindMainWindow(Display* d) {
  return FindTopLevel(d, [](const std::string& title) {
    return title.size() >= 8 && title.compare(title.size() - 8, 8, "Tintwick") == 0;
  });
}

// Screen position of a window's client origin.
inline std::pair<int, int> Origin(Display* d, Window w) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

// The screen rectangles (left, top, width, height) of the mapped
// override-redirect top-level windows: pop-up menus and tips.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
inline std::vector<Rect> PopupWindows(Display* d) {
  std::vector<Rect> out;
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a)) continue;
    if (a.map_state != IsViewable || !a.override_redirect || a.width < 8 || a.height < 8) continue;
    const auto [x, y] = Origin(d, children[i]);
    out.push_back({x, y, a.width, a.height});
  }
  if (children != nullptr) XFree(children);
  return out;
}

// A viewable top-level window with its origin at (x, y), or 0.
inline Window TopLevelAt(Display* d, int x, int y) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (Origin(d, children[i]) == std::make_pair(x, y)) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Whether a viewable top-level window has its origin at (x, y).
inline bool HasTopLevelAt(Display* d, int x, int y) { return TopLevelAt(d, x, y) != 0; }

// A top-level window titled exactly title, or 0.
inline Window FindWindowNamed(Display* d, const std::string& title) {
  return FindTopLevel(d, [&title](const std::string& t) { return t == title; });
}

inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A picture of w x h opaque pixels (0xRRGGBB from `pixel`) saved as PNG.
inline bool WritePng(const std::filesystem::path& path, int w, int h,
                     const std::function<uint32_t(int, int)>& pixel) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | pixel(x, y));
  return image.save(QString::fromStdString(path.string()), "PNG");
}

// The screen once `ready` holds for it, or the last one after `seconds`.
inline Screen WaitForScreen(Display* d, const std::function<bool(const Screen&)>& ready,
                            int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  Screen shot;
  while (true) {
    if (auto s = Grab(d)) shot = *s;
    if (ready(shot) || std::chrono::steady_clock::now() > end) return shot;
    Pause(150);
  }
}

// Waits for the child `pid` to end: its exit status, or -1 (still running
// after `seconds`, or killed by a signal). `pid` becomes 0 once it ended.
inline int WaitForExit(pid_t& pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Pause(100);
  }
  return -1;
}

// A program folder for the program at `program`: it and the raster library
// beside it copied in, exepath.txt naming `base` as the base folder (made
// here), and the brush and tool icons made there by the scripts in
// `sourceDir`/scripts. The command that failed; empty when all went well.
inline std::string InstallProgram(const std::filesystem::path& programDir,
                                  const std::filesystem::path& base, const std::string& program,
                                  const std::string& sourceDir) {
  namespace fs = std::filesystem;
  for (const auto& d : {programDir, base}) fs::create_directories(d);
  fs::copy_file(program, programDir / "tintwick");
  fs::copy_file(fs::path(program).parent_path() / "libtolvo.so", programDir / "libtolvo.so");
  // The base folder: settings and icons live there, not beside the program.
  std::ofstream(programDir / "exepath.txt") << ToUtf8(FromNativePath(base.string())) << "\r\n";
  for (const char* script : {"make_brush_icons.py", "make_tool_icons.py"}) {
    const std::string make = "python3 '" + sourceDir + "/scripts/" + script + "' '" + base.string() + "'";
    if (!Shell(make)) return make;
  }
  return {};
}

}  // namespace tw::test
