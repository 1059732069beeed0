// Writes the small seed corpus of each fuzz target into DIR/<target>/:
// valid encodings made with our own encoders and writers, and a few odd
// ones (cut short, wrong lengths, stray bytes). Run it again only to
// change the corpus:
//   cmake --build build-fuzz --target make_seeds && build-fuzz/bin/make_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/ExpandFilterParams.h"
#include "dialogs/FilterValues.h"
#include "documents/DefaultPalette.h"
#include "documents/PaletteFile.h"
#include "image/BBIFile.h"
#include "image/CtwBBI.h"
#include "image/GlyphFiles.h"
#include "shell/mdCF.h"
#include "support/picture_files.h"
#include "tolvo.h"
#include "util/ApiScrambledText.h"
#include "util/PVAData.h"
#include "util/fs_path.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Opening the stream truncates a file of the same name, so a second run replaces its own seeds,
// while files under other names stay in the folder.
void Put(const fs::path& dir, const std::string& name, const Bytes& b) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                   static_cast<std::streamsize>(b.size()));
}

// Plain inputs the coders compress well or badly.
std::vector<std::pair<std::string, Bytes>> Plains() {
  std::vector<std::pair<std::string, Bytes>> out;
  Bytes text;
  // The loop stops at the terminating null, which is not copied into the text.
  for (const char* s = "pixel art, pixel art and small pictures; pixel pixel pixel. "; *s; ++s) text.push_back(*s);
  for (int i = 0; i < 3; ++i) text.insert(text.end(), text.begin(), text.begin() + 40);
  out.emplace_back("text", text);
  out.emplace_back("zeros", Bytes(600, 0));
  Bytes ramp;
  // The cast wraps at 256, so the second half of the 512 bytes repeats the first: a match far back
  // in otherwise unrepeated data.
  for (int i = 0; i < 512; ++i) ramp.push_back(static_cast<uint8_t>(i));
  out.emplace_back("ramp", ramp);
  // 16x8 BGRA pixels: two colours in stripes with an odd pixel.
  Bytes pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // The colour changes after three pixels, and each row swaps the two: row 0 starts with 0x20,
      // 0x40, row 1 with 0xF0, 0x10. This gives short repeats at pixel distance as well as byte
      // distance.
      const bool a = ((x / 3) + y) % 2 == 0;
      pixels.insert(pixels.end(), {uint8_t(a ? 0x20 : 0xF0), uint8_t(a ? 0x40 : 0x10), 0x80, 0xFF});
    }
  // Pixel 37 is column 5 of row 2. There (5 / 3) + 2 = 3 is odd, so its first byte was 0xF0, and
  // the change breaks a run of equal pixels.
  pixels[4 * 37] = 0x01;
  out.emplace_back("pixels", pixels);
  uint32_t s = 1;
  Bytes noise;
  for (int i = 0; i < 300; ++i) {
    // A fixed starting value gives the same noise on every run. Bits 16 to 23 are taken because
    // the low bits of such a generator repeat after a few steps.
    s = s * 1103515245u + 12345u;
    noise.push_back(static_cast<uint8_t>(s >> 16));
  }
  out.emplace_back("noise", noise);
  return out;
}

// Decoder input: two bytes of decoded length minus one, then coded data.
Bytes WithLength(uint32_t n, const Bytes& coded) {
  // The LZSS target adds one to these 14 bits, so lengths 1 to 16384 survive the trip: 600 is
  // stored as 599, bytes 0x57 and 0x02. A length of 0 would wrap and come back as 16384.
  Bytes b{static_cast<uint8_t>((n - 1) & 0xFF), static_cast<uint8_t>(((n - 1) >> 8) & 0x3F)};
  b.insert(b.end(), coded.begin(), coded.end());
  return b;
}

using EncodeFn = int32_t (*)(const void*, void*, uint32_t, int32_t*);

void CoderSeeds(const fs::path& dir, EncodeFn encode) {
  bool odd_ones = true;
  for (const auto& [name, plain] : Plains()) {
    // The output block is as long as the input. An encoder that cannot do with that returns a
    // nonzero status, and the plain bytes then become the seed.
    Bytes coded(plain.size());
    int32_t len = 0;
    const uint32_t n = static_cast<uint32_t>(plain.size());
    if (encode(plain.data(), coded.data(), n, &len) != 0) {
      Put(dir, "plain-" + name, WithLength(n, plain));  // refused: raw bytes
      continue;
    }
    coded.resize(static_cast<size_t>(len));
    Put(dir, "valid-" + name, WithLength(n, coded));
    // The damaged variants come from the first input this encoder accepts, so a coder that refuses
    // the first text still gets them from a later one.
    if (odd_ones) {
      odd_ones = false;
      Put(dir, "cut-" + name, WithLength(n, Bytes(coded.begin(), coded.begin() + len / 2)));
      // The header promises 100 bytes more than the codes give, so the decoder runs out of input;
      // the next seed promises a third, so it must stop with codes left over.
      Put(dir, "longer-" + name, WithLength(n + 100, coded));
      Put(dir, "shorter-" + name, WithLength(n / 3, coded));
    }
  }
  // A stored length of 0 means one decoded byte, here with no coded data at all behind it.
  Put(dir, "empty", Bytes{0, 0});
  Put(dir, "ones", WithLength(64, Bytes(40, 0xFF)));
}

Bytes TreeBytes(const std::u16string& text, bool wide) {
  // The first byte selects the form as fuzz::InputText reads it: 1 for two bytes per unit, low
  // byte first, and 0 for one byte per unit. The narrow form drops the high byte, so text beyond
  // U+00FF needs the wide one.
  Bytes b{static_cast<uint8_t>(wide ? 1 : 0)};
  for (char16_t c : text) {
    b.push_back(static_cast<uint8_t>(c));
    if (wide) b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

void TreeSeeds(const fs::path& dir) {
  tw::PVAData tree;
  // Counts are set before the values they make room for, at the root and again in each child.
  tree.DataCount(2);
  tree.Data(0, u"layer one");
  tree.Data(1, u"two\r\nlines");
  tree.NumberCount(3);
  tree.Number(0, 1);
  tree.Number(1, -2.5);
  // This is 2 to the power 32, one past the largest unsigned 32-bit value, so the number has to
  // travel as a double.
  tree.Number(2, 4294967296.0);
  tree.ChildCount(2);
  tree.Child(0)->DataCount(1);
  tree.Child(0)->Data(0, u"child");
  tree.Child(1)->ChildCount(1);
  tree.Child(1)->Child(0)->NumberCount(1);
  tree.Child(1)->Child(0)->Number(0, 7);
  const std::u16string text = tree.strData();
  Put(dir, "tree-bytes", TreeBytes(text, false));
  Put(dir, "tree-wide", TreeBytes(text, true));
  Put(dir, "tree-cut", TreeBytes(text.substr(0, text.size() / 2), false));

  tw::PVAData jp;
  jp.DataCount(1);
  jp.Data(0, u"\u30EC\u30A4\u30E4\u30FC");
  Put(dir, "japanese-wide", TreeBytes(jp.strData(), true));
  Put(dir, "empty-node", TreeBytes(u"\\e\r\n", false));
  // Hand-written text reaches what the writer would not produce here: a count that does not fit in
  // 32 bits, and below it four \c lines closed by just two \e lines.
  Put(dir, "huge-count", TreeBytes(u"\\t 99999999999\r\n@a\r\n\\e\r\n", false));
  Put(dir, "deep", TreeBytes(u"\\c 1\r\n\\c 1\r\n\\c 1\r\n\\c 1\r\n\\e\r\n\\e\r\n", false));
}

void ScrambledSeeds(const fs::path& dir) {
  const std::u16string texts[] = {u"", u"hello", u"\u753B\u50CF\u30D5\u30A1\u30A4\u30EB", u"line\r\nbreak"};
  int i = 0;
  for (const std::u16string& t : texts) {
    Bytes block;
    // The same text is stored in both encodings under one index, so block-1 and file-1 both hold
    // "hello".
    tw::ApiScrambledText::TextEncode(block, t);
    Put(dir, "block-" + std::to_string(i), block);
    Put(dir, "file-" + std::to_string(i), tw::ApiScrambledText::DataTextEncode(t));
    ++i;
  }
  Bytes file = tw::ApiScrambledText::DataTextEncode(u"cut short text");
  file.resize(file.size() - 5);
  Put(dir, "file-cut", file);
  Bytes block;
  tw::ApiScrambledText::TextEncode(block, u"flipped");
  // Flipping bits in the middle byte keeps the length intact, so the damage lies in the content
  // and not in the size.
  block[block.size() / 2] ^= 0x5A;
  Put(dir, "block-flipped", block);
  Put(dir, "tiny", Bytes{1, 2, 3});
}

// Settings files: the record with empty strings, one with texts in both
// scripts and sized arrays, another version's tag, one cut short.
void ConfigSeeds(const fs::path& dir) {
  tw::AppConfigRecord c;
  Put(dir, "record-empty", tw::EncodeConfig(c));
  c.Color = 0x336699;
  c.BKColor = 0xFFFFFF;
  c.Tool = 3;
  c.ToolSize = 2;
  c.NewSize = {512, 384};
  c.SDI = true;
  c.ExpandFilterParams = tw::GetParamText(tw::DefaultExpandParams());
  c.FilterValues = tw::SaveValues(tw::DefaultFilterValues());
  c.ItemZoom = 2;
  c.FillMode = 1;
  c.Reference = 1;
  c.SizeOptions = {true, false, 1, 4};
  c.AnimePaletteSettings = u"\u8A2D\u5B9A;1;2";
  c.AnimePaletteOpen = true;
  // Each assignment replaces the whole item, its Data included, so it must come before the Data
  // edits below. The fourth value runs 20, 40 and so on up to 140.
  for (int i = 10; i <= 16; ++i) c.Items[i] = {true, i, 0, 20 * (i - 9), 0, 0, 0, {}};
  c.Items[11].Data.Resize(0, 4);
  c.Items[11].Data.Items = {u"0", u"8421504", u"", u"16777215", u"65280"};
  c.Items[11].DataCount = 4;
  // The bounds include both ends, so -1 to 1 takes three texts and 0 to 4 above takes five. The
  // negative lower bound tests an array that does not start at zero.
  c.Items[12].Data.Resize(-1, 1);
  c.Items[12].Data.Items = {u"5", u"\u7B46", u"\uFF71"};
  c.Items[12].DataCount = 3;
  const Bytes record = tw::EncodeConfig(c);
  Put(dir, "record-texts", record);
  Bytes other = record;
  // Just the first byte differs from the valid record, so a refusal can come from the tag alone.
  other[0] = 161;
  Put(dir, "tag-161", other);
  Put(dir, "record-cut", Bytes(record.begin(), record.begin() + static_cast<long>(record.size() - 7)));
}

Bytes Utf16(const std::u16string& t) {
  Bytes b;
  // The low byte goes first because the two filter targets join the pairs in that order.
  for (char16_t c : t) b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  return b;
}

// The two filter texts, as UTF-16LE.
void FilterTextSeeds(const fs::path& values_dir, const fs::path& params_dir) {
  Put(values_dir, "defaults", Utf16(tw::SaveValues(tw::DefaultFilterValues())));
  Put(values_dir, "ones", Utf16(u"1,1"));
  Put(values_dir, "out-of-range", Utf16(u"2,-1,"));
  // Among these are a number beyond the range of a double, one near the smallest positive float,
  // and a word that is no number.
  Put(values_dir, "numbers", Utf16(u" 5E-02,1e999,abc,+.5,.3663366,1e-45"));
  Put(params_dir, "defaults", Utf16(tw::GetParamText(tw::DefaultExpandParams())));
  // With slots limited to 0..24, 30 lies above the range and -5 below it, and x is not a number.
  Put(params_dir, "clamped", Utf16(u"30;-5;x"));
  Put(params_dir, "preset", Utf16(u"4;16;8;2;12;12;23"));
  Put(params_dir, "numbers", Utf16(u"2.5;&H10; 1 2 ;1e999;3.5"));
}

// Image files: .bbi in several modes, cut, over-wrapped and with a lying
// header.
void ImageSeeds(const fs::path& dir) {
  auto block = [](int w, int h, bool stripes) {
    // A block is a 24-byte header followed by four bytes per pixel, so 1 x 1 takes 28 bytes.
    // Width, height and row length are 16-bit fields at offsets 4, 6 and 8.
    Bytes b(24 + static_cast<size_t>(w) * h * 4, 0);
    const uint16_t head[] = {4, 24, uint16_t(w), uint16_t(h), uint16_t(w * 4), 32, 0, 0, 0, 12851, 26978, 29556};
    std::memcpy(b.data(), head, sizeof head);
    // Stripes are runs of 24 equal bytes, cycling through 0x40, 0x80 and 0, which compress well;
    // the other pattern steps by 7 per byte.
    for (size_t i = 24; i < b.size(); ++i) b[i] = stripes ? uint8_t((i / 24) % 3 * 0x40) : uint8_t(i * 7);
    return b;
  };
  const Bytes small = block(1, 1, false);
  const Bytes striped = block(32, 16, true);
  Put(dir, "raw-1x1", tw::BBIFileBytes(small, -1));
  Put(dir, "raw-noise", tw::BBIFileBytes(block(5, 3, false), -1));
  for (int mode : {1, 2, 3, 4, 5, 6}) Put(dir, "mode-" + std::to_string(mode), tw::BBIFileBytes(striped, mode));
  Bytes cut = tw::BBIFileBytes(striped, 6);
  cut.resize(cut.size() - 7);
  Put(dir, "cut-mode-6", cut);
  // The output of mode 6 is encoded again with mode 1, so undoing one encoding uncovers another.
  Bytes four = tw::EncodeBBI(tw::EncodeBBI(striped, 6), 1);
  Bytes file4 = tw::BBIFileBytes(four, -1);
  Put(dir, "four-layers", file4);
  Bytes lying = tw::BBIFileBytes(small, -1);
  // The block starts 8 bytes into the file and its height field is at offset 6. The old height of
  // 1 leaves the high byte zero, so one byte is enough to claim nine rows.
  lying[8 + 6] = 9;  // height 9 in a one-row block
  Put(dir, "lying-header", lying);
}

}  // namespace

// Glyph cache files written as the glyph cache writes them, and one cut short.
void GlyphSeeds(const fs::path& dir) {
  tw::CtwBBI one;
  tw::BBIBlock b;
  one.GetBBI(b);
  Put(dir, "one_pixel", tw::RawBBIFile(b));
  tw::CtwBBI glyph;
  glyph.CreateBBI(10, 20, 0);
  glyph.ChooseColor(127, 127, 127, 127);
  glyph.GetBBI(b);
  Put(dir, "glyph_10x20", tw::RawBBIFile(b));
  tw::CtwBBI small;
  small.CreateBBI(3, 2, 0);
  small.GetBBI(b);
  Bytes cut = tw::RawBBIFile(b);
  // After the 8 bytes in front of the block, 22 remain, so the cut falls inside the block's
  // 24-byte header.
  cut.resize(30);
  Put(dir, "truncated", cut);
}

// Palette files: the default palette as the window writes it, bitmaps of
// other sizes and depths the reader takes, and a file cut short.
void PaletteSeeds(const fs::path& dir) {
  // The palette and bitmap writers below are handed full names and do not go through Put, so the
  // folder is made first.
  fs::create_directories(dir);
  auto name = [&](const char* leaf) { return tw::FromNativePath((dir / leaf).string()); };
  tw::ConfigStringArray cells;
  // The array gets its bounds before InitColorPalette is given it to fill.
  cells.Resize(0, tw::kPaletteCells);
  tw::InitColorPalette(cells);
  tw::WritePaletteFile(name("default-pal"), cells);
  auto picture = [](int w, int h, uint32_t alpha) {
    tw::CtwBBI im;
    im.CreateBBI(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        im.dwSetPixel(x, y, static_cast<int32_t>(((x + y) % 2 ? alpha : 0u) << 24 | uint32_t(x * 0x0811 + y * 0x100000)));
    return im;
  };
  picture(10, 5, 0).SaveToBitmapFormat(name("rgb-24-10x5"), 24, u"");
  picture(64, 48, 0x80).SaveToBitmapFormat(name("alpha-32-64x48"), 32, u"");
  picture(7, 40, 0xFF).SaveToBitmapFormat(name("palette-8-7x40"), 8, u"");
  Bytes cut;
  {
    // This reads back the palette written above, so it must follow WritePaletteFile. The inner
    // scope closes the file before the shortened copy is made.
    std::ifstream in(dir / "default-pal", std::ios::binary);
    cut.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  cut.resize(cut.size() / 2);
  Put(dir, "cut-short", cut);
}

// Pictures of each format the picture loader checks, whole and cut short.
void PictureSeeds(const fs::path& dir) {
  using tw::test::JpegKind;
  const std::pair<std::string, Bytes> pictures[] = {
      {"rgb.jpg", tw::test::MakeJpeg(16, 12, JpegKind::Rgb)},
      {"grey.jpg", tw::test::MakeJpeg(9, 7, JpegKind::Grey)},
      {"cmyk.jpg", tw::test::MakeJpeg(8, 8, JpegKind::Cmyk)},
      {"progressive.jpg", tw::test::MakeJpeg(16, 12, JpegKind::Progressive)},
      {"indexed.gif", tw::test::MakeGif(16, 12)},
      {"rows-24.bmp", tw::test::MakeBitmap24(16, 12)},
      {"runs-8.bmp", tw::test::MakeBitmapRle8(16, 12)},
  };
  for (const auto& [name, bytes] : pictures) {
    Put(dir, "valid-" + name, bytes);
    // Multiplying before dividing keeps the integer result at two thirds: 100 bytes are cut to 66.
    Put(dir, "cut-" + name, Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() * 2 / 3)));
  }
}

// Picture bytes as another program's clipboard gives them: the picture
// loader's seeds, a bitmap of 154 bytes whose header claims the largest
// picture, and PNG headers announcing a small and a too-large size.
void ClipboardPictureSeeds(const fs::path& dir) {
  PictureSeeds(dir);
  // The claimed pixel data is 8191 * 4 * 32767 = 1073577988 bytes, which still fits in 32 bits, so
  // a reader has to compare it with the real file length.
  Bytes claiming = tw::test::BitmapHeaders(8191, 32767, 32, 0, 0, 8191u * 4u * 32767u);
  claiming.resize(154, 0);
  Put(dir, "claiming-largest.bmp", claiming);
  const auto png_header = [](uint32_t w, uint32_t h) {
    // The signature takes 8 bytes, the chunk length (13) the next 4, and the chunk name starts at
    // byte 12. PNG stores its numbers high byte first, hence the shifts from 24 down to 0.
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
      for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    b.insert(b.end(), {8, 2, 0, 0, 0});
    uint32_t crc = 0xFFFFFFFFu;  // over the chunk's name and data
    // Starting at 12 leaves the signature and the length field out of the sum, as PNG requires;
    // the loop covers 17 bytes, 4 of name and 13 of data.
    for (size_t i = 12; i < b.size(); ++i) {
      crc ^= b[i];
      // The term 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
      // polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(crc >> s));
    // The closing chunk is empty, so its checksum is a constant. No image data comes before it,
    // which makes a 45-byte file whose size can be read but whose pixels cannot.
    const uint8_t tail[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    b.insert(b.end(), std::begin(tail), std::end(tail));
    return b;
  };
  Put(dir, "header-only-4x3.png", png_header(4, 3));
  Put(dir, "header-only-40000x30000.png", png_header(40000, 30000));
}

// Without exactly one argument nothing is written and the exit status is 2. The seed functions use
// separate folders, so their order here does not matter.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  // The three coders share the same plain inputs, but an input may be refused by one and accepted
  // by another, so the file names can differ between their folders.
  CoderSeeds(root / "lzss_decode_fuzz", Encoder);
  CoderSeeds(root / "pair_decode_fuzz", iEncoder);
  CoderSeeds(root / "group_decode_fuzz", ioEncoder);
  TreeSeeds(root / "value_tree_fuzz");
  ScrambledSeeds(root / "scrambled_text_fuzz");
  GlyphSeeds(root / "glyph_file_fuzz");
  ConfigSeeds(root / "config_decode_fuzz");
  FilterTextSeeds(root / "filter_values_fuzz", root / "expand_params_fuzz");
  ImageSeeds(root / "bbi_read_fuzz");
  PaletteSeeds(root / "palette_read_fuzz");
  PictureSeeds(root / "picture_load_fuzz");
  ClipboardPictureSeeds(root / "clipboard_picture_fuzz");
  return 0;
}
