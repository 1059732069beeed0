/* Shared parts of the test plug-ins: the host's memory functions and
 * reading the source a call names (file and offset, or memory). */
#ifndef TW_TEST_SPI_COMMON_H
#define TW_TEST_SPI_COMMON_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugins/spi_plugin.h"

#define SPI_EXPORT __attribute__((visibility("default")))

static SpiHostServices g_host;

SPI_EXPORT void SpiSetHostServices(const SpiHostServices* s) { g_host = *s; }

/* IsSupported for plug-ins that take any file. */
#define SPI_SUPPORTS_ANY_FILE                                            \
  SPI_EXPORT int32_t IsSupported(const char* filename, const void* head) { \
    (void)filename;                                                      \
    (void)head;                                                          \
    return 1;                                                            \
  }

/* Whether the file starts with the n bytes of magic: read from head when
 * the host passed it, else from the named file. */
static inline int32_t HasMagic(const char* filename, const void* head, const char* magic, size_t n) {
  if (head) return memcmp(head, magic, n) == 0;
  FILE* f = fopen(filename, "rb");
  if (!f) return 0;
  char m[16] = {0};
  size_t got = fread(m, 1, n, f);
  fclose(f);
  return got == n && memcmp(m, magic, n) == 0;
}

/* A bottom-up bitmap header of w x h pixels at the given depth. */
static inline void BitmapHeader(SpiBitmapInfoHeader* bi, int32_t w, int32_t h, uint16_t bits) {
  memset(bi, 0, sizeof *bi);
  bi->biSize = 40;
  bi->biWidth = w;
  bi->biHeight = h;
  bi->biPlanes = 1;
  bi->biBitCount = bits;
}

/* The whole source in a malloc'd buffer (size in *n), NULL on failure. */
static inline unsigned char* ReadSource(const char* buf, intptr_t len, uint32_t flag, size_t* n) {
  if (flag & 1) {
    unsigned char* out = (unsigned char*)malloc(len > 0 ? (size_t)len : 1);
    if (!out) return NULL;
    memcpy(out, buf, (size_t)len);
    *n = (size_t)len;
    return out;
  }
  FILE* f = fopen(buf, "rb");
  if (!f) return NULL;
  if (fseek(f, 0, SEEK_END) != 0) { fclose(f); return NULL; }
  long size = ftell(f);
  if (size < len) { fclose(f); return NULL; }
  fseek(f, (long)len, SEEK_SET);
  size -= (long)len;
  unsigned char* out = (unsigned char*)malloc(size > 0 ? (size_t)size : 1);
  if (out && fread(out, 1, (size_t)size, f) != (size_t)size) { free(out); out = NULL; }
  fclose(f);
  *n = (size_t)size;
  return out;
}

/* Appends a line naming the call (and a number, the offset as a rule)
 * to the file TW_TEST_SPI_CALLS names, when it is set. */
static inline void LogCall(const char* what, long number) {
  const char* name = getenv("TW_TEST_SPI_CALLS");
  if (!name || !*name) return;
  FILE* f = fopen(name, "a");
  if (!f) return;
  fprintf(f, "%s %ld\n", what, number);
  fclose(f);
}

static inline SpiHandle Block(const void* data, size_t n) {
  SpiHandle h = g_host.LocalAlloc(0x40, (uint32_t)n);
  if (!h) return 0;
  void* p = g_host.LocalLock(h);
  if (data) memcpy(p, data, n);
  g_host.LocalUnlock(h);
  return h;
}

static inline int32_t Info(int32_t infono, char* buf, int32_t buflen, const char* desc, const char* pattern,
                    const char* name) {
  const char* text = NULL;
  if (infono == 0) text = "00IN";
  else if (infono == 1) text = desc;
  else if (infono == 2) text = pattern;
  else if (infono == 3) text = name;
  if (!text || buflen <= 0) return 0;
  int32_t n = (int32_t)strlen(text);
  if (n >= buflen) n = buflen - 1;
  memcpy(buf, text, (size_t)n);
  buf[n] = 0;
  return n;
}

/* Reads a netpbm header: magic, width, height, maxval; the offset of the
 * pixels in *at. 0 on failure. */
static inline int PnmHeader(const unsigned char* p, size_t n, char magic, int* w, int* h, size_t* at) {
  if (n < 3 || p[0] != 'P' || p[1] != magic) return 0;
  size_t i = 2;
  long v[3];
  for (int k = 0; k < 3; ++k) {
    while (i < n && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t')) ++i;
    if (i >= n || p[i] < '0' || p[i] > '9') return 0;
    long x = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9' && x < 100000) x = x * 10 + (p[i++] - '0');
    v[k] = x;
  }
  if (i >= n || v[0] < 1 || v[1] < 1 || v[0] > 65535 || v[1] > 65535 || v[2] != 255) return 0;
  *w = (int)v[0];
  *h = (int)v[1];
  *at = i + 1;
  return 1;
}

/* The source as a binary netpbm file of the given magic holding all its
 * pixels of bpp bytes: the bytes (to free), the size and the pixels'
 * offset; NULL otherwise. */
static inline unsigned char* ReadPnm(const char* buf, intptr_t len, uint32_t flag, char magic, size_t bpp,
                                     int* w, int* h, size_t* at) {
  size_t n = 0;
  unsigned char* p = ReadSource(buf, len, flag, &n);
  if (!p || !PnmHeader(p, n, magic, w, h, at) || (n - *at) / bpp / (size_t)*w < (size_t)*h) {
    free(p);
    return NULL;
  }
  return p;
}

#endif
