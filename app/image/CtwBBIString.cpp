/*
 * Turns characters into glyph images and lays text out. LoadFont looks a character up in the list
 * under its cache file name, then tries that file in the font folder, and renders as a last
 * resort: the platform draws into the context, the pixels move to the shared work image, and the
 * GlyphSteps reduce, blur and copy them into the glyph. The cache prefix carries font code, size,
 * blur and anti-aliasing, so a setter that changes one must rebuild it, or glyphs of the old
 * setting would be found. MathTextBox works from the same metrics without images.
 */
#include "image/CtwBBIString.h"

#include <array>
#include <exception>

#include "image/BlockCheck.h"
#include "image/GlyphFiles.h"
#include "platform/glyph_raster.h"
#include "util/numbers.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

// ---- Pixel steps through the raster library ----

bool Fits(const CtwBBI& img) {
  BBIBlock b;
  img.GetBBI(b);
  return BlockFits(b);
}

void* H(CtwBBI& img) { return img.GetBBIHandle(); }
const void* H(const CtwBBI& img) { return img.GetBBIHandle(); }

using ScaleFn = int32_t (*)(void*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t, int32_t, int32_t);
using BlurFn = int32_t (*)(void*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t);
using ChooseFn = int32_t (*)(void*, const void*, int32_t, int32_t, int32_t, int32_t);

template <typename Fn>
Fn Export(const char* name) {
  return reinterpret_cast<Fn>(ResolveTolvo(name));
}

// Exports that a library build may lack are looked up at each use; a
// missing one makes the step do nothing. The edge-graded keying belongs to
// the operations library, which installs its own steps.
class LibrarySteps final : public GlyphSteps {
 public:
  void KeyingAntiAreas(CtwBBI&, int32_t, bool, bool, int32_t) override {}
  void UScale(CtwBBI& dst, const CtwBBI& src, int32_t add, int32_t div) override {
    if (!Fits(dst) || !Fits(src)) return;
    Export<ScaleFn>("BBIBltUScale")(H(dst), H(src), 0, 0, dst.Width(), dst.Height(), 0, 0, add, div);
  }
  void VScale(CtwBBI& dst, const CtwBBI& src, int32_t add, int32_t div) override {
    if (!Fits(dst) || !Fits(src)) return;
    Export<ScaleFn>("BBIBltVScale")(H(dst), H(src), 0, 0, dst.Width(), dst.Height(), 0, 0, add, div);
  }
  void ChooseRGBA(CtwBBI& dst, const CtwBBI& src, int32_t r, int32_t g, int32_t b,
                  int32_t a) override {
    if (!Fits(dst) || !Fits(src)) return;
    Export<ChooseFn>("BBIChooseRGBA")(H(dst), H(src), r, g, b, a);
  }
  void Clear(CtwBBI& img, int32_t r, int32_t g, int32_t b, int32_t a) override {
    if (Fits(img)) Tolvo().BBIClear(H(img), r, g, b, a);
  }
  void Blt(CtwBBI& dst, const CtwBBI& src, int32_t dx, int32_t dy, float) override {
    if (Fits(dst) && Fits(src))
      Tolvo().BBIBlt(H(dst), H(src), dx, dy, src.Width(), src.Height(), 0, 0);
  }
  void UBlur(CtwBBI& dst, const CtwBBI& src, int32_t length) override {
    if (!Fits(dst) || !Fits(src)) return;
    Export<BlurFn>("BBIBltUBlur")(H(dst), H(src), 0, 0, dst.Width(), dst.Height(), 0, 0, length);
  }
  void VBlur(CtwBBI& dst, const CtwBBI& src, int32_t length) override {
    if (!Fits(dst) || !Fits(src)) return;
    Export<BlurFn>("BBIBltVBlur")(H(dst), H(src), 0, 0, dst.Width(), dst.Height(), 0, 0, length);
  }
  void BltAdd(CtwBBI& dst, const CtwBBI& src) override {
    if (Fits(dst) && Fits(src))
      Tolvo().BBIBltAdd(H(dst), H(src), 0, 0, src.Width(), src.Height(), 0, 0);
  }
};

LibrarySteps g_library_steps;
GlyphSteps* g_steps = &g_library_steps;

// Runs one step of rendering; a step that fails is skipped.
template <typename F>
void Step(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

// ---- Names and codes ----

// The font table: each row's own text ("#", code, blank, face) and the
// names that choose it.
struct FontRowNames {
  std::u16string_view entry;
  std::array<std::u16string_view, 4> names;
  size_t count;
};

constexpr std::array<FontRowNames, 8> kFontTable = {{
    {u"#A ＭＳ ゴシック", {u"A", u"", u"ゴシック", u"ＭＳ ゴシック"}, 4},
    {u"#B ＭＳ 明朝", {u"B", u"明朝", u"ＭＳ 明朝"}, 3},
    {u"#C HG行書体", {u"C", u"行書", u"HG行書体"}, 3},
    {u"#D HG創英角ｺﾞｼｯｸUB", {u"D", u"太字", u"HG創英角ｺﾞｼｯｸUB"}, 3},
    {u"#E HG創英角ﾎﾟｯﾌﾟ体", {u"E", u"ポップ", u"HG創英角ﾎﾟｯﾌﾟ体"}, 3},
    {u"#F ことり文字ふぉんと等幅", {u"F", u"ことり", u"ことり文字ふぉんと等幅"}, 3},
    {u"#1A あくあフォント", {u"1A", u"あくあ", u"あくあフォント"}, 3},
    {u"#1B みかちゃん", {u"1B", u"みかちゃん"}, 2},
}};

// The table text for a name, or the name itself when no row takes it.
std::u16string FontTableEntry(std::u16string_view name) {
  for (const FontRowNames& row : kFontTable)
    for (size_t i = 0; i < row.count; ++i)
      if (row.names[i] == name) return std::u16string(row.entry);
  return std::u16string(name);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::u16string Trim(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'　'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= u'ａ' && c <= u'ｚ') return static_cast<char16_t>(c - 0x20);
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  return c;
}

std::u16string Hex(uint32_t v) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s;
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return s;
}

// At least two digits; a negative number as it is.
std::u16string TwoDigits(int32_t v) { return v >= 0 ? DecimalText(v, 2) : DecimalText(v); }

}  // namespace

GlyphSteps& GlyphPixelSteps() { return *g_steps; }

// The object is borrowed, not owned, and has to outlive its use; null brings back the library
// steps.
void SetGlyphSteps(GlyphSteps* steps) { g_steps = steps != nullptr ? steps : &g_library_steps; }

// A double-byte code has its top bit set, so the cast makes it negative: あ is 0x82A0 and becomes
// -32096.
int32_t CodePageCode(char16_t c) { return static_cast<int16_t>(static_cast<uint16_t>(Cp932Code(c))); }

// ---- Construction and properties ----

CtwBBIString::CtwBBIString() : list_(std::make_unique<CtwBBIList>()) {
  face_ = ResolveFontName(u"ＭＳ ゴシック", code_);
  RebuildPrefix();
  FontFolder(u"\\font\\");
  SetFont(20, face_);
}

CtwBBIString::~CtwBBIString() = default;

void CtwBBIString::FontFolder(std::u16string_view name) {
  folder_ = GlyphStore().Resolve(name);
  folder_existed_ = GlyphStore().FolderExists(folder_);
}

void CtwBBIString::FontName(std::u16string_view name) {
  int32_t code = 0;
  std::u16string face = ResolveFontName(name, code);
  if (face == face_) return;
  face_ = std::move(face);
  code_ = code;
  RebuildPrefix();
}

void CtwBBIString::FontSize(int32_t value) {
  if (value == size_) return;
  size_ = value > 144 ? 144 : value < 1 ? 1 : value;
  RebuildPrefix();
}

void CtwBBIString::FontAntiAreas(bool value) {
  if (value == anti_areas_) return;
  anti_areas_ = value;
  RebuildPrefix();
}

void CtwBBIString::FontBlur(int32_t value) {
  if (value == blur_) return;
  blur_ = value > 36 ? 36 : value < 0 ? 0 : value;
  RebuildPrefix();
}

void CtwBBIString::RebuildPrefix() { prefix_ = MakeCashPrefix(size_, code_, blur_, anti_areas_); }

std::u16string CtwBBIString::ResolveFontName(std::u16string_view name, int32_t& code) {
  const std::u16string entry = FontTableEntry(name);
  if (!entry.empty() && entry[0] == u'#') {
    int32_t v = 0;
    // Up to two hex digits follow the #, and the blank at index 2 ends a one-digit code: #A gives
    // 10, #1A gives 26. A caller's own name that starts with # comes through here too, as the
    // table hands unknown names back unchanged.
    for (size_t i = 1; i < 3 && i < entry.size(); ++i) {
      const int d = HexDigit(entry[i]);
      if (d < 0) break;
      v = v * 16 + d;
    }
    code = v;
    return entry.size() > 3 ? Trim(std::u16string_view(entry).substr(3)) : std::u16string();
  }
  // Other names get the sum of their upper-cased character codes, so ab and AB both give 65 + 66 =
  // 131. Negative double-byte codes wrap in unsigned arithmetic, where overflow is defined.
  uint32_t sum = 0;
  for (char16_t c : entry) sum += static_cast<uint32_t>(CodePageCode(Upper(c)));
  code = static_cast<int32_t>(sum);
  return entry;
}

// Size 20, code 10, no blur and anti-aliasing give font_A_20_; blur 3 without anti-aliasing gives
// bareas_03_A_20_. Files already in a font folder are found by this text, so after a change to the
// format they no longer match.
std::u16string CtwBBIString::MakeCashPrefix(int32_t size, int32_t code, int32_t blur,
                                            bool antiAreas) {
  std::u16string s;
  if (blur == 0) {
    s = antiAreas ? u"font_" : u"fareas_";
  } else {
    s = antiAreas ? u"blur_" : u"bareas_";
    s += TwoDigits(blur) + u"_";
  }
  s += Hex(static_cast<uint32_t>(code)) + u"_" + TwoDigits(size) + u"_";
  return s;
}

std::u16string CtwBBIString::GetCashFileName(char16_t c) const {
  const int32_t k = CodePageCode(c);
  // One-byte characters go by code alone, so signs like / or ? stay out of the file name: A gives
  // 41.bbi after the prefix. For あ the sign-extended code gives FFFF82A0_あ.bbi.
  if (k >= 0 && k < 256) return prefix_ + Hex(static_cast<uint32_t>(k)) + u".bbi";
  return prefix_ + Hex(static_cast<uint32_t>(k)) + u"_" + std::u16string(1, c) + u".bbi";
}

std::u16string CtwBBIString::FitFaceName(std::u16string_view face) {
  std::u16string out;
  size_t bytes = 0;
  for (char16_t c : face) {
    const size_t n = ToCp932(std::u16string_view(&c, 1)).size();
    if (bytes + n > 31) break;
    bytes += n;
    out += c;
  }
  return out;
}

// Drawing enlarged and reducing later smooths the edges. The factor falls as the size grows, which
// holds the drawn side to 200 pixels at most: 37 x 3 = 111, 100 x 2 = 200, 144 x 1 = 144.
int32_t CtwBBIString::SupersampleFactor(int32_t size) {
  if (size <= 9) return 5;
  if (size <= 17) return 4;
  if (size <= 37) return 3;
  if (size <= 100) return 2;
  return 1;
}

int32_t CtwBBIString::GetCharWidth(std::u16string_view Text) const {
  return ToCp932(Text).size() == 1 ? size_ / 2 : size_;
}

CtwBBIList& CtwBBIString::List() { return *list_; }

CtwBBI& CtwBBIString::Work() {
  if (!work_) work_ = std::make_unique<CtwBBI>();
  return *work_;
}

// ---- The glyph context ----

void CtwBBIString::SetFont(int32_t size, std::u16string_view face) {
  const std::u16string fitted = FitFaceName(face);
  if (fitted == context_face_ && size == context_size_ && !context_.empty()) return;
  context_face_ = fitted;
  context_size_ = size;
  context_side_ = size;
  context_.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
}

void CtwBBIString::DrawGlyphText(std::u16string_view text) {
  if (context_.empty()) return;
  std::fill(context_.begin(), context_.end(), 0u);
  platform::Glyphs().Draw(context_face_, context_size_, FromCp932(ToCp932(text)), context_side_,
                          context_.data());
}

// ---- Loading and rendering ----

void CtwBBIString::LoadFontCash(std::u16string_view Text) {
  for (const std::u16string& name : GlyphStore().List(folder_)) {
    if (List().bbi(name)) continue;
    std::shared_ptr<CtwBBI> img = List().Add(name);
    if (img) GlyphStore().Read(folder_ + name, *img);
  }
  for (char16_t c : Text) {
    std::shared_ptr<CtwBBI> unused;
    LoadFont(unused, std::u16string_view(&c, 1));
  }
}

void CtwBBIString::LoadFont(std::shared_ptr<CtwBBI>& bbi, std::u16string_view Text) {
  if (Text.empty()) return;
  const char16_t c = Text[0];
  const std::u16string key = GetCashFileName(c);
  if (std::shared_ptr<CtwBBI> found = List().bbi(key)) {
    bbi = std::move(found);
    return;
  }
  // The key enters the list before the image has content; the file or RenderChar then fills that
  // same shared image in place.
  bbi = List().Add(key);
  if (!bbi) return;
  if (!GlyphStore().Read(folder_ + key, *bbi)) RenderChar(*bbi, c);
}

void CtwBBIString::RenderChar(CtwBBI& bbi, char16_t c) {
  GlyphSteps& steps = GlyphPixelSteps();
  const std::u16string ch(1, c);
  // For size 20, blur 3 and anti-aliasing the factor is 3: the text is drawn at 60 x 60, reduced
  // to 20 and set into a glyph of 26 x 26, or 16 x 26 for a one-byte character. The margin on each
  // side equals the blur.
  const int32_t w = GetCharWidth(ch) + 2 * blur_;
  const int32_t h = size_ + 2 * blur_;
  const int32_t a = anti_areas_ ? SupersampleFactor(size_) : 1;
  const int32_t s = size_ * a;
  CtwBBI& work = Work();
  Step([&] {
    if (bbi.Width() != w || bbi.Height() != h) bbi.CreateBBI(w, h, 0);
    if (work.Width() != s || work.Height() != s) work.CreateBBI(s, s, 0);
  });
  Step([&] {
    SetFont(s, face_);
    DrawGlyphText(ch);
    // The grab: the context's pixels into the work image, alpha 0.
    if (work.Width() == context_side_ && work.Height() == context_side_) {
      for (int32_t y = 0; y < s; ++y)
        for (int32_t x = 0; x < s; ++x)
          work.dwSetPixel(x, y, static_cast<int32_t>(context_[static_cast<size_t>(y) * s + x] & 0x00FFFFFFu));
    }
  });
  if (anti_areas_) {
    // The corner pixel stands for the ground colour. Keying comes before the reduction, because
    // averaging would first mix stroke and ground along the edges.
    Step([&] { steps.KeyingAntiAreas(work, work.dwGetPixel(0, 0), true, true, 63); });
    Step([&] { steps.UScale(work, work, 1, a); });
    Step([&] { steps.VScale(work, work, 1, a); });
  } else {
    // The grabbed pixels have alpha 0; this copies red into alpha, so white strokes become opaque
    // and black ground stays transparent.
    Step([&] { steps.ChooseRGBA(work, work, 0, 1, 2, 0); });
  }
  if (blur_ != 0) {
    // The copy leaves a margin untouched, and a reused image may hold old pixels there.
    Step([&] { steps.Clear(bbi, 0, 0, 0, 0); });
    Step([&] { steps.Blt(bbi, work, blur_, blur_, 1.0f); });
    // Two rounds of box blur in both directions share the radius: 3 splits into 2 and 1, 1 into 1
    // and 0. The radii add up to blur_, so the spread just fits the margin.
    Step([&] { steps.UBlur(bbi, bbi, (blur_ + 1) / 2); });
    Step([&] { steps.VBlur(bbi, bbi, (blur_ + 1) / 2); });
    Step([&] { steps.UBlur(bbi, bbi, blur_ / 2); });
    Step([&] { steps.VBlur(bbi, bbi, blur_ / 2); });
    // Adding the image to itself doubles each byte up to 255, which makes up for the strength lost
    // in blurring: 100 becomes 200, 200 becomes 255.
    Step([&] { steps.BltAdd(bbi, bbi); });
  } else {
    Step([&] { steps.Blt(bbi, work, 0, 0, 1.0f); });
  }
  Step([&] {
    if (folder_existed_ && GlyphStore().FolderExists(folder_))
      GlyphStore().Write(folder_ + GetCashFileName(c), bbi);
  });
}

// ---- Layout ----

std::vector<TextBoxItem> CtwBBIString::MathTextBox(std::u16string_view Text, const CRect& TextBox,
                                                   int32_t SpaceX, int32_t SpaceY, int32_t AlignX,
                                                   int32_t AlignY, int32_t& x, int32_t& y) const {
  // The result has one item per character up to the first NUL, leaving out CR, LF and tab. When
  // the box fills up early, the items not reached stay default-made.
  size_t n = 0;
  for (char16_t c : Text) {
    if (c == 0) break;
    if (c != u'\r' && c != u'\n' && c != u'\t') ++n;
  }
  std::vector<TextBoxItem> items(n);
  const int32_t boxW = TextBox.Width;
  const int32_t boxH = TextBox.Height;
  size_t item = 0;        // next item to place
  size_t line_first = 0;  // first item of the current line
  int32_t lw = 0;         // right edge of the line's last character
  bool stopped = false;

  // lw ends at the last character without the trailing SpaceX, so the spacing does not pull a line
  // off centre: box 100 and lw 60 shift by 20 or, right-aligned, by 40.
  auto align_line = [&] {
    int32_t shift = 0;
    if (AlignX == 1) shift = WrapSub(boxW, lw) / 2;
    else if (AlignX == 2) shift = WrapSub(boxW, lw);
    for (size_t i = line_first; i < item; ++i) items[i].rect.Left = WrapAdd(items[i].rect.Left, shift);
  };
  // Tests the top of the next line, so a line that starts inside the box may reach past its
  // bottom. With height 50, size 20 and SpaceY 2 the tops are 0, 22 and 44; 66 stops the layout.
  auto end_line = [&] {
    x = 0;
    y = WrapAdd(WrapAdd(y, SpaceY), size_);
    align_line();
    line_first = item;
    lw = 0;
    if (boxH > 0 && y > boxH) stopped = true;
  };

  for (size_t i = 0; i <= Text.size() && !stopped; ++i) {
    if (i == Text.size()) {
      align_line();
      break;
    }
    const char16_t c = Text[i];
    if (c == 0) break;
    if (c == u'\r') {
      end_line();
      continue;
    }
    if (c == u'\n' || c == u'\t') continue;
    const int32_t cw = GetCharWidth(std::u16string_view(&c, 1));
    // The 64-bit sum cannot overflow where x is near the limit. At box width 50 and size 20
    // without spacing, the third full-width character would end at 60 and wraps; a width of 0 or
    // less turns wrapping off.
    if (boxW > 0 && static_cast<int64_t>(x) + cw > boxW) {
      end_line();
      if (stopped) break;
    }
    TextBoxItem& it = items[item++];
    it.caption = std::u16string(1, c);
    // Widened by the blur margin to match the glyph that RenderChar makes, so the character itself
    // stays at the cursor.
    it.rect.Create(WrapSub(WrapAdd(x, TextBox.Left), blur_), WrapSub(WrapAdd(y, TextBox.Top), blur_),
                   cw + 2 * blur_, size_ + 2 * blur_);
    lw = WrapAdd(x, cw);
    x = WrapAdd(WrapAdd(x, cw), SpaceX);
  }
  // y is the top of the last line here: height 100, y 44 and size 20 leave 36, so 18 for centred
  // and 36 for bottom. The cursor handed back stays free of both alignments.
  int32_t down = 0;
  if (AlignY == 1) down = WrapSub(WrapSub(boxH, y), size_) / 2;
  else if (AlignY == 2) down = WrapSub(WrapSub(boxH, y), size_);
  for (size_t i = 0; i < item; ++i) items[i].rect.Top = WrapAdd(items[i].rect.Top, down);
  return items;
}

}  // namespace tw
