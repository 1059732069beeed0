/*
 * Turns a File menu index into work on the active document, its file controller or the
 * application. The menu's Click and the key commands both end in the same handler, so an index
 * means the same from either route. Creating and opening first obtain a slot and then work on
 * whichever document is active afterwards. Commands that write a backup pass the same folder
 * keyword, and those that alter the image or its history go through the document's undo record.
 */
#include "shell/FileCommands.h"

#include "documents/AppConfig.h"
#include "documents/BWork.h"
#include "image/CtwBBIFunction.h"
#include "shell/MainBars.h"
#include "shell/TheAppCore.h"
#include "util/CRect.h"

namespace tw {
namespace {

// New (0) and open (1): a slot, then the document's own new or load.
void NewOrOpen(TheAppCore& app, bool open) {
  // The configured size serves only when no document is open. Otherwise a new image takes the size
  // of the active one, which must be read before the new slot changes what Act returns.
  int32_t w = AppConfig.NewSize.Width, h = AppConfig.NewSize.Height;
  if (BWork* doc = app.Act()) {
    w = doc->b.Width();
    h = doc->b.Height();
  }
  // Any value but 0 means no slot was obtained, and the current document stays as it is.
  if (app.NewDocumentSlot() != 0) return;
  BWork* doc = app.Act();
  if (doc == nullptr) return;
  bool failed = false;
  if (open) {
    failed = app.Files().LoadDocument(*doc, u"");
  } else {
    doc->initw = w;
    doc->inith = h;
    failed = app.Files().NewDocument(*doc);
  }
  if (!failed) {
    app.Files().Show(*doc);
  } else if (!AppConfig.SDI) {
    app.CloseDocumentSlot();
  }
}

void Save(TheAppCore& app, bool rename) {
  BWork* doc = app.Act();
  if (doc == nullptr) return;
  DocumentFiles& files = app.Files();
  if (rename)
    files.SaveReName(*doc);
  else
    files.SaveOverWrite(*doc);
  // A save may have been refused or have failed: the controller told the
  // user; the caption shows whatever name the document now has.
  if (app.Act() == doc) doc->ct.SetContainerCaption(files.GetCaption(*doc));
}

void RoughSave(BWork& doc) {
  // The backup has to succeed first, because the next step paints the whole image with the
  // background colour. On failure the image and its history stay untouched.
  if (!doc.CreateBackup(true, kBackupFolder)) return;
  BBIFunction().BBIBltColor(doc.b, 0, 0, doc.b.Width(), doc.b.Height(), 0, 0, AppConfig.BKColor);
  doc.SetupWork();
  doc.History.SetUndo(u"ラフ保存", false);
}

void QuickBackup(BWork& doc) {
  doc.CreateBackup(false, kBackupFolder);
  // Recorded whether or not the backup was written.
  CRect dirt;
  // The image itself does not change, so a rectangle of one pixel is enough for the history entry.
  dirt.Create(0, 0, 1, 1);
  doc.History.SetUndoRgn(u"バックアップ作成", dirt, false);
}

}  // namespace

std::vector<MenuItem> FileMenuItems() {
  return {
      {0, u"新規作成(&N)", true, u""},
      {1, u"ファイルを開く(&O)", true, u"Ctrl+O"},
      {9, u"-", true, u""},
      {10, u"上書き保存(&S)", true, u"Ctrl+S"},
      {11, u"名前を付けて保存(&A) [Ctrl+Shift+S]", true, u""},
      {12, u"バックアップを作成(&B)", true, u"Ctrl+B"},
      {13, u"ラフ保存 [Ctrl+Shift+B]", false, u""},
      {14, u"カラーキーをアンチエイリアスして出力 [Ctrl+Alt+B]", false, u""},
      {19, u"-", true, u""},
      {20, u"環境設定(&C)", false, u""},
      {21, u"表示切替(&F)", false, u""},
      {22, u"SDI(&D)", false, u""},
      {29, u"-", false, u""},
      {30, u"Tintwick のバージョン情報(&V)", true, u""},
      {39, u"-", false, u""},
      {40, u"Tintwick を閉じる(&Q)", true, u""},
  };
}

void InstallFileMenu(TheAppCore& app) {
  app.FileMenu.Items = FileMenuItems();
  // Holds app by reference, so the handler must not be called once app is gone.
  app.FileMenu.Click = [&app](int32_t index) { zファイル_Click(app, index); };
}

void zファイル_Click(TheAppCore& app, int32_t Index) {
  // May be null. The items that use it test it themselves, while new, open and save ask for the
  // active document on their own.
  BWork* doc = app.Act();
  switch (Index) {
    case 0: NewOrOpen(app, false); break;
    case 1: NewOrOpen(app, true); break;
    case 10: Save(app, false); break;
    case 11: Save(app, true); break;
    case 12:
      if (doc) doc->CreateBackup(true, kBackupFolder);
      break;
    case 13:
      if (doc) RoughSave(*doc);
      break;
    case 14:
      if (doc) doc->CreateAntiAreas(true, kBackupFolder);
      break;
    case 15:
      if (doc) QuickBackup(*doc);
      break;
    case 20:
      // No place of its own: under the settings label, as that label opens it.
      if (app.hooks.ShowSettings) {
        int32_t x = 0, y = 0;
        app.LabelBottomLeft(kLabelSettings, x, y);
        app.hooks.ShowSettings(x, y);
      }
      break;
    case 21: app.SetFullScreen(!AppConfig.FullScreen); break;
    case 22: app.SetSDI(!AppConfig.SDI); break;
    case 30:
      if (app.hooks.ShowAbout) app.hooks.ShowAbout();
      break;
    case 40: app.Unload(); break;
    default: break;
  }
}

}  // namespace tw
