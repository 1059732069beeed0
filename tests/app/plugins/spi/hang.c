/* Test plug-in that never returns: VARIANT 1 from GetPicture, 2 from
 * GetPluginInfo, 3 while it is being opened. Each call is logged first.
 * Takes every file. */
#include <unistd.h>

#include "spi_common.h"

static void Hang(const char* what, long number) {
  LogCall(what, number);
  for (;;) pause();
}

#if VARIANT == 3
__attribute__((constructor)) static void Opened(void) { Hang("open", 0); }
#endif

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
#if VARIANT == 2
  Hang("GetPluginInfo", infono);
#endif
  return Info(infono, buf, buflen, "Hang test plug-in", "*.*", "HANG");
}
SPI_SUPPORTS_ANY_FILE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)buf; (void)flag; (void)hInfo; (void)hBits; (void)cb; (void)data;
  Hang("GetPicture", (long)len);
  return 0;
}
