// Key 20, the file viewer: one picture file of a folder at 25, 50 or 100
// percent, stepped through the folder's loadable files, panned and picked
// from with the mouse; keys 30 and 31 are frames that stay empty.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "documents/BItem.h"
#include "documents/MainWindowPort.h"
#include "documents/StretchToBox.h"
#include "image/BBIHeader.h"
#include "image/BlockCheck.h"
#include "util/ApiFolders.h"
#include "util/CApi.h"
#include "util/error.h"

namespace tw {
namespace {

constexpr uint32_t kLineGrey = 0xA0A0A0;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr std::u16string_view kStripFont = u"ＭＳ ゴシック";

// The toolbox buttons of the viewer: left and right ends, both included.
struct StripButton {
  int32_t x0, x1;
  const char16_t* label;
};
constexpr StripButton kNext{2, 32, u"次へ"};
constexpr StripButton kPrevious{42, 72, u"前へ"};
constexpr StripButton kOpen{82, 162, u"ファイルを開く"};
constexpr struct {
  StripButton button;
  float zoom;
} kZooms[] = {{{182, 212, u"25%"}, 25}, {{222, 252, u"50%"}, 50}, {{262, 292, u"100%"}, 100}};

bool Hits(const StripButton& b, float x) { return x >= b.x0 && x <= b.x1; }

}  // namespace

// An image of exactly 1 x 1 counts as no picture, so the client is just cleared. Otherwise four
// back-colour strips cover what lies outside the view and the picture is stretched over the rest,
// which leaves no old pixels although nothing is erased first.
void BItem::SetupFileViewer() {
  if (Client == nullptr) return;
  const CtwBBI& im = Image();
  if (im.Width() == 1 && im.Height() == 1) {
    Client->Cls();
    return;
  }
  const int32_t vw = GetViewWidth(), vh = GetViewHeight();
  const int32_t vx = GetViewX(), vy = GetViewY();
  const int32_t cw = GetClientWidth(), ch = GetClientHeight();
  const uint32_t back = Client->BackColor();
  // The client outside the view keeps the back colour.
  if (vy > 0) Client->FillBox(0, -1, cw, vy - 1, back);
  if (vx > 0) Client->FillBox(-1, vy, vx - 1, ch + 1, back);
  // The sum is taken in 64 bits because a large view offset plus a large zoomed width could
  // overflow int32_t.
  if (int64_t{vx} + vw < cw) Client->FillBox(vx + vw, vy, cw + 1, ch, back);
  if (int64_t{vy} + vh < ch) Client->FillBox(0, vy + vh, cw, ch + 1, back);
  StretchToBox(im, *Client, vx, vy, vw, vh, 0, 0, im.Width(), im.Height());
}

// flopM is 1 on a press and negative on a release, which switch the pointer. The colour is picked
// in every phase, but a position outside the picture leaves the current colour alone.
void BItem::SpoitB(int32_t flopM) {
  if (flopM == 1) SetMousePointer(1);
  if (flopM < 0) SetMousePointer(-1);
  const CtwBBI& im = Image();
  if (mx >= 0 && mx < im.Width() && my >= 0 && my < im.Height())
    TheApp().SetColor(im.dwGetPixel(mx, my) & 0xFFFFFF);
}

void BItem::PaintViewerToolBox() {
  if (ToolBox == nullptr) return;
  const int32_t w = ToolBox->Width(), h = ToolBox->Height();
  ToolBox->Line(0, 17, w, 17, kLineGrey);
  ToolBox->FillBox(0, 18, w, h - 2, kWhite);
  ToolBox->Line(0, h - 1, w, h - 1, kLineGrey);
  ApiDialogs::SetupFont(ToolBox->font, kStripFont);
  ToolBox->font.bold = false;
  ToolBox->font.size = 10;
  for (const StripButton* b : {&kNext, &kPrevious, &kOpen})
    ApiDialogs::TextOut(*ToolBox, b->label, b->x0, 2);
  for (const auto& z : kZooms) ApiDialogs::TextOut(*ToolBox, z.button.label, z.button.x0, 2);
  ToolBox->font.size = 8;
  ApiDialogs::TextOut(*ToolBox, ApiPaths::GetFileNameAndExt(FilePath), 2, 19);
}

// Acts on button 1 in the label row above y = 16. The zoom branch repaints for itself and returns
// early, since the file name in the toolbox does not change; stepping and opening fall through to
// repaint both the picture and the toolbox.
void BItem::ViewerToolBoxDown(int16_t Button, float X, float Y) {
  if (Button != 1 || !(Y < 16)) return;
  if (Hits(kNext, X)) {
    StepFile(1);
  } else if (Hits(kPrevious, X)) {
    StepFile(-1);
  } else if (Hits(kOpen, X)) {
    // The filter is a description and a pattern list, each ended by a NUL, so extra plug-in
    // patterns have to be joined with a semicolon before the second NUL.
    std::u16string filter = u"画像ファイル";
    filter += u'\0';
    filter += u"*.bmp;*.Gif;*.bbi;*.jpeg;*.jpg;*.jpe";
    const std::u16string plugins = TheApp().SusieSupportedExt();
    if (!plugins.empty()) filter += u";" + plugins;
    filter += u'\0';
    const std::u16string path = ApiDialogs::ShowLoadDialogInstant(TheApp().MainForm(), filter);
    if (path.empty()) return;
    FilePath = path;
    // Step 0 makes StepFile try the chosen file once and stop, as its index is already the start.
    StepFile(0);
  } else {
    for (const auto& z : kZooms) {
      if (Hits(z.button, X)) {
        SetZoom(z.zoom);
        Paint();
      }
    }
    return;
  }
  Paint();
  PaintToolBox();
}

// Walks the folder's list from the current file in the direction of step until a file loads.
// FilePath moves along with each try, so when every file fails the walk ends back at the start
// with FilePath naming the same file and g still holding the old picture. A folder that can't be
// listed, or a FilePath not found in it as exact text, changes nothing.
void BItem::StepFile(int32_t step) {
  std::u16string folder = ApiPaths::GetFilePath(FilePath);
  ApiPaths::RightAdd(folder, u"\\");
  std::vector<std::u16string> files;
  try {
    files = Api().GetFiles(folder, u"", 0, u"", false);
  } catch (const Error&) {
    return;
  }
  const int64_t n = static_cast<int64_t>(files.size());
  int64_t start = -1;
  for (int64_t i = 0; i < n && start < 0; ++i)
    if (folder + files[static_cast<size_t>(i)] == FilePath) start = i;
  if (start < 0) return;
  int64_t c = start;
  do {
    // Adding n before the second remainder keeps a backward step in range: with n = 5 and c = 0,
    // step -1 gives -1, then 4.
    c = ((c + step) % n + n) % n;
    FilePath = folder + files[static_cast<size_t>(c)];
    // Read into a picture of its own: g changes only when a reader or a
    // plug-in has read the whole file.
    CtwBBI read;
    // Both loaders return 0 on success, and the plug-ins are asked only after the built-in reader
    // has failed.
    if (read.CreateBBIfromFile(FilePath, u"", PakOrder::LooseFirst) == 0 ||
        TheApp().SPILoad(read, FilePath) == 0) {
      g.CreateBBICopy(read);
      return;
    }
  } while (c != start);
}

}  // namespace tw
