// Edit commands that filter the image: the dialog launchers, the noise
// cleaners, the colour replacement, the black-and-white antialiasing, the
// preset filters and the added noise.
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/BBIHeader.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "shell/EditCommands.h"
#include "util/ApiStrings.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// A preset: values set over the defaults, and whether it runs wrapped.
struct PresetValue {
  // Subscript into the vector MageGetDefaultValue fills. Preset uses it unchecked, so it has to
  // stay below that vector's size.
  int32_t index;
  float value;
};
struct PresetRow {
  // The Edit item index that selects this row; Preset also looks up the busy caption with it.
  int32_t index;
  bool wrapped;
  std::vector<PresetValue> values;
};

// Built on the first call and kept for the rest of the run, because FindPreset hands out pointers
// into it. A row lists only the values that differ from the defaults.
const std::vector<PresetRow>& Presets() {
  static const std::vector<PresetRow> rows = {
      {50, true, {{0, 1.0f}, {14, 0.3f}, {17, 0.6f}, {18, 0.66f}}},
      {51, true, {{0, 0.75f}, {18, 0.7f}, {21, std::bit_cast<float>(0x3F1FD5EDu)}}},
      {52, true, {{0, 0.45f}, {10, 0.55f}, {14, 0.1f}, {15, 0.2f}, {16, 0.15f}, {17, 0.8f}, {18, 0.8f}}},
      {53, true, {{0, 0.531f}, {10, 0.6f}, {14, 0.4f}, {17, 0.8f}, {18, 0.8f}, {21, 0.531f}}},
      {54, false, {{0, 0.44f}, {1, 0.01f}, {2, 0.04f}, {3, 0.01f}, {4, 0.96f}, {5, 0.98f}, {6, 0.99f},
                   {10, 0.51f}, {21, 0.531f}}},
      {55, false, {{0, 0.44f}, {1, 0.04f}, {2, 0.01f}, {3, 0.01f}, {4, 0.99f}, {5, 0.98f}, {6, 0.96f},
                   {10, 0.51f}, {21, 0.531f}}},
      {56, false, {{0, 0.44f}, {1, 0.01f}, {2, 0.01f}, {3, 0.04f}, {4, 0.99f}, {5, 0.96f}, {6, 0.96f},
                   {10, 0.51f}, {21, 0.531f}}},
      {57, false, {{0, 0.1f}, {1, 0.02f}, {2, 0.05f}, {3, 0.09f}, {4, 0.96f}, {5, 0.98f}, {6, 0.995f},
                   {20, 0.5f}, {21, 0.57f}}},
      {58, false, {{0, 0.61f}, {1, 0.1f}, {2, 0.14f}, {3, 0.26f}, {4, 0.88f}, {5, 0.71f}, {6, 0.84f},
                   {10, 0.62f}, {11, 0.1f}, {20, 0.5f}, {21, 0.63f}}},
  };
  return rows;
}

// nullptr for an index without a row, which Preset takes as nothing to run.
const PresetRow* FindPreset(int32_t Index) {
  for (const PresetRow& p : Presets())
    if (p.index == Index) return &p;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- helpers

int32_t NoiseThreshold(const std::optional<std::u16string>& answer) {
  // No answer counts as 0, the value on which NoiseCleaner stops without touching the image.
  if (!answer) return 0;
  double v = 0;
  try {
    v = Val(*answer);
  } catch (const Error&) {
    // Too large for any number: saturated by its sign.
    for (char16_t c : *answer) {
      // Leading blanks are skipped so that the first real character decides the sign: " -1e999"
      // gives INT32_MIN and "1e999" gives INT32_MAX.
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
      return c == u'-' ? INT32_MIN : INT32_MAX;
    }
    return INT32_MAX;
  }
  // Written back to text (15 significant digits) and read again.
  char text[64];
  // The detour through 15 digits can change the result near a half: 3.4999999999999996 is written
  // as 3.5 and then rounds to 4, where rounding it directly would give 3. to_chars writes no
  // terminator, so the end comes from written.ptr.
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
  double w = v;
  // w starts as v because from_chars leaves its target alone when it can't read a number.
  std::from_chars(text, written.ptr, w);
  // Both limits are tested before the rounding, so NearestInt only gets values that fit 32 bits.
  if (w >= 2147483647.0) return INT32_MAX;
  if (w <= -2147483648.0) return INT32_MIN;
  return NearestInt(w);
}

WrapMargins WrapMarginsFor(int32_t side, int32_t limit) {
  WrapMargins m;
  // Summed in 64 bits, so a side close to INT32_MAX can't overflow and slip past the limit.
  if (int64_t{side} + m.before + m.after <= limit) return m;
  const int32_t room = std::max(limit - side, 0);
  // Side 1000 under limit 1030 leaves room 30, split into 25 before and 5 after. A side at or over
  // the limit gets no margins. Room is below 60 here, since the full margins did not fit, so the
  // product stays small; taking after as the remainder keeps the sum exact.
  m.before = room * 5 / 6;
  m.after = room - m.before;
  return m;
}

void MakeWrapWork(CtwBBIFunction& f, const CtwBBI& image, WrapWork& out) {
  const int32_t w = image.Width(), h = image.Height();
  out.x = WrapMarginsFor(w, kBBIMaxColumns);
  out.y = WrapMarginsFor(h, kBBIMaxRows);
  // An image 200 wide gets a work image 260 wide, with copies starting at -150, 50 and 250.
  // Columns 0 to 49 then show the image's columns 150 to 199, and columns 250 to 259 its columns 0
  // to 9, so a filter at an edge reads pixels from the opposite side.
  out.work.CreateBBI(w + out.x.before + out.x.after, h + out.y.before + out.y.after, 0);
  for (int32_t r = -1; r <= 1; ++r)
    for (int32_t c = -1; c <= 1; ++c) f.BBIBlt(out.work, image, c * w + out.x.before, r * h + out.y.before);
}

// Needs the margins MakeWrapWork stored in the same WrapWork, and an image that still has the size
// it was tiled with; otherwise the copied part would be shifted.
void TakeWrapCentre(CtwBBIFunction& f, CtwBBI& image, const WrapWork& from) {
  f.BBIBlt(image, from.work, 0, 0, image.Width(), image.Height(), from.x.before, from.y.before);
}

void WrappedMage(CtwBBIFunction& f, CtwBBI& image, std::span<const float> values) {
  WrapWork w;
  MakeWrapWork(f, image, w);
  // Both passes run on the same work image and the margins are not tiled afresh in between, so the
  // second reads margins the first has already filtered. The document's image changes only when
  // the centre is copied back.
  f.Mage(w.work, values);
  f.Mage(w.work, values);
  TakeWrapCentre(f, image, w);
}

// ---------------------------------------------------------------- dialogs

void EditCommands::Launch(BWork& doc, int32_t Index) {
  // Points at the hook itself instead of copying it, so a launcher installed after construction is
  // found.
  const std::function<bool()>* launcher = nullptr;
  switch (Index) {
    case 40: launcher = &launchers_.RunChannelMixer; break;
    case 41: launcher = &launchers_.RunCompositeFilter; break;
    case 46: launcher = &launchers_.RunPhotoNoiseCleaner; break;
    case 47: launcher = &launchers_.RunTextInput; break;
    default: return;
  }
  // The emptiness test comes first because calling an empty std::function throws. A launcher that
  // returns false changed nothing to record, so no undo step is made.
  if (!*launcher || !(*launcher)()) return;
  // The dialog may have closed the document meanwhile.
  if (app_.Act() == &doc) Record(doc, Index);
}

// ---------------------------------------------------------------- cleaners

void EditCommands::NoiseCleaner(BWork& doc, int32_t Index) {
  // Item 43 marks spots of the current colour in red; the other item cleans a black-and-white
  // image.
  const bool marker = Index == 43;
  const int32_t threshold = NoiseThreshold(platform::Ask().Input(
      u"最大ノイズのしきい値を指定してください",
      marker ? u"ノイズの検出" : u"白黒画像用ノイズクリーナー", u"30"));
  // Leaves before the busy caption is shown. This covers a cancelled prompt, text without a
  // number, and small answers such as 0.4 that round to 0.
  if (threshold == 0) return;
  int32_t count = 0;
  if (marker) {
    BusyOn(u"[選択色のノイズを検出………]");
    count = f_.BBIPaintChoose(doc.b, 5, 0xFF0000, AppConfig.Color & 0xFFFFFF, threshold, 0);
  } else {
    BusyOn(u"[白黒画像用ノイズクリーナー実行中………]");
    count = f_.BBIPaintChoose(doc.b, 5, 0xFFFFFF, 0, threshold, 0);
    // The same run with black and white exchanged, working on the image the first run left. The
    // message reports the sum of both.
    count = WrapAdd(count, f_.BBIPaintChoose(doc.b, 5, 0, 0xFFFFFF, threshold, 0));
  }
  // The busy caption ends before the message box, which would otherwise wait for the user beneath
  // it.
  BusyOff();
  if (count > 0) {
    platform::Ask().Message(DecimalText(count) + (marker ? u"箇所を赤で塗りつぶしました" : u"箇所を塗りつぶしました"),
                            platform::ProgramTitle(), platform::MessageButtons::Ok);
    Record(doc, Index);
  } else {
    platform::Ask().Message(u"塗りつぶし箇所はありませんでした", platform::ProgramTitle(),
                            platform::MessageButtons::Ok);
  }
}

void EditCommands::OtherColorsToBack(BWork& doc, int32_t Index) {
  CtwBBI temp;
  // The copy has to be taken before doc.b is painted with BKColor, because the keying needs the
  // original pixels. temp is then painted with the current colour and laid over the new
  // background.
  temp.CreateBBICopy(doc.b);
  f_.BBIKeying(temp, AppConfig.Color);
  f_.BBIBltNot(temp, temp);
  f_.BBIBltColor(temp, 0, 0, std::nullopt, std::nullopt, static_cast<int32_t>(0xFF000000u), 0,
                 AppConfig.Color);
  f_.BBIBltColor(doc.b, 0, 0, std::nullopt, std::nullopt, static_cast<int32_t>(0xFF000000u), 0,
                 AppConfig.BKColor);
  f_.BBIExpandChooseBlt(doc.b, temp, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt,
                        std::nullopt, 1.0f, true, false, false, false, 1.0f, 0, 0xFFFFFF,
                        static_cast<int32_t>(0xFF000000u), -1, 0, 0);
  Record(doc, Index);
}

void EditCommands::AntiAliasBlackWhite(BWork& doc, int32_t Index) {
  CtwBBI temp, grey;
  temp.CreateBBICopy(doc.b);
  grey.CreateBBI(doc.b.Width(), doc.b.Height(), 0);
  grey.ChooseColor(128, 128, 128, 128);
  // The blur is done as two one-direction passes on the copy, leaving doc.b sharp for the final
  // comparison.
  f_.BBIBltUBlur(temp, temp, 0, 0, 0, 0, 0, 0, 2);
  f_.BBIBltVBlur(temp, temp, 0, 0, 0, 0, 0, 0, 2);
  // Grey sets a floor for the blurred copy, and the minimum then lets doc.b only get darker. A
  // white pixel of 255 with a blurred value of 90 ends at 128, with a blurred value of 200 at 200,
  // while a black pixel stays 0.
  f_.BBIBltMax(temp, grey);
  f_.BBIBltMin(doc.b, temp);
  Record(doc, Index);
}

// ---------------------------------------------------------------- presets

void EditCommands::Preset(BWork& doc, int32_t Index) {
  const PresetRow* preset = FindPreset(Index);
  // Returns before BusyOn, so the caption is never left standing for an unknown index.
  if (preset == nullptr) return;
  BusyOn(u"[" + Caption(EditRows(), Index) + u"を実行中………]");
  std::vector<float> values;
  CtwBBIFunction::MageGetDefaultValue(values);
  // The defaults are fetched anew for each run and overwritten here, so one preset's values can't
  // leak into the next.
  for (const PresetValue& v : preset->values) values[static_cast<size_t>(v.index)] = v.value;
  if (preset->wrapped) WrappedMage(f_, doc.b, values);
  else f_.Mage(doc.b, values);
  BusyOff();
  Record(doc, Index);
}

void EditCommands::AddNoise(BWork& doc, int32_t Index) {
  const int32_t w = doc.b.Width(), h = doc.b.Height();
  CtwBBI noise;
  noise.CreateBBI(w, h, 0);
  // Colour from the generator; alpha the document's, so that the blend
  // leaves every pixel's alpha as it was.
  const std::span<const uint8_t> block = doc.b.Block();
  int16_t xlen = 0;
  // The row length is a 16-bit header field, copied bytewise to avoid an unaligned read. Its use
  // below goes through uint16_t, because a length such as 40000 is held as -25536 and would
  // otherwise step backwards.
  std::memcpy(&xlen, block.data() + kBBIHeadOffset + kBBIPosXLen, sizeof xlen);
  uint8_t* out = noise.GetBBIHandle() + kBBIPictOffset;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = block.data() + kBBIPictOffset + static_cast<size_t>(y) * static_cast<uint16_t>(xlen);
    // The output pointer runs on from row to row without a stride, so it relies on noise having
    // rows of exactly 4 * w bytes; the input restarts from the document's own row length.
    for (int32_t x = 0; x < w; ++x, out += 4, in += 4) {
      // Three draws per pixel, row by row from the left. A replaced Rnd sees them in this order,
      // so changing it changes the picture for a given sequence.
      out[0] = static_cast<uint8_t>(Rnd(0, 255));
      out[1] = static_cast<uint8_t>(Rnd(0, 255));
      out[2] = static_cast<uint8_t>(Rnd(0, 255));
      out[3] = in[3];
    }
  }
  // Blended in at strength 0.1; until this call the document's image has only been read.
  f_.BBIBlt(doc.b, noise, 0, 0, 0, 0, 0, 0, 0.1f);
  Record(doc, Index);
}

}  // namespace tw
