/*
 * Checks how a font's name, size, blur and anti-aliasing choice turn into cache file names, glyph
 * images and text box positions. A glyph request goes first to the in-memory list, then to a file
 * in the font folder, and last to a rasterizer whose square is scaled, blurred and copied into the
 * glyph. Two fakes stand in for the rasterizer and the image steps, so the tests can compare exact
 * draw counts and step logs. Both register themselves globally while they live, so a test has to
 * create them before it calls LoadFont. The layout tests need neither, because positions follow
 * from character widths alone.
 */
#include "image/CtwBBIString.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/GlyphFiles.h"
#include "platform/glyph_raster.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Draws a white square from a quarter to three quarters of the side (the
// corner stays black) and records each request.
struct BarRasterizer final : platform::GlyphRasterizer {
  // Registration is process-wide and the destructor resets it to null instead of restoring a
  // former rasterizer, so two of these must not overlap in time. Tests that loop create a new one
  // per pass.
  BarRasterizer() { platform::SetGlyphRasterizer(this); }
  ~BarRasterizer() override { platform::SetGlyphRasterizer(nullptr); }
  bool Draw(std::u16string_view f, int32_t px, std::u16string_view t, int32_t side,
            uint32_t* pixels) override {
    ++draws;
    face = f;
    height = px;
    text = t;
    sides.push_back(side);
    // With side 20 this fills columns and rows 5 to 14. Pixels outside the square are not written,
    // so they keep whatever the caller's buffer held. Rows are taken as packed, side pixels apart.
    for (int32_t y = side / 4; y < side * 3 / 4; ++y)
      for (int32_t x = side / 4; x < side * 3 / 4; ++x) pixels[y * side + x] = 0xFFFFFFFFu;
    return true;
  }
  int draws = 0;
  std::u16string face, text;
  int32_t height = 0;
  std::vector<int32_t> sides;
};

// Records each step; copies pixels for Blt so results reach the glyph.
struct RecordingSteps final : GlyphSteps {
  RecordingSteps() { SetGlyphSteps(this); }
  ~RecordingSteps() override { SetGlyphSteps(nullptr); }
  // The two flags are printed without a space, so "11" in an expected log means that both in and
  // out were set.
  void KeyingAntiAreas(CtwBBI& img, int32_t key, bool in, bool out, int32_t maxEdge) override {
    log.push_back("key " + std::to_string(img.Width()) + " " + std::to_string(key) + " " +
                  std::to_string(in) + std::to_string(out) + " " + std::to_string(maxEdge));
  }
  // "self" records that source and destination are the same image. The fake changes no pixels and
  // no size, so a later Blt still sees the enlarged square.
  void UScale(CtwBBI& d, const CtwBBI& s, int32_t add, int32_t div) override {
    log.push_back(std::string("uscale ") + (&d == &s ? "self " : "") + std::to_string(add) + "/" +
                  std::to_string(div));
  }
  void VScale(CtwBBI& d, const CtwBBI& s, int32_t add, int32_t div) override {
    log.push_back(std::string("vscale ") + (&d == &s ? "self " : "") + std::to_string(add) + "/" +
                  std::to_string(div));
  }
  void ChooseRGBA(CtwBBI&, const CtwBBI&, int32_t r, int32_t g, int32_t b, int32_t a) override {
    log.push_back("choose " + std::to_string(r) + std::to_string(g) + std::to_string(b) +
                  std::to_string(a));
  }
  void Clear(CtwBBI& img, int32_t, int32_t, int32_t, int32_t) override {
    log.push_back("clear " + std::to_string(img.Width()) + "x" + std::to_string(img.Height()));
  }
  void Blt(CtwBBI& d, const CtwBBI& s, int32_t dx, int32_t dy, float opacity) override {
    log.push_back("blt " + std::to_string(dx) + "," + std::to_string(dy) + " " +
                  std::to_string(s.Width()) + " " + std::to_string(opacity));
    // Walks the whole source even when the destination is narrower, and leaves it to dwSetPixel to
    // drop what lies outside. The added bit makes a copied black pixel nonzero, which is why pixel
    // checks mask with 0xFFFFFF.
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) d.dwSetPixel(x + dx, y + dy, s.dwGetPixel(x, y) | 0x01000000);
  }
  void UBlur(CtwBBI&, const CtwBBI&, int32_t length) override { log.push_back("ublur " + std::to_string(length)); }
  void VBlur(CtwBBI&, const CtwBBI&, int32_t length) override { log.push_back("vblur " + std::to_string(length)); }
  void BltAdd(CtwBBI& d, const CtwBBI& s) override { log.push_back(&d == &s ? "add self" : "add"); }
  std::vector<std::string> log;
};

// A scratch folder that is removed with the object. Process id and counter keep names apart
// between parallel runs and between folders of one run, and the first remove_all clears leftovers
// from an earlier process that had the same id.
struct TempFolder {
  TempFolder() {
    path = fs::temp_directory_path() / ("tw_glyphs_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  // The folder in the system's form, with a trailing backslash.
  std::u16string Name() const { return FromNativePath(path.string()) + u"\\"; }
  static inline int counter = 0;
  fs::path path;
};

TEST(CtwBBIString, PropertiesClampAndDefault) {
  CtwBBIString s;
  EXPECT_EQ(s.FontSize(), 20);
  EXPECT_EQ(s.FontBlur(), 0);
  EXPECT_TRUE(s.FontAntiAreas());
  EXPECT_EQ(s.FontName(), u"ＭＳ ゴシック");
  EXPECT_EQ(s.FontCode(), 0x0A);
  EXPECT_EQ(s.CashPrefix(), u"font_A_20_");
  struct Case {
    int32_t set, size, blur;
  };
  // One value is given to both setters because their ranges differ: size is held to 1 to 144 and
  // blur to 0 to 36. So 40 passes as a size but becomes 36 as a blur, and -1 becomes 1 and 0.
  for (const Case c : {Case{0, 1, 0}, Case{200, 144, 36}, Case{-1, 1, 0}, Case{40, 40, 36},
                       Case{144, 144, 36}, Case{7, 7, 7}}) {
    s.FontSize(c.set);
    s.FontBlur(c.set);
    EXPECT_EQ(s.FontSize(), c.size) << c.set;
    EXPECT_EQ(s.FontBlur(), c.blur) << c.set;
  }
}

TEST(CtwBBIString, FontNamesCodesAndPrefixes) {
  struct Case {
    std::u16string name, face;
    int32_t code;
    std::u16string prefix;
  };
  // The code appears in the prefix as upper-case hexadecimal. For "abc" the sum is 65 + 66 + 67 =
  // 198, which is C6. A negative code prints as 32 bits, so -32096 gives FFFF82A0. In the "#" form
  // the digits up to the space are the code and the trimmed rest is the face; "G1" is not
  // hexadecimal and yields 0.
  const std::vector<Case> cases = {
      {u"A", u"ＭＳ ゴシック", 0x0A, u"font_A_20_"},
      {u"", u"ＭＳ ゴシック", 0x0A, u"font_A_20_"},
      {u"B", u"ＭＳ 明朝", 0x0B, u"font_B_20_"},
      {u"明朝", u"ＭＳ 明朝", 0x0B, u"font_B_20_"},
      {u"行書", u"HG行書体", 0x0C, u"font_C_20_"},
      {u"太字", u"HG創英角ｺﾞｼｯｸUB", 0x0D, u"font_D_20_"},
      {u"E", u"HG創英角ﾎﾟｯﾌﾟ体", 0x0E, u"font_E_20_"},
      {u"ことり", u"ことり文字ふぉんと等幅", 0x0F, u"font_F_20_"},
      {u"あくあ", u"あくあフォント", 0x1A, u"font_1A_20_"},
      {u"みかちゃん", u"みかちゃん", 0x1B, u"font_1B_20_"},
      // Not in the table: used as given, coded by its upper-cased codes.
      {u"abc", u"abc", 198, u"font_C6_20_"},
      {u"a", u"a", 65, u"font_41_20_"},
      {u"b", u"b", 66, u"font_42_20_"},  // a table name only in upper case
      // A double-byte character adds its negative code: 0x82A0 is -32096.
      {u"あ", u"あ", -32096, u"font_FFFF82A0_20_"},
      // A name in the table's own form.
      {u"#7F  Custom Face ", u"Custom Face", 0x7F, u"font_7F_20_"},
      {u"#G1 x", u"x", 0, u"font_0_20_"},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a lookup that failed to write the code would show
    // up, including where 0 is the right answer.
    int32_t code = -1;
    EXPECT_EQ(CtwBBIString::ResolveFontName(c.name, code), c.face) << ToUtf8(c.name);
    EXPECT_EQ(code, c.code) << ToUtf8(c.name);
    CtwBBIString s;
    s.FontName(c.name);
    EXPECT_EQ(s.FontName(), c.face);
    EXPECT_EQ(s.CashPrefix(), c.prefix) << ToUtf8(c.name);
  }
  // Setting the face in force changes nothing, even by another name.
  CtwBBIString s;
  s.FontName(u"ゴシック");
  EXPECT_EQ(s.FontCode(), 0x0A);
}

TEST(CtwBBIString, PrefixesWithBlurAndAntiAliasing) {
  // The arguments are size, code, blur and anti-aliasing. The last two pick the leading word:
  // font, blur, fareas or bareas. A nonzero blur adds its own field before the code. Blur and size
  // are padded to two digits, so 5 becomes 05 while 144 stays as it is.
  EXPECT_EQ(CtwBBIString::MakeCashPrefix(20, 0x0A, 3, false), u"bareas_03_A_20_");
  EXPECT_EQ(CtwBBIString::MakeCashPrefix(20, 0x0A, 3, true), u"blur_03_A_20_");
  EXPECT_EQ(CtwBBIString::MakeCashPrefix(20, 0x0A, 0, false), u"fareas_A_20_");
  EXPECT_EQ(CtwBBIString::MakeCashPrefix(5, 0x1B, 12, true), u"blur_12_1B_05_");
  EXPECT_EQ(CtwBBIString::MakeCashPrefix(144, -1, 0, true), u"font_FFFFFFFF_144_");
  CtwBBIString s;
  s.FontBlur(3);
  s.FontAntiAreas(false);
  EXPECT_EQ(s.CashPrefix(), u"bareas_03_A_20_");
}

TEST(CtwBBIString, CacheFileNames) {
  CtwBBIString s;
  // The code-page value of the character follows the prefix in hexadecimal. A double-byte
  // character is written as a negative number and is also appended itself.
  EXPECT_EQ(s.GetCashFileName(u'A'), u"font_A_20_41.bbi");
  EXPECT_EQ(s.GetCashFileName(u'あ'), u"font_A_20_FFFF82A0_あ.bbi");
  EXPECT_EQ(s.GetCashFileName(u'ｱ'), u"font_A_20_B1.bbi");  // half-width: one byte
  EXPECT_EQ(s.GetCashFileName(u' '), u"font_A_20_20.bbi");
  EXPECT_EQ(s.GetCashFileName(u'\u00e9'), u"font_A_20_3F.bbi");  // no code-page form: '?'
  s.FontSize(9);
  EXPECT_EQ(s.GetCashFileName(u'漢'), u"font_A_09_FFFF8ABF_漢.bbi");
}

TEST(CtwBBIString, CharacterWidths) {
  CtwBBIString s;
  // The width is the code-page byte count times the size, halved and rounded down. At size 21 one
  // byte gives 10 and two bytes give 21; multiplying before halving is what makes "ab" 21 and not
  // 20.
  EXPECT_EQ(s.GetCharWidth(u"a"), 10);
  EXPECT_EQ(s.GetCharWidth(u"あ"), 20);
  EXPECT_EQ(s.GetCharWidth(u"ｱ"), 10);
  EXPECT_EQ(s.GetCharHeight(), 20);
  s.FontSize(21);
  EXPECT_EQ(s.GetCharWidth(u"a"), 10);
  EXPECT_EQ(s.GetCharWidth(u"あ"), 21);
  EXPECT_EQ(s.GetCharWidth(u"ab"), 21);  // two bytes
}

TEST(CtwBBIString, SupersamplingThresholds) {
  struct Case {
    int32_t size, factor;
  };
  // Small sizes are enlarged most. Each pair of neighbours sits on either side of a threshold,
  // such as 9 and 10, so moving a limit by one breaks a case.
  for (const Case c : {Case{1, 5}, Case{9, 5}, Case{10, 4}, Case{17, 4}, Case{18, 3}, Case{37, 3},
                       Case{38, 2}, Case{100, 2}, Case{101, 1}, Case{144, 1}})
    EXPECT_EQ(CtwBBIString::SupersampleFactor(c.size), c.factor) << c.size;

  // The glyph is drawn at size x factor on a square of that side.
  for (const Case c : {Case{9, 45}, Case{10, 40}, Case{37, 111}, Case{38, 76}}) {
    BarRasterizer r;
    RecordingSteps steps;
    CtwBBIString s;
    // A folder that does not exist keeps cached files from answering the request, so the glyph has
    // to be drawn.
    s.FontFolder(u"Z:\\nonexistent\\tw\\");
    s.FontSize(c.size);
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, u"A");
    EXPECT_EQ(r.height, c.factor) << c.size;
    ASSERT_EQ(r.sides.size(), 1u);
    EXPECT_EQ(r.sides[0], c.factor);
    // Recovers the factor from the enlarged height, for example 45 / 9 = 5, which is the divisor
    // both scale steps must be given.
    const int32_t a = c.factor / c.size;
    const std::vector<std::string> want = {
        "key " + std::to_string(c.factor) + " 0 11 63", "uscale self 1/" + std::to_string(a),
        "vscale self 1/" + std::to_string(a), "blt 0,0 " + std::to_string(c.factor) + " 1.000000"};
    EXPECT_EQ(steps.log, want) << c.size;
  }
}

TEST(CtwBBIString, WithoutAntiAliasingAlphaComesFromRed) {
  BarRasterizer r;
  RecordingSteps steps;
  CtwBBIString s;
  s.FontFolder(u"Z:\\nonexistent\\tw\\");
  s.FontAntiAreas(false);
  std::shared_ptr<CtwBBI> g;
  s.LoadFont(g, u"A");
  EXPECT_EQ(r.height, 20);
  // The digits are the channel choices for red, green, blue and alpha: 0, 1, 2, 0. Colours stay in
  // place and alpha reads channel 0. There is no keying or scaling, as the glyph is drawn at its
  // final size of 20.
  EXPECT_EQ(steps.log, (std::vector<std::string>{"choose 0120", "blt 0,0 20 1.000000"}));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Width(), 10);
  EXPECT_EQ(g->Height(), 20);
  // The square reached the glyph, cut to its width.
  EXPECT_EQ(g->dwGetPixel(0, 0) & 0xFFFFFF, 0);
  // The source square covers 5 to 14 both ways and the glyph is 10 wide, so columns 5 to 9 remain.
  // Rows 14 and 15 test the lower edge.
  EXPECT_EQ(g->dwGetPixel(5, 5) & 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(g->dwGetPixel(9, 14) & 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(g->dwGetPixel(9, 15) & 0xFFFFFF, 0);
  // Source pixel (14, 9) is white and lies past the right edge. If its index ran on into the next
  // row it would land here, as 9 x 10 + 14 = 10 x 10 + 4, so black shows that it was dropped.
  EXPECT_EQ(g->dwGetPixel(4, 10) & 0xFFFFFF, 0);
}

TEST(CtwBBIString, BlurredGlyphSizesAndSteps) {
  BarRasterizer r;
  RecordingSteps steps;
  CtwBBIString s;
  s.FontFolder(u"Z:\\nonexistent\\tw\\");
  s.FontBlur(2);
  std::shared_ptr<CtwBBI> g;
  s.LoadFont(g, u"A");
  ASSERT_TRUE(g);
  // Blur adds its length on all four sides: 10 + 2 x 2 = 14 wide and 20 + 2 x 2 = 24 high.
  EXPECT_EQ(g->Width(), 14);
  EXPECT_EQ(g->Height(), 24);
  s.FontBlur(3);
  s.LoadFont(g, u"あ");
  EXPECT_EQ(g->Width(), 26);
  EXPECT_EQ(g->Height(), 26);
  // The log also holds the steps of the first glyph, so only the last seven are compared. This
  // check must stop the test first, or end() - 7 could point before the start.
  ASSERT_GE(steps.log.size(), 7u);
  const std::vector<std::string> tail(steps.log.end() - 7, steps.log.end());
  // The square is 60 wide because size 20 is enlarged three times and the fake does not shrink it.
  // It is placed at 3,3 to leave the blur margin, then blurred with length 2 and length 1 and
  // added to itself.
  EXPECT_EQ(tail, (std::vector<std::string>{"clear 26x26", "blt 3,3 60 1.000000", "ublur 2",
                                            "vblur 2", "ublur 1", "vblur 1", "add self"}));
}

TEST(CtwBBIString, GlyphsComeFromTheListThenTheFolderThenRendering) {
  TempFolder dir;
  BarRasterizer r;
  RecordingSteps steps;
  std::vector<int32_t> pixels;
  {
    CtwBBIString s;
    s.FontFolder(dir.Name());
    EXPECT_EQ(s.FontFolder(), dir.Name());
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, u"Ab");  // the first character only
    ASSERT_TRUE(g);
    EXPECT_EQ(r.draws, 1);
    EXPECT_EQ(r.text, u"A");
    std::shared_ptr<CtwBBI> again;
    s.LoadFont(again, u"A");
    EXPECT_EQ(again, g);  // from the list: the same image, not drawn again
    EXPECT_EQ(r.draws, 1);
    s.LoadFont(again, u"あ");
    EXPECT_EQ(r.draws, 2);
    // The pixels are copied out now so that the image read back from the file by a second renderer
    // can be compared with them.
    for (int32_t y = 0; y < g->Height(); ++y)
      for (int32_t x = 0; x < g->Width(); ++x) pixels.push_back(g->dwGetPixel(x, y));
  }
  // Both glyphs were written as raw .bbi files.
  const fs::path a = dir.path / "font_A_20_41.bbi";
  ASSERT_TRUE(fs::exists(a));
  // Eight bytes of file header, 24 of block header and four bytes for each of the 10 x 20 pixels:
  // 832 in all.
  EXPECT_EQ(fs::file_size(a), 8u + 24u + 10u * 20u * 4u);
  EXPECT_TRUE(fs::exists(dir.path / fs::path(ToUtf8(u"font_A_20_FFFF82A0_あ.bbi"))));
  {
    // A new renderer finds the glyph in its file and does not draw it.
    CtwBBIString s;
    s.FontFolder(dir.Name());
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, u"A");
    // Still the two draws from the first renderer. The rasterizer outlives both renderers, so its
    // count runs on.
    EXPECT_EQ(r.draws, 2);
    ASSERT_TRUE(g);
    std::vector<int32_t> read;
    for (int32_t y = 0; y < g->Height(); ++y)
      for (int32_t x = 0; x < g->Width(); ++x) read.push_back(g->dwGetPixel(x, y));
    EXPECT_EQ(read, pixels);
    // Another size is another file: drawn.
    s.FontSize(21);
    s.LoadFont(g, u"A");
    EXPECT_EQ(r.draws, 3);
    EXPECT_TRUE(fs::exists(dir.path / "font_A_21_41.bbi"));
  }
}

TEST(CtwBBIString, DamagedCacheFilesAreRenderedAgainAndReplaced) {
  TempFolder dir;
  BarRasterizer r;
  RecordingSteps steps;
  const fs::path a = dir.path / "font_A_20_41.bbi";
  std::vector<uint8_t> good;
  {
    CtwBBIString s;
    s.FontFolder(dir.Name());
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, u"A");
    std::ifstream in(a, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The damage cases below write at fixed offsets, so the size is confirmed before they use them.
  ASSERT_EQ(good.size(), 832u);
  // Takes a fresh copy of the good file each time, so a case holds just its own damage.
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  // Offsets from 8 on lie in the image block. Height 200 asks for 200 x 10 x 4 = 8000 bytes where
  // 800 are stored. Setting byte 9 of the block to 0x80 sets the sign bit of the row length.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"one byte more", with([](auto& b) { b.push_back(0); })},
      {"wrong magic", with([](auto& b) { b[0] ^= 1; })},
      {"length too large", with([](auto& b) { b[7] = 0x7F; })},
      {"height beyond the block", with([](auto& b) { b[8 + 6] = 200; })},
      {"negative row length", with([](auto& b) { b[8 + 9] = 0x80; })},
  };
  for (const auto& [what, bytes] : damaged) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadFont opens the same file.
    std::ofstream(a, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const int before = r.draws;
    // A new renderer starts with an empty list. A reused one would find the glyph there and not
    // read the damaged file.
    CtwBBIString s;
    s.FontFolder(dir.Name());
    std::shared_ptr<CtwBBI> g;
    s.LoadFont(g, u"A");
    EXPECT_EQ(r.draws, before + 1) << what;
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Width(), 10) << what;
    std::ifstream in(a, std::ios::binary);
    const std::vector<uint8_t> now(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(now, good) << what;  // written again whole
  }
  // No temporary files are left behind.
  int files = 0;
  // Counting one file also shows that the replacement took the old name instead of adding a second
  // file.
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(CtwBBIString, AMissingFolderOnlyPreventsSaving) {
  TempFolder dir;
  BarRasterizer r;
  RecordingSteps steps;
  CtwBBIString s;
  s.FontFolder(dir.Name() + u"missing\\");
  std::shared_ptr<CtwBBI> g;
  s.LoadFont(g, u"A");
  ASSERT_TRUE(g);
  EXPECT_EQ(r.draws, 1);
  EXPECT_TRUE(fs::is_empty(dir.path));
  // A folder made after it was set is still not used until set again.
  fs::create_directories(dir.path / "missing");
  // A new character is needed here: "A" is already in the list and would be returned without any
  // attempt to save.
  s.LoadFont(g, u"B");
  EXPECT_TRUE(fs::is_empty(dir.path / "missing"));
  s.FontFolder(dir.Name() + u"missing\\");
  s.LoadFont(g, u"C");
  EXPECT_TRUE(fs::exists(dir.path / "missing" / "font_A_20_43.bbi"));
}

TEST(CtwBBIString, LoadFontCashReadsTheWholeFolder) {
  TempFolder dir;
  BarRasterizer r;
  RecordingSteps steps;
  {
    CtwBBIString s;
    s.FontFolder(dir.Name());
    std::shared_ptr<CtwBBI> g;
    for (const char16_t* c : {u"x", u"y", u"z"}) s.LoadFont(g, c);
  }
  std::ofstream(dir.path / "junk.txt") << "not a glyph";
  ASSERT_EQ(r.draws, 3);
  CtwBBIString s;
  s.FontFolder(dir.Name());
  s.LoadFontCash(u"xyw");
  EXPECT_EQ(r.draws, 4);  // only w was drawn
  // The whole folder is loaded whatever the text says, which is why z counts although "xyw" does
  // not ask for it.
  EXPECT_EQ(s.Glyphs().count(), 5);  // x, y, z, junk.txt (left as it is), w
  // The file was saved with 7A in upper case; the lower-case key finds it because list keys ignore
  // case.
  EXPECT_EQ(s.Glyphs().bbi(u"font_a_20_7a.bbi")->Width(), 10);
  EXPECT_EQ(s.Glyphs().bbi(u"junk.txt")->Width(), 1);
}

TEST(CtwBBIString, EmptyTextLeavesTheImageAlone) {
  CtwBBIString s;
  // A second reference to the caller's image, so the check below can tell an untouched pointer
  // from a replaced one.
  auto mine = std::make_shared<CtwBBI>();
  std::shared_ptr<CtwBBI> g = mine;
  s.LoadFont(g, u"");
  EXPECT_EQ(g, mine);
  EXPECT_EQ(s.Glyphs().count(), 0);
}

TEST(CtwBBIString, HeadlessRenderingSkipsWhatItCannotDo) {
  // No rasterizer, and library steps that may be missing: a glyph of the
  // right size all the same.
  CtwBBIString s;
  s.FontFolder(u"Z:\\nonexistent\\tw\\");
  s.FontBlur(1);
  std::shared_ptr<CtwBBI> g;
  s.LoadFont(g, u"漢");
  ASSERT_TRUE(g);
  // The size is worked out without any drawing: 20 plus a blur margin of 1 on both sides.
  EXPECT_EQ(g->Width(), 22);
  EXPECT_EQ(g->Height(), 22);
}

TEST(CtwBBIString, LongFaceNamesAreCutAtACharacterBoundary) {
  const std::u16string face = u"とても長い名前のフォントでございます" u"ABC";  // 36 + 3 bytes
  const std::u16string cut = CtwBBIString::FitFaceName(face);
  EXPECT_EQ(cut, u"とても長い名前のフォントでござ");  // 30 bytes: the next would make 32
  EXPECT_EQ(CtwBBIString::FitFaceName(u"ＭＳ ゴシック"), u"ＭＳ ゴシック");
  // Single-byte names show that the limit is 31 bytes. The double-byte name above stops at 30
  // because half a character cannot be kept.
  EXPECT_EQ(CtwBBIString::FitFaceName(std::u16string(40, u'a')), std::u16string(31, u'a'));
  BarRasterizer r;
  RecordingSteps steps;
  CtwBBIString s;
  s.FontFolder(u"Z:\\nonexistent\\tw\\");
  s.FontName(face);
  EXPECT_EQ(s.FontName(), face);  // the property keeps the whole name
  std::shared_ptr<CtwBBI> g;
  s.LoadFont(g, u"a");
  EXPECT_EQ(r.face, cut);
}

// ---- Layout ----

struct Box {
  int32_t left, top, width, height;
  std::u16string caption;
  bool operator==(const Box&) const = default;
};

// Reduces the items to plain values that can be compared as a whole, so one failed check shows the
// complete layout.
std::vector<Box> Boxes(const std::vector<TextBoxItem>& items) {
  std::vector<Box> out;
  for (const TextBoxItem& i : items)
    out.push_back({i.rect.Left, i.rect.Top, i.rect.Width, i.rect.Height, i.caption});
  return out;
}

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as Box. Without it a failure would not show readable captions and positions.
void PrintTo(const Box& b, std::ostream* os) {
  *os << "(" << b.left << "," << b.top << " " << b.width << "x" << b.height << " "
      << ToUtf8(b.caption) << ")";
}

CRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  CRect r;
  r.Create(x, y, w, h);
  return r;
}

TEST(CtwBBIString, TextBoxLayout) {
  CtwBBIString s;
  // A width of 0 in the box means no wrapping and a height of 0 means no lower limit. Alignment 0
  // keeps the start edge, 1 centres and 2 uses the far edge. endX and endY are the cursor after
  // layout, relative to the box and unaffected by alignment.
  struct Case {
    const char* what;
    std::u16string text;
    CRect box;
    int32_t spaceX, spaceY, alignX, alignY;
    std::vector<Box> want;
    int32_t endX, endY;
  };
  // In a width of 25 two characters take 20 and a third would need 30, so it wraps. Centring gives
  // (25 - 20) / 2 = 2 for the first line and (25 - 10) / 2 = 7 for the second. Spacing is part of
  // the advance: 100 + 10 + 3 = 113 across and 50 + 20 + 4 = 74 down. The height limit looks at
  // where a line starts, so a 20 high line still fits a box of 15, and characters not reached keep
  // empty items.
  const std::vector<Case> cases = {
      {"line break", u"ab\r\nc", Rect(0, 0, 0, 0), 0, 0, 0, 0,
       {{0, 0, 10, 20, u"a"}, {10, 0, 10, 20, u"b"}, {0, 20, 10, 20, u"c"}}, 10, 20},
      {"wrap, centred", u"abc", Rect(0, 0, 25, 0), 0, 0, 1, 0,
       {{2, 0, 10, 20, u"a"}, {12, 0, 10, 20, u"b"}, {7, 20, 10, 20, u"c"}}, 10, 20},
      {"wrap, right", u"abc", Rect(0, 0, 25, 0), 0, 0, 2, 0,
       {{5, 0, 10, 20, u"a"}, {15, 0, 10, 20, u"b"}, {15, 20, 10, 20, u"c"}}, 10, 20},
      {"box offset, spaces, tab skipped", u"a\tあ\rb", Rect(100, 50, 0, 0), 3, 4, 0, 0,
       {{100, 50, 10, 20, u"a"}, {113, 50, 20, 20, u"あ"}, {100, 74, 10, 20, u"b"}}, 13, 24},
      {"vertical centre", u"ab", Rect(0, 0, 0, 100), 0, 0, 0, 1,
       {{0, 40, 10, 20, u"a"}, {10, 40, 10, 20, u"b"}}, 20, 0},
      {"vertical bottom", u"a\rb", Rect(0, 0, 0, 100), 0, 0, 0, 2,
       {{0, 60, 10, 20, u"a"}, {0, 80, 10, 20, u"b"}}, 10, 20},
      // The second line starts below the box: layout stops there.
      {"height stop", u"a\rb\rc", Rect(0, 0, 0, 15), 0, 0, 0, 0,
       {{0, 0, 10, 20, u"a"}, {0, 0, 0, 0, u""}, {0, 0, 0, 0, u""}}, 0, 20},
      // A NUL ends the text: its line is not aligned.
      {"nul", std::u16string(u"ab\0cd", 5), Rect(0, 0, 40, 0), 0, 0, 1, 0,
       {{0, 0, 10, 20, u"a"}, {10, 0, 10, 20, u"b"}}, 20, 0},
      {"empty", u"", Rect(0, 0, 10, 10), 0, 0, 1, 1, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // The cursor is both input and output, so it has to be reset for each case.
    int32_t x = 0, y = 0;
    EXPECT_EQ(Boxes(s.MathTextBox(c.text, c.box, c.spaceX, c.spaceY, c.alignX, c.alignY, x, y)), c.want)
        << c.what;
    EXPECT_EQ(x, c.endX) << c.what;
    EXPECT_EQ(y, c.endY) << c.what;
  }
}

TEST(CtwBBIString, TextBoxLayoutWithBlurAndAStartingCursor) {
  CtwBBIString s;
  s.FontBlur(2);
  int32_t x = 5, y = 7;
  const auto items = s.MathTextBox(u"a", Rect(10, 20, 0, 0), 0, 0, 0, 0, x, y);
  // The glyph moves back by the blur so that its visible part sits at the cursor: 10 + 5 - 2 = 13
  // and 20 + 7 - 2 = 25. The cursor advances by the unblurred width of 10, from 5 to 15.
  EXPECT_EQ(Boxes(items), (std::vector<Box>{{13, 25, 14, 24, u"a"}}));
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 7);
  // Absurd spacing wraps around instead of failing.
  x = 0, y = 0;
  EXPECT_EQ(s.MathTextBox(u"a\rb\rc", Rect(0, 0, 0, 0), INT32_MAX, INT32_MAX, 0, 0, x, y).size(), 3u);
}

}  // namespace
}  // namespace tw
