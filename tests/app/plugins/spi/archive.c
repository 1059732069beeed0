/* Test plug-in: "TWARC1" archives (magic, then entries of an 8-bit path
 * length and path, an 8-bit name length and name, a 32-bit size and the
 * bytes). Built with WITH_PICTURE it also exports GetPicture. */
#include "spi_common.h"

typedef struct Entry {
  char path[200], name[200];
  uint32_t position, size;
} Entry;

/* The entries of the archive bytes; count in *n (at most max). */
static int Entries(const unsigned char* p, size_t n, Entry* out, int max) {
  if (n < 6 || memcmp(p, "TWARC1", 6) != 0) return -1;
  size_t i = 6;
  int k = 0;
  while (i < n && k < max) {
    Entry e;
    memset(&e, 0, sizeof e);
    size_t pl = p[i++];
    if (pl > 199 || i + pl >= n) return -1;
    memcpy(e.path, p + i, pl);
    i += pl;
    size_t nl = p[i++];
    if (nl > 199 || i + nl + 4 > n) return -1;
    memcpy(e.name, p + i, nl);
    i += nl;
    memcpy(&e.size, p + i, 4);
    i += 4;
    if (e.size > n - i) return -1;
    e.position = (uint32_t)i;
    i += e.size;
    out[k++] = e;
  }
  return k;
}

SPI_EXPORT int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen) {
  return Info(infono, buf, buflen, "Archive test plug-in", "*.twa", "TWA");
}

SPI_EXPORT int32_t IsSupported(const char* filename, const void* head) {
  return HasMagic(filename, head, "TWARC1", 6);
}

SPI_EXPORT int32_t GetArchiveInfo(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInf) {
  size_t n = 0;
  unsigned char* p = ReadSource(buf, (flag & 1) ? len : 0, flag, &n);
  Entry e[64];
  int k = p ? Entries(p, n, e, 64) : -1;
  free(p);
  if (k < 0) return 2;
  /* One record per entry and an empty one at the end. */
  SpiFileInfo* fi = (SpiFileInfo*)calloc((size_t)k + 1, sizeof(SpiFileInfo));
  for (int i = 0; i < k; ++i) {
    memcpy(fi[i].method, "STORE", 5);
    fi[i].position = e[i].position;
    fi[i].compsize = e[i].size;
    fi[i].filesize = e[i].size;
    strcpy(fi[i].path, e[i].path);
    strcpy(fi[i].filename, e[i].name);
  }
  *hInf = Block(fi, ((size_t)k + 1) * sizeof(SpiFileInfo));
  free(fi);
  return 0;
}

SPI_EXPORT int32_t GetFileInfo(const char* buf, intptr_t len, const char* filename, uint32_t flag,
                               SpiFileInfo* info) {
  size_t n = 0;
  unsigned char* p = ReadSource(buf, (flag & 1) ? len : 0, flag, &n);
  Entry e[64];
  int k = p ? Entries(p, n, e, 64) : -1;
  free(p);
  for (int i = 0; i < k; ++i) {
    if (strcmp(e[i].name, filename) != 0) continue;
    memset(info, 0, sizeof *info);
    info->position = e[i].position;
    info->compsize = info->filesize = e[i].size;
    strcpy(info->path, e[i].path);
    strcpy(info->filename, e[i].name);
    info->crc = flag; /* what the host asked with, for the tests */
    return 0;
  }
  return 8;
}

SPI_EXPORT int32_t GetFile(const char* src, intptr_t len, void* dest, uint32_t flag,
                           SpiProgressCallback cb, intptr_t data) {
  (void)cb;
  (void)data;
  if (((flag >> 8) & 7) != 1) return -1; /* only to memory */
  if (flag & 1) {
    *(SpiHandle*)dest = Block(src, (size_t)len);
    return 0;
  }
  size_t n = 0;
  unsigned char* p = ReadSource(src, 0, 0, &n);
  Entry e[64];
  int k = p ? Entries(p, n, e, 64) : -1;
  for (int i = 0; i < k; ++i) {
    if (e[i].position != (uint32_t)len) continue;
    *(SpiHandle*)dest = Block(p + e[i].position, e[i].size);
    free(p);
    return 0;
  }
  free(p);
  return 8;
}

#ifdef WITH_PICTURE
SPI_EXPORT int32_t GetPicture(const char* buf, intptr_t len, uint32_t flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgressCallback cb, intptr_t data) {
  (void)buf; (void)len; (void)flag; (void)hInfo; (void)hBits; (void)cb; (void)data;
  return 2;
}
#endif
