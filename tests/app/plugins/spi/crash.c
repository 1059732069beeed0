/* Test plug-in: GetPicture of a "*.crash" file dies of a segmentation
 * fault; of a file whose name holds "hang" it never returns. Each call is
 * logged with its offset first. */
#include <signal.h>
#include <unistd.h>

#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Crash test plug-in", "*.crash", "CRASH");
}
SPI_SUPPORTS_ANY_FILE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)hInfo; (void)hBits; (void)cb; (void)data;
  LogCall("GetPicture", (long)len);
  if (!(flag & 1) && strstr(buf, "hang")) {
    for (;;) pause();
  }
  raise(SIGSEGV);
  return 0;
}
