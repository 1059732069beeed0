// The channel mixer without its window: the four choices, the colour key,
// the preview fitted to the 204 x 204 boxes and the mix of the colour and
// alpha results. The window (forms/frmChannelFilter) shows the two
// results and the lists.
#pragma once

#include <array>
#include <cstdint>

#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "util/CRect.h"

namespace tw {

class BWork;

// Codes of the alpha list (Combo1(3)) beyond the four channels.
inline constexpr int32_t kAlphaColorKey = 4;
inline constexpr int32_t kAlphaAllClear = 5;
inline constexpr int32_t kAlphaAllOpaque = 6;
inline constexpr int32_t kAlphaTwoLevels = 7;
inline constexpr int32_t kAlphaMean = 8;
inline constexpr int32_t kAlphaInverted = 9;
inline constexpr int32_t kAlphaChoices = 10;
inline constexpr int32_t kMixerBoxSide = 204;

class ChannelMixer {
 public:
  explicit ChannelMixer(CtwBBIFunction& ops = BBIFunction());
  ChannelMixer(const ChannelMixer&) = delete;
  ChannelMixer& operator=(const ChannelMixer&) = delete;

  // Red, green, blue from codes 0..3 (red, green, blue, alpha of the
  // source); alpha by one of the ten rules. Initially the identity.
  std::array<int32_t, 4> Choice{0, 1, 2, 3};
  int32_t ColorKey = 0;
  int32_t BoxWidth = kMixerBoxSide, BoxHeight = kMixerBoxSide;

  // cg and Work kept, not owned: the key from pixel (0, 0), the preview
  // fitted to the box and mixed.
  void Connect(CtwBBI& cg, BWork& Work);
  // True when the document carries alpha (the alpha list is offered).
  bool HasAlpha() const;
  // "アルファ値を作成": the document becomes a 32-bit document at once.
  void MakeAlpha();
  // The rectangle an image of w x h takes in the box.
  CRect Fitted(int32_t w, int32_t h) const;
  // RGBResult and AlphaResult from src by the current choices.
  void MixChannels(const CtwBBI& src);
  // Remixes the preview (a list changed).
  void Remix() { MixChannels(PreviewBBI); }
  // A left press or drag at box point (x, y): only for alpha rules 6..9
  // the key becomes the preview's pixel there and the preview is remixed.
  // True when it did.
  bool PickKey(double x, double y);
  // OK: the full image mixed and written into SrcBBI.
  void Confirm();

  CtwBBI PreviewBBI, RGBResult, AlphaResult;
  CtwBBI* SrcBBI = nullptr;
  BWork* WorkDocument = nullptr;

 private:
  CtwBBIFunction& ops_;
};

}  // namespace tw
