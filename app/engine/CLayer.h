// The text-layer compositor: a stack of full-size image layers composed,
// bottom first, into one output image. Each layer has its settings, an
// optional text typed out one glyph at a time (each glyph after its own
// wait of compose steps), and dirty rectangles, so that a compose redraws
// only the region that changed and reports it. Text goes through the
// engine's shared text object, pixels through the raster library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CLayerConfig.h"
#include "image/CtwBBI.h"
#include "util/CRect.h"

namespace tw {

class CLayer {
 public:
  // Layer areas keep within the image limits; at most this many layers.
  static constexpr int32_t kMaxWidth = 8191;
  static constexpr int32_t kMaxHeight = 32767;
  static constexpr int32_t kMaxLayers = 32767;

  // One layer of the stack.
  struct LayerRecord {
    std::unique_ptr<CtwBBI> bbi;  // made on first need
    CLayerConfig Config;
    CRect Rgn;   // what the layer contributes to the output
    CRect Dirt;  // changed since the last compose
    std::u16string Text;
    float TextTime = 0;       // typing clock in compose steps
    int32_t TextNext = 0;     // 1-based next glyph; 0 when none is pending
    int32_t TextCount = 0;
    std::vector<std::u16string> TextChars;
    std::vector<int32_t> TextWaits;
    std::vector<CRect> TextRects;
    CRect TextRgn;
    bool Visible = false;
    bool Blank = false;  // removed: recomposed from the others next time
  };

  // An 8 x 8 area with one layer, scale 1.
  CLayer();

  // The layer an omitted index stands for; every operation that takes an
  // index stores the one it used (also one out of range).
  int32_t Index() const { return index_; }
  void Index(int32_t index) { index_ = index; }

  // A new stack of Count layers (1 for Count <= 0) over Width x Height
  // (each at least 8, within the image limits); everything earlier goes.
  void Resize(int32_t Width, int32_t Height, int32_t Count);
  void SetComposeScale(float ComposeScale);
  void AllocateBBI(LayerRecord& layer);
  void AllRemove();
  void Redraw(std::optional<int32_t> index = std::nullopt);
  void Remove(std::optional<int32_t> index = std::nullopt, bool DeleteImage = false);

  // The layer's image, settings and dirty rectangle (made on first need);
  // nullptr for an index out of range. Drawing into the image is marked by
  // growing Dirt.
  CtwBBI* bbi(std::optional<int32_t> index = std::nullopt);
  CLayerConfig* Config(std::optional<int32_t> index = std::nullopt);
  CRect* Dirt(std::optional<int32_t> index = std::nullopt);

  std::u16string Text(std::optional<int32_t> index = std::nullopt);
  // Lays a new text out for typing (the layer is removed first).
  void Text(std::optional<int32_t> index, std::u16string_view text);
  int32_t TextWaitCount(std::optional<int32_t> index = std::nullopt);
  void TextNoWait(std::optional<int32_t> index = std::nullopt);
  CRect TextRgn(std::optional<int32_t> index = std::nullopt);
  // Lays a text out and draws all of it at once over what the layer shows.
  void TextOut(std::optional<int32_t> index, std::u16string_view text);
  void Locate(std::optional<int32_t> index, int32_t x, int32_t y);
  // Appends a text at the cursor, behind any glyphs still pending.
  void Command(std::optional<int32_t> index, std::u16string_view text);

  // One compose step: GetBBI receives the output image, DirtRect the
  // output region that changed (empty when nothing did).
  void DoCompose(CtwBBI*& GetBBI, CRect& DirtRect);

  // Readings.
  int32_t LayerCount() const { return static_cast<int32_t>(layers_.size()); }
  float ComposeScale() const { return scale_; }
  const CRect& ComposeRect() const { return compose_rect_; }
  CtwBBI& ComposeBBI() { return compose_; }
  // The record of a layer, or nullptr.
  const LayerRecord* Layer(int32_t index) const;

 private:
  LayerRecord* At(int32_t index);
  // The layer and those its TextMultiPost numbers lead to, each once.
  std::vector<int32_t> Chain(int32_t first);
  int32_t Use(std::optional<int32_t> index);
  void FontSetup(const LayerRecord& layer);
  void RemoveOne(LayerRecord& layer, bool DeleteImage);
  void SetLayerText(std::u16string_view text, LayerRecord& layer);
  void CommandOne(LayerRecord& layer, std::u16string_view text);
  void TypeText(LayerRecord& layer);

  CtwBBI compose_;
  int32_t index_ = 0;
  CRect compose_rect_;
  float scale_ = 1.0f;
  std::vector<LayerRecord> layers_;
};

}  // namespace tw
