/* Test plug-in: "TWRGBA" files (magic, 32-bit width and height, then
 * RGBA bytes top row first) as a 32-bit bottom-up bitmap. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "RGBA test plug-in", "*.rgba", "RGBA");
}

SPI_EXPORT int32_t IsSupported(const char* filename, const void* head) {
  return HasMagic(filename, head, "TWRGBA", 6);
}

SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)cb;
  (void)data;
  size_t n = 0;
  unsigned char* p = ReadSource(buf, len, flag, &n);
  uint32_t w = 0, h = 0;
  /* The magic and the two sizes take 6 + 4 + 4 = 14 bytes, which must be there before they are
     read. */
  if (!p || n < 14 || memcmp(p, "TWRGBA", 6) != 0) {
    free(p);
    return 2;
  }
  memcpy(&w, p + 6, 4);
  memcpy(&h, p + 10, 4);
  /* Dividing instead of multiplying keeps large sizes from overflowing. For 2 x 3 pixels, n = 38
     gives 24 / 4 / 2 = 3 rows and passes; n = 37 gives 2 and is refused. */
  if (w == 0 || h == 0 || w > 65535 || h > 65535 || (n - 14) / 4 / w < h) {
    free(p);
    return 2;
  }
  SpiBitmapInfoHeader bi;
  BitmapHeader(&bi, (int32_t)w, (int32_t)h, 32);
  *hInfo = Block(&bi, sizeof bi);
  *hBits = Block(NULL, (size_t)w * h * 4);
  unsigned char* out = (unsigned char*)g_host.LocalLock(*hBits);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned char* s = p + 14 + ((size_t)y * w + x) * 4;
      unsigned char* d = out + ((size_t)(h - 1 - y) * w + x) * 4;
      /* Red and blue change places; the alpha byte keeps its position. */
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = s[3];
    }
  g_host.LocalUnlock(*hBits);
  free(p);
  return 0;
}
