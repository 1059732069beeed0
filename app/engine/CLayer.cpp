/*
 * Keeps a stack of image layers, types text onto them glyph by glyph and blends them into one
 * output image. Drawing and text calls record what changed in each layer's Dirt; DoCompose
 * advances the typing, gathers those areas and redraws just that part of compose_. Text operations
 * follow the TextMultiPost links, so one call can reach several layers. Calls that take an
 * optional index share index_, and leaving the index out reuses the last one. Layer images are
 * made on first use, and Resize replaces all layers.
 */
#include "engine/CLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/spLibShared.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIFunction.h"
#include "image/CtwBBIString.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/tolvo_binding.h"

namespace tw {

namespace {

// A glyph wait as a whole number of compose steps.
int32_t WholeWait(float wait) { return NearestInt(wait); }

// The master scaled blit, each switch reaching the library as -1 or 0.
struct ChooseSettings {
  // The defaults describe a plain blit: full strength, all source bits let through by the mask -1,
  // and no switch set. Callers change what they need.
  float Reality = 1.0f;
  bool ApplySrcAlpha = false;
  bool ApplySrcColorAdd = false;
  bool ApplySrcAlphaAdd = false;
  bool ApplyDstAsSrc = false;
  float Vivit = 1.0f;
  int32_t BlackBorder = 0;
  int32_t WhiteBorder = 0xFFFFFF;
  int32_t DstMask = 0;
  int32_t SrcMask = -1;
  int32_t color = 0;
  int32_t ExclusiveColor = 0;
};

void ChooseBlt(CtwBBI& Dst, const CtwBBI& Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
               int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ChooseSettings& o) {
  if (!UsableImage(Dst) || !UsableImage(Src)) return;
  auto flag = [](bool v) { return v ? -1 : 0; };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  try {
    Tolvo().BBIExpandChooseBlt(Dst.GetBBIHandle(), Src.GetBBIHandle(), dx, dy, dw, dh, sx, sy, sw, sh,
                               o.Reality, o.Vivit, u(o.BlackBorder), u(o.WhiteBorder), u(o.DstMask),
                               u(o.SrcMask), u(o.color), u(o.ExclusiveColor), flag(o.ApplySrcAlpha),
                               flag(o.ApplySrcColorAdd), flag(o.ApplySrcAlphaAdd),
                               flag(o.ApplyDstAsSrc));
  } catch (const Error&) {
    // No library: the blit is left out.
  }
}

// Can be null, so callers test it; text is then neither laid out nor drawn.
CtwBBIString* TextObject() { return Shared().BBIString.get(); }

}  // namespace

CLayer::CLayer() {
  // The limits in Resize turn the zeros into one layer of 8 by 8, so layers_ is never empty and
  // layers_[0] can be used without a test.
  Resize(0, 0, 0);
  scale_ = 1.0f;
}

// Leaves index_ alone, unlike the calls that go through Use.
const CLayer::LayerRecord* CLayer::Layer(int32_t index) const {
  if (index < 0 || index >= LayerCount()) return nullptr;
  return &layers_[static_cast<size_t>(index)];
}

CLayer::LayerRecord* CLayer::At(int32_t index) {
  if (index < 0 || index >= LayerCount()) return nullptr;
  return &layers_[static_cast<size_t>(index)];
}

// Stores an index out of range as well; At then answers nullptr for it until a valid one is given.
int32_t CLayer::Use(std::optional<int32_t> index) {
  index_ = index.value_or(index_);
  return index_;
}

// Collects the indices reached through TextMultiPost. A link of 0 or out of range ends the chain,
// so layer 0 can only be its start. Links 2 to 3 and 3 back to 2 give {2, 3}.
std::vector<int32_t> CLayer::Chain(int32_t first) {
  std::vector<int32_t> chain;
  std::vector<char> seen(layers_.size(), 0);
  int32_t i = first;
  while (LayerRecord* l = At(i)) {
    if (seen[static_cast<size_t>(i)]) break;  // a chain that returns ends there
    seen[static_cast<size_t>(i)] = 1;
    chain.push_back(i);
    i = l->Config.TextMultiPost;
    if (i == 0) break;
  }
  return chain;
}

// Drops all layers with their settings, texts and images, so pointers from bbi, Config or Dirt are
// invalid afterwards. Sizes are held to at least 8 and a count of 0 or less becomes 1.
void CLayer::Resize(int32_t Width, int32_t Height, int32_t Count) {
  const int32_t width = std::clamp(Width, 8, kMaxWidth);
  const int32_t height = std::clamp(Height, 8, kMaxHeight);
  const int32_t count = Count <= 0 ? 1 : std::min(Count, kMaxLayers);
  compose_rect_.Create(0, 0, width, height);
  std::vector<LayerRecord> fresh(static_cast<size_t>(count));
  for (LayerRecord& l : fresh) l.Config.TextBox.Create(0, 0, width, height);
  layers_ = std::move(fresh);
  compose_.CreateBBI(width, height, 0);
  // Marking the bottom layer whole makes the next DoCompose redraw the full area; SetComposeScale
  // does the same.
  layers_[0].Dirt.Create(0, 0, width, height);
}

void CLayer::SetComposeScale(float ComposeScale) {
  scale_ = ComposeScale;
  layers_[0].Dirt.Create(0, 0, compose_.Width(), compose_.Height());
}

// A layer nobody draws on costs no image memory.
void CLayer::AllocateBBI(LayerRecord& layer) {
  if (layer.bbi) return;
  layer.bbi = std::make_unique<CtwBBI>();
  layer.bbi->CreateBBI(compose_.Width(), compose_.Height(), 0);
}

void CLayer::AllRemove() { Resize(compose_rect_.Width, compose_rect_.Height, LayerCount()); }

// Rgn is all the layer has shown so far. A layer marked Blank is skipped, as DoCompose redraws its
// region anyway.
void CLayer::Redraw(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  if (l != nullptr && !l->Blank) l->Dirt.ExpandRect(l->Rgn);
}

// Only marks the layer; the next DoCompose redraws the area it covered and hides it. The text's
// box joins Rgn so that glyphs still being typed are covered too.
void CLayer::RemoveOne(LayerRecord& l, bool DeleteImage) {
  l.Blank = true;
  if (!l.Text.empty()) {
    l.Text.clear();
    l.TextNext = 0;
    l.TextCount = 0;
    l.Rgn.ExpandRect(l.TextRgn);
  }
  if (!DeleteImage) return;
  // Dirt holds what was drawn since the last compose and is not yet in Rgn, so both areas are
  // wiped.
  for (const CRect* r : {&l.Rgn, &l.Dirt}) {
    if (r->IsZero()) continue;
    AllocateBBI(l);
    BBIFunction().BBIDrawColorFill(*l.bbi, r->Left, r->Top, r->Width, r->Height, 0, 0);
  }
}

void CLayer::Remove(std::optional<int32_t> index, bool DeleteImage) {
  const int32_t first = Use(index);
  for (int32_t i : Chain(first)) RemoveOne(*At(i), DeleteImage);
  index_ = first;
}

// What the caller draws into this image shows up after Dirt has been extended over it, because
// DoCompose looks at Dirt and not at the pixels.
CtwBBI* CLayer::bbi(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  if (l == nullptr) return nullptr;
  AllocateBBI(*l);
  return l->bbi.get();
}

CLayerConfig* CLayer::Config(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  return l != nullptr ? &l->Config : nullptr;
}

CRect* CLayer::Dirt(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  return l != nullptr ? &l->Dirt : nullptr;
}

std::u16string CLayer::Text(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  return l != nullptr ? l->Text : std::u16string();
}

// The text object is shared by all layers, so its font is set again before each layout and each
// glyph loading.
void CLayer::FontSetup(const LayerRecord& l) {
  CtwBBIString* s = TextObject();
  if (s == nullptr) return;
  s->FontSize(l.Config.FontSize);
  s->FontName(l.Config.FontName);
  s->FontBlur(l.Config.FontBlur);
  s->FontAntiAreas(l.Config.FontAntiAreas);
}

namespace {

// The glyph boxes of a text laid out from the cursor (x, y).
std::vector<TextBoxItem> LayOut(const CLayerConfig& c, std::u16string_view text, int32_t& x,
                                int32_t& y) {
  CtwBBIString* s = TextObject();
  if (s == nullptr) return {};
  return s->MathTextBox(text, c.TextBox, c.TextSpaceX, c.TextSpaceY, c.TextAlignX, c.TextAlignY, x, y);
}

// Appends laid-out glyphs, each shown after `wait` composes.
void AppendItems(CLayer::LayerRecord& l, const std::vector<TextBoxItem>& items, int32_t wait) {
  // The three lists run in parallel: entry n of each belongs to the same glyph.
  for (const TextBoxItem& item : items) {
    l.TextChars.push_back(item.caption);
    l.TextRects.push_back(item.rect);
    l.TextWaits.push_back(wait);
    l.TextRgn.ExpandRect(item.rect);
  }
}

// Replaces the layer's text with the laid-out glyphs, typing from the first.
void ReplaceItems(CLayer::LayerRecord& l, std::u16string_view text,
                  const std::vector<TextBoxItem>& items, int32_t wait) {
  l.TextChars.clear();
  l.TextWaits.clear();
  l.TextRects.clear();
  l.TextRgn.Delete();
  AppendItems(l, items, wait);
  l.Text = text;
  l.TextNext = 1;
  l.TextCount = static_cast<int32_t>(items.size());
  // TypeText adds 1 first, so the first compose sees 0. A wait of 0 shows at once; a wait of 3
  // shows the first glyph on the fourth compose and the next on the seventh.
  l.TextTime = -1.0f;
}

}  // namespace

// Lays out from the cursor 0, 0 and leaves CurX and CurY untouched, unlike CommandOne.
void CLayer::SetLayerText(std::u16string_view text, LayerRecord& l) {
  FontSetup(l);
  int32_t x = 0, y = 0;
  const std::vector<TextBoxItem> items = LayOut(l.Config, text, x, y);
  const int32_t wait = WholeWait(l.Config.TextWait);
  ReplaceItems(l, text, items, wait);
}

void CLayer::Text(std::optional<int32_t> index, std::u16string_view text) {
  const int32_t first = Use(index);
  const std::vector<int32_t> chain = Chain(first);
  // Each layer of the chain is removed before any gets its text, as the
  // removal of one layer reaches the layers after it.
  for (int32_t i : chain) RemoveOne(*At(i), true);
  for (int32_t i : chain) SetLayerText(text, *At(i));
  index_ = first;
}

int32_t CLayer::TextWaitCount(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  if (l == nullptr || l->TextNext < 1) return 0;
  // TextNext counts from 1, so 5 glyphs with TextNext 3 leave 3 to come.
  return l->TextCount - l->TextNext + 1;
}

void CLayer::TextNoWait(std::optional<int32_t> index) {
  const int32_t first = Use(index);
  for (int32_t i : Chain(first)) {
    std::vector<int32_t>& waits = At(i)->TextWaits;
    // With all waits 0, the next TypeText finds every remaining glyph due at once.
    std::fill(waits.begin(), waits.end(), 0);
  }
  index_ = first;
}

CRect CLayer::TextRgn(std::optional<int32_t> index) {
  LayerRecord* l = At(Use(index));
  return l != nullptr ? l->TextRgn : CRect();
}

void CLayer::TextOut(std::optional<int32_t> index, std::u16string_view text) {
  const int32_t first = Use(index);
  for (int32_t i : Chain(first)) {
    LayerRecord& l = *At(i);
    const float kept = l.Config.TextWait;
    // The wait is set to 0 just for this call, so TypeText draws the whole text now instead of
    // during DoCompose. The old value is put back afterwards.
    l.Config.TextWait = 0;
    SetLayerText(text, l);
    TypeText(l);
    l.Config.TextWait = kept;
    if (!l.Blank) l.Dirt.ExpandRect(l.Rgn);
  }
  index_ = first;
}

void CLayer::Locate(std::optional<int32_t> index, int32_t x, int32_t y) {
  const int32_t first = Use(index);
  for (int32_t i : Chain(first)) {
    At(i)->Config.CurX = x;
    At(i)->Config.CurY = y;
  }
  index_ = first;
}

void CLayer::CommandOne(LayerRecord& l, std::u16string_view text) {
  FontSetup(l);
  int32_t x = l.Config.CurX, y = l.Config.CurY;
  const std::vector<TextBoxItem> items = LayOut(l.Config, text, x, y);
  l.Config.CurX = x;
  l.Config.CurY = y;
  const int32_t wait = WholeWait(l.Config.TextWait);
  // A count above 0 means typing is still under way, so the new glyphs join the queue and TextNext
  // stays. With 5 glyphs queued and 2 added, TextCount becomes 7. Otherwise the finished lists are
  // replaced.
  const int32_t g = l.TextCount;
  if (g > 0) {
    AppendItems(l, items, wait);
    l.Text = text;
    l.TextCount = static_cast<int32_t>(l.TextChars.size());
    return;
  }
  ReplaceItems(l, text, items, wait);
}

void CLayer::Command(std::optional<int32_t> index, std::u16string_view text) {
  const int32_t first = Use(index);
  for (int32_t i : Chain(first)) CommandOne(*At(i), text);
  index_ = first;
}

void CLayer::TypeText(LayerRecord& l) {
  if (l.TextNext == 0 || l.TextCount == 0) return;
  l.TextTime += 1;
  // The glyph lists hold TextCount entries; TextNext counts from 1.
  int32_t due = 0;
  // Counts the glyphs due in this step and stops at the first that must wait, which keeps their
  // order. Waits 0, 0, 2 type two glyphs on the first compose and the third on the third. The sum
  // is taken in 64 bits so it cannot overflow.
  while (static_cast<int64_t>(l.TextNext) + due <= l.TextCount) {
    const int32_t wait = l.TextWaits[static_cast<size_t>(l.TextNext - 1 + due)];
    if (!(l.TextTime >= static_cast<float>(wait))) break;
    // A negative wait is due at once but must not add time to the clock.
    l.TextTime -= static_cast<float>(wait < 0 ? 0 : wait);
    ++due;
  }
  if (due == 0) return;
  FontSetup(l);
  AllocateBBI(l);
  CtwBBIString* s = TextObject();
  for (int32_t k = 0; k < due; ++k) {
    const size_t g = static_cast<size_t>(l.TextNext - 1);
    std::shared_ptr<CtwBBI> glyph;
    if (s != nullptr) s->LoadFont(glyph, l.TextChars[g]);
    if (glyph) {
      const CRect& box = l.TextRects[g];
      if (l.Config.TextColor == -1) {
        BBIFunction().BBIBltAdd(*l.bbi, *glyph, box.Left, box.Top);
      } else {
        ChooseSettings o;
        // The colour's top byte is the strength: 0x80 gives 128 / 255, about 0.5. The unsigned
        // cast keeps the sign bit from spreading in the shift.
        o.Reality = static_cast<float>(static_cast<uint32_t>(l.Config.TextColor) >> 24) / 255.0f;
        o.ApplySrcAlpha = true;
        o.ApplySrcAlphaAdd = true;
        o.SrcMask = static_cast<int32_t>(0xFF000000u);
        o.color = l.Config.TextColor;
        const int32_t w = glyph->Width(), h = glyph->Height();
        ChooseBlt(*l.bbi, *glyph, box.Left, box.Top, w, h, 0, 0, w, h, o);
      }
      l.Dirt.ExpandRect(box);
    }
    // Counts on even when no glyph image was loaded, so typing always comes to its end.
    ++l.TextNext;
  }
  if (l.TextNext > l.TextCount) {
    // Zero marks the layer as idle; the next Command then starts new lists instead of appending.
    l.TextNext = 0;
    l.TextCount = 0;
  }
}

void CLayer::DoCompose(CtwBBI*& GetBBI, CRect& DirtRect) {
  GetBBI = &compose_;
  DirtRect = CRect();
  for (LayerRecord& l : layers_) {
    // Handled before Dirt, so a layer removed and drawn again since the last compose has its old
    // area redrawn and becomes visible with the new one.
    if (l.Blank) {
      DirtRect.ExpandRect(l.Rgn);
      l.Rgn.Delete();
      l.Visible = false;
      l.Blank = false;
    }
    // Has to come before the Dirt test, as typed glyphs extend Dirt.
    if (l.TextNext != 0) TypeText(l);
    if (!l.Dirt.IsZero()) {
      DirtRect.ExpandRect(l.Dirt);
      l.Rgn.ExpandRect(l.Dirt);
      l.Dirt.Delete();
      l.Visible = true;
    }
  }
  DirtRect.TrimRect(compose_rect_);
  if (DirtRect.IsZero()) return;
  const double s = scale_;
  if (scale_ != 1.0f) {
    // Whole pairs of pixels, so that a scaled region has no seams.
    DirtRect.Left &= ~1;
    DirtRect.Top &= ~1;
    // Left may have moved one pixel back, so the width grows to make up for it: Left 5 and Width 3
    // become 4 and 4, still covering pixels 5 to 7.
    DirtRect.Width = (DirtRect.Width + 2) & ~1;
    DirtRect.Height = (DirtRect.Height + 2) & ~1;
  }
  for (LayerRecord& l : layers_) {
    if (!l.Visible) continue;
    CRect r = DirtRect;
    // Limits the blit to where this layer has drawn; layers without a share in the region are
    // skipped. The loop runs in index order, so higher layers land on top.
    r.TrimRect(l.Rgn);
    if (r.Width <= 0 || r.Height <= 0) continue;
    AllocateBBI(l);
    // The source rectangle stays in layer pixels and the target is scaled. A value that does not
    // fit an integer leaves the layer out.
    const auto dx = TryRoundToInt(s * r.Left), dy = TryRoundToInt(s * r.Top);
    const auto dw = TryRoundToInt(s * r.Width), dh = TryRoundToInt(s * r.Height);
    if (!dx || !dy || !dw || !dh) continue;
    const CLayerConfig& c = l.Config;
    ChooseSettings o;
    o.Reality = c.Blend;
    o.ApplySrcAlpha = c.ApplySrcAlpha;
    o.ApplySrcColorAdd = c.ApplySrcAdd;
    o.Vivit = c.Vivit;
    o.BlackBorder = c.BlackBorder;
    o.WhiteBorder = c.WhiteBorder;
    o.DstMask = c.DstMask;
    o.SrcMask = c.SrcMask;
    o.color = c.SrcBaseColor;
    ChooseBlt(compose_, *l.bbi, *dx, *dy, *dw, *dh, r.Left, r.Top, r.Width, r.Height, o);
  }
  try {
    // Layers work in unscaled pixels, but the caller gets the region in pixels of the output
    // image.
    DirtRect.ScaleSize(s);
  } catch (const Error&) {
    // A scale that leaves 32 bits: report the whole output.
    DirtRect.Create(0, 0, compose_.Width(), compose_.Height());
  }
}

}  // namespace tw
