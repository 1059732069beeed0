/* Test plug-in: GetPicture starts a child that keeps every descriptor of
 * its process (the helper's socket too) and sleeps, then dies of an
 * abort. The child's process id is logged. Takes every file. */
#include <sys/types.h>
#include <unistd.h>

#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Fork test plug-in", "*.*", "FORK");
}
SPI_SUPPORTS_ANY_FILE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)buf; (void)len; (void)flag; (void)hInfo; (void)hBits; (void)cb; (void)data;
  const pid_t child = fork();
  if (child == 0) {
    sleep(600);
    _exit(0);
  }
  LogCall("child", (long)child);
  abort();
  return 0;
}
