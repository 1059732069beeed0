#include "plugins/SaveJPEG.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "engine/spLibDraw.h"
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
