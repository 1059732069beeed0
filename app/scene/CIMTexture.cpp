/*
 * Turns lower-cased texture names into slot indices and fills the slots on demand. A name passes
 * through Add, which hands out the index and grows the slots; AddLoad then puts a graphic object
 * there and either draws a built-in picture or tries the search-path pairs in turn. A path has to
 * be added before the AddLoad that needs it. The device-state calls at the end read the same slots
 * by index alone.
 */
#include "scene/CIMTexture.h"

#include <algorithm>
#include <cmath>

#include "image/CtwBBIFunction.h"
#include "util/ApiMath.h"
#include "util/text_compare.h"

namespace tw {
CIMTexture::CIMTexture() { Clear(); }

CIMTexture::~CIMTexture() { Clear(); }

void CIMTexture::Clear() {
  slots_.clear();
  paths_.clear();
  keys_.reset();
  // With both halves empty a key is tried exactly as given, so loading works before any
  // SearchPathAdd.
  paths_.emplace_back(u"", u"");
}

void CIMTexture::Add(std::u16string_view key, int32_t& index) {
  index = -1;
  if (key.empty()) return;
  if (!keys_) keys_ = std::make_unique<CHashList>();
  const std::u16string lower = LowerText(key);
  index = keys_->StringTest(lower);
  if (index >= 0) return;
  index = keys_->Add(lower);
  // The spare room saves a resize for each new name: index 0 gives 20 slots, and index 20 is the
  // next to grow them, to 40.
  if (index >= SlotCount()) slots_.resize(static_cast<size_t>(index) + 20);
}

CGraphics* CIMTexture::Item(int32_t index) const {
  if (index < 0 || index >= SlotCount()) return nullptr;
  return slots_[static_cast<size_t>(index)].get();
}

void CIMTexture::Item(int32_t index, std::unique_ptr<CGraphics> g) {
  if (index < 0 || index >= SlotCount()) return;
  // The slot owns its object: the one it held before is destroyed here, and pointers Item gave out
  // for it go stale.
  slots_[static_cast<size_t>(index)] = std::move(g);
}

// A lookup registers an unseen key too, so it can use up an index and still return nullptr.
CGraphics* CIMTexture::ItemAs(std::u16string_view key) {
  int32_t index = -1;
  Add(key, index);
  return Item(index);
}

void CIMTexture::ItemAs(std::u16string_view key, std::unique_ptr<CGraphics> g) {
  int32_t index = -1;
  Add(key, index);
  Item(index, std::move(g));
}

void CIMTexture::SearchPathAdd(std::u16string_view pathLeft, std::u16string_view pathRight) {
  for (const auto& [l, r] : paths_)
    if (l == pathLeft && r == pathRight) return;
  paths_.emplace_back(std::u16string(pathLeft), std::u16string(pathRight));
}

int32_t CIMTexture::AddLoad(std::u16string_view key, int32_t& index, bool CreateAlphaChannel) {
  Add(key, index);
  if (Item(index) != nullptr) return 2;
  // The slot is filled before anything is loaded, so a key whose load fails returns 1 now and 2 on
  // later calls.
  Item(index, std::make_unique<CGraphics>());
  CGraphics* g = Item(index);
  if (g == nullptr) return 1;
  if (!key.empty() && key.front() == u'?') return MakeBuiltIn(*g, key);
  int32_t result = 1;
  for (const auto& [l, r] : paths_) {
    // The key keeps its own letter case here; the lower-cased form serves the index. The pair
    // "img/", ".png" turns "wall" into "img/wall.png".
    std::u16string name = l;
    name += key;
    name += r;
    if (g->Load(name, u"") == 0) {
      result = 0;
      break;
    }
  }
  if (CreateAlphaChannel) g->ChooseColorKeyAntiAreas2();
  return result;
}

int32_t CIMTexture::MakeBuiltIn(CGraphics& g, std::u16string_view key) {
  const std::u16string lower = LowerText(key);
  if (lower == u"?alpha128x128") SoftDisc(g, 128, 48);
  else if (lower == u"?alpha256x256") SoftDisc(g, 256, 48);
  else if (lower == u"?alpha512x512") SoftDisc(g, 512, 48);
  else return NumberedGrid(g, 256, 8);
  return 0;
}

void CIMTexture::SoftDisc(CGraphics& g, int32_t size, int32_t ramp) {
  ramp = std::clamp(ramp, 1, 255);
  g.Add(size, size, true);
  CtwBBIFunction& f = BBIFunction();
  CtwBBI& pen = f.Pen();
  const int32_t colors[2] = {static_cast<int32_t>(0xFFFFFFFFu), 0};
  for (int32_t i = 0; i <= 255; ++i) {
    float p = 0.0f;
    // Half a cosine wave: with ramp 48, i = 0 gives 1, i = 24 about 0.5 and i = 48 about 0. Later
    // entries stay at 0.
    if (i <= ramp) p = static_cast<float>((std::cos(i * 3.1415925 / ramp) + 1.0) / 2.0);
    pen.dwSetPixel(i, 0, ApiMath::Math_Color(p, colors));
  }
  f.BBIDrawLineCircle(g.bbi(), pen, 0, 0, 255, 255);
  g.Refresh();
}

int32_t CIMTexture::NumberedGrid(CGraphics& g, int32_t size, int32_t cells) {
  if (cells <= 0) return 1;
  cells = std::min(cells, 16);
  g.Add(size, size, false);
  const int32_t w = static_cast<int32_t>(std::nearbyint(static_cast<double>(size) / cells));
  CtwBBIString& text = scene::TextObject();
  text.FontSize(w / 2);
  static constexpr int32_t kColors[] = {0x00000000, 0x00000080, 0x00800000,
                                        0x00008080, 0x00808000, 0x00404040};
  CtwBBIFunction& f = BBIFunction();
  CtwBBI& img = g.bbi();
  const int32_t last = cells * cells - 1;
  int32_t i = 1;
  for (int32_t j = 0; j < cells; ++j) {
    for (int32_t k = 0; k < cells; ++k, ++i) {
      const int32_t x = w * k, y = w * j;
      // Runs from 0 at the first cell to 1 at the last; a single cell has last = 0 and must not
      // divide by it.
      const float pos = last > 0 ? static_cast<float>(i - 1) / static_cast<float>(last) : 0.0f;
      f.fxOut(img, x, y, w, w, ApiMath::Math_Color(pos, kColors));
      f.fxOutLine(img, x, y, w, w, static_cast<int32_t>(0xFF808080u));
      std::u16string digits;
      for (int32_t v = i; v > 0; v /= 10) digits.insert(digits.begin(), char16_t(u'0' + v % 10));
      while (digits.size() < 3) digits.insert(digits.begin(), u' ');
      auto add = [&](size_t at, int32_t gx) {
        std::shared_ptr<CtwBBI> glyph;
        text.LoadFont(glyph, digits.substr(at, 1));
        if (glyph) f.BBIBltAdd(img, *glyph, gx, y, 0, 0, 0, 0);
      };
      // With w = 32 the digits start 8, 16 and 24 pixels into the cell; leading places are
      // skipped, not drawn as blanks.
      if (i >= 100) add(digits.size() - 3, x + w / 4);
      if (i > 9) add(digits.size() - 2, x + w / 2);
      add(digits.size() - 1, x + 3 * w / 4);
    }
  }
  g.Refresh();
  return 0;
}

bool CIMTexture::ExistDDSTexture(int32_t index, bool Create, bool Restore) {
  CGraphics* g = Item(index);
  if (g == nullptr) return false;
  return g->ExistDDSTexture(Create, Restore);
}

DDS CIMTexture::TextureDDS(int32_t index) {
  CGraphics* g = Item(index);
  return g != nullptr ? g->Surface() : nullptr;
}

}  // namespace tw
