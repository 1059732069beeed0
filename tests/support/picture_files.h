// Picture files made by the tests themselves: GIF (LZW codes kept at nine
// bits by a clear code every 250 pixels), bitmaps (24-bit rows or 8-bit
// run-length data) and JPEG through libjpeg-turbo (RGB, grey or CMYK,
// baseline or progressive). Each pixel's colour comes from Pattern().
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>: the library's header uses FILE.
#include <jpeglib.h>

namespace tw::test {

using PictureBytes = std::vector<uint8_t>;

// A smooth pattern (JPEG keeps it close) as 0xRRGGBB.
inline uint32_t Pattern(int x, int y) {
  return static_cast<uint32_t>((x * 4) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 |
         static_cast<uint32_t>((x + y) & 0xFF);
}

// Palette entry i of the GIF and bitmap palettes, and the index a pixel
// takes there.
inline uint32_t PaletteColour(int i) {
  return static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 |
         static_cast<uint32_t>((i * 7) & 0xFF);
}
inline int PatternIndex(int x, int y) { return (x * 3 + y * 5) & 0xFF; }

inline void Put16LE(PictureBytes& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32LE(PictureBytes& o, uint32_t v) {
  Put16LE(o, v & 0xFFFF);
  Put16LE(o, v >> 16);
}

// One-frame GIF89a with a 256-colour global palette; pixel (x, y) is
// palette entry PatternIndex(x, y).
inline PictureBytes MakeGif(int w, int h) {
  PictureBytes o = {'G', 'I', 'F', '8', '9', 'a'};
  Put16LE(o, w);
  Put16LE(o, h);
  o.insert(o.end(), {0xF7, 0, 0});
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = PaletteColour(i);
    o.insert(o.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                       static_cast<uint8_t>(c)});
  }
  o.push_back(0x2C);
  Put16LE(o, 0);
  Put16LE(o, 0);
  Put16LE(o, w);
  Put16LE(o, h);
  o.push_back(0);
  o.push_back(8);  // minimum code size
  PictureBytes data;
  uint32_t acc = 0;
  int bits = 0;
  const auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) data.push_back(static_cast<uint8_t>(acc));
  };
  put(256);
  int run = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, ++run) {
      if (run == 250) put(256), run = 0;
      put(PatternIndex(x, y));
    }
  put(257);
  if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    o.push_back(static_cast<uint8_t>(n));
    o.insert(o.end(), data.begin() + static_cast<ptrdiff_t>(i),
             data.begin() + static_cast<ptrdiff_t>(i + n));
  }
  o.push_back(0);
  o.push_back(0x3B);
  return o;
}

// The 14-byte file header and 40-byte info header of a bitmap.
inline PictureBytes BitmapHeaders(int w, int h, int bits, uint32_t compression, uint32_t palette,
                                  uint32_t data_size) {
  PictureBytes o = {'B', 'M'};
  Put32LE(o, 54 + palette * 4 + data_size);
  Put32LE(o, 0);
  Put32LE(o, 54 + palette * 4);
  Put32LE(o, 40);
  Put32LE(o, static_cast<uint32_t>(w));
  Put32LE(o, static_cast<uint32_t>(h));
  Put16LE(o, 1);
  Put16LE(o, bits);
  Put32LE(o, compression);
  Put32LE(o, data_size);
  Put32LE(o, 2835);
  Put32LE(o, 2835);
  Put32LE(o, palette);
  Put32LE(o, 0);
  return o;
}

// 24-bit bottom-up bitmap of Pattern().
inline PictureBytes MakeBitmap24(int w, int h) {
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
  PictureBytes o = BitmapHeaders(w, h, 24, 0, 0, row * static_cast<uint32_t>(h));
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = Pattern(x, y);
      o.insert(o.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                         static_cast<uint8_t>(c >> 16)});
    }
    o.resize(o.size() + (row - static_cast<uint32_t>(w) * 3), 0);
  }
  return o;
}

// 8-bit run-length bitmap: each row runs of four pixels of one index
// (PatternIndex at the run's start), then end of line; end of picture.
inline PictureBytes MakeBitmapRle8(int w, int h) {
  PictureBytes data;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; x += 4)
      data.insert(data.end(), {static_cast<uint8_t>(std::min(4, w - x)),
                               static_cast<uint8_t>(PatternIndex(x, y))});
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  PictureBytes o = BitmapHeaders(w, h, 8, 1, 256, static_cast<uint32_t>(data.size()));
  for (int i = 0; i < 256; ++i) Put32LE(o, PaletteColour(i));
  o.insert(o.end(), data.begin(), data.end());
  return o;
}

enum class JpegKind { Rgb, Grey, Cmyk, Progressive };

// A JPEG of Pattern() at quality 95. CMYK is written in Adobe's inverted
// form, where an RGB pixel reads back as (c, m, y, k) = (r, g, b, 255).
inline PictureBytes MakeJpeg(int w, int h, JpegKind kind) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  c.in_color_space = kind == JpegKind::Grey   ? JCS_GRAYSCALE
                     : kind == JpegKind::Cmyk ? JCS_CMYK
                                              : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (kind == JpegKind::Cmyk) c.write_Adobe_marker = TRUE;
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = Pattern(x, y);
      const uint8_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint8_t* d = row.data() + static_cast<size_t>(x) * c.input_components;
      if (kind == JpegKind::Grey) {
        d[0] = g;
      } else {
        d[0] = r, d[1] = g, d[2] = b;
        if (kind == JpegKind::Cmyk) d[3] = 255;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  PictureBytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

}  // namespace tw::test
