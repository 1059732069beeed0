// The system's simulated-keystroke service, as the sleep saver uses it to
// keep the screen awake. Input is never injected into other applications:
// every implementation here only records what was asked, and tests
// install a recorder of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw::platform {

class SimulatedKeys {
 public:
  virtual ~SimulatedKeys() = default;
  // Keys in the service's notation ("+" is a press of Shift), for the
  // active window.
  virtual void Send(std::u16string_view keys);

  int64_t sent = 0;
  std::u16string last;
};

// The service in use; the recording default until SetSimulatedKeys.
SimulatedKeys& Keystrokes();
// Installs a service (not owned); nullptr restores the default.
void SetSimulatedKeys(SimulatedKeys* keys);

}  // namespace tw::platform
