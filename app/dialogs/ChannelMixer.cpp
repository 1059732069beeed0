/*
 * Recombines the channels of one source image into a colour result and an alpha result, first on a
 * preview fitted to the box and, on confirmation, on the full image. Connect has to come first: it
 * stores the source, the document and the key, and fills PreviewBBI, which later remixes read.
 * MixChannels serves both sizes, so RGBResult and AlphaResult have the size of whichever image was
 * mixed last.
 */
#include "dialogs/ChannelMixer.h"

#include "documents/BWork.h"
#include "util/numbers.h"

namespace tw {

ChannelMixer::ChannelMixer(CtwBBIFunction& ops) : ops_(ops) {}

void ChannelMixer::Connect(CtwBBI& cg, BWork& Work) {
  SrcBBI = &cg;
  WorkDocument = &Work;
  ColorKey = cg.dwGetPixel(0, 0) & 0xFFFFFF;
  const CRect r = Fitted(cg.Width(), cg.Height());
  PreviewBBI.CreateBBI(r.Width, r.Height, 0);
  ops_.BBIExpandBlt(PreviewBBI, cg, 0, 0, {}, {}, 0, 0, {}, {}, 1.0f);
  MixChannels(PreviewBBI);
}

bool ChannelMixer::HasAlpha() const {
  return WorkDocument != nullptr && WorkDocument->m_DocumentBits == 32;
}

void ChannelMixer::MakeAlpha() {
  if (WorkDocument != nullptr) WorkDocument->m_DocumentBits = 32;
}

CRect ChannelMixer::Fitted(int32_t w, int32_t h) const {
  CRect box;
  box.Create(0, 0, BoxWidth, BoxHeight);
  CRect image;
  image.Create(0, 0, w, h);
  box.ZoomRect(image);
  return box;
}

void ChannelMixer::MixChannels(const CtwBBI& src) {
  const int32_t w = src.Width(), h = src.Height();
  RGBResult.CreateBBI(w, h, 0);
  ops_.BBIChooseRGBA(RGBResult, src, Choice[0], Choice[1], Choice[2], 0);
  AlphaResult.CreateBBI(w, h, 0);
  const int32_t rule = Choice[3];
  switch (rule) {
    case kAlphaColorKey:
      // Keying works in place, so AlphaResult is first replaced by a copy and src keeps its
      // pixels.
      AlphaResult.CreateBBICopy(src);
      ops_.BBIKeying(AlphaResult, ColorKey);
      break;
    case kAlphaAllClear: ops_.ChooseColor(AlphaResult, 0, 0, 0, 0); break;
    case kAlphaAllOpaque: ops_.ChooseColor(AlphaResult, 0, 0, 0, 255); break;
    case kAlphaTwoLevels: {
      const int64_t sum = int64_t{(ColorKey >> 8) & 0xFF} + ((ColorKey >> 16) & 0xFF) +
                          (ColorKey & 0xFF);
      // Threshold from the mean of the key's three colour bytes: for 0x808080 the mean is 128, and
      // 128 * 0.99 + 1 = 127.72 gives f = 128. Columns 0 to 127 of the pen become 0 and 128 to 255
      // become -1. A mean of 0 gives 1 and 255 gives 253, so neither fill is ever empty.
      const int32_t f = NearestInt(static_cast<double>(sum / 3) * 0.99 + 1.0);
      CtwBBI& pen = ops_.Pen();
      ops_.BBIDrawColorFill(pen, 0, 0, f, 2, 0, 0);
      ops_.BBIDrawColorFill(pen, f, 0, 256 - f, 2, 0, -1);
      ops_.BBIChooseCA(AlphaResult, src, 0, 0);
      ops_.BBIMapUC(AlphaResult, AlphaResult, pen);
      break;
    }
    case kAlphaMean: ops_.BBIChooseCA(AlphaResult, src, 0, 0); break;
    case kAlphaInverted:
      ops_.BBIChooseRGBA(AlphaResult, src, 0, 1, 2, 3);
      ops_.BBIBltNot(AlphaResult, AlphaResult);
      break;
    // Rules 0 to 3 have no case of their own: the code itself goes through as the fourth channel
    // choice.
    default: ops_.BBIChooseRGBA(AlphaResult, src, 0, 1, 2, rule); break;
  }
  ops_.BBIChooseCA(AlphaResult, AlphaResult, 1, 1);
}

bool ChannelMixer::PickKey(double x, double y) {
  if (Choice[3] <= kAlphaAllClear) return false;
  const CRect r = Fitted(PreviewBBI.Width(), PreviewBBI.Height());
  // The preview starts at r inside the box, so a press at x = 60 with r.Left = 51 reads column 9.
  ColorKey = PreviewBBI.dwGetPixel(NearestInt(x - r.Left), NearestInt(y - r.Top));
  MixChannels(PreviewBBI);
  return true;
}

void ChannelMixer::Confirm() {
  if (SrcBBI == nullptr) return;
  // Both results are complete before the source is overwritten below, so the alpha rule still
  // reads the original colours.
  MixChannels(*SrcBBI);
  ops_.BBIChooseRGBA(*SrcBBI, RGBResult, 0, 1, 2, 3);
  ops_.BBIChooseRGBA(*SrcBBI, AlphaResult, 4, 5, 6, 3);
}

}  // namespace tw
