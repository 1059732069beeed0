// The Moira menu: pattern tones, noise removers, automatic levels and
// bit-depth reductions on the whole image, one undo step for every row.
#include <cstring>

#include "documents/BWork.h"
#include "image/BBIHeader.h"
#include "shell/EditCommands.h"
#include "shell/mdMiraTone.h"
#include "util/numbers.h"

namespace tw {

// Indices 0 to 4 and 10 to 17 are the numbers MoiraRun switches on, so a new row needs a matching
// case there. The array is static because the returned span only points at it.
std::span<const EditCommands::Row> EditCommands::MoiraRows() {
  static const Row rows[] = {
      {0, u"モイラ No.01", false, u"", &EditCommands::MoiraRun},
      {1, u"モイラ No.02", false, u"", &EditCommands::MoiraRun},
      {2, u"モイラ No.03", false, u"", &EditCommands::MoiraRun},
      {3, u"モイラ No.04", false, u"", &EditCommands::MoiraRun},
      {4, u"モイラ No.05", false, u"", &EditCommands::MoiraRun},
      {10, u"カラーノイズ除去", false, u"", &EditCommands::MoiraRun},
      {11, u"コントラストノイズ除去", false, u"", &EditCommands::MoiraRun},
      {12, u"自動レベル補正", true, u"Ctrl+F8", &EditCommands::MoiraRun},
      {13, u"写真自動補正", false, u"", &EditCommands::MoiraRun},
      {14, u"-", false, u"", &EditCommands::MoiraRun},
      {15, u"ビットを減少444", false, u"", &EditCommands::MoiraRun},
      {16, u"ビットを減少444 ptn", false, u"", &EditCommands::MoiraRun},
      {17, u"ビットを減少555 ptn", false, u"", &EditCommands::MoiraRun},
  };
  return rows;
}

// The row is looked up before anything runs, so an index without a row changes nothing and adds no
// undo step. The step is recorded after the image has changed and takes the row's caption as its
// name.
void EditCommands::zモイラ_Click(int32_t Index) {
  BWork* doc = app_.Act();
  if (doc == nullptr) return;
  const Row* row = Find(MoiraRows(), Index);
  if (row == nullptr) return;
  (this->*row->run)(*doc, Index);
  doc->SetupWork();
  doc->History.SetUndo(row->caption, false);
}

// Works on the document's image in place and records no undo itself; that is left to the caller.
void EditCommands::MoiraRun(BWork& doc, int32_t Index) {
  CtwBBI& b = doc.b;
  RandomSource& rnd = random_ != nullptr ? *random_ : GeneralRandom();
  const bool busy = Index >= 10 && Index <= 13;
  if (busy) BusyOn(u"[" + Caption(MoiraRows(), Index) + u"を実行中・・・]");
  switch (Index) {
    case 0: mdMiraTone::DrawTone1(b, f_); break;
    case 1: mdMiraTone::DrawTone2(b, f_, rnd); break;
    case 2: mdMiraTone::DrawTone3(b, f_, rnd); break;
    case 3: mdMiraTone::DrawTone4(b, f_, rnd); break;
    case 4: mdMiraTone::DrawTone5(b, f_, rnd); break;
    case 10: f_.AntiColorNoise(b, 20, 1.0f); break;
    case 11: f_.AntiContrastNoise(b, 8, 0.1f); break;
    case 12: {
      // Both amounts grow with the image area, a thirtieth and a 1200th of the pixels: 600 x 400
      // gives 8000 and 200. Doubles keep the division from truncating before the multiplication.
      const double w = b.Width(), h = b.Height();
      f_.BBIAutoLevelWB(b, NearestInt(w / 30 * h));
      f_.BBIAutoLevelRGB(b, NearestInt(w / 1200 * h));
      break;
    }
    case 13:
      f_.BBIExpandChooseBlt(b, b, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt, std::nullopt,
                            1.0f, false, false, false, false, 1.08f, 0, 0xFFFFFF, 0, -1, 0, 0);
      f_.AntiColorNoise(b, std::nullopt, 0.4f);
      f_.AntiContrastNoise(b, 8, 0.1f);
      f_.BBIAutoLevelWB(b, 50);
      break;
    case 15: {
      // Blue, green and red of every 4 bytes from the first pixel on.
      uint8_t* block = b.GetBBIHandle();
      const size_t size = b.Block().size();
      // The bound i + 3 keeps the loop to whole pixels. The mask clears the low four bits, so 0xAB
      // becomes 0xA0; the fourth byte stays as it was.
      for (size_t i = kBBIPictOffset; i + 3 < size; i += 4) {
        block[i] &= 0xF0;
        block[i + 1] &= 0xF0;
        block[i + 2] &= 0xF0;
      }
      break;
    }
    case 16: f_.BBIColorCutDown4444(b); break;
    case 17: f_.BBIColorCutDown1555(b); break;
    default: break;
  }
  if (busy) BusyOff();
}

}  // namespace tw
