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
#include <X11/Xutil.h>

#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw::test {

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

// The top-level window whose name ends in "Tintwick", or 0.
inline Window FindMainWindow(Display* d) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name != nullptr) {
      const std::string title = name;
      XWindowAttributes a{};
      XGetWindowAttributes(d, children[i], &a);
      if (a.map_state == IsViewable && title.size() >= 8 &&
          title.compare(title.size() - 8, 8, "Tintwick") == 0)
        found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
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

// A top-level window named exactly title, or 0.
inline Window FindWindowNamed(Display* d, const std::string& title) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    XTextProperty prop{};
    if (XGetWMName(d, children[i], &prop) && prop.value != nullptr) {
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(d, &prop, &list, &count) >= Success && count > 0 && list != nullptr) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, children[i], &a);
        if (a.map_state == IsViewable && title == list[0]) found = children[i];
      }
      if (list != nullptr) XFreeStringList(list);
      XFree(prop.value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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
