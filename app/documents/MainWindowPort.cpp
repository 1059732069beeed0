#include "documents/MainWindowPort.h"

namespace tw {
namespace {
MainWindowPort* g_port = nullptr;
}  // namespace

MainWindowPort& TheApp() {
  // Never destroyed: documents made before it and kept in statics still
  // find its form when they go.
  static MainWindowPort* const quiet = new MainWindowPort;
  return g_port != nullptr ? *g_port : *quiet;
}

void SetMainWindowPort(MainWindowPort* port) { g_port = port; }

}  // namespace tw
