/*
 * Passes the main window's file requests on to the document given: loading, saving and naming go
 * to its Dialog, while showing, hiding and polling go to the document itself. Nothing is stored
 * here, and the success results come back unchanged.
 */
#include "shell/WorkDocumentFiles.h"

#include "documents/BWork.h"

namespace tw {

bool WorkDocumentFiles::LoadDocument(BWork& doc, std::u16string_view filename) {
  return doc.Dialog.LoadDocument(filename);
}

bool WorkDocumentFiles::SaveOverWrite(BWork& doc) { return doc.Dialog.SaveDocumentOverWrite(); }

bool WorkDocumentFiles::SaveReName(BWork& doc) { return doc.Dialog.SaveDocumentReName(); }

bool WorkDocumentFiles::NewDocument(BWork& doc) { return doc.Dialog.NewDocument(); }

void WorkDocumentFiles::Show(BWork& doc) { doc.Show(); }

bool WorkDocumentFiles::Hide(BWork& doc) { return doc.Hide(); }

void WorkDocumentFiles::Poll(BWork& doc) { doc.Poll(); }

// The result is a copy, so a later rename of the document does not alter a string already handed
// out.
std::u16string WorkDocumentFiles::GetName(BWork& doc) {
  const std::u16string& name = doc.Dialog.GetName();
  return name == kUntitledName ? std::u16string() : name;
}

std::u16string WorkDocumentFiles::GetCaption(BWork& doc) { return doc.Dialog.GetCaption(); }

}  // namespace tw
