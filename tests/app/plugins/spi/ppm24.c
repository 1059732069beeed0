/* Test plug-in: binary PPM (P6, maxval 255) as a 24-bit bottom-up bitmap. */
#include "spi_common.h"

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "PPM test plug-in", "*.ppm;*.pnm", "PPM");
}

SPI_EXPORT int32_t IsSupported(const char* filename, const void* head) {
  return HasMagic(filename, head, "P6", 2);
}

SPI_EXPORT int32_t GetPictureInfo(const char* buf, intptr_t len, uint32_t flag, SpiPictureInfo* info) {
  size_t n = 0, at = 0;
  unsigned char* p = ReadSource(buf, len, flag, &n);
  int w, h;
  /* Only the header is checked here, so a file with too few pixels still gets its size reported,
     while GetPicture refuses it. */
  int ok = p && PnmHeader(p, n, '6', &w, &h, &at);
  free(p);
  if (!ok) return 2;
  memset(info, 0, sizeof *info);
  info->width = w;
  info->height = h;
  info->colorDepth = 24;
  return 0;
}

SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)cb;
  (void)data;
  size_t at = 0;
  int w, h;
  unsigned char* p = ReadPnm(buf, len, flag, '6', 3, &w, &h, &at);
  if (!p) return 2;
  /* Three bytes a pixel, rounded up to a multiple of four: w = 3 gives 9, then (9 + 3) & ~3 = 12. */
  size_t row = ((size_t)w * 3 + 3) & ~(size_t)3;
  SpiBitmapInfoHeader bi;
  BitmapHeader(&bi, w, h, 24);
  *hInfo = Block(&bi, sizeof bi);
  *hBits = Block(NULL, row * (size_t)h);
  /* Both handles must be there before the bits are locked and written. */
  if (!*hInfo || !*hBits) {
    free(p);
    return 4;
  }
  unsigned char* out = (unsigned char*)g_host.LocalLock(*hBits);
  for (int y = 0; y < h; ++y) {
    const unsigned char* s = p + at + (size_t)y * (size_t)w * 3;
    /* Source rows are packed and run from the top; target rows are padded and run from the bottom,
       so y = 0 lands in row h - 1. */
    unsigned char* d = out + (size_t)(h - 1 - y) * row;
    for (int x = 0; x < w; ++x) {
      /* The file stores red, green, blue and the bitmap blue, green, red, so the outer two bytes
         change places. */
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  g_host.LocalUnlock(*hBits);
  free(p);
  return 0;
}
