// Bitmap files: the reader for outside data and the writer of
// CtwBBIBase. Pixels go through the tolvo row conversions.
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "image/BlockCheck.h"
#include "image/CtwBBIBase.h"
#include "platform/dialogs.h"
#include "platform/safe_file.h"
#include "util/CApi.h"
#include "util/fs_path.h"
#include "util/tolvo_binding.h"

namespace tw {
namespace {

constexpr uint16_t kBitmapType = 19778;  // "BM"
constexpr size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;

// Assembles the bytes low first, whatever the machine's byte order. Neither this nor U16 checks
// bounds, so the caller must have compared the offset with the file size.
uint32_t U32(std::span<const uint8_t> f, size_t at) {
  return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 |
         uint32_t{f[at + 3]} << 24;
}
uint16_t U16(std::span<const uint8_t> f, size_t at) {
  return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes per file row: bits x width rounded up to whole 32-bit words.
uint64_t RowBytes(int32_t bits, int64_t width) {
  // For 5 pixels of 24 bits, (120 + 31) / 32 = 4 words, so 16 bytes: 15 of pixels and 1 of
  // padding.
  return ((static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32) * 4;
}

}  // namespace

int32_t CtwBBIBase::ReadBitmapFile(BBIBlock& bbi, std::span<const uint8_t> file) const {
  const size_t size = file.size();
  // 18 bytes cover the file header and the info header's length field, the last thing read before
  // the next size check.
  if (size < kFileHeader + 4) return 1;
  if (U16(file, 0) != kBitmapType) return 1;
  const uint64_t off_bits = U32(file, 10);
  const uint32_t info = U32(file, 14);
  // The info header and its longer forms (V2 52, V3 56, V4 108, V5 124
  // bytes) share the first 40 bytes; the 12-byte core header does not.
  if (info != 40 && info != 52 && info != 56 && info != 108 && info != 124) return 1;
  // info is at least 40 here, so passing this check puts the first 54 bytes in reach and covers
  // the fixed-offset reads below.
  if (kFileHeader + info > size) return 1;
  const int64_t width = static_cast<int32_t>(U32(file, 18));
  // Sign-extended to 64 bits so that negating the lowest 32-bit value cannot overflow; the row
  // limit then rejects it.
  const int64_t raw_height = static_cast<int32_t>(U32(file, 22));
  const int32_t bits = U16(file, 28);
  const uint32_t compression = U32(file, 30);
  const uint32_t colors_used = U32(file, 46);
  if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return 1;
  const int64_t height = raw_height < 0 ? -raw_height : raw_height;
  if (width < 1 || width > kBBIMaxColumns || height < 1 || height > kBBIMaxRows) return 1;

  size_t palette_at = kFileHeader + info;
  if (compression == 3) {
    // Bit fields: only the plain 32-bit layout reads as it is.
    if (bits != 32) return 1;
    // The masks start at byte 54 in either case: straight after a 40-byte header, or inside a
    // longer one.
    size_t masks = kFileHeader + kInfoHeader;
    if (info == kInfoHeader) palette_at += 12;  // the masks follow the header
    if (masks + 12 > size) return 1;
    if (U32(file, masks) != 0x00FF0000u || U32(file, masks + 4) != 0x0000FF00u ||
        U32(file, masks + 8) != 0x000000FFu) {
      return 1;
    }
  } else if (compression != 0) {
    return 1;
  }

  // Zeroed because a file may list fewer colours than its pixels can index; an index past count
  // then finds 0 instead of stray memory.
  uint32_t palette[256] = {};
  if (bits <= 8) {
    // A colour count of 0 means the full palette: 2 entries at 1 bit, 256 at 8 bits.
    const uint64_t count = colors_used != 0 ? colors_used : (uint64_t{1} << bits);
    if (count > 256) return 1;
    if (palette_at + 4 * count > size) return 1;
    for (uint64_t i = 0; i < count; ++i) palette[i] = U32(file, palette_at + 4 * i);
  }

  const uint64_t row = RowBytes(bits, width);
  // off_bits is tested first, so size - off_bits cannot wrap below zero. The last row must include
  // its padding too.
  if (off_bits > size || row * static_cast<uint64_t>(height) > size - off_bits) return 1;

  BBIBlock image;
  CreateBBI(image, static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
  // CreateBBI reports no failure of its own but falls back to 1 x 1, so a failed allocation shows
  // up here as a size mismatch.
  if (GetWidth(image) != width || GetHeight(image) != height || !BlockFits(image)) return 1;
  // A top-down file (negative height) is read from its last row up, so
  // both forms give the same picture.
  const uint8_t* pixels = file.data() + off_bits;
  int32_t pitch = static_cast<int32_t>(row);
  if (raw_height < 0) {
    // With 3 rows of 16 bytes, reading starts at byte 32 of the pixels and steps by -16 through 16
    // to 0.
    pixels += row * static_cast<uint64_t>(height - 1);
    pitch = -pitch;
  }
  uint8_t* dst = GetBBIHandle(image);
  int32_t status = 1;
  switch (bits) {
    case 32: status = Tolvo().BBIBltTo32from32(dst, pixels, pitch); break;
    case 24: status = Tolvo().BBIBltTo32from24(dst, pixels, pitch); break;
    case 8: status = Tolvo().BBIBltTo32from8(dst, pixels, palette, pitch); break;
    default: status = Tolvo().BBIBltTo32from1(dst, pixels, palette, pitch); break;
  }
  if (status != 0) return 1;
  // The caller's block changes only here, after every check and the conversion have succeeded.
  bbi.swap(image);
  return 0;
}

std::vector<uint8_t> CtwBBIBase::BitmapFileBytes(const BBIBlock& bbi, int32_t PixelBits) const {
  if (PixelBits != 1 && PixelBits != 8 && PixelBits != 24 && PixelBits != 32) return {};
  if (!BlockFits(bbi)) return {};
  const int32_t width = GetWidth(bbi), height = GetHeight(bbi);
  const uint64_t row = RowBytes(PixelBits, width);
  // Four bytes for each entry: 4 << 1 = 8 for two colours, 4 << 8 = 1024 for 256. The pixels thus
  // start at byte 62 or 1078, and at 54 without a palette.
  const uint32_t palette_bytes = PixelBits <= 8 ? (4u << PixelBits) : 0u;
  const uint64_t header = kFileHeader + kInfoHeader + palette_bytes;
  const uint64_t total = header + row * static_cast<uint64_t>(height);
  std::vector<uint8_t> out;
  try {
    // Zero filling matters: the row padding, the compression field, the other header fields not
    // set below and palette entry 0 all rely on it.
    out.assign(static_cast<size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  Put16(out, 0, kBitmapType);
  Put32(out, 2, static_cast<uint32_t>(total));
  Put32(out, 10, static_cast<uint32_t>(header));
  Put32(out, 14, kInfoHeader);
  Put32(out, 18, static_cast<uint32_t>(width));
  // A positive height marks the rows as bottom up, which the loop below must match.
  Put32(out, 22, static_cast<uint32_t>(height));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<uint32_t>(PixelBits));
  if (PixelBits == 1) {
    Put32(out, 58, 0x00FFFFFFu);  // entry 0 black, entry 1 white
  } else if (PixelBits == 8) {
    // Repeats i in the three colour bytes to make a grey ramp: 128 * 65793 = 0x00808080.
    for (uint32_t i = 0; i < 256; ++i) Put32(out, 54 + 4 * i, i * 65793u);
  }
  const uint8_t* block = GetBBIHandle(bbi);
  const int64_t pict = GetBBIPict(bbi), xlen = GetXLen(bbi);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = block + pict + xlen * y;
    // Image row 0 goes to the last file row: with height 3, y = 0 lands in row 2. Only width
    // pixels are taken from each source row, so extra columns are left out of the file.
    uint8_t* dst = out.data() + header + row * static_cast<uint64_t>(height - 1 - y);
    switch (PixelBits) {
      case 1: Tolvo().BBIBltTo1(dst, src, width); break;
      case 8: Tolvo().BBIBltTo8AsGray(dst, src, width); break;
      case 24: Tolvo().BBIBltTo24As888(dst, src, width); break;
      default: std::memcpy(dst, src, static_cast<size_t>(width) * 4); break;
    }
  }
  return out;
}

int32_t CtwBBIBase::SaveToBitmap(const BBIBlock& bbi, std::u16string_view Filename,
                                 int32_t PixelBits, std::u16string_view ErrorMsg) const {
  const std::vector<uint8_t> bytes = BitmapFileBytes(bbi, PixelBits);
  std::u16string name(Filename);
  Api().ExepathAddition(name);
  const std::string native = NativePath(name);
  // Empty bytes mean an unsupported depth, a block that does not fit its header or a failed
  // allocation. The write is then skipped and the call ends like a failed write.
  if (!bytes.empty() && !native.empty() && platform::WriteWholeFile(native, bytes)) return 0;
  if (!ErrorMsg.empty()) {
    platform::Ask().Message(std::u16string(ErrorMsg), u"Tintwick", platform::MessageButtons::Ok);
  }
  return 1;
}

}  // namespace tw
