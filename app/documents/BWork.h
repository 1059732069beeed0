// One open image document: its image, its window frame, its zoom and view
// offset, the mouse stroke in progress, its undo list and the undo storage
// that keeps the pixels of each step, and its file controller with the
// load, save and backup handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/CHistory.h"
#include "documents/ToolContainer.h"
#include "documents/howDialog.h"
#include "image/CtwBBI.h"
#include "util/CRect.h"

namespace tw {

class BWork;

// The tool dispatcher the documents call; the tools install it.
class ToolDispatch {
 public:
  virtual ~ToolDispatch() = default;
  // Phase 0: a left-button mouse event; 4: the tool preview of a repaint.
  virtual void ApplyTool(BWork& document, int32_t phase) = 0;
  // After the right-button action, on every right-button event.
  virtual void ApplyToolRightButton(BWork& document) = 0;
};
// Installs the dispatcher (not owned); nullptr leaves the documents
// without tools.
void SetToolDispatch(ToolDispatch* dispatch);
ToolDispatch* InstalledToolDispatch();

// One undo storage slot.
struct HistorySlot {
  // The whole image (full slot) or the region's pixels after the step.
  // The saved state may share a full slot's image: it is written only
  // while the slot holds it alone.
  std::shared_ptr<CtwBBI> Image;
  // The stored region, in image pixels (region slots).
  CRect Region;
  bool Full = false;
  // Larger is newer; -1 freed; 0 never used.
  int64_t Serial = 0;
};

// Modifier bits of the mouse word.
inline constexpr int32_t kModShift = 1;
inline constexpr int32_t kModCtrl = 2;
inline constexpr int32_t kModAlt = 4;
inline constexpr int32_t kModSpace = 8;

// Mouse buttons.
inline constexpr int32_t kButtonLeft = 1;
inline constexpr int32_t kButtonRight = 2;
inline constexpr int32_t kButtonMiddle = 4;

class BWork {
 public:
  BWork();
  ~BWork();
  BWork(const BWork&) = delete;
  BWork& operator=(const BWork&) = delete;

  // ---- Public variables ----
  int32_t initw = 0;
  int32_t inith = 0;
  CtwBBI b;
  ToolContainer ct;
  int32_t ItemKey = 0;
  int32_t ItemPri = 0;
  int32_t m_DocumentBits = 24;
  // Pointer in image pixels at the latest mouse event.
  int32_t mx = 0;
  int32_t my = 0;
  // Modifier word of the latest event (Shift 1, Ctrl 2, Alt 4, Space 8).
  int32_t mS = 0;
  // Button of the stroke: 1 left, 2 right, 4 middle; 0 before any press.
  int32_t mB = 0;
  // Modifier word at the stroke's press.
  int32_t mT = 0;
  // Mouse phase: 0 idle, 1 press, 2.. drag, negative at the release.
  int32_t mL = 0;
  howDialog Dialog;
  CHistory History;

  // ---- Window ----
  // Sizes and places the frame, then activates the document.
  void Show();
  // Close request at shutdown: False when the user cancelled.
  bool Hide();
  // The frame's flags, once a frame.
  void Poll();

  // ---- Activation ----
  void Active();
  void DisActive();
  bool IsActive() const { return is_active_; }

  // ---- Backups ----
  // "MyDocument" as FolderName means the user's documents folder. True
  // when a file was written; an existing file is never replaced without
  // the user's word.
  bool CreateBackup(bool ShowInputBox, const std::u16string& FolderName);
  // The backup a close signal writes: a new bitmap, under the same names,
  // in the first of folders that takes it, without a question. Unchanged,
  // nothing written, when the pixels are those of the last such backup;
  // Failed, after the failed-write box, when no folder takes it.
  enum class EmergencyBackup { Written, Unchanged, Failed };
  EmergencyBackup CreateEmergencyBackup(const std::vector<std::u16string>& folders);
  // A 32-bit bitmap whose alpha keys out the colour of pixel (0, 0).
  bool CreateAntiAreas(bool ShowInputBox, const std::u16string& FolderName);
  // The bitmap depth a save or backup of the image takes: 1, 8, 24 or 32.
  int32_t BitmapDepth();
  // The image as last created, loaded or saved. It shares the pixels of
  // the undo step that held the same image then (or of the base that
  // step folded into) until either would change.
  const CtwBBI& SavedImage() const { return *saved_image_; }
  const std::shared_ptr<CtwBBI>& SavedImageBlock() const { return saved_image_; }

  // ---- View and repaint ----
  void SetupWork();
  void SetupView();
  void RePaint();
  void RePaintView();
  // Repaints the image rectangle Dirt, which becomes the aligned rectangle
  // trimmed to the image.
  void RePaintRgn(CRect& Dirt);
  void BltToClient(CtwBBI& bbi);
  void CreateComposeBBI();
  int32_t Zoom() const { return zoom_; }
  void SetZoom(int32_t value);
  float CX() const { return cx_; }
  void SetCX(float value);
  float CY() const { return cy_; }
  void SetCY(float value);
  // Zoomed image size and its top-left corner in the client.
  int32_t tw() const;
  int32_t th() const;
  int32_t tx() const;
  int32_t ty() const;

  // ---- Mouse road ----
  void DoEfects();
  void Spoit();
  void Hand();
  // -1 the default pointer, 0..3 a custom pointer; other values nothing.
  void SetMousePointer(int32_t Index);

  // ---- Undo storage ----
  // The slot after / before Index in storage order, or -1.
  int32_t NextHistory(int32_t Index) const;
  int32_t BackHistory(int32_t Index) const;
  const std::vector<HistorySlot>& HistorySlots() const { return slots_; }
  const CtwBBI& BaseImage() const { return *base_image_; }
  const std::shared_ptr<CtwBBI>& BaseImageBlock() const { return base_image_; }
  int64_t SlotSerial() const { return slot_serial_; }

  // The frame's client area, where the document draws.
  platform::PictureBox* Client() const { return client_; }

 private:
  void HistoryOperate(int32_t slot, int32_t operation, const CRect* Dirt);
  void StoreSlot(HistorySlot& s, const CRect* Dirt);
  void FoldSlot(HistorySlot& s);
  void RestoreSlot(int32_t k);

  void ClientMouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void ClientMouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void ClientMouseUp(int16_t Button, int16_t Shift, float X, float Y);
  int32_t ModifierWord(int16_t Shift) const;
  void StepMousePhase();
  void MapMouseToImage(float X, float Y);
  void LeftAction();

  // Handlers of the file controller.
  void BindDialog();
  void DialogALTTest(bool& ALT);
  void DialogALTClear();
  void DialogInitData();
  void DialogRename();
  void DialogLoadDataTest(const std::u16string& Filename, bool& ResultFail);
  void DialogSaveDataTest(const std::u16string& Filename, bool& ResultFail);
  void DialogSaveNameTest(const std::u16string& Filename, bool& ResultFail);
  bool SaveWithAlphaWarning();
  bool AlphaToKeep();

  int32_t GetClientWidth() const;
  int32_t GetClientHeight() const;
  double GetScrollRangeX() const;
  double GetScrollRangeY() const;
  int32_t GetZoomedWidth(const CRect& r) const;
  int32_t GetZoomedHeight(const CRect& r) const;
  int32_t GetClientX(const CRect& r) const;
  int32_t GetClientY(const CRect& r) const;
  void DashedXorBox();

  bool is_active_ = false;
  platform::PictureBox* client_ = nullptr;
  int32_t client_listener_ = 0;
  int32_t zoom_ = 100;
  float cx_ = 0;
  float cy_ = 0;
  std::vector<HistorySlot> slots_;
  // Shared images are never written: a writer takes a copy first.
  std::shared_ptr<CtwBBI> base_image_ = std::make_shared<CtwBBI>();
  int64_t slot_serial_ = 0;
  CtwBBI reduced_view_;
  std::shared_ptr<CtwBBI> saved_image_ = std::make_shared<CtwBBI>();
  // Digest of the pixels (and depth) of the last close-signal backup.
  std::optional<uint64_t> emergency_digest_;
  float pan_cx_ = 0, pan_cy_ = 0, pan_mouse_x_ = 0, pan_mouse_y_ = 0;
};

}  // namespace tw
