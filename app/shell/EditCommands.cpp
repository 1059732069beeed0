/*
 * Runs the Edit menu's commands on the active document. A static table ties each menu index to a
 * caption and a method; a click looks up the row and calls its method with the document and the
 * index. Most pixel commands take their area from TargetRegion, change the image and finish with
 * Record, which adds the undo step. Copying and pasting share three images: the internal copy with
 * alpha, the colours last placed on the clipboard, and the paste source, which is swapped into its
 * destination instead of copied.
 */
#include "shell/EditCommands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "image/BBIHeader.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "util/ApiLibrary.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {

// The table is static, so the spans and row pointers handed out stay valid. A row with nullptr,
// such as a separator or the selection entries 20 to 22, does nothing when clicked through here.
// The index is also a parameter: Mirror and Rotate tell their variants apart by it, and Record
// finds the undo caption with it, so renumbering a row means changing those methods too.
std::span<const EditCommands::Row> EditCommands::EditRows() {
  static const Row rows[] = {
      {0, u"元に戻す(&Z)", true, u"Ctrl+Z", &EditCommands::UndoOrCancelPaste},
      {1, u"ヒストリー", false, u"", nullptr},
      {9, u"-", true, u"", nullptr},
      {10, u"切り取り(&X)", true, u"Ctrl+X", &EditCommands::Cut},
      {11, u"コピー(&C)", true, u"Ctrl+C", &EditCommands::CopyOnly},
      {12, u"貼り付け(&V)", true, u"Ctrl+V", &EditCommands::Paste},
      {13, u"削除", true, u"Del", &EditCommands::Delete},
      {14, u"サイズを変更して貼り付け [Ctrl+Shift+V]", true, u"", &EditCommands::PasteResized},
      {15, u"選択範囲でトリミング [Ctrl+Shift+X]", true, u"", &EditCommands::Trim},
      {19, u"-", false, u"", nullptr},
      {20, u"すべて選択(&A)", false, u"Ctrl+A", nullptr},
      {21, u"選択範囲を解除(&D)", false, u"Ctrl+D", nullptr},
      {22, u"選択範囲を反転 [Ctrl+Shift+I]", false, u"", nullptr},
      {29, u"-", true, u"", nullptr},
      {30, u"色を反転(&I)", true, u"Ctrl+I", &EditCommands::Invert},
      {31, u"水平反転(&W)", true, u"Ctrl+W", &EditCommands::Mirror},
      {32, u"垂直反転(&H)", true, u"Ctrl+H", &EditCommands::Mirror},
      {33, u"90°回転", true, u"Ctrl+R", &EditCommands::Rotate},
      {34, u"180°回転 [Ctrl+Shift+R]", true, u"", &EditCommands::Rotate},
      {35, u"270°回転 [Shift+R]", true, u"", &EditCommands::Rotate},
      {36, u"塗りつぶし(&G)", true, u"Ctrl+G", &EditCommands::Fill},
      {37, u"枠線を引く [Ctrl+Shift+G]", false, u"", &EditCommands::Frame},
      {39, u"-", true, u"", nullptr},
      {40, u"チャンネルミキサー", true, u"Ctrl+M", &EditCommands::Launch},
      {41, u"複合フィルタ", true, u"Ctrl+F", &EditCommands::Launch},
      {42, u"白黒画像用ノイズクリーナー", true, u"Ctrl+N", &EditCommands::NoiseCleaner},
      {43, u"選択色のノイズを検出 [Ctrl+Shift+N]", false, u"", &EditCommands::NoiseCleaner},
      {44, u"選択色以外をすべて背景色に置き換える [Shift+N]", true, u"",
       &EditCommands::OtherColorsToBack},
      {45, u"白黒画像のアンチエイリアス", true, u"", &EditCommands::AntiAliasBlackWhite},
      {46, u"輪郭を残してぼかす", true, u"Ctrl+E", &EditCommands::Launch},
      {47, u"文字の入力", false, u"Ctrl+T", &EditCommands::Launch},
      {49, u"-", true, u"", nullptr},
      {50, u"差の絶対値と弱ぼかしのフィルタ", true, u"Ctrl+F1", &EditCommands::Preset},
      {51, u"差の絶対値と色相のフィルタ", true, u"Ctrl+F2", &EditCommands::Preset},
      {52, u"差の絶対値と変調のフィルタ", true, u"Ctrl+F3", &EditCommands::Preset},
      {53, u"差の絶対値と強ぼかしのフィルタ", true, u"Ctrl+F4", &EditCommands::Preset},
      {54, u"彩度減少とレベル補正（赤）のフィルタ", false, u"", &EditCommands::Preset},
      {55, u"彩度減少とレベル補正（青）のフィルタ", false, u"", &EditCommands::Preset},
      {56, u"彩度減少とレベル補正（黄）のフィルタ", false, u"", &EditCommands::Preset},
      {57, u"セピアと焼きこみカラーのフィルタ", true, u"Ctrl+F5", &EditCommands::Preset},
      {58, u"黄色カラーフィルタ", true, u"Ctrl+F6", &EditCommands::Preset},
      {59, u"ノイズを加える", true, u"Ctrl+F7", &EditCommands::AddNoise},
      {99, u"-", false, u"", nullptr},
  };
  return rows;
}

namespace {

MenuTable TableOf(std::span<const EditCommands::Row> rows);

// Pixel rows of an image's block: the first pixel and the pitch in pixels.
struct PixelRows {
  const uint8_t* first;
  size_t pitch;
};

// The row length is stored in the block's header in bytes and can exceed what the width alone
// suggests, so callers step by it: 400 bytes give a pitch of 100 pixels. memcpy reads the two
// bytes without asking for alignment. The pointer leads into the image's own block and is good
// only while that block stays in place.
PixelRows RowsOf(const CtwBBI& image) {
  const std::span<const uint8_t> block = image.Block();
  int16_t xlen = 0;
  std::memcpy(&xlen, block.data() + kBBIHeadOffset + kBBIPosXLen, sizeof xlen);
  return {block.data() + kBBIPictOffset, static_cast<size_t>(xlen) / 4};
}

// The title of the message that refuses a paste.
constexpr char16_t kPasteRefusedTitle[] = u"貼り付けできません";

// Whether a new image of w x h (no extra columns) is possible.
bool FitsImage(int64_t w, int64_t h) {
  // Zero and negative sizes fail as well, so a selection without area is turned down before an
  // image is created for it.
  return w >= 1 && h >= 1 && w <= kBBIMaxColumns && h <= kBBIMaxRows;
}

std::unique_ptr<CtwBBI> CopyOf(const CtwBBI& image) {
  auto copy = std::make_unique<CtwBBI>();
  copy->CreateBBICopy(image);
  return copy;
}

}  // namespace

EditCommands::EditCommands(MainWindowPort& app, platform::Clipboard& clipboard,
                           const TheAppCore::Hooks& launchers, CtwBBIFunction& f,
                           RandomSource* random)
    : Rnd(&ApiLibrary::Rnd),
      app_(app),
      clipboard_(clipboard),
      launchers_(launchers),
      f_(f),
      random_(random) {}

EditCommands::~EditCommands() = default;

namespace {

// Copies the visible menu data but not the methods; the table has no click handler until Install
// sets one.
MenuTable TableOf(std::span<const EditCommands::Row> rows) {
  MenuTable table;
  for (const EditCommands::Row& r : rows) table.Items.push_back({r.index, r.caption, r.visible, r.shortcut});
  return table;
}

}  // namespace

MenuTable EditCommands::EditTable() { return TableOf(EditRows()); }
MenuTable EditCommands::MoiraTable() { return TableOf(MoiraRows()); }

// Each handler is set after its table is assigned, because the assignment replaces the whole
// table. The handlers hold this object's address, so it has to outlive any use of the menus.
void EditCommands::Install(MenuTable& edit, MenuTable& moira) {
  edit = EditTable();
  edit.Click = [this](int32_t Index) { z編集_Click(Index); };
  moira = MoiraTable();
  moira.Click = [this](int32_t Index) { zモイラ_Click(Index); };
}

const EditCommands::Row* EditCommands::Find(std::span<const Row> rows, int32_t Index) {
  for (const Row& r : rows)
    if (r.index == Index) return &r;
  return nullptr;
}

// Without an active document, or for a row that has no method, the click is dropped. The index
// goes along to the method, which lets one method serve several rows.
void EditCommands::z編集_Click(int32_t Index) {
  BWork* doc = app_.Act();
  if (doc == nullptr) return;
  const Row* row = Find(EditRows(), Index);
  if (row == nullptr || row->run == nullptr) return;
  (this->*row->run)(*doc, Index);
}

// ---------------------------------------------------------------- frame

EditCommands::Region EditCommands::TargetRegion(const BWork& doc) const {
  Region r;
  const EditingState& e = Editing();
  // A pending paste is not a selection, so commands then work on the whole image. The selection is
  // passed on unclipped: it may reach past the image's edges, and callers that cannot accept that
  // must clip it themselves, as Mirror does.
  if (e.OverlayState == kOverlaySelection) {
    r.left = e.SelectionRect.Left;
    r.top = e.SelectionRect.Top;
    r.width = e.SelectionRect.Width;
    r.height = e.SelectionRect.Height;
    r.selection = true;
  } else {
    r.width = doc.b.Width();
    r.height = doc.b.Height();
  }
  return r;
}

std::u16string EditCommands::Caption(std::span<const Row> rows, int32_t Index) {
  const Row* row = Find(rows, Index);
  return row != nullptr ? row->caption : u"";
}

// Called after the pixels have changed, with an index from the Edit table, whose caption names the
// undo step. An index not found there gives an empty caption.
void EditCommands::Record(BWork& doc, int32_t Index) {
  doc.SetupWork();
  doc.History.SetUndo(Caption(EditRows(), Index), false);
}

// Commands make their early returns before this call, so the busy text is not left standing when
// nothing is done.
void EditCommands::BusyOn(std::u16string_view text) { app_.Busy(text, false); }
void EditCommands::BusyOff() { app_.Busy(u"", true); }

// ---------------------------------------------------------------- undo

void EditCommands::UndoOrCancelPaste(BWork& doc, int32_t) {
  // While a paste is still floating, undo just drops the overlay; the document's pixels and
  // history have not been touched by it yet.
  if (Editing().OverlayState == kOverlayPaste) {
    Editing().OverlayState = kOverlayNone;
    doc.RePaint();
    return;
  }
  doc.History.UndoFlip();
}

// ---------------------------------------------------------------- clipboard

bool EditCommands::Copy(BWork& doc) {
  // False means the selection's size cannot be an image, and Cut and Trim stop on it. A clipboard
  // that refuses to be emptied still counts as success, because the internal copy has been made by
  // then.
  const Region r = TargetRegion(doc);
  // Selection-sized: the part past the image's edge stays blank.
  if (r.selection && !FitsImage(r.width, r.height)) return false;
  if (!clipboard_image_) clipboard_image_ = std::make_unique<CtwBBI>();
  CtwBBI& copy = *clipboard_image_;
  if (r.selection) {
    copy.CreateBBI(r.width, r.height, 0);
    // Clears the pixels and leaves the header in front of them alone. The blit has no source
    // pixels for the part of a selection outside the image, so that part must already hold zeros.
    std::memset(copy.GetBBIHandle() + kBBIPictOffset, 0, copy.Block().size() - kBBIPictOffset);
    f_.BBIBlt(copy, doc.b, 0, 0, r.width, r.height, r.left, r.top);
  } else {
    copy.CreateBBICopy(doc.b);
  }
  // A clipboard that cannot be emptied gets nothing; a later paste then
  // takes the internal copy.
  if (!clipboard_.Clear()) {
    // With no record of placed colours, PasteSource cannot take a foreign picture for this
    // program's own.
    last_clipboard_image_.reset();
    return true;
  }
  const int32_t w = copy.Width(), h = copy.Height();
  const PixelRows rows = RowsOf(copy);
  const auto* first = reinterpret_cast<const uint32_t*>(rows.first);
  clipboard_.Place({first, w, h, rows.pitch});
  // What the clipboard got: the colours, alpha 0.
  if (!last_clipboard_image_) last_clipboard_image_ = std::make_unique<CtwBBI>();
  // Kept apart from the internal copy so that PasteSource can compare what it reads with what was
  // placed, and on a match bring back the version with alpha.
  CtwBBI& last = *last_clipboard_image_;
  last.CreateBBI(w, h, 0);
  auto* out = reinterpret_cast<uint32_t*>(last.GetBBIHandle() + kBBIPictOffset);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = first + static_cast<size_t>(y) * rows.pitch;
    // The pixel 0x80FF0000 is stored as 0x00FF0000. The input is stepped by its pitch, while the
    // output runs on without gaps.
    for (int32_t x = 0; x < w; ++x) *out++ = in[x] & 0x00FFFFFFu;
  }
  return true;
}

// Returns the shared paste image, or nullptr when there is nothing to paste or the user has been
// told why not. The pointer refers to paste_source_, so the next call overwrites what it shows.
const CtwBBI* EditCommands::PasteSource() {
  CtwBBI& source = paste_source_;
  // One read asks the clipboard everything (an empty one reads Empty):
  // its owner is asked once a paste.
  const platform::ClipboardRead read =
      clipboard_.Read([&source](int32_t w, int32_t h) -> uint32_t* {
        // A null answer turns the size down before the paste image is touched.
        if (!FitsImage(w, h)) return nullptr;
        source.CreateBBI(w, h, 0);
        return reinterpret_cast<uint32_t*>(source.GetBBIHandle() + kBBIPictOffset);
      });
  switch (read) {
    case platform::ClipboardRead::Read:
      break;
    // Leaves without the comparison below, since the internal copy already has its alpha.
    case platform::ClipboardRead::Empty:
      // No picture there: the internal copy, if any.
      if (!clipboard_image_) return nullptr;
      source.CreateBBICopy(*clipboard_image_);
      return &source;
    case platform::ClipboardRead::NoAnswer:
      // What the other program holds is unknown: our older copy is not it.
      platform::Ask().Message(u"クリップボードが応答しません", kPasteRefusedTitle,
                              platform::MessageButtons::Ok);
      return nullptr;
    case platform::ClipboardRead::TooLarge:
      platform::Ask().Message(u"クリップボードの画像が大きすぎます\n貼り付けられる画像は幅 " +
                                  DecimalText(kBBIMaxColumns) + u"、高さ " +
                                  DecimalText(kBBIMaxRows) + u" までです",
                              kPasteRefusedTitle, platform::MessageButtons::Ok);
      return nullptr;
    case platform::ClipboardRead::Unreadable:
      platform::Ask().Message(u"クリップボードの画像の読み込みに失敗しました", kPasteRefusedTitle,
                              platform::MessageButtons::Ok);
      return nullptr;
  }
  // Still what this program placed there: take the copy with its alpha.
  if (last_clipboard_image_ && clipboard_image_ &&
      f_.BBICompare(source, *last_clipboard_image_, 1) == 0)
    source.CreateBBICopy(*clipboard_image_);
  return &source;
}

// Call it after PasteSource has returned an image. The swap avoids copying the pixels, but
// afterwards paste_source_ holds the destination's old content, so a pointer from PasteSource no
// longer shows the pasted picture.
void EditCommands::TakePasteSource(CtwBBI& into) {
  // The replaced pixels stay as the next paste's storage.
  std::swap(into, paste_source_);
}

// The image is unchanged, so no undo step is recorded.
void EditCommands::CopyOnly(BWork& doc, int32_t) { Copy(doc); }

// A refused copy leaves the pixels in place. Delete gets Cut's own index, so the undo step carries
// the caption of Cut.
void EditCommands::Cut(BWork& doc, int32_t Index) {
  if (!Copy(doc)) return;
  Delete(doc, Index);
}

void EditCommands::Delete(BWork& doc, int32_t Index) {
  const Region r = TargetRegion(doc);
  BusyOn(u"[切り取り………]");
  // Erasing means painting with the background colour; without a selection that covers the whole
  // image.
  f_.BBIBltColor(doc.b, r.left, r.top, r.width, r.height, 0, 0, AppConfig.BKColor);
  BusyOff();
  Record(doc, Index);
}

// Nothing is recorded here: the picture floats as an overlay and the document's own pixels stay as
// they are.
void EditCommands::Paste(BWork& doc, int32_t) {
  const CtwBBI* source = PasteSource();
  if (!source) return;
  app_.SetTool(2);
  EditingState& e = Editing();
  e.OverlayState = kOverlayPaste;
  // The size has to be read before TakePasteSource swaps other pixels in behind source.
  e.SelectionRect.Create(0, 0, source->Width(), source->Height());
  // Scrolled out to the left or top: at the visible part's corner.
  const double scale = doc.Zoom() / 100.0;
  // Converts screen pixels to image pixels: at 200% zoom, tx = -150 puts the left edge at image
  // column 75.
  if (doc.tx() < 0) e.SelectionRect.Left = NearestInt(-doc.tx() / scale);
  if (doc.ty() < 0) e.SelectionRect.Top = NearestInt(-doc.ty() / scale);
  TakePasteSource(e.PasteImage);
  doc.RePaint();
}

void EditCommands::PasteResized(BWork& doc, int32_t Index) {
  if (PasteSource() == nullptr) return;
  // The pasted image becomes the document's image, so the document takes on its size. When
  // PasteSource returns nothing, the document keeps its pixels.
  TakePasteSource(doc.b);
  Record(doc, Index);
}

// Cropping is a copy followed by a paste over the whole document, so it also replaces what the
// clipboard held. Without a selection, Copy takes the full image.
void EditCommands::Trim(BWork& doc, int32_t Index) {
  if (!Copy(doc)) return;
  if (PasteSource() == nullptr) return;
  TakePasteSource(doc.b);
  // The selection was measured on the image before cropping and no longer fits its coordinates.
  Editing().OverlayState = kOverlayNone;
  Record(doc, Index);
}

// ---------------------------------------------------------------- image

void EditCommands::Invert(BWork& doc, int32_t Index) {
  const Region r = TargetRegion(doc);
  if (r.selection && !FitsImage(r.width, r.height)) return;
  BusyOn(u"[色反転………]");
  if (r.selection) {
    // The selection is inverted in a cut-out of its own size, so the same colour call without
    // extents serves both cases; the cut-out is then written back.
    CtwBBI temp;
    temp.CreateBBI(r.width, r.height, 0);
    f_.BBIBlt(temp, doc.b, 0, 0, r.width, r.height, r.left, r.top);
    f_.BBIBltColor(temp, 0, 0, std::nullopt, std::nullopt, -1, 0xFFFFFF, 0);
    f_.BBIBlt(doc.b, temp, r.left, r.top, r.width, r.height, 0, 0);
  } else {
    f_.BBIBltColor(doc.b, 0, 0, std::nullopt, std::nullopt, -1, 0xFFFFFF, 0);
  }
  BusyOff();
  Record(doc, Index);
}

void EditCommands::Mirror(BWork& doc, int32_t Index) {
  const bool vertical = Index == 32;
  Region r = TargetRegion(doc);
  if (r.selection) {
    // Only the part of the selection on the image turns.
    const int64_t x0 = std::max<int64_t>(r.left, 0), y0 = std::max<int64_t>(r.top, 0);
    // Added in 64 bits so that a far-off selection cannot overflow. With left = -10, width = 50
    // and a 100-pixel image the range is 0 to 40. Without clipping, the blank part outside the
    // image would be mirrored into it.
    const int64_t x1 = std::min<int64_t>(int64_t{r.left} + r.width, doc.b.Width());
    const int64_t y1 = std::min<int64_t>(int64_t{r.top} + r.height, doc.b.Height());
    // A selection wholly off the image changes nothing and records no undo step.
    if (x1 <= x0 || y1 <= y0) return;
    r.left = static_cast<int32_t>(x0);
    r.top = static_cast<int32_t>(y0);
    r.width = static_cast<int32_t>(x1 - x0);
    r.height = static_cast<int32_t>(y1 - y0);
  }
  BusyOn(vertical ? u"[垂直反転………]" : u"[水平反転………]");
  if (r.selection) {
    CtwBBI temp;
    temp.CreateBBI(r.width, r.height, 0);
    f_.BBIBlt(temp, doc.b, 0, 0, r.width, r.height, r.left, r.top);
    if (vertical) f_.BBIVMirror(temp);
    else f_.BBIMirror(temp);
    f_.BBIBlt(doc.b, temp, r.left, r.top, r.width, r.height, 0, 0);
  } else if (vertical) {
    f_.BBIVMirror(doc.b);
  } else {
    f_.BBIMirror(doc.b);
  }
  BusyOff();
  Record(doc, Index);
}

// Turns the whole image, even when there is a selection.
void EditCommands::Rotate(BWork& doc, int32_t Index) {
  const int32_t w = doc.b.Width(), h = doc.b.Height();
  if (Index == 34) {
    BusyOn(u"[１８０°回転………]");
    // A half turn keeps the size, so the result goes straight into the document; the copy is
    // needed because the source would otherwise be overwritten while it is read.
    const std::unique_ptr<CtwBBI> temp = CopyOf(doc.b);
    f_.BBIRotation(doc.b, *temp, 1);
  } else {
    // The height becomes the width: beyond the width limit nothing turns.
    if (!FitsImage(h, w)) return;
    BusyOn(Index == 33 ? u"[９０°回転………]" : u"[２７０°回転………]");
    CtwBBI turned;
    // Width and height change places: a 300 x 200 image turns into one of 200 x 300.
    turned.CreateBBI(h, w, 0);
    // The last argument selects the turn: 0 for 90 degrees, 1 for 180 and 2 for 270.
    f_.BBIRotation(turned, doc.b, Index == 33 ? 0 : 2);
    doc.b.CreateBBICopy(turned);
  }
  BusyOff();
  Record(doc, Index);
}

void EditCommands::Fill(BWork& doc, int32_t Index) {
  const Region r = TargetRegion(doc);
  // Works like Delete, but with the drawing colour in place of the background colour.
  f_.BBIBltColor(doc.b, r.left, r.top, r.width, r.height, 0, 0, AppConfig.Color);
  Record(doc, Index);
}

// Without a selection the line follows the border of the whole image.
void EditCommands::Frame(BWork& doc, int32_t Index) {
  const Region r = TargetRegion(doc);
  f_.fxOutLine(doc.b, r.left, r.top, r.width, r.height, AppConfig.Color);
  Record(doc, Index);
}

}  // namespace tw
