// The documents' file handling the main window uses while the documents
// have no file controller of their own: reads a file into the document's
// image, makes a new white image, lays the document's frame out in the
// main window (filling it in single-document mode) and shows it, and
// turns the frame's close box and activation into the main window's
// messages.
#pragma once

#include <map>
#include <string>

#include "shell/MainWindowHost.h"

namespace tw {

class BasicDocumentFiles final : public DocumentFiles {
 public:
  bool LoadDocument(BWork& doc, std::u16string_view filename) override;
  bool NewDocument(BWork& doc) override;
  void Show(BWork& doc) override;
  bool Hide(BWork& doc) override;
  void Poll(BWork& doc) override;
  std::u16string GetName(BWork& doc) override;
  std::u16string GetCaption(BWork& doc) override;

 private:
  std::map<const BWork*, std::u16string> names_;
};

}  // namespace tw
