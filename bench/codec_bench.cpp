// The codec module against libpng and libjpeg-turbo alone on a 4096 x 4096
// picture (gradients, flat shapes and a little noise). "Png/Jpeg..." runs
// the module's whole road: image to 24-bit surface, its device context,
// the codec, the temporary file and its rename (and back into an image for
// reading). "...Codec" runs the codec alone on a device context over
// 32-bit pixels. The peers encode or decode the same rows with the same
// settings (PNG: 8-bit RGB, zlib level 4 of level 50, libpng's default
// filters; JPEG: quality 90) straight to or from a file in the same
// folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "platform/image_codec.h"
#include "platform/pixel_memory.h"
#include "plugins/SaveJPEG.h"
#include "util/fs_path.h"

namespace {

namespace fs = std::filesystem;
constexpr int32_t kSide = 4096;
constexpr int32_t kLevel = 50;
constexpr int kQuality = 90;

struct Picture {
  tw::CtwBBI image;
  std::vector<uint8_t> rgb;  // the same pixels as packed RGB rows
};

const Picture& TestPicture() {
  static const Picture p = [] {
    Picture out;
    out.image.CreateBBI(kSide, kSide, 0);
    out.rgb.resize(size_t{kSide} * kSide * 3);
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        uint32_t r = static_cast<uint32_t>(x / 16), g = static_cast<uint32_t>(y / 16);
        uint32_t b = static_cast<uint32_t>((x + y) / 32);
        if (((x / 256) + (y / 256)) % 3 == 0) r = g = b = 200;  // flat tiles
        if ((rng() & 15) == 0) b ^= rng() & 7;                  // a little noise
        out.image.dwSetPixel(x, y, static_cast<int32_t>(0xFF000000u | r << 16 | g << 8 | b));
        uint8_t* o = out.rgb.data() + (size_t{static_cast<uint32_t>(y)} * kSide + x) * 3;
        o[0] = static_cast<uint8_t>(r);
        o[1] = static_cast<uint8_t>(g);
        o[2] = static_cast<uint8_t>(b);
      }
    return out;
  }();
  return p;
}

// The scratch folder, in plain storage so the exit handler that removes
// it can still read its name.
char g_folder[] = "/tmp/twcodecbenchXXXXXX";

const std::string& Folder() {
  static const std::string path = [] {
    tw::spLibDraw::InstallImageServices();
    tw::Shared().DDraw = std::make_shared<tw::platform::DirectDraw>();
    if (mkdtemp(g_folder) == nullptr) return std::string();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(g_folder, ec);
    });
    return std::string(g_folder);
  }();
  return path;
}

std::string FilePath(const char* name) { return Folder() + "/" + name; }

void PeerPngWrite(const std::string& path, const std::vector<uint8_t>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_compression_level(png, tw::platform::PngZlibLevel(kLevel));
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < kSide; ++y) png_write_row(png, rgb.data() + size_t{static_cast<uint32_t>(y)} * kSide * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void PngSaveOurs(benchmark::State& state) {
  tw::CtwBBI image;
  image.CreateBBICopy(TestPicture().image);
  const std::u16string name = tw::FromNativePath(FilePath("ours.png"));
  for (auto _ : state) {
    if (tw::SaveJPEG::SaveToPNG(image, name, kLevel) != 0) state.SkipWithError("save failed");
  }
}

void PngSavePeer(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = TestPicture().rgb;
  for (auto _ : state) PeerPngWrite(FilePath("peer.png"), rgb);
}

const std::string& ReadFixture() {
  static const std::string path = [] {
    const std::string p = FilePath("read.png");
    PeerPngWrite(p, TestPicture().rgb);
    return p;
  }();
  return path;
}

bool ReadMatches(const tw::CtwBBI& image) {
  return image.Width() == kSide && (image.dwGetPixel(5, 7) & 0xFFFFFF) ==
                                       (TestPicture().image.dwGetPixel(5, 7) & 0xFFFFFF);
}

// Each read into a new image, as opening a file into a new document: the
// picture's block is fresh memory every time (the reader keeps a spare
// block only for an image that gives one back). The peer reads into
// fresh memory of the same kind.
void PngReadFirstTouchOurs(benchmark::State& state) {
  const std::u16string name = tw::FromNativePath(ReadFixture());
  bool same = true;
  for (auto _ : state) {
    tw::CtwBBI image;
    if (tw::SaveJPEG::ReadPNG(image, name) != 0) state.SkipWithError("read failed");
    same = same && ReadMatches(image);
  }
  if (!same) state.SkipWithError("read differs");
}

// The same read into an image that already has the file's size, as the
// peer's buffer is made before its timed loop: no fresh block per read.
void PngReadIntoSizedOurs(benchmark::State& state) {
  const std::u16string name = tw::FromNativePath(ReadFixture());
  tw::CtwBBI image;
  image.CreateBBI(kSide, kSide, 0);
  // Two reads before the loop, as the peer makes: the reader's spare block
  // and the image's alternate, so both are there (another benchmark's
  // read of a new image may have taken the spare).
  for (int i = 0; i < 2; ++i)
    if (tw::SaveJPEG::ReadPNG(image, name) != 0) state.SkipWithError("read failed");
  for (auto _ : state) {
    if (tw::SaveJPEG::ReadPNG(image, name) != 0) state.SkipWithError("read failed");
  }
  if (!ReadMatches(image)) state.SkipWithError("read differs");
}

void PeerPngRead(const std::string& path, uint8_t* rgb) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  for (int32_t y = 0; y < kSide; ++y)
    png_read_row(png, rgb + size_t{static_cast<uint32_t>(y)} * kSide * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

constexpr size_t kRgbBytes = size_t{kSide} * kSide * 3;

// Into one buffer made before the loop, after two untimed reads.
void PngReadPeer(benchmark::State& state) {
  const std::string& path = ReadFixture();
  std::vector<uint8_t> rgb(kRgbBytes);
  for (int i = 0; i < 2; ++i) PeerPngRead(path, rgb.data());
  for (auto _ : state) {
    PeerPngRead(path, rgb.data());
    benchmark::ClobberMemory();
  }
  if (rgb != TestPicture().rgb) state.SkipWithError("read differs");
}

// Into a fresh block of the pixel allocator each read, as ours.
void PngReadFirstTouchPeer(benchmark::State& state) {
  const std::string& path = ReadFixture();
  bool same = true;
  for (auto _ : state) {
    auto* rgb = static_cast<uint8_t*>(tw::platform::AllocatePixelMemory(kRgbBytes, 0));
    PeerPngRead(path, rgb);
    benchmark::ClobberMemory();
    // One row checked: the whole buffer would add a pass ours does not make.
    const size_t row = size_t{7} * kSide * 3;
    same = same && std::memcmp(rgb + row, TestPicture().rgb.data() + row, size_t{kSide} * 3) == 0;
    tw::platform::FreePixelMemory(rgb, kRgbBytes, 0);
  }
  if (!same) state.SkipWithError("read differs");
}

void JpegSaveOurs(benchmark::State& state) {
  tw::CtwBBI image;
  image.CreateBBICopy(TestPicture().image);
  const std::u16string name = tw::FromNativePath(FilePath("ours.jpg"));
  for (auto _ : state) {
    if (tw::SaveJPEG::SaveToJPEG(image, name, kQuality) != 0) state.SkipWithError("save failed");
  }
}

void JpegSavePeer(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = TestPicture().rgb;
  const std::string path = FilePath("peer.jpg");
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t{cinfo.next_scanline} * kSide * 3);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
  }
}

// The picture as the 32-bit pixels of a device context.
std::vector<uint32_t>& ContextPixels() {
  static std::vector<uint32_t> px = [] {
    std::vector<uint32_t> out(size_t{kSide} * kSide);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        out[size_t{static_cast<uint32_t>(y)} * kSide + x] =
            static_cast<uint32_t>(TestPicture().image.dwGetPixel(x, y));
    return out;
  }();
  return px;
}

void PngSaveCodec(benchmark::State& state) {
  tw::platform::DeviceContext dc(ContextPixels().data(), kSide, kSide, kSide);
  const std::string path = FilePath("codec.png");
  for (auto _ : state) {
    if (tw::platform::DCSavetoPNG(&dc, kSide, kSide, path.c_str(), kLevel) != 0)
      state.SkipWithError("save failed");
  }
}

void PngReadCodec(benchmark::State& state) {
  std::vector<uint32_t> px(size_t{kSide} * kSide);
  tw::platform::DeviceContext dc(px.data(), kSide, kSide, kSide);
  const std::string& path = ReadFixture();
  // Two untimed reads, as the peer makes.
  for (int i = 0; i < 2; ++i)
    if (tw::platform::DCReadPNG(path.c_str(), &dc) != 0) state.SkipWithError("read failed");
  for (auto _ : state) {
    if (tw::platform::DCReadPNG(path.c_str(), &dc) != 0) state.SkipWithError("read failed");
    benchmark::ClobberMemory();
  }
}

void JpegSaveCodec(benchmark::State& state) {
  tw::platform::DeviceContext dc(ContextPixels().data(), kSide, kSide, kSide);
  const std::string path = FilePath("codec.jpg");
  for (auto _ : state) {
    if (tw::platform::DCSavetoJPEG(&dc, kSide, kSide, path.c_str(), kQuality, 0) != 0)
      state.SkipWithError("save failed");
  }
}

BENCHMARK(PngSaveOurs)->Name("PngSave/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngSavePeer)->Name("PngSave/4096/peer:libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadFirstTouchOurs)->Name("PngReadFirstTouch/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadFirstTouchPeer)
    ->Name("PngReadFirstTouch/4096/peer:libpng")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadIntoSizedOurs)->Name("PngReadIntoSized/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadPeer)->Name("PngReadIntoSized/4096/peer:libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegSaveOurs)->Name("JpegSave/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegSavePeer)->Name("JpegSave/4096/peer:libjpeg-turbo")->Unit(benchmark::kMillisecond);
BENCHMARK(PngSaveCodec)->Name("PngSaveCodec/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngSavePeer)->Name("PngSaveCodec/4096/peer:libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadCodec)->Name("PngReadCodec/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngReadPeer)->Name("PngReadCodec/4096/peer:libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegSaveCodec)->Name("JpegSaveCodec/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(JpegSavePeer)->Name("JpegSaveCodec/4096/peer:libjpeg-turbo")->Unit(benchmark::kMillisecond);

}  // namespace
