// One floating tool window of the editor, bound to an item key that
// decides its title, size rules, drawing and mouse answers: colour bars
// (10), colour palette (11), tools (12), gradation palette (13), brush
// size (14), history (15), real-size view (16), tool grid (17), file
// viewer (20), animation (30) and a bare frame (31). The window draws into
// its frame's client picture box and keeps its place, size and data in
// the settings record of its key.
//
// One table in BItem.cpp lists every key with its frame (title, size,
// toolbox strip), the message bit that repaints it and the members that
// design, draw and answer it; the members of each key live in their own
// source file:
//   BItem.cpp          the key table, frame, persistence, poll, mouse
//                      phases and dispatch, view geometry, panning, pointers
//   BItemColor.cpp     keys 10 and 11 (with the palette files)
//   BItemTools.cpp     keys 12, 13 and 14
//   BItemHistory.cpp   key 15
//   BItemRealSize.cpp  key 16
//   BItemViewer.cpp    key 20
// Keys 17 and 30 are empty frames and 31 a bare one: rows of the table
// alone.
#pragma once

#include <cstdint>
#include <string>

#include "documents/AppConfig.h"
#include "documents/ToolContainer.h"
#include "image/CtwBBI.h"
#include "platform/picture_box.h"

namespace tw {

// Item keys beside those of the settings record (kItemColor ... kItemFileViewer;
// 31, kItemMoira, is a bare frame without design).
inline constexpr int32_t kItemAnimation = 30;

// Key 12: whether tool `number` has a name in the tool table, and the
// origin of its 32 x 32 cell in the main window's tool icon image. The tool
// table installs it; until then (or with nullptr) no tool has a name.
using ToolIconSource = bool (*)(int32_t number, int32_t& iconX, int32_t& iconY);
void SetToolIconSource(ToolIconSource source);

class BWork;

class BItem {
 public:
  // Makes the frame on the main window's form, binds the client and the
  // toolbox and reads the client's face colour.
  BItem();
  // UnConnect, then drops the boxes, the frame and the image.
  ~BItem();
  BItem(const BItem&) = delete;
  BItem& operator=(const BItem&) = delete;

  // ---- Public variables ----
  ToolContainer ct;
  // The window's own image (made 1 x 1 on first use, see Image()).
  CtwBBI g;

  // ---- Frame ----
  void Connect(int32_t key);
  // Writes place, size, visibility and key into the key's settings record.
  void UnConnect();
  // Designs, places and shows the frame of the key.
  void Show();
  // The per-frame step with the frame's tool-window message word.
  void Poll(int32_t msg);
  // Whether a message word asks the window of this key to repaint (bit 1
  // colour bars, 2 tools, 4 brush size, 8 history, 32 real-size view).
  bool RepaintOnMessage(int32_t msg) const;
  // Draws the client of the key while the frame is visible.
  void Paint();
  // Answers the mouse by key.
  void DoEfects();

  // ---- Per key: drawing (Setup...) and mouse (Do...) ----
  void SetupColor();         // 10
  void SetupColorPalette();  // 11
  void SetupToolPalette();   // 12
  void SetupEdit();          // 13
  void SetupBlushSize();     // 14
  void SetupHistory();       // 15
  void SetupView();          // 16
  void SetupFileViewer();    // 20
  void DoColor(int32_t flopM);
  void DoColorPalette();
  void DoTools();
  void DoEdit();
  void DoBrushSize();
  // Key 14: the 5 x 3 sheet of brush-size cells in g, made by Show.
  void BuildBrushSheet();
  void DoHistory();
  // Eyedroppers of the real-size view (document) and the viewer (g).
  void Spoit(int32_t flopM);
  void SpoitB(int32_t flopM);

  // ---- View of keys 16 and 20 ----
  // Pans by the screen pointer (press 1, drag > 1, release or idle <= 0).
  void Hand(int32_t flopM);
  // -1 default; 0 hand, 1 eyedropper, 2 and 3 the other pointers.
  void SetMousePointer(int32_t Index);
  // A stored 0 reads as 100.
  float Zoom() const;
  void SetZoom(float value);
  float CX() const { return cx_; }
  float CY() const { return cy_; }
  // Clamped to -1..1.
  void SetCX(float value);
  void SetCY(float value);
  void Sample() {}

  // ---- State, readable by the main window and tests ----
  int32_t Key = 0;
  // Background colour of the drawn windows, 0xRRGGBB.
  int32_t FaceColor = 0;
  // Pointer of the last mouse event in item image coordinates.
  int32_t mx = 0;
  int32_t my = 0;
  // Modifier word of the last left press (Shift 1, Ctrl 2, Alt 4, Space 8).
  int32_t mS = 0;
  // Mouse phases of the left, right and middle button.
  int32_t mL = 0;
  int32_t mR = 0;
  int32_t mM = 0;
  // The viewer's file; also the path chosen in the palette's dialogs.
  std::u16string FilePath;
  platform::PictureBox* Client = nullptr;
  platform::PictureBox* ToolBox = nullptr;
  // Work images of the real-size view.
  CtwBBI ViewImage, KeyedImage, HalfImage;
  // Bar being dragged in the colour bars (0..3).
  int32_t ColorBar = 0;
  // Gradation pick in progress and its overlay.
  int32_t Picking = 0;
  CtwBBI MarkerImage;
  // Panning start state and the time of the last pan step.
  float PanCX = 0, PanCY = 0, PanMouseX = 0, PanMouseY = 0, PanTime = 0;
  bool Panning = false;

  // ---- Internals, public for the key files and tests ----
  // Colour channels of the foreground colour.
  void GetRed(int32_t& out) const;
  void GetGreen(int32_t& out) const;
  void GetBlue(int32_t& out) const;
  // The toolbox strip of keys 11, 16 and 20, and its left press.
  void PaintToolBox();
  void ToolBox_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  // The viewer moves to the next (+1), previous (-1) or current (0) file.
  void StepFile(int32_t step);
  void Client_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
  void Client_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
  void Client_MouseUp(int16_t Button, int16_t Shift, float X, float Y);
  void MapMouseToItem(float X, float Y);
  void StepMousePhase();
  int32_t GetViewWidth() const;
  int32_t GetViewHeight() const;
  int32_t GetViewX() const;
  int32_t GetViewY() const;
  float GetScrollRangeX() const;
  float GetScrollRangeY() const;
  int32_t GetClientWidth() const;
  int32_t GetClientHeight() const;

  // The image g, made 1 x 1 when there is none yet.
  CtwBBI& Image();

  // Key 20: the viewer's toolbox strip and its left press.
  void PaintViewerToolBox();
  void ViewerToolBoxDown(int16_t Button, float X, float Y);

  // ---- Key 16 (BItemRealSize.cpp) ----
  // The frame's caption for the zoom: "実寸表示" at 100, else "50%" etc.
  std::u16string ZoomCaption() const;
  // The zoom buttons' strip and its left press.
  void PaintViewToolBox();
  void ViewToolBoxDown(int16_t Button, float X, float Y);
  // Builds ViewImage (vw x vh) from b with its corner colour keyed out
  // smoothly; false when the view cannot be one image.
  bool ComposeKeyedView(const CtwBBI& b, int32_t vw, int32_t vh, float zoom, bool mirror);
  // Draws the part of the vw x vh view of b at (x, y) that falls inside
  // dc, straight into dc: the scaled copy (mirrored or not) or, centred,
  // the device's stretch.
  void DrawViewPart(platform::DeviceContext& dc, const CtwBBI& b, int32_t x, int32_t y,
                    int32_t vw, int32_t vh, bool mirror, bool centred) const;

  // ---- Key 11: the palette's toolbox strip and its buttons ----
  void PaintPaletteToolBox();
  void PaletteToolBox_MouseDown(int16_t Button, float X, float Y);
  // The foreground colour into the first empty cell the window shows.
  void AddPaletteColor();
  // Asks for a palette file and reads or writes the 32 x 32 block.
  void OpenPaletteFile();
  void SavePaletteFile();

 private:
  float zoom_ = 0;
  float cx_ = 0;
  float cy_ = 0;
  int32_t client_listener_ = 0;
  int32_t toolbox_listener_ = 0;
  // Keys 12 to 14: an image copied onto the client at (0, 0).
  void ShowOnClient(CtwBBI& im);
  // The active document to draw on the client; without one the client is
  // cleared and the answer is nullptr, as it is without a client.
  BWork* DocumentToDraw();
  // Panning (keys 16 and 20): the clock at the last pan step, compared on
  // the wrapping millisecond counter.
  uint32_t pan_clock_ = 0;
};

}  // namespace tw
