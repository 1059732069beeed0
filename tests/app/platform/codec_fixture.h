// PNG files made by the tests themselves, chunk by chunk, with zlib for
// the image data and the chunk CRCs: every colour type and bit depth,
// palettes with transparency, Adam7 interlacing and image data split over
// several IDAT chunks. Also the RGB each pixel should read as, and JPEG
// files decoded with libjpeg-turbo alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// After <cstdio>: the library's header uses FILE.
#include <jpeglib.h>
#include <zlib.h>

namespace tw::test {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kPngGrey = 0, kPngRGB = 2, kPngPalette = 3, kPngGreyAlpha = 4,
                         kPngRGBA = 6;

inline int PngChannels(uint8_t color) {
  switch (color) {
    case kPngRGB: return 3;
    case kPngGreyAlpha: return 2;
    case kPngRGBA: return 4;
    default: return 1;
  }
}

struct PngPicture {
  uint32_t width = 1;
  uint32_t height = 1;
  uint8_t depth = 8;
  uint8_t color = kPngRGB;
  bool adam7 = false;
  std::vector<uint16_t> samples;  // rows top first, channels in file order
  Bytes plte;                     // red, green, blue per entry
  Bytes trns;                     // the tRNS chunk's data, none when empty
  size_t idatBytes = 0;           // bytes per IDAT chunk; 0: one chunk
  Bytes extraChunks;              // whole chunks placed before the first IDAT

  uint16_t Sample(uint32_t x, uint32_t y, int c) const {
    return samples[(size_t{y} * width + x) * PngChannels(color) + c];
  }
};

inline void PutBE32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes out;
  PutBE32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBE32(out, static_cast<uint32_t>(crc));
  return out;
}

inline Bytes Deflate(const Bytes& raw, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// One filtered row (filter type 0) of the pixels x0, x0 + dx, ... of row y.
inline void AppendRow(const PngPicture& p, uint32_t y, uint32_t x0, uint32_t dx, Bytes& raw) {
  raw.push_back(0);
  const int channels = PngChannels(p.color);
  uint32_t acc = 0;
  int bits = 0;
  for (uint32_t x = x0; x < p.width; x += dx) {
    for (int c = 0; c < channels; ++c) {
      const uint16_t v = p.Sample(x, y, c);
      if (p.depth == 16) {
        raw.push_back(static_cast<uint8_t>(v >> 8));
        raw.push_back(static_cast<uint8_t>(v));
      } else if (p.depth == 8) {
        raw.push_back(static_cast<uint8_t>(v));
      } else {
        acc = acc << p.depth | (v & ((1u << p.depth) - 1));
        bits += p.depth;
        if (bits == 8) {
          raw.push_back(static_cast<uint8_t>(acc));
          acc = 0;
          bits = 0;
        }
      }
    }
  }
  if (bits > 0) raw.push_back(static_cast<uint8_t>(acc << (8 - bits)));
}

// The image data before compression: plain rows, or the seven Adam7
// passes (empty passes have no rows at all).
inline Bytes RawImageData(const PngPicture& p) {
  Bytes raw;
  if (!p.adam7) {
    for (uint32_t y = 0; y < p.height; ++y) AppendRow(p, y, 0, 1, raw);
    return raw;
  }
  static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& pass : kPass) {
    if (pass[0] >= p.width) continue;
    for (uint32_t y = pass[1]; y < p.height; y += pass[3]) AppendRow(p, y, pass[0], pass[2], raw);
  }
  return raw;
}

inline Bytes PngHeaderData(uint32_t w, uint32_t h, uint8_t depth, uint8_t color,
                           uint8_t interlace = 0) {
  Bytes d;
  PutBE32(d, w);
  PutBE32(d, h);
  d.insert(d.end(), {depth, color, 0, 0, interlace});
  return d;
}

inline Bytes PngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

inline Bytes EncodeTestPng(const PngPicture& p) {
  Bytes out = PngSignature();
  const Bytes ihdr = PngChunk("IHDR", PngHeaderData(p.width, p.height, p.depth, p.color,
                                                    p.adam7 ? 1 : 0));
  out.insert(out.end(), ihdr.begin(), ihdr.end());
  if (!p.plte.empty()) {
    const Bytes c = PngChunk("PLTE", p.plte);
    out.insert(out.end(), c.begin(), c.end());
  }
  if (!p.trns.empty()) {
    const Bytes c = PngChunk("tRNS", p.trns);
    out.insert(out.end(), c.begin(), c.end());
  }
  out.insert(out.end(), p.extraChunks.begin(), p.extraChunks.end());
  const Bytes z = Deflate(RawImageData(p));
  const size_t step = p.idatBytes == 0 ? z.size() : p.idatBytes;
  for (size_t at = 0; at < z.size(); at += step) {
    const Bytes part(z.begin() + static_cast<std::ptrdiff_t>(at),
                     z.begin() + static_cast<std::ptrdiff_t>(std::min(z.size(), at + step)));
    const Bytes c = PngChunk("IDAT", part);
    out.insert(out.end(), c.begin(), c.end());
  }
  const Bytes end = PngChunk("IEND", {});
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Random samples for every pixel (palette indices below the palette's
// size), a palette of `entries` random colours when the type has one, and
// a tRNS chunk for the types that take one.
template <class Gen>
PngPicture RandomPicture(Gen& gen, uint32_t w, uint32_t h, uint8_t color, uint8_t depth,
                         bool adam7 = false, size_t idatBytes = 0) {
  PngPicture p;
  p.width = w;
  p.height = h;
  p.color = color;
  p.depth = depth;
  p.adam7 = adam7;
  p.idatBytes = idatBytes;
  const uint32_t top = depth == 16 ? 0xFFFFu : (1u << depth) - 1;
  uint32_t entries = 0;
  if (color == kPngPalette) {
    entries = std::min<uint32_t>(top + 1, 200);
    for (uint32_t i = 0; i < entries * 3; ++i) p.plte.push_back(static_cast<uint8_t>(gen()));
    for (uint32_t i = 0; i < (entries + 1) / 2; ++i) p.trns.push_back(static_cast<uint8_t>(gen()));
  } else if (color == kPngGrey) {
    p.trns = {0, 0};  // grey 0 is transparent
  } else if (color == kPngRGB) {
    p.trns = {0, 0, 0, 0, 0, 0};  // black is transparent
  }
  const size_t n = size_t{w} * h * PngChannels(color);
  p.samples.resize(n);
  for (auto& s : p.samples)
    s = static_cast<uint16_t>(color == kPngPalette ? gen() % entries : gen() % (top + 1));
  return p;
}

// The 0x00RRGGBB a pixel reads as: palettes and greys to RGB, 16-bit
// samples by their high byte, low depths scaled to 8 bits, alpha and
// transparency ignored.
inline uint32_t ExpectedRGB(const PngPicture& p, uint32_t x, uint32_t y) {
  auto eight = [&](uint16_t v) -> uint32_t {
    if (p.depth == 16) return v >> 8;
    if (p.depth == 8) return v;
    return v * 255u / ((1u << p.depth) - 1);
  };
  switch (p.color) {
    case kPngPalette: {
      const size_t i = size_t{p.Sample(x, y, 0)} * 3;
      return uint32_t{p.plte[i]} << 16 | uint32_t{p.plte[i + 1]} << 8 | p.plte[i + 2];
    }
    case kPngGrey:
    case kPngGreyAlpha: return eight(p.Sample(x, y, 0)) * 0x010101u;
    default:
      return eight(p.Sample(x, y, 0)) << 16 | eight(p.Sample(x, y, 1)) << 8 |
             eight(p.Sample(x, y, 2));
  }
}

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A JPEG file decoded with libjpeg-turbo to RGB rows (a broken file ends
// the test program with the library's message).
struct DecodedJpeg {
  int w = 0, h = 0, components = 0;
  Bytes rgb;
};

inline DecodedJpeg DecodeJpeg(const std::string& path) {
  DecodedJpeg d;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return d;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  d.components = cinfo.num_components;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  d.w = static_cast<int>(cinfo.output_width);
  d.h = static_cast<int>(cinfo.output_height);
  d.rgb.resize(static_cast<size_t>(d.w) * d.h * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = d.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * d.w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return d;
}

}  // namespace tw::test
