// Bitmap text: characters rendered into glyph images (white strokes made
// opaque on a transparent ground, optionally supersampled and blurred),
// kept in a keyed image list in memory and as raw .bbi files in a font
// folder, one file per font, size, blur, anti-aliasing choice and
// character; and text laid out into glyph rectangles.
//
// Drawing the strokes goes through the platform's glyph rasterizer, the
// pixel steps through GlyphSteps (the operations library), the files
// through GlyphStore(); each can be replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBI.h"
#include "image/CtwBBIList.h"
#include "util/CRect.h"

namespace tw {

// The pixel steps of glyph rendering. Positions and sizes not given are
// whole images at (0, 0). A step that cannot run does nothing.
class GlyphSteps {
 public:
  virtual ~GlyphSteps() = default;
  // Makes the key colour transparent with graded edges.
  virtual void KeyingAntiAreas(CtwBBI& img, int32_t key, bool inEdge, bool outEdge,
                               int32_t maxEdge) = 0;
  // Area-average rescale by add / div along rows (U) or columns (V).
  virtual void UScale(CtwBBI& dst, const CtwBBI& src, int32_t add, int32_t div) = 0;
  virtual void VScale(CtwBBI& dst, const CtwBBI& src, int32_t add, int32_t div) = 0;
  // Each selector picks a byte: AND 4 the image (dst when set), AND 3 the
  // channel (0 R, 1 G, 2 B, 3 A).
  virtual void ChooseRGBA(CtwBBI& dst, const CtwBBI& src, int32_t r, int32_t g, int32_t b,
                          int32_t a) = 0;
  virtual void Clear(CtwBBI& img, int32_t r, int32_t g, int32_t b, int32_t a) = 0;
  virtual void Blt(CtwBBI& dst, const CtwBBI& src, int32_t dx, int32_t dy, float opacity) = 0;
  // Box blur of radius length along rows (U) or columns (V).
  virtual void UBlur(CtwBBI& dst, const CtwBBI& src, int32_t length) = 0;
  virtual void VBlur(CtwBBI& dst, const CtwBBI& src, int32_t length) = 0;
  // Adds bytes with saturation.
  virtual void BltAdd(CtwBBI& dst, const CtwBBI& src) = 0;
};

// The steps in use: the raster library's exports by name until
// SetGlyphSteps (a step whose export is missing does nothing).
GlyphSteps& GlyphPixelSteps();
void SetGlyphSteps(GlyphSteps* steps);

// One laid-out character: its glyph box and the character.
struct TextBoxItem {
  CRect rect;
  std::u16string caption;
};

// Code of one character in the system code page as a signed 16-bit value:
// a single byte 0..255, a double-byte character negative.
int32_t CodePageCode(char16_t c);

class CtwBBIString {
 public:
  CtwBBIString();
  ~CtwBBIString();
  CtwBBIString(const CtwBBIString&) = delete;
  CtwBBIString& operator=(const CtwBBIString&) = delete;

  std::u16string FontFolder() const { return folder_; }
  void FontFolder(std::u16string_view name);
  std::u16string FontName() const { return face_; }
  void FontName(std::u16string_view name);
  int32_t FontSize() const { return size_; }
  void FontSize(int32_t value);
  bool FontAntiAreas() const { return anti_areas_; }
  void FontAntiAreas(bool value);
  int32_t FontBlur() const { return blur_; }
  void FontBlur(int32_t value);

  // Reads every file of the font folder into the glyph list, then loads
  // each character of Text.
  void LoadFontCash(std::u16string_view Text);
  // bbi receives the glyph of the first character of Text (the list's own
  // image); an empty Text leaves bbi untouched.
  void LoadFont(std::shared_ptr<CtwBBI>& bbi, std::u16string_view Text);
  // FontSize / 2 for a one-byte character in the system code page, else
  // FontSize.
  int32_t GetCharWidth(std::u16string_view Text) const;
  int32_t GetCharHeight() const { return size_; }
  // Lays Text out into glyph boxes; x and y are the in-out cursor.
  std::vector<TextBoxItem> MathTextBox(std::u16string_view Text, const CRect& TextBox,
                                       int32_t SpaceX, int32_t SpaceY, int32_t AlignX,
                                       int32_t AlignY, int32_t& x, int32_t& y) const;

  // The font code and cache prefix in force, and a character's cache file
  // name (also its key in the glyph list).
  int32_t FontCode() const { return code_; }
  std::u16string CashPrefix() const { return prefix_; }
  std::u16string GetCashFileName(char16_t c) const;
  // Font name resolution: the face used and its code.
  static std::u16string ResolveFontName(std::u16string_view name, int32_t& code);
  static std::u16string MakeCashPrefix(int32_t size, int32_t code, int32_t blur, bool antiAreas);
  // The face as the glyph font takes it: at most 31 code-page bytes, cut
  // at a character boundary.
  static std::u16string FitFaceName(std::u16string_view face);
  // The supersampling factor for a size with anti-aliasing on.
  static int32_t SupersampleFactor(int32_t size);

  // The glyph list, for inspection.
  const CtwBBIList& Glyphs() const { return *list_; }

 private:
  void SetFont(int32_t size, std::u16string_view face);
  void DrawGlyphText(std::u16string_view text);
  void RenderChar(CtwBBI& bbi, char16_t c);
  void RebuildPrefix();
  CtwBBIList& List();
  CtwBBI& Work();

  int32_t size_ = 20;
  int32_t blur_ = 0;
  bool anti_areas_ = true;
  std::u16string face_;
  std::u16string folder_;
  bool folder_existed_ = false;
  int32_t code_ = 0x0A;
  std::u16string prefix_;
  std::unique_ptr<CtwBBIList> list_;
  std::unique_ptr<CtwBBI> work_;
  // The glyph context: its pixels and the font it draws with.
  std::vector<uint32_t> context_;
  int32_t context_side_ = 0;
  std::u16string context_face_;
  int32_t context_size_ = 0;
};

}  // namespace tw
