/*
 * Keeps a process-wide keystroke service whose default counts each request and remembers the last
 * keys, sending nothing to the system.
 */
#include "platform/simulated_keys.h"

namespace tw::platform {

void SimulatedKeys::Send(std::u16string_view keys) {
  ++sent;
  last = keys;
}

namespace {
SimulatedKeys g_default;
SimulatedKeys* g_current = &g_default;
}  // namespace

SimulatedKeys& Keystrokes() { return *g_current; }

void SetSimulatedKeys(SimulatedKeys* keys) { g_current = keys != nullptr ? keys : &g_default; }

}  // namespace tw::platform
