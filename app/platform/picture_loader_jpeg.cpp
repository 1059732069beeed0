// JPEG through libjpeg-turbo, with its warnings (corrupt data, premature
// end of file) counted as damage.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

// After <cstdio>: the library's header uses FILE and size_t.
#include <jpeglib.h>

#include "platform/picture_loader.h"
#include "platform/picture_loader_checks.h"

namespace tw::platform {
namespace {

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int warnings = 0;
  char message[JMSG_LENGTH_MAX] = {};
};

void OnJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (level -1) are counted and the first kept; trace messages are
// dropped. Nothing goes to the terminal.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level >= 0) return;
  if (e->warnings++ == 0) cinfo->err->format_message(cinfo, e->message);
}

// What the decoding fills; lives in the caller's frame, so that a long
// jump out of the decoder leaves it intact.
struct JpegOutput {
  GdiBitmapRef bitmap;
  std::vector<uint8_t> row;  // one CMYK row
  std::string error;
};

// Adobe's inverted CMYK, as it is stored, to RGB.
void CmykRow(const uint8_t* cmyk, uint32_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4) {
    const uint32_t k = cmyk[3];
    const uint32_t r = cmyk[0] * k / 255, g = cmyk[1] * k / 255, b = cmyk[2] * k / 255;
    out[x] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

// Sets the error text. Out of line, so that no string of the frame that
// calls setjmp lives across the jump.
[[gnu::noinline]] bool Fail(JpegOutput* out, const char* what, const char* detail = nullptr) {
  out->error = what;
  if (detail != nullptr) out->error += detail;
  return false;
}

bool Decode(jpeg_decompress_struct* cinfo, JpegErrors* errors, std::span<const uint8_t> file,
            JpegOutput* out) {
  if (setjmp(errors->jump) != 0) {
    return Fail(out, "unreadable JPEG: ", errors->message);
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
    return Fail(out, "unreadable JPEG");
  }
  if (cinfo->image_width < 1 || cinfo->image_height < 1 || cinfo->image_width > kPictureMaxWidth ||
      cinfo->image_height > kPictureMaxHeight) {
    return Fail(out, "picture too large");
  }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  const uint32_t width = cinfo->output_width, height = cinfo->output_height;
  out->bitmap = CreateBitmap(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (out->bitmap == nullptr) {
    return Fail(out, "out of memory");
  }
  if (cmyk) out->row.resize(size_t{width} * 4);
  while (cinfo->output_scanline < height) {
    uint32_t* dst = out->bitmap->pixels.data() + size_t{cinfo->output_scanline} * width;
    JSAMPROW row = cmyk ? out->row.data() : reinterpret_cast<JSAMPROW>(dst);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
      return Fail(out, "unreadable JPEG");
    }
    if (cmyk) CmykRow(out->row.data(), dst, width);
  }
  jpeg_finish_decompress(cinfo);
  if (errors->warnings > 0) {
    return Fail(out, "damaged JPEG: ", errors->message);
  }
  return true;
}

}  // namespace

GdiBitmapRef DecodeJpeg(std::span<const uint8_t> file, std::string& error) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = OnJpegError;
  errors.mgr.emit_message = OnJpegMessage;
  JpegOutput out;
  const bool ok = Decode(&cinfo, &errors, file, &out);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    error = out.error;
    return nullptr;
  }
  return std::move(out.bitmap);
}

}  // namespace tw::platform
