#include "platform/image_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/safe_file.h"

namespace tw::platform {
namespace {

// libpng and libjpeg end every error with a long jump back into the
// function that set the jump up. Those functions (EncodePng, DecodePng,
// EncodeJpeg) hold plain data only: no object with a destructor lives in
// them, so a jump skips no clean-up. Everything that needs one (file
// names, buffers) belongs to their callers.

void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
void OnJpegMessage(j_common_ptr /*cinfo*/, int /*level*/) {}
void OnJpegOutput(j_common_ptr /*cinfo*/) {}

// The rows a writer encodes: the top-left width x height of a context.
struct RowSource {
  DeviceContext* dc;
  uint32_t width;
  uint32_t height;
  PngRows rows;
  uint8_t* packed;  // width x 3 bytes, for our own row code
};

// Where a reader draws: the context's rows, and a spare row of the
// context's width for rows below it and for packed rows.
struct RowTarget {
  DeviceContext* dc;
  uint8_t* spare;
  size_t spareBytes;
  PngRows rows;
  png_uint_32* width;  // the header's size, once read
  png_uint_32* height;
};

// Context pixels from packed 8-bit rows: bytes blue, green, red, 0, as
// libpng's bgr and filler transforms give them (alpha is dropped). A
// pixel's first four bytes, read as one little-endian word, give it with
// one byte swap and a shift.
template <size_t kChannels>
void PackedToContext(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n) {
  size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // RGB reads the next pixel's first byte too: not for the last pixel.
    const size_t words = kChannels == 4 ? n : (n > 0 ? n - 1 : 0);
    for (; x < words; ++x) {
      uint32_t v;
      std::memcpy(&v, src + kChannels * x, 4);
      v = __builtin_bswap32(v) >> 8;
      std::memcpy(dst + 4 * x, &v, 4);
    }
  }
  for (; x < n; ++x) {
    dst[4 * x] = src[kChannels * x + 2];
    dst[4 * x + 1] = src[kChannels * x + 1];
    dst[4 * x + 2] = src[kChannels * x];
    dst[4 * x + 3] = 0;
  }
}

// Packed 8-bit RGB rows from context pixels, as libpng's bgr and filler
// transforms make them for the writer (the fourth byte is dropped).
void ContextToPackedRGB(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n) {
  size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // A word store writes the next pixel's first byte too: not for the
    // last pixel.
    for (const size_t words = n > 0 ? n - 1 : 0; x < words; ++x) {
      uint32_t v;
      std::memcpy(&v, src + 4 * x, 4);
      v = __builtin_bswap32(v) >> 8;
      std::memcpy(dst + 3 * x, &v, 4);
    }
  }
  for (; x < n; ++x) {
    dst[3 * x] = src[4 * x + 2];
    dst[3 * x + 1] = src[4 * x + 1];
    dst[3 * x + 2] = src[4 * x];
  }
}

// Context rows are 0xAARRGGBB words: bytes blue, green, red, alpha. The
// encoders take blue-green-red order and drop the fourth byte.
int16_t EncodePng(std::FILE* file, const RowSource* src, int zlibLevel) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return kCodecNoMemory;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return kCodecNoMemory;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return kCodecWriteFailed;
  }
  png_init_io(png, file);
  png_set_compression_level(png, zlibLevel);
  png_set_IHDR(png, info, src->width, src->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (src->rows == PngRows::kOwn) {
    for (uint32_t y = 0; y < src->height; ++y) {
      ContextToPackedRGB(reinterpret_cast<const uint8_t*>(src->dc->Row(static_cast<int32_t>(y))),
                         src->packed, src->width);
      png_write_row(png, src->packed);
    }
  } else {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (uint32_t y = 0; y < src->height; ++y)
      png_write_row(png,
                    reinterpret_cast<png_const_bytep>(src->dc->Row(static_cast<int32_t>(y))));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return kCodecOk;
}

// Draws the packed row in the spare row into row y, when the context
// has one.
void DrawPackedRow(const RowTarget* dst, png_uint_32 y, size_t channels) {
  if (y >= static_cast<png_uint_32>(dst->dc->Height())) return;
  auto* out = reinterpret_cast<uint8_t*>(dst->dc->Row(static_cast<int32_t>(y)));
  const size_t width = *dst->width;
  if (channels == 3)
    PackedToContext<3>(dst->spare, out, width);
  else
    PackedToContext<4>(dst->spare, out, width);
}

int16_t DecodePng(std::FILE* file, const RowTarget* dst) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return kCodecNoMemory;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kCodecNoMemory;
  }
  // The packed row being read (its channels, 0 for none): libpng hands
  // a row over before it checks what follows the image data, so a fault
  // found there must still leave that row drawn.
  volatile size_t packedChannels = 0;
  volatile png_uint_32 packedRow = 0;
  if (setjmp(png_jmpbuf(png)) != 0) {
    if (packedChannels != 0 && png_get_current_row_number(png) > packedRow)
      DrawPackedRow(dst, packedRow, packedChannels);
    png_destroy_read_struct(&png, &info, nullptr);
    return kCodecBadData;
  }
  png_set_user_limits(png, kPngReadMaxWidth, kPngReadMaxHeight);
  png_set_chunk_malloc_max(png, kPngChunkMemoryMax);
  png_set_chunk_cache_max(png, 128);
  png_init_io(png, file);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
  *dst->width = width;
  *dst->height = height;
  if (width > static_cast<png_uint_32>(dst->dc->Width())) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kCodecBadArguments;
  }
  // 8-bit RGB and RGBA rows come packed, with no libpng transform, and
  // our own row code turns them into context pixels.
  const int interlace = png_get_interlace_type(png, info);
  if (dst->rows == PngRows::kOwn && depth == 8 && interlace == PNG_INTERLACE_NONE &&
      (color == PNG_COLOR_TYPE_RGB || color == PNG_COLOR_TYPE_RGB_ALPHA)) {
    png_read_update_info(png, info);
    const size_t channels = color == PNG_COLOR_TYPE_RGB ? 3 : 4;
    const size_t packedBytes = png_get_rowbytes(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != channels ||
        packedBytes != size_t{width} * channels || packedBytes > dst->spareBytes) {
      png_destroy_read_struct(&png, &info, nullptr);
      return kCodecBadData;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
      packedRow = y;
      packedChannels = channels;
      png_read_row(png, dst->spare, nullptr);
      packedChannels = 0;
      DrawPackedRow(dst, y, channels);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return kCodecOk;
  }
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((color & PNG_COLOR_MASK_COLOR) == 0) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (depth == 16) png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
      rowBytes != size_t{width} * 4 || rowBytes > dst->spareBytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kCodecBadData;
  }
  const auto rows = static_cast<png_uint_32>(dst->dc->Height());
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_bytep row = y < rows ? reinterpret_cast<png_bytep>(dst->dc->Row(static_cast<int32_t>(y)))
                               : dst->spare;
      png_read_row(png, row, nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return kCodecOk;
}

int16_t EncodeJpeg(std::FILE* file, const RowSource* src, int quality) {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = OnJpegError;
  errors.mgr.emit_message = OnJpegMessage;
  errors.mgr.output_message = OnJpegOutput;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return kCodecWriteFailed;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = src->width;
  cinfo.image_height = src->height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        reinterpret_cast<JSAMPROW>(src->dc->Row(static_cast<int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return kCodecOk;
}

bool FitsContext(const DeviceContext* dc, int32_t width, int32_t height) {
  return dc != nullptr && width > 0 && height > 0 && width <= dc->Width() &&
         height <= dc->Height();
}

// Runs encode(FILE*) on the safe writer's temporary file and puts it
// under the target's name when encode, the flush and the close all
// succeeded; otherwise the target stays as it was.
template <typename Encode>
int16_t WriteThroughTemp(const char* filename, Encode&& encode) {
  if (filename == nullptr || *filename == '\0') return kCodecBadArguments;
  SafeFile file;
  try {
    if (!file.Open(filename)) return kCodecCannotOpen;
  } catch (const std::bad_alloc&) {
    return kCodecNoMemory;
  }
  const int copy = fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  std::FILE* stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
  if (stream == nullptr) {
    if (copy >= 0) close(copy);
    return kCodecNoMemory;
  }
  int16_t status = encode(stream);
  if (std::fflush(stream) != 0 && status == kCodecOk) status = kCodecWriteFailed;
  if (std::fclose(stream) != 0 && status == kCodecOk) status = kCodecWriteFailed;
  if (status == kCodecOk && !file.Commit()) status = kCodecWriteFailed;
  return status;
}

ImageCodec*& CodecSlot() {
  static ImageCodec* codec = &LinkedImageCodec();
  return codec;
}

}  // namespace

int32_t PngZlibLevel(int32_t level) { return 1 + (level - 1) * 8 / 99; }

int16_t DCSavetoJPEG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                     int32_t quality, int32_t /*options*/) {
  if (!FitsContext(dc, width, height) || quality < 1 || quality > 100) return kCodecBadArguments;
  const RowSource src{dc, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      PngRows::kLibpng, nullptr};
  return WriteThroughTemp(filename, [&](std::FILE* f) { return EncodeJpeg(f, &src, quality); });
}

int16_t DCSavetoPNG(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                    int32_t level) {
  return DCSavetoPNGRows(dc, width, height, filename, level, PngRows::kOwn);
}

int16_t DCSavetoPNGRows(DeviceContext* dc, int32_t width, int32_t height, const char* filename,
                        int32_t level, PngRows rows) {
  if (!FitsContext(dc, width, height) || level < 1 || level > 100) return kCodecBadArguments;
  std::vector<uint8_t> packed;
  try {
    if (rows == PngRows::kOwn) packed.resize(static_cast<size_t>(width) * 3);
  } catch (const std::bad_alloc&) {
    return kCodecNoMemory;
  }
  const RowSource src{dc, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                      packed.data()};
  const int zlibLevel = PngZlibLevel(level);
  return WriteThroughTemp(filename, [&](std::FILE* f) { return EncodePng(f, &src, zlibLevel); });
}

int16_t DCReadPNG(const char* filename, DeviceContext* dc) {
  uint32_t width = 0, height = 0;
  return DCReadPNGSize(filename, dc, width, height);
}

int16_t DCReadPNGSize(const char* filename, DeviceContext* dc, uint32_t& width,
                      uint32_t& height) {
  return DCReadPNGRows(filename, dc, width, height, PngRows::kOwn);
}

int16_t DCReadPNGRows(const char* filename, DeviceContext* dc, uint32_t& width,
                      uint32_t& height, PngRows rows) {
  width = height = 0;
  if (filename == nullptr || *filename == '\0' || !FitsContext(dc, 1, 1))
    return kCodecBadArguments;
  // Non-blocking, so a named pipe cannot hold the open; only plain files
  // are read.
  const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kCodecCannotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kCodecCannotOpen;
  }
  std::vector<uint8_t> spare;
  try {
    spare.resize(static_cast<size_t>(dc->Width()) * 4);
  } catch (const std::bad_alloc&) {
    close(fd);
    return kCodecNoMemory;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    return kCodecNoMemory;
  }
  png_uint_32 w = 0, h = 0;
  const RowTarget dst{dc, spare.data(), spare.size(), rows, &w, &h};
  const int16_t status = DecodePng(file, &dst);
  width = w;
  height = h;
  std::fclose(file);
  return status;
}

int16_t ImageCodec::DCSavetoJPEG(DeviceContext* dc, int32_t width, int32_t height,
                                 const char* filename, int32_t quality, int32_t options) {
  return platform::DCSavetoJPEG(dc, width, height, filename, quality, options);
}

int16_t ImageCodec::DCSavetoPNG(DeviceContext* dc, int32_t width, int32_t height,
                                const char* filename, int32_t level) {
  return platform::DCSavetoPNG(dc, width, height, filename, level);
}

int16_t ImageCodec::DCReadPNG(const char* filename, DeviceContext* dc) {
  return platform::DCReadPNG(filename, dc);
}

ImageCodec& LinkedImageCodec() {
  static ImageCodec codec;
  return codec;
}

ImageCodec* CurrentImageCodec() { return CodecSlot(); }
void SetImageCodec(ImageCodec* codec) { CodecSlot() = codec; }

}  // namespace tw::platform
