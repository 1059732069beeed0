/* Test plug-in: hands back the header and bits a "*.blk" file spells out:
 * the file is the 40-byte header, then a 32-bit bits size, then the bits
 * (shorter than that size means zero-filled). A file shorter than 40
 * bytes gives a header block of its own length. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Block test plug-in", "*.blk", "BLK");
}
SPI_SUPPORTS_ANY_FILE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)cb;
  (void)data;
  size_t n = 0;
  unsigned char* p = ReadSource(buf, len, flag, &n);
  if (!p) return 2;
  if (n < 44) {
    *hInfo = Block(p, n);
    *hBits = Block(NULL, 16);
    free(p);
    return 0;
  }
  uint32_t bits = 0;
  memcpy(&bits, p + 40, 4);
  if (bits > (1u << 26)) bits = 1u << 26;
  *hInfo = Block(p, 40);
  *hBits = Block(NULL, bits);
  unsigned char* out = (unsigned char*)g_host.LocalLock(*hBits);
  memcpy(out, p + 44, n - 44 < bits ? n - 44 : bits);
  g_host.LocalUnlock(*hBits);
  free(p);
  return 0;
}
