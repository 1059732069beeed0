// A document loading arbitrary file bytes through its readers (.bbi,
// bitmap, picture loader, plug-ins, PNG). A refused file leaves the
// image, the document bits, the name and the undo list as they were; a
// read image passes the block check and leaves one undo step.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/BWork.h"
#include "engine/ImageServices.h"
#include "engine/spLibShared.h"
#include "image/BlockCheck.h"
#include "util/fs_path.h"
#include "fuzz/scratch_file.h"

namespace {

// One document for every run, back to a new 3 x 2 image after each.
tw::BWork& Document() {
  static tw::BWork* doc = [] {
    tw::spLibDraw::InstallImageServices();
    tw::Shared().DDraw = std::make_shared<tw::platform::DirectDraw>();
    auto* d = new tw::BWork;
    d->initw = 3;
    d->inith = 2;
    if (d->Dialog.NewDocument()) std::abort();
    return d;
  }();
  return *doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::WriteScratch("twdocload", data, size);
  if (path == nullptr) return 0;

  tw::BWork& doc = Document();
  const std::vector<uint8_t> before(doc.b.Block().begin(), doc.b.Block().end());
  const std::u16string name = doc.Dialog.GetName();
  const int32_t bits = doc.m_DocumentBits;
  const int32_t steps = doc.History.ItemCount();
  const std::u16string file = tw::FromNativePath(path);

  if (doc.Dialog.LoadDocument(file)) {
    const std::vector<uint8_t> after(doc.b.Block().begin(), doc.b.Block().end());
    if (after != before || doc.Dialog.GetName() != name || doc.m_DocumentBits != bits ||
        doc.History.ItemCount() != steps)
      std::abort();
    return 0;
  }
  if (!tw::BlockFits(doc.b.Block()) || doc.Dialog.GetName() != file ||
      (doc.m_DocumentBits != 24 && doc.m_DocumentBits != 32) || doc.History.ItemCount() != 1)
    std::abort();
  // Unchanged since the load: a new document asks nothing.
  if (doc.Dialog.NewDocument()) std::abort();
  return 0;
}
