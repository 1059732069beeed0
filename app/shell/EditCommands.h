// The Edit and Moira menus of the main window: their item tables and
// handlers. Every Edit command runs on the active document's image inside
// one frame (nothing without a document; the selection or the whole
// image; busy caption; one undo step named after the item's caption);
// the clipboard commands keep the internal copy with its alpha and the
// picture the last copy placed on the system clipboard. The filter
// commands are in EditFilters.cpp, the Moira menu in MoiraCommands.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "documents/MainWindowPort.h"
#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "platform/clipboard.h"
#include "shell/MenuTable.h"
#include "shell/TheAppCore.h"

namespace tw {

class BWork;
class RandomSource;

class EditCommands {
 public:
  // app, clipboard, the filter-dialog launchers of the Edit items (read at
  // each call; empty ones do nothing), operations object and random
  // source are kept, not owned; random nullptr takes the general
  // generator in use at each draw.
  EditCommands(MainWindowPort& app, platform::Clipboard& clipboard,
               const TheAppCore::Hooks& launchers, CtwBBIFunction& f,
               RandomSource* random = nullptr);
  ~EditCommands();
  EditCommands(const EditCommands&) = delete;
  EditCommands& operator=(const EditCommands&) = delete;

  // One row of a menu: index, caption, visibility, shortcut text and the
  // command (nullptr: nothing).
  struct Row {
    int32_t index;
    const char16_t* caption;
    bool visible;
    const char16_t* shortcut;
    void (EditCommands::*run)(BWork& doc, int32_t Index);
  };
  static std::span<const Row> EditRows();
  static std::span<const Row> MoiraRows();

  // Fills the two item tables and binds their handlers to this object.
  void Install(MenuTable& edit, MenuTable& moira);
  static MenuTable EditTable();
  static MenuTable MoiraTable();

  void z編集_Click(int32_t Index);
  void zモイラ_Click(int32_t Index);

  // CApi.Rnd for the added noise (min..max inclusive); tests replace it.
  std::function<int32_t(int32_t min, int32_t max)> Rnd;

  // Internal copy of the last cut, copy or trim (with alpha); nothing
  // before the first.
  const CtwBBI* ClipboardImage() const { return clipboard_image_.get(); }
  // The picture the last copy placed on the system clipboard, as the
  // clipboard keeps it; nothing when that transfer failed.
  const CtwBBI* LastClipboardImage() const { return last_clipboard_image_.get(); }

 private:
  struct Region {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool selection = false;
  };

  static const Row* Find(std::span<const Row> rows, int32_t Index);
  static std::u16string Caption(std::span<const Row> rows, int32_t Index);
  Region TargetRegion(const BWork& doc) const;
  // SetupWork and the undo step named after the Edit item's caption.
  void Record(BWork& doc, int32_t Index);
  void BusyOn(std::u16string_view text);
  void BusyOff();

  // Undo and clipboard. Copy is false when the selection is too large
  // for an image (nothing done).
  void UndoOrCancelPaste(BWork& doc, int32_t Index);
  bool Copy(BWork& doc);
  // The picture a paste takes (kept in paste_source_), or nothing; a
  // clipboard picture refused (too large, unreadable) is told in a
  // message box.
  const CtwBBI* PasteSource();
  // into takes the paste source's pixels; the source keeps into's old
  // block as storage for the next read.
  void TakePasteSource(CtwBBI& into);
  void CopyOnly(BWork& doc, int32_t Index);
  void Cut(BWork& doc, int32_t Index);
  void Paste(BWork& doc, int32_t Index);
  void Delete(BWork& doc, int32_t Index);
  void PasteResized(BWork& doc, int32_t Index);
  void Trim(BWork& doc, int32_t Index);

  // Inversion, flips, rotations, fill and frame.
  void Invert(BWork& doc, int32_t Index);
  void Mirror(BWork& doc, int32_t Index);
  void Rotate(BWork& doc, int32_t Index);
  void Fill(BWork& doc, int32_t Index);
  void Frame(BWork& doc, int32_t Index);

  // Filter dialogs, cleaners, presets and noise.
  void Launch(BWork& doc, int32_t Index);
  void NoiseCleaner(BWork& doc, int32_t Index);
  void OtherColorsToBack(BWork& doc, int32_t Index);
  void AntiAliasBlackWhite(BWork& doc, int32_t Index);
  void Preset(BWork& doc, int32_t Index);
  void AddNoise(BWork& doc, int32_t Index);

  // Moira commands.
  void MoiraRun(BWork& doc, int32_t Index);

  MainWindowPort& app_;
  platform::Clipboard& clipboard_;
  const TheAppCore::Hooks& launchers_;
  CtwBBIFunction& f_;
  RandomSource* random_;
  std::unique_ptr<CtwBBI> clipboard_image_, last_clipboard_image_;
  CtwBBI paste_source_;
};

// The threshold an answer of the noise prompts gives: the text's leading
// number, written back to text and read as a whole number (halves to
// even), saturated to 32 bits. 0 for no answer or no leading number.
int32_t NoiseThreshold(const std::optional<std::u16string>& answer);

// The margins of the wrapped presets: 50 before and 10 after a side of
// the given length, or the room left under limit split 5 : 1.
struct WrapMargins {
  int32_t before = 50, after = 10;
};
WrapMargins WrapMarginsFor(int32_t side, int32_t limit);

// The image as a tile in a work image with the margins on every side
// (nine copies, clipped), and the centre copied back.
struct WrapWork {
  CtwBBI work;
  WrapMargins x, y;
};
void MakeWrapWork(CtwBBIFunction& f, const CtwBBI& image, WrapWork& out);
void TakeWrapCentre(CtwBBIFunction& f, CtwBBI& image, const WrapWork& from);

// The wrapped run of a preset: Mage twice on the tiled work image.
void WrappedMage(CtwBBIFunction& f, CtwBBI& image, std::span<const float> values);

}  // namespace tw
