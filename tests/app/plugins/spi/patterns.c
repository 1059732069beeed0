/* Test plug-in whose pattern answers are chosen at build time by
 * VARIANT: 1 "*.png;*.bmp;", 2 an empty answer, 3 an answer starting with
 * a space, 4 a fault (255), 5 "*.a;*.b" for every pair, never 0.
 * Exports GetPicture (answering 2). */
#include "spi_common.h"

#define DESC "Pattern test plug-in"
#if VARIANT == 1
#define PATTERN "*.png;*.bmp;"
#elif VARIANT == 2
#define PATTERN ""
#elif VARIANT == 3
#define PATTERN " *.x"
#elif VARIANT == 4
#define FAULT
#else
#define LOOP
#define PATTERN "*.a;*.b"
#endif

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
#ifdef FAULT
  if (infono == 2) return 255;
#endif
  if (infono == 1) return Info(1, buf, buflen, DESC, "", "");
#ifdef LOOP
  if (infono % 2 == 0) return Info(2, buf, buflen, "", PATTERN, "");
#endif
#ifdef PATTERN
  if (infono == 2) {
    int32_t n = (int32_t)strlen(PATTERN);
    if (n > buflen) n = buflen;
    memcpy(buf, PATTERN, (size_t)n);
    return n;
  }
#endif
  return 0;
}
SPI_EXPORT int32_t IsSupported(const char* filename, const void* head) {
  (void)filename;
  (void)head;
  return 0;
}
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)buf; (void)len; (void)flag; (void)hInfo; (void)hBits; (void)cb; (void)data;
  return 2;
}
