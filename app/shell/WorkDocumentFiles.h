// The documents' own file handling behind the main window's DocumentFiles:
// each document's file controller loads and makes its image (and asks
// whether changes should be saved), and the document places, closes and
// polls its own frame.
#pragma once

#include "shell/MainWindowHost.h"

namespace tw {

class WorkDocumentFiles final : public DocumentFiles {
 public:
  bool LoadDocument(BWork& doc, std::u16string_view filename) override;
  bool NewDocument(BWork& doc) override;
  bool SaveOverWrite(BWork& doc) override;
  bool SaveReName(BWork& doc) override;
  void Show(BWork& doc) override;
  bool Hide(BWork& doc) override;
  void Poll(BWork& doc) override;
  // "" while the document is untitled.
  std::u16string GetName(BWork& doc) override;
  std::u16string GetCaption(BWork& doc) override;
};

}  // namespace tw
