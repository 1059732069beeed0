#include "plugins/SaveJPEG.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "engine/spLibDraw.h"
#include "image/BBIHeader.h"
#include "image/BlockCheck.h"
#include "platform/image_codec.h"
#include "util/CApi.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_compare.h"

namespace tw::SaveJPEG {
namespace {

// The file-system name the codec gets: base-relative names are taken from
// the base folder, relative ones from the current folder.
std::string CodecFileName(std::u16string_view FileName) {
  std::u16string name(FileName);
  Api().ExepathAddition(name);
  return NativePath(name);
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

uint32_t Word16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

// A device context over the image's own pixel rows, or nullptr when its
// block does not fit.
std::unique_ptr<platform::DeviceContext> ImageRows(CtwBBI& image) {
  if (!UsableImage(image) || image.Width() <= 0 || image.Height() <= 0) return nullptr;
  uint8_t* block = image.GetBBIHandle();
  const uint32_t xlen = Word16(block + Word16(block) + kBBIPosXLen);
  return std::make_unique<platform::DeviceContext>(
      reinterpret_cast<uint32_t*>(block + image.GetBBIPict()), image.Width(), image.Height(),
      static_cast<int32_t>(xlen / 4));
}

// The linked codec's encoders read blue, green and red of each context
// pixel and ignore the fourth byte, and its reader writes every pixel of
// a picture of the context's size, fourth byte 0. With it, the image's
// own rows stand in for the surface's context: the file and the pixels
// are what the surface's road gives, without its copies.
bool DirectRows() { return platform::CurrentImageCodec() == &platform::LinkedImageCodec(); }

// The block of the last picture replaced by a read, kept for the next
// read of a picture of the same size. Not kept above kSpareBytes.
constexpr size_t kSpareBytes = size_t{256} << 20;
struct SparePicture {
  std::mutex lock;
  CtwBBI image;
};
SparePicture& Spare() {
  static SparePicture* spare = new SparePicture;  // never destroyed
  return *spare;
}

// An image of width x height whose pixels are not yet set: the spare
// block when it has that size (its old pixels still there), else a new one.
CtwBBI TakePicture(int32_t width, int32_t height) {
  CtwBBI picture;
  {
    SparePicture& s = Spare();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.image.Width() == width && s.image.Height() == height) std::swap(picture, s.image);
  }
  picture.CreateBBI(width, height, 0);
  return picture;
}

void GivePicture(CtwBBI&& picture) {
  if (picture.Block().size() > kSpareBytes) return;
  SparePicture& s = Spare();
  std::lock_guard<std::mutex> hold(s.lock);
  s.image = std::move(picture);
}

// Copies the whole image onto a 24-bit surface and calls
// save(codec, context, width, height, file name) on its device context.
template <typename Save>
int16_t SaveThroughSurface(CtwBBI& image, std::u16string_view FileName, int32_t Value,
                           Save&& save) {
  if (Value < 1 || Value > 100 || FileName.empty()) return 1;
  try {
    const std::string native = CodecFileName(FileName);
    const int32_t width = image.Width(), height = image.Height();
    DDS surface = spLibDraw::CreateDDS24(width, height);
    if (surface == nullptr) return 1;
    if (DirectRows()) {
      if (std::unique_ptr<platform::DeviceContext> rows = ImageRows(image)) {
        int16_t result = -1;
        if (FindDLL(kCodecLibrary, false) != -1)
          result = save(*platform::CurrentImageCodec(), rows.get(), width, height, native.c_str());
        FindDLL(kCodecLibrary, true);
        return result;
      }
    }
    image.BltToDDS(surface, 0, 0, 0, 0, 0, 0);
    platform::DeviceContext* dc = nullptr;
    if (surface->GetDC(dc) != platform::kDDOk || dc == nullptr) return 1;
    int16_t result = -1;
    if (FindDLL(kCodecLibrary, false) != -1)
      result = save(*platform::CurrentImageCodec(), dc, width, height, native.c_str());
    surface->ReleaseDC(dc);
    FindDLL(kCodecLibrary, true);
    return result;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const Error&) {
    return 1;
  }
}

// The linked codec's read straight into the rows of a new picture, which
// replaces the image when the whole file was read.
int16_t ReadIntoPicture(CtwBBI& image, const std::string& native, int32_t width,
                        int32_t height) {
  CtwBBI picture = TakePicture(width, height);
  if (picture.Width() != width || picture.Height() != height) return 1;
  std::unique_ptr<platform::DeviceContext> rows = ImageRows(picture);
  if (rows == nullptr) return 1;
  int16_t result = -1;
  if (FindDLL(kCodecLibrary, false) != -1) {
    uint32_t readWidth = 0, readHeight = 0;
    result = platform::DCReadPNGSize(native.c_str(), rows.get(), readWidth, readHeight);
    // The file changed size since its header was read: what it did not
    // cover reads 0, as on a new surface.
    if (result == 0 && (readWidth != static_cast<uint32_t>(width) ||
                        readHeight != static_cast<uint32_t>(height))) {
      for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = rows->Row(y);
        const size_t from =
            static_cast<uint32_t>(y) < readHeight ? std::min<size_t>(readWidth, width) : 0;
        std::fill(row + from, row + width, 0u);
      }
    }
  }
  FindDLL(kCodecLibrary, true);
  if (result == 0) std::swap(image, picture);
  GivePicture(std::move(picture));
  return result;
}

}  // namespace

int16_t SaveToJPEG(CtwBBI& image, std::u16string_view FileName, int32_t Quality) {
  return SaveThroughSurface(
      image, FileName, Quality,
      [&](platform::ImageCodec& codec, platform::DeviceContext* dc, int32_t w, int32_t h,
          const char* name) { return codec.DCSavetoJPEG(dc, w, h, name, Quality, 0); });
}

int16_t SaveToPNG(CtwBBI& image, std::u16string_view FileName, int32_t Level) {
  return SaveThroughSurface(
      image, FileName, Level,
      [&](platform::ImageCodec& codec, platform::DeviceContext* dc, int32_t w, int32_t h,
          const char* name) { return codec.DCSavetoPNG(dc, w, h, name, Level); });
}

int16_t ReadPNG(CtwBBI& image, std::u16string_view FileName) {
  int32_t width = 0, height = 0;
  if (FileName.empty() || !GetPNGSize(FileName, width, height)) return 1;
  // Refused before a surface is made.
  if (static_cast<uint32_t>(width) > platform::kPngReadMaxWidth ||
      static_cast<uint32_t>(height) > platform::kPngReadMaxHeight)
    return 1;
  try {
    const std::string native = CodecFileName(FileName);
    DDS surface = spLibDraw::CreateDDS24(width, height);
    if (surface == nullptr) return 1;
    if (DirectRows()) return ReadIntoPicture(image, native, width, height);
    platform::DeviceContext* dc = nullptr;
    if (surface->GetDC(dc) != platform::kDDOk || dc == nullptr) return 1;
    if (FindDLL(kCodecLibrary, false) == -1) {
      surface->ReleaseDC(dc);
      FindDLL(kCodecLibrary, true);
      return -1;
    }
    int16_t result = platform::CurrentImageCodec()->DCReadPNG(native.c_str(), dc);
    surface->ReleaseDC(dc);
    if (result == 0) {
      // The picture goes into an image of its own, which replaces the
      // caller's only when it is complete.
      CtwBBI picture;
      picture.CreateBBI(width, height, 0);
      if (picture.Width() == width && picture.Height() == height) {
        picture.BltToBBIGetDDS(surface, 0, 0, 0, 0, 0, 0);
        picture.ChooseColor(std::nullopt, std::nullopt, std::nullopt, 0);
        image = std::move(picture);
      } else {
        result = 1;
      }
    }
    FindDLL(kCodecLibrary, true);
    return result;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const Error&) {
    return 1;
  }
}

int16_t FindDLL(std::u16string_view FileName, bool Restore) {
  if (Restore) return 0;
  if (platform::CurrentImageCodec() == nullptr) return -1;
  return CompareTextNoCase(FileName, kCodecLibrary) == 0 ? 0 : -1;
}

bool GetPNGSize(std::u16string_view FileName, int32_t& Width, int32_t& Height) {
  uint8_t head[24] = {};
  size_t got = 0;
  try {
    const int16_t number = FileNumbers::FreeFile();
    if (number == 0) return false;
    if (Api().FileOpenRead(FileName, number) != 0) return false;
    got = FileNumbers::Get(number, 1, head, sizeof head);
    FileNumbers::Close(number);
  } catch (const Error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (got < sizeof head || std::memcmp(head, kSignature, sizeof kSignature) != 0) return false;
  // The first chunk must be the header: length 13, type IHDR.
  if (BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  Width = static_cast<int32_t>(BigEndian32(head + 16));
  Height = static_cast<int32_t>(BigEndian32(head + 20));
  return Width > 0 && Height > 0;
}

}  // namespace tw::SaveJPEG
