// The editing state the documents, the tools, the main window and the
// dialogs share: what the active document shows over its image, the
// selection rectangle, the floating paste image and the per-frame pan
// flag. One process-wide record, made on first use.
#pragma once

#include <cstdint>

#include "image/CtwBBI.h"
#include "util/CRect.h"

namespace tw {

// Values of OverlayState.
inline constexpr int32_t kOverlayNone = 0;
inline constexpr int32_t kOverlaySelecting = 1;
inline constexpr int32_t kOverlaySelection = 2;
inline constexpr int32_t kOverlayPaste = 3;
inline constexpr int32_t kOverlayPreview = 4;

struct EditingState {
  // 0 nothing, 1 a selection being dragged, 2 a selection, 3 a floating
  // paste at the selection's top-left corner, 4 a tool preview.
  int32_t OverlayState = kOverlayNone;
  // In image pixels: the selection, the paste's place, the line's box.
  CRect SelectionRect;
  // The floating paste image.
  CtwBBI PasteImage;
  // Set by a document's pan; the main loop clears it after every pass,
  // so views pan at most once per frame.
  int32_t PanFlag = 0;
};

EditingState& Editing();

}  // namespace tw
