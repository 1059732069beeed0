/*
 * Holds the one installed engine service pointer, which it does not own.
 */
#include "image/EnginePort.h"

namespace tw {
namespace {
EngineDrawPort* g_port = nullptr;
}

EngineDrawPort* EnginePort() { return g_port; }
void SetEnginePort(EngineDrawPort* port) { g_port = port; }

}  // namespace tw
