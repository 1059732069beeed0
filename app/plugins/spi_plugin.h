/* The image plug-in interface as this program's loader calls it: a plug-in
 * is a shared object exporting some of the nine entry points below and
 * SpiSetHostServices, through which it receives the host's local-memory
 * functions. Records are packed; texts (file names, descriptions,
 * patterns) are UTF-8; memory blocks handed across are 32-bit local-memory
 * handles of the host's table. Plain C, so plug-ins need no C++. */
#ifndef TW_SPI_PLUGIN_H
#define TW_SPI_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SpiHandle;

#pragma pack(push, 1)
typedef struct SpiPictureInfo {
  int32_t left, top;
  int32_t width, height;
  uint16_t x_density, y_density;
  int16_t colorDepth;
  SpiHandle hInfo;
} SpiPictureInfo;

typedef struct SpiFileInfo {
  uint8_t method[8];
  uint32_t position;
  uint32_t compsize;
  uint32_t filesize;
  int32_t timestamp;
  char path[200];
  char filename[200];
  uint32_t crc;
} SpiFileInfo;

typedef struct SpiBitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} SpiBitmapInfoHeader;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SpiPictureInfo) == 26, "PictureInfo is 26 bytes");
static_assert(sizeof(SpiFileInfo) == 428, "fileInfo is 428 bytes");
static_assert(sizeof(SpiBitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");
#else
_Static_assert(sizeof(SpiPictureInfo) == 26, "PictureInfo is 26 bytes");
_Static_assert(sizeof(SpiFileInfo) == 428, "fileInfo is 428 bytes");
_Static_assert(sizeof(SpiBitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");
#endif

/* The host's local memory. Alloc gives 0 on failure; Lock gives the
 * block's address (NULL for an unknown handle); Free gives 0 when freed. */
typedef struct SpiHostServices {
  uint32_t size; /* sizeof(SpiHostServices) */
  SpiHandle (*LocalAlloc)(uint32_t flags, uint32_t bytes);
  void* (*LocalLock)(SpiHandle h);
  int32_t (*LocalUnlock)(SpiHandle h);
  SpiHandle (*LocalFree)(SpiHandle h);
  uint32_t (*LocalSize)(SpiHandle h);
} SpiHostServices;

/* Progress callback: non-zero asks the plug-in to stop. */
typedef int32_t (*SpiProgressCallback)(int32_t nNum, int32_t nDenom, intptr_t lData);

/* Input flag bit 0: 0 the source is a file name and an offset, 1 the
 * source is a memory address and a size. GetFile output bits 8..10:
 * 0 to a folder (dest is its name), 1 to memory (dest is a SpiHandle*). */
typedef void (*SpiSetHostServicesFn)(const SpiHostServices* services);
typedef int32_t (*SpiGetPluginInfoFn)(int32_t infono, char* buf, int32_t buflen);
typedef int32_t (*SpiIsSupportedFn)(const char* filename, const void* head);
typedef int32_t (*SpiGetPictureInfoFn)(const char* buf, intptr_t len, uint32_t flag,
                                       SpiPictureInfo* info);
typedef int32_t (*SpiGetPictureFn)(const char* buf, intptr_t len, uint32_t flag,
                                   SpiHandle* pHBInfo, SpiHandle* pHBm,
                                   SpiProgressCallback progress, intptr_t lData);
typedef int32_t (*SpiGetArchiveInfoFn)(const char* buf, intptr_t len, uint32_t flag,
                                       SpiHandle* lphInf);
typedef int32_t (*SpiGetFileInfoFn)(const char* buf, intptr_t len, const char* filename,
                                    uint32_t flag, SpiFileInfo* info);
typedef int32_t (*SpiGetFileFn)(const char* src, intptr_t len, void* dest, uint32_t flag,
                                SpiProgressCallback progress, intptr_t lData);
typedef int32_t (*SpiConfigurationDlgFn)(intptr_t parent, int32_t fnc);

/* Export names, in the order the host resolves them. */
#define SPI_ENTRY_NAMES                                                              \
  "GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture", "GetPreview",     \
      "GetArchiveInfo", "GetFileInfo", "GetFile", "ConfigurationDlg"
#define SPI_HOST_SERVICES_NAME "SpiSetHostServices"

#ifdef __cplusplus
}
#endif

#endif
