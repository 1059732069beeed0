/* Test plug-in: GetPicture answers 255 (a fault it reports itself),
 * GetPictureInfo -1, each call logged with its offset. Takes every
 * "*.ans" file. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Answers test plug-in", "*.ans", "ANS");
}
SPI_SUPPORTS_ANY_FILE
SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
  (void)buf; (void)flag; (void)info;
  LogCall("GetPictureInfo", (long)len);
  return -1;
}
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)buf; (void)flag; (void)hInfo; (void)hBits; (void)cb; (void)data;
  LogCall("GetPicture", (long)len);
  return 255;
}
