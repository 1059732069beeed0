/* Test plug-in: binary PGM (P5) as an 8-bit bitmap with a grey palette. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "PGM test plug-in", "*.pgm", "PGM");
}

SPI_SUPPORTS_ANY_FILE

SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)cb;
  (void)data;
  size_t at = 0;
  int w, h;
  /* ReadPnm has already checked that w * h grey bytes follow offset at, so the row copies below
     stay inside p. */
  unsigned char* p = ReadPnm(buf, len, flag, '5', 1, &w, &h, &at);
  if (!p) return 2;
  /* Bitmap rows are padded to a multiple of four bytes: w = 5 gives (5 + 3) & ~3 = 8. */
  size_t row = ((size_t)w + 3) & ~(size_t)3;
  /* The header is followed by 256 palette entries of four bytes each. */
  unsigned char info[40 + 1024];
  memset(info, 0, sizeof info);
  BitmapHeader((SpiBitmapInfoHeader*)info, w, h, 8);
  for (int i = 0; i < 256; ++i) info[40 + 4 * i] = info[41 + 4 * i] = info[42 + 4 * i] = (unsigned char)i;
  *hInfo = Block(info, sizeof info);
  *hBits = Block(NULL, row * (size_t)h);
  unsigned char* out = (unsigned char*)g_host.LocalLock(*hBits);
  /* The file's top row goes to the last row of the block, because the bitmap is bottom-up. */
  for (int y = 0; y < h; ++y) memcpy(out + (size_t)(h - 1 - y) * row, p + at + (size_t)y * (size_t)w, (size_t)w);
  g_host.LocalUnlock(*hBits);
  free(p);
  return 0;
}
