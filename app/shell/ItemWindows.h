// The tool windows the main window opens: each is a BItem, whose frame
// floats in the main window's area.
#pragma once

#include <memory>

#include "documents/BItem.h"
#include "shell/MainWindowHost.h"

namespace tw {

class BItemWindow final : public ItemWindow {
 public:
  void Connect(int32_t key) override { item_.Connect(key); }
  void Show() override { item_.Show(); }
  void Poll(int32_t messageBits) override { item_.Poll(messageBits); }
  bool Visible() override { return item_.ct.Container != nullptr && item_.ct.Container->Visible(); }
  void UnConnect() override { item_.UnConnect(); }
  BItem& Item() { return item_; }

 private:
  BItem item_;
};

// What TheAppCore::Hooks::NewItemWindow gives.
std::unique_ptr<ItemWindow> NewBItemWindow();

}  // namespace tw
