/*
 * Runs a filter dialog on a private copy of the active document's image and writes the result back
 * only on confirmation. The four launchers share one run, and a small table per dialog kind gives
 * the busy caption and how much is copied back. The dialog is loaded and given its data under the
 * caption, shown after the caption has ended, and destroyed before the window is tidied up. The
 * returned bool tells the caller whether the image was written.
 */
#include "shell/FilterLaunchers.h"

#include <string_view>
#include <utility>

#include "documents/BWork.h"
#include "documents/EditingState.h"
#include "documents/MainWindowPort.h"
#include "image/CtwBBIFunction.h"

namespace tw {

namespace {

enum class CopyBack { WholeImage, SelectionOrWhole };

struct LauncherRow {
  // Empty: no busy caption.
  std::u16string_view busy;
  CopyBack copy;
};

// The rows are static because a reference to one is returned.
const LauncherRow& RowOf(FilterDialogKind kind) {
  static const LauncherRow kMixer{u"[チャンネルミキサー起動中………]", CopyBack::WholeImage};
  static const LauncherRow kComposite{u"[複合フィルタ起動中………]", CopyBack::SelectionOrWhole};
  static const LauncherRow kCleaner{u"[写真画像用ノイズクリーナー起動中………]",
                                     CopyBack::SelectionOrWhole};
  static const LauncherRow kText{u"", CopyBack::WholeImage};
  switch (kind) {
    case FilterDialogKind::ChannelMixer: return kMixer;
    case FilterDialogKind::CompositeFilter: return kComposite;
    case FilterDialogKind::PhotoNoiseCleaner: return kCleaner;
    case FilterDialogKind::TextInput: break;
  }
  return kText;
}

}  // namespace

FilterLaunchers::FilterLaunchers(MainWindowPort& app, FilterDialogSeam seam)
    : app_(app), seam_(std::move(seam)) {}

void FilterLaunchers::Install(TheAppCore::Hooks& hooks) {
  // Each hook captures this object, so it has to outlive the hooks or they must be replaced first.
  hooks.RunChannelMixer = [this] { return RunChannelMixer(); };
  hooks.RunCompositeFilter = [this] { return RunCompositeFilter(); };
  hooks.RunPhotoNoiseCleaner = [this] { return RunPhotoNoiseCleaner(); };
  hooks.RunTextInput = [this] { return RunTextInput(); };
}

bool FilterLaunchers::Run(FilterDialogKind kind) {
  BWork* document = app_.Act();
  if (document == nullptr || !seam_.Load) return false;
  const LauncherRow& row = RowOf(kind);
  const bool busy = !row.busy.empty();
  if (busy) app_.Busy(row.busy, false);
  // Declared before the dialog, so it is destroyed after it; the dialog was handed this image by
  // HandOver.
  CtwBBI work;
  work.CreateBBICopy(document->b);
  std::unique_ptr<LaunchedFilterDialog> dialog = seam_.Load(kind);
  if (dialog) dialog->HandOver(work, *document);
  // Ends the caption even when no dialog could be loaded, so the early return below leaves none
  // behind.
  if (busy) app_.Busy(u"", true);
  if (!dialog) return false;
  dialog->ShowModal();
  bool copied = false;
  if (dialog->isOK()) {
    // Looked up after the dialog closes, so the selection as it stands then decides the area.
    const EditingState& editing = Editing();
    if (row.copy == CopyBack::WholeImage) {
      document->b.CreateBBICopy(work);
    } else if (editing.OverlayState == kOverlaySelection) {
      const CRect& r = editing.SelectionRect;
      // Source and target use the same corner, since work covers the whole image and not just the
      // selection.
      BBIFunction().BBIBlt(document->b, work, r.Left, r.Top, r.Width, r.Height, r.Left, r.Top);
    } else {
      BBIFunction().BBIBlt(document->b, work, 0, 0, 0, 0, 0, 0);
    }
    copied = true;
  }
  dialog.reset();
  if (seam_.AfterDialog) seam_.AfterDialog();
  return copied;
}

}  // namespace tw
