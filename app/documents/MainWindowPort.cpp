#include "documents/MainWindowPort.h"

namespace tw {
namespace {
MainWindowPort* g_port = nullptr;
}  // namespace

MainWindowPort& TheApp() {
  static MainWindowPort quiet;
  return g_port != nullptr ? *g_port : quiet;
}

void SetMainWindowPort(MainWindowPort* port) { g_port = port; }

}  // namespace tw
