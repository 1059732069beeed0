/*
 * Connects a document's image, frame and file name. LoadDocument and NewDocument fill the image,
 * restart the undo history and update names_, the map from document address to file name that
 * GetName and GetCaption read. Show takes the image size and caption from there, so a document is
 * filled before it is shown. Poll then turns the flags the frame has raised into calls, and Hide
 * drops the name again.
 */
#include "shell/BasicDocumentFiles.h"

#include <algorithm>

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "documents/MainWindowPort.h"
#include "util/ApiPaths.h"
#include "util/fs_path.h"

namespace tw {
namespace {

constexpr int32_t kTitleHeight = 14;
constexpr int32_t kFrameSpace = 3;
constexpr uint32_t kTitleColor = 0xFFFFFF;
constexpr int32_t kCascadeStep = 20;

}  // namespace

// Returns true on failure and false once the image is in the document.
bool BasicDocumentFiles::LoadDocument(BWork& doc, std::u16string_view filename) {
  if (filename.empty()) return true;
  const std::string path = NativePath(filename);
  if (path.empty() || !NativeIsFile(path)) return true;
  // Read aside, so a failed read leaves the document as it was.
  CtwBBI image;
  if (image.Load(filename, u"") != 0) return true;
  doc.b.CreateBBICopy(image);
  doc.m_DocumentBits = 24;
  // One pixel with a non-zero top byte is enough for 32 bits; the outer condition then ends the
  // scan, since break leaves just the inner loop.
  for (int32_t y = 0; y < image.Height() && doc.m_DocumentBits == 24; ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      if ((static_cast<uint32_t>(image.dwGetPixel(x, y)) >> 24) != 0) {
        doc.m_DocumentBits = 32;
        break;
      }
  doc.History.ClearUndo(u"開く");
  names_[&doc] = std::u16string(filename);
  return false;
}

bool BasicDocumentFiles::NewDocument(BWork& doc) {
  const int32_t w = std::clamp(doc.initw, 1, 8191), h = std::clamp(doc.inith, 1, 32767);
  doc.b.CreateBBI(w, h, 0);
  doc.b.ChooseColor(255, 255, 255, 0);
  doc.m_DocumentBits = 24;
  doc.History.ClearUndo(u"新規作成");
  names_.erase(&doc);
  return false;
}

void BasicDocumentFiles::Show(BWork& doc) {
  MainWindowPort& app = TheApp();
  const int32_t W = std::max(app.ScaleWidth(), 1), H = std::max(app.ScaleHeight(), 1);
  // The frame costs 6 pixels across and 20 down, taken off wherever the client size is worked out.
  const int32_t chrome_w = 2 * kFrameSpace, chrome_h = 2 * kFrameSpace + kTitleHeight;
  int32_t left = 0, top = 0, cw = W - chrome_w, ch = H - chrome_h;
  if (!AppConfig.SDI) {
    left = app.LastDocumentX() + (doc.ItemKey > 0 ? kCascadeStep : 0);
    top = app.LastDocumentY() + (doc.ItemKey > 0 ? kCascadeStep : 0);
    // Starts over at the edge when fewer than 64 pixels would remain: with W = 800, left = 740
    // becomes 0.
    if (left + 64 > W) left = 0;
    if (top + 64 > H) top = 0;
    // A 1000-pixel image at left = 20 in an 800-pixel window gets 774. The result can fall below 1
    // in a tiny window, hence the max in the Design call.
    cw = std::min(doc.b.Width(), W - left - chrome_w);
    ch = std::min(doc.b.Height(), H - top - chrome_h);
  }
  doc.ct.Design(std::max(cw, 1), std::max(ch, 1), kTitleHeight, platform::kSysButtonFace,
                kFrameSpace, platform::kSysButtonFace, 0, GetCaption(doc), kTitleColor,
                !AppConfig.SDI, !AppConfig.SDI, !AppConfig.SDI, !AppConfig.SDI, false, 0);
  if (doc.ct.Container != nullptr) {
    doc.ct.Container->Move(left, top, doc.ct.Container->Width(), doc.ct.Container->Height());
    doc.ct.Container->SetVisible(true);
    doc.ct.Container->ZOrder(0);
  }
  if (doc.ct.Client != nullptr) {
    doc.ct.Client->SetBackColor(platform::kSysAppWorkspace);
    doc.ct.Client->SetVisible(true);
  }
  doc.SetupWork();
  doc.RePaint();
  app.SetActiveDocument(doc.ItemKey);
  // The slot was already the active one: activate the document itself.
  if (app.Act() == &doc && !doc.IsActive()) doc.Active();
}

bool BasicDocumentFiles::Hide(BWork& doc) {
  if (doc.ct.Container != nullptr) doc.ct.Container->SetVisible(false);
  TheApp().SendJobMessage(TheApp().Key(kJobMessages), kCloseDocumentParam, doc.ItemKey);
  AppConfig.NewSize.Width = doc.b.Width();
  AppConfig.NewSize.Height = doc.b.Height();
  // The map is keyed by address, so an entry left behind would name a later document made at the
  // same place.
  names_.erase(&doc);
  return true;
}

void BasicDocumentFiles::Poll(BWork& doc) {
  ToolContainer& ct = doc.ct;
  if (ct.ContainerHide) {
    // Each flag is lowered before it is acted on, so one event is handled once.
    ct.ContainerHide = false;
    Hide(doc);
    // A closing document is neither activated nor repainted.
    return;
  }
  if (ct.ContainerActive) {
    ct.ContainerActive = false;
    TheApp().SetActiveDocument(doc.ItemKey);
  }
  if (ct.ClientRePaint) {
    ct.ClientRePaint = false;
    doc.SetupWork();
    doc.RePaint();
  }
}

std::u16string BasicDocumentFiles::GetName(BWork& doc) {
  const auto it = names_.find(&doc);
  return it == names_.end() ? std::u16string() : it->second;
}

std::u16string BasicDocumentFiles::GetCaption(BWork& doc) {
  const std::u16string name = GetName(doc);
  return name.empty() ? std::u16string(u"新規作成") : ApiPaths::GetFileNameAndExt(name);
}

}  // namespace tw
