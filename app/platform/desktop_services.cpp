/*
 * Gives the services their headless behaviour and keeps one process-wide pointer to the object in
 * use, which starts at a static default and is never null.
 */
#include "platform/desktop_services.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace tw::platform {

bool DesktopServices::BitBlt(DcHandle, int32_t, int32_t, int32_t, int32_t, DcHandle, int32_t,
                             int32_t, int32_t) {
  return false;
}

bool DesktopServices::StretchBlt(DcHandle, int32_t, int32_t, int32_t, int32_t, DcHandle, int32_t,
                                 int32_t, int32_t, int32_t, int32_t) {
  return false;
}

void DesktopServices::DisableInputMethod() {}

bool DesktopServices::SetWallpaper(std::u16string_view) { return false; }

// The kernel release "major.minor...".
uint32_t DesktopServices::VersionNumber() {
  utsname u{};
  // 0 stands for a version that could not be read.
  if (uname(&u) != 0) return 0;
  char* end = nullptr;
  const unsigned long major = std::strtoul(u.release, &end, 10);
  unsigned long minor = 0;
  // strtoul leaves end at the first character after the major digits; without a dot there, minor
  // stays 0.
  if (end != nullptr && *end == '.') minor = std::strtoul(end + 1, nullptr, 10);
  // Release 5.15 gives 5 | (15 << 8) = 3845. Each part keeps its low 8 bits only.
  return static_cast<uint32_t>((major & 0xFF) | ((minor & 0xFF) << 8));
}

void DesktopServices::TimerResolution(bool) {}

void DesktopServices::CursorHide(bool) {}

namespace {
DesktopServices g_default;
DesktopServices* g_current = &g_default;
}  // namespace

DesktopServices& DesktopServicesInUse() { return *g_current; }

void SetDesktopServices(DesktopServices* services) {
  // Only the pointer is stored, so the object must outlive its use or be replaced first.
  g_current = services != nullptr ? services : &g_default;
}

}  // namespace tw::platform
