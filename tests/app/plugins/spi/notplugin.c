/* A shared object that is not a plug-in: GetPluginInfo alone. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Not a plug-in", "*.np", "NP");
}
