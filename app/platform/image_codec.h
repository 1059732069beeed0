// The image codec library: PNG and JPEG files written from a device
// context, PNG files read into one, on libpng and libjpeg-turbo. File
// names are file-system names (UTF-8). A writer puts the file under a
// temporary name in the target's folder and renames it over the target
// only when it is complete; on any failure the old file stays as it was
// and the temporary file is removed.
//
// Statuses: 0 success, otherwise one of the kCodec numbers below.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace tw::platform {

inline constexpr int16_t kCodecOk = 0;
// A null context, a size outside the context or not positive, a quality
// or level outside 1..100, an empty name.
inline constexpr int16_t kCodecBadArguments = 2;
// The file cannot be opened or the temporary file cannot be made.
inline constexpr int16_t kCodecCannotOpen = 3;
// Not a PNG file, or a corrupt, truncated or too large one.
inline constexpr int16_t kCodecBadData = 4;
// Writing, flushing or renaming failed.
inline constexpr int16_t kCodecWriteFailed = 5;
inline constexpr int16_t kCodecNoMemory = 6;

// The largest picture DCReadPNG takes.
inline constexpr uint32_t kPngReadMaxWidth = 8191;
inline constexpr uint32_t kPngReadMaxHeight = 32767;
// The most an ancillary chunk may take in memory while a PNG is read;
// a larger one is skipped.
inline constexpr uint32_t kPngChunkMemoryMax = 1u << 20;

// Writes the top-left width x height pixels of the context as a baseline
// JPEG of the given quality (1 to 100), red, green and blue only. Options
// are reserved: pass 0.
int16_t DCSavetoJPEG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                     int32_t quality, int32_t options);
// Writes them as an 8-bit RGB PNG; level 1..100 picks the zlib level
// (PngZlibLevel).
int16_t DCSavetoPNG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                    int32_t level);
// Draws a PNG file into the context at (0, 0) as RGB: palettes and greys
// become RGB, transparency and alpha are dropped (every pixel's
// alpha byte is 0), 16-bit samples keep their high byte; interlaced files
// are read whole. Rows below the context are decoded and dropped; a
// picture wider than the context is refused before anything is drawn. On
// failure the rows decoded so far stay drawn.
int16_t DCReadPNG(const char* filename, DeviceContext* dc);
// DCReadPNG that also gives the picture's size as its header holds it
// (0 x 0 when the header was not read).
int16_t DCReadPNGSize(const char* filename, DeviceContext* dc, uint32_t& width,
                      uint32_t& height);

// Who turns context pixels into 8-bit RGB rows and the rows of 8-bit RGB
// and RGBA files (not interlaced) into pixels: our own row code (what the
// functions above use) or libpng's transforms, which also read every
// other kind. Both give the same pixels and file bytes.
enum class PngRows { kOwn, kLibpng };
// DCSavetoPNG and DCReadPNGSize with the row code chosen.
int16_t DCSavetoPNGRows(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                        int32_t level, PngRows rows);
int16_t DCReadPNGRows(const char* filename, DeviceContext* dc, uint32_t& width,
                      uint32_t& height, PngRows rows);

// The zlib level of a PNG level 1..100: 1 + (level - 1) x 8 div 99.
int32_t PngZlibLevel(int32_t level);

// The codec as its callers reach it, so tests can stand in for it or make
// it missing. The default members call the functions above.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;
  virtual int16_t DCSavetoJPEG(DeviceContext* dc, int32_t width, int32_t height,
                               const char* filename, int32_t quality, int32_t options);
  virtual int16_t DCSavetoPNG(DeviceContext* dc, int32_t width, int32_t height,
                              const char* filename, int32_t level);
  virtual int16_t DCReadPNG(const char* filename, DeviceContext* dc);
};

// The linked codec.
ImageCodec& LinkedImageCodec();
// The codec in use, nullptr when it is missing; the linked one at start.
ImageCodec* CurrentImageCodec();
// Installs a codec (not owned); nullptr makes the codec missing.
void SetImageCodec(ImageCodec* codec);

}  // namespace tw::platform
