// A menu's item array as data: the label bar shows it as a pop-up menu and
// the keyboard table calls its handler by index. Captions are shown as they
// stand (accelerator mark and bracketed shortcut hint included); the
// shortcut text is display only and never binds a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw {

struct MenuItem {
  int32_t Index = 0;
  std::u16string Caption;  // "-" is a separator
  bool Visible = true;
  std::u16string Shortcut;  // shown beside the caption, e.g. u"Ctrl+Z"
};

// One menu: its items in display order and the handler that runs item
// Index (indices without a row do nothing).
struct MenuTable {
  std::vector<MenuItem> Items;
  std::function<void(int32_t Index)> Click;

  const MenuItem* Find(int32_t index) const {
    for (const MenuItem& item : Items)
      if (item.Index == index) return &item;
    return nullptr;
  }
};

}  // namespace tw
