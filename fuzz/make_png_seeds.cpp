// Writes the seed corpora of the PNG fuzz targets into DIR/<target>/:
// small pictures of each colour type and layout, made with the tests' own
// PNG writer, a few broken ones, and round-trip inputs. Built by hand,
// only to change the corpora:
//   g++ -std=c++20 -Itests fuzz/make_png_seeds.cpp -lz -ljpeg -o /tmp/make_png_seeds
//   /tmp/make_png_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "app/platform/codec_fixture.h"

namespace {

namespace fs = std::filesystem;
using tw::test::Bytes;

void Put(const fs::path& dir, const std::string& name, const Bytes& b) {
  fs::create_directories(dir);
  tw::test::WriteFileBytes(dir / name, b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_png_seeds DIR\n");
    return 2;
  }
  using namespace tw::test;
  const fs::path root = argv[1];
  std::mt19937 rng(19);
  const struct {
    const char* name;
    uint8_t color, depth;
    uint32_t w, h;
    bool adam7;
    size_t idat;
  } pictures[] = {
      {"palette-1-trns", kPngPalette, 1, 5, 3, false, 0},
      {"palette-8-adam7", kPngPalette, 8, 9, 9, true, 0},
      {"grey-2", kPngGrey, 2, 7, 2, false, 0},
      {"grey-16-adam7", kPngGrey, 16, 4, 4, true, 0},
      {"grey-alpha-8", kPngGreyAlpha, 8, 3, 3, false, 0},
      {"rgb-8-split-idat", kPngRGB, 8, 6, 4, false, 9},
      {"rgb-16", kPngRGB, 16, 2, 2, false, 0},
      {"rgba-8", kPngRGBA, 8, 3, 2, false, 0},
  };
  Bytes valid;
  for (const auto& p : pictures) {
    const Bytes file =
        EncodeTestPng(RandomPicture(rng, p.w, p.h, p.color, p.depth, p.adam7, p.idat));
    Put(root / "png_read_fuzz", p.name, file);
    Put(root / "png_size_fuzz", p.name, Bytes(file.begin(), file.begin() + 33));
    if (valid.empty()) valid = file;
  }
  Put(root / "png_read_fuzz", "cut-short", Bytes(valid.begin(), valid.begin() + valid.size() / 2));
  Bytes crc = valid;
  crc[crc.size() - 13] ^= 1;
  Put(root / "png_read_fuzz", "idat-crc", crc);
  Bytes header = PngSignature();
  const Bytes ihdr = PngChunk("IHDR", PngHeaderData(300, 200, 8, kPngRGB));
  header.insert(header.end(), ihdr.begin(), ihdr.end());
  Put(root / "png_size_fuzz", "300x200", header);
  Bytes wide = PngSignature();
  const Bytes ihdr2 = PngChunk("IHDR", PngHeaderData(65536, 1, 8, kPngRGB));
  wide.insert(wide.end(), ihdr2.begin(), ihdr2.end());
  Put(root / "png_size_fuzz", "65536-wide", wide);
  Put(root / "png_read_fuzz", "65536-wide", wide);
  // Round trips: width, height, level and quality bytes, then pixels.
  Put(root / "png_round_trip_fuzz", "1x1", {0, 0, 0, 95, 0x80, 0x11, 0x22, 0x33});
  Put(root / "png_round_trip_fuzz", "3x2-odd-rows", {2, 1, 49, 9, 0xFF, 0, 0, 0, 0x00, 0xFF});
  Bytes big = {47, 30, 99, 49};
  for (int i = 0; i < 200; ++i) big.push_back(static_cast<uint8_t>(rng()));
  Put(root / "png_round_trip_fuzz", "48x31-noise", big);
  return 0;
}
