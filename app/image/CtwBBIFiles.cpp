// Reading an image file through every reader, writing .bbi files, and
// loading pictures through the platform's picture loader.
#include <new>
#include <string>

#include "image/BBIFile.h"
#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"
#include "image/EnginePort.h"
#include "platform/dialogs.h"
#include "platform/picture_loader.h"
#include "platform/safe_file.h"
#include "platform/program_end.h"
#include "util/CApi.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

// The file-system name of a name as the program gives it: base-relative
// names (one leading backslash) are taken from the base folder.
std::string FileSystemName(std::u16string_view Filename) {
  std::u16string name(Filename);
  Api().ExepathAddition(name);
  return NativePath(name);
}

// The bytes of a name opened through the pack layer (loose, or an entry of
// the pack standing in for one of its folders); false when it does not
// open or cannot be read whole.
bool ReadThroughPacks(std::u16string_view Filename, PakOrder order, std::vector<uint8_t>& bytes) {
  CApi& api = Api();
  try {
    if (api.PakFileOpen(Filename, order) != 0) return false;
  } catch (const Error&) {
    return false;
  }
  bool whole = false;
  try {
    whole = api.PakFileRead(bytes);
  } catch (const std::bad_alloc&) {
    whole = false;
  }
  api.PakFileClose();
  return whole;
}

}  // namespace

int32_t CtwBBIBase::ReadImageBytes(BBIBlock& bbi, std::span<const uint8_t> file) const {
  if (ReadBBIBytes(bbi, file) == 0) return 0;
  if (ReadBitmapFile(bbi, file) == 0) return 0;
  return 1;
}

int32_t CtwBBIBase::CreateBBIfromFile(BBIBlock& bbi, std::u16string_view Filename,
                                      std::u16string_view ErrorMsg, PakOrder order) const {
  std::vector<uint8_t> bytes;
  if (ReadThroughPacks(Filename, order, bytes)) {
    if (ReadImageBytes(bbi, bytes) == 0) return 0;
    std::vector<uint8_t>().swap(bytes);  // the file is not held while the picture loads
    if (ReadPictureFile(bbi, Filename) == 0) return 0;
  }
  if (ErrorMsg.empty()) return 1;
  const platform::MessageAnswer answer = platform::Ask().Message(
      std::u16string(ErrorMsg), platform::ProgramTitle(), platform::MessageButtons::OkCancel);
  if (answer == platform::MessageAnswer::Cancel) platform::EndProgram();
  return 1;
}

int32_t CtwBBIBase::SaveToBBI(const BBIBlock& bbi, std::u16string_view Filename, int32_t mode,
                              std::u16string_view ErrorMsg) const {
  bool ok = false;
  try {
    const std::string path = FileSystemName(Filename);
    ok = !path.empty() && platform::WriteWholeFile(path, BBIFileBytes(bbi, mode));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) return 0;
  if (!ErrorMsg.empty()) {
    platform::Ask().Message(std::u16string(ErrorMsg), platform::ProgramTitle(),
                            platform::MessageButtons::Ok);
  }
  return 1;
}

DDS CtwBBIBase::CreateDDSfromPicture(std::u16string_view Filename) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr) return nullptr;
  // Plain files only: the loader does not look inside packs.
  const std::string path = FileSystemName(Filename);
  if (path.empty() || !NativeIsFile(path)) return nullptr;
  std::string error;
  platform::GdiBitmapRef picture = platform::CurrentPictureLoader().LoadPicture(path, error);
  if (picture == nullptr) return nullptr;  // the box keeps its previous picture
  port->Picture() = picture;
  DDS surface = port->CreateDDS32(picture->width, picture->height);
  if (surface != nullptr) {
    platform::DeviceContext mem;
    platform::GdiBitmapRef old = mem.SelectObject(picture);
    platform::DeviceContext* dc = nullptr;
    if (surface->GetDC(dc) == platform::kDDOk && dc != nullptr) {
      platform::BitBlt(*dc, 0, 0, picture->width, picture->height, mem, 0, 0);
      surface->ReleaseDC(dc);
    }
    mem.SelectObject(old);
  }
  port->Picture() = nullptr;
  return surface;
}

int32_t CtwBBIBase::ReadPictureFile(BBIBlock& bbi, std::u16string_view Filename) const {
  EngineDrawPort* port = EnginePort();
  if (port == nullptr) return 1;
  DDS s = CreateDDSfromPicture(Filename);
  if (s == nullptr) return 1;
  const RECT r = port->GetDDSRect(s);
  // The picture is read into a block of its own, which replaces the image
  // only when complete.
  BBIBlock block;
  CreateBBI(block, r.Right, r.Bottom, 0);
  if (GetWidth(block) != r.Right || GetHeight(block) != r.Bottom) return 1;
  BltToBBIGetDDS(block, s, 0, 0, 0, 0, 0, 0);
  s.reset();
  Tolvo().BBIClearMask(block.data(), 0, 0, 0, 0, 0x00FFFFFFu);
  bbi.swap(block);
  return 0;
}

}  // namespace tw
