// Saving and reading back an arbitrary small image: the first bytes pick
// the width and height (1 to 48), the PNG level and the JPEG quality
// (1 to 100), the rest are the pixels (repeated). The PNG reads back with
// the same red, green and blue and alpha 0; the JPEG decodes (with
// libjpeg-turbo alone) to the image's size.
#include <stdlib.h>
#include <unistd.h>

#include <csetjmp>
#include <initializer_list>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "plugins/SaveJPEG.h"
#include "util/fs_path.h"

#include <jpeglib.h>

namespace {

// The scratch folder, in memory when /dev/shm is there (each save
// flushes its file to the disk), its name in plain storage so the exit
// handler that removes it can still read it.
char g_folder[64];

std::string FileIn(const char* name) { return std::string(g_folder) + "/" + name; }

bool MakeFolder() {
  static const bool made = [] {
    std::snprintf(g_folder, sizeof g_folder, "%s/twpngtripXXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (mkdtemp(g_folder) == nullptr) return false;
    std::atexit([] {
      for (const char* name : {"/a.png", "/a.jpg"}) {
        char path[sizeof g_folder + 8];
        std::snprintf(path, sizeof path, "%s%s", g_folder, name);
        std::remove(path);
      }
      rmdir(g_folder);
    });
    return true;
  }();
  return made;
}

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }

// The size in the JPEG file's frame header; false when it does not read.
bool JpegSize(const char* path, uint32_t& w, uint32_t& h) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = OnJpegError;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  w = cinfo.image_width;
  h = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tw::spLibDraw::InstallImageServices();
  tw::Shared().DDraw = std::make_shared<tw::platform::DirectDraw>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || !MakeFolder()) return 0;
  const int32_t w = 1 + data[0] % 48, h = 1 + data[1] % 48;
  const int32_t level = 1 + data[2] % 100, quality = 1 + data[3] % 100;
  tw::CtwBBI image;
  image.CreateBBI(w, h, 0);
  const size_t n = size - 4;
  size_t at = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px = 0;
      for (int k = 0; k < 4 && n > 0; ++k, at = (at + 1) % n) px = px << 8 | data[4 + at];
      image.dwSetPixel(x, y, static_cast<int32_t>(px));
    }
  const std::string png = FileIn("a.png"), jpg = FileIn("a.jpg");
  if (tw::SaveJPEG::SaveToPNG(image, tw::FromNativePath(png), level) != 0) __builtin_trap();
  tw::CtwBBI back;
  if (tw::SaveJPEG::ReadPNG(back, tw::FromNativePath(png)) != 0) __builtin_trap();
  if (back.Width() != w || back.Height() != h) __builtin_trap();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (static_cast<uint32_t>(back.dwGetPixel(x, y)) !=
          (static_cast<uint32_t>(image.dwGetPixel(x, y)) & 0x00FFFFFFu))
        __builtin_trap();
  if (tw::SaveJPEG::SaveToJPEG(image, tw::FromNativePath(jpg), quality) != 0) __builtin_trap();
  uint32_t jw = 0, jh = 0;
  if (!JpegSize(jpg.c_str(), jw, jh) || jw != static_cast<uint32_t>(w) ||
      jh != static_cast<uint32_t>(h))
    __builtin_trap();
  return 0;
}
