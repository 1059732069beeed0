// Small desktop services behind thin wrappers of ApiStrings: device
// context transfers, the input method, the wallpaper, the OS version, the
// timer resolution and the cursor's show counter.
//
// The default implementation is headless: the transfers and the wallpaper
// report failure (no device contexts or desktop exist here), the version
// is the running kernel's release, and the input method, timer and cursor
// requests do nothing. Nothing installs other services yet; tests install
// a recorder through SetDesktopServices.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw::platform {

// Opaque device-context handle, as the callers pass it around.
using DcHandle = std::intptr_t;

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Bit-block transfer with a raster operation; true when done.
  virtual bool BitBlt(DcHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, DcHandle src,
                      int32_t sx, int32_t sy, int32_t rop);
  virtual bool StretchBlt(DcHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, DcHandle src,
                          int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t rop);
  // Switches the input-method editor off for the thread.
  virtual void DisableInputMethod();
  // Sets the desktop wallpaper to a file; true when done.
  virtual bool SetWallpaper(std::u16string_view file);
  // Version number: major in the lowest byte, minor in the second byte
  // (the default reads the kernel's release, e.g. 6.1).
  virtual uint32_t VersionNumber();
  // Requests (true) or releases (false) a 1 ms timer resolution.
  virtual void TimerResolution(bool request);
  // One step of the cursor's show counter: hide (true) or show (false).
  virtual void CursorHide(bool hide);
};

// The services in use; the headless default until SetDesktopServices.
DesktopServices& DesktopServicesInUse();
// Installs services (not owned); nullptr restores the default.
void SetDesktopServices(DesktopServices* services);

}  // namespace tw::platform
