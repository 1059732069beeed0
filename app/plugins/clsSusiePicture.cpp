// The plug-in object's file and its picture: setting the file, the
// picture information, decoding, and the image, surface and picture-box
// outputs.
#include <algorithm>
#include <cstring>

#include "engine/spLibDraw.h"
#include "image/BlockCheck.h"
#include "platform/gdi.h"
#include "platform/picture_box.h"
#include "plugins/LocalMemory.h"
#include "plugins/clsSusie.h"
#include "plugins/mdSPI.h"
#include "util/fs_path.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"
#include "util/tolvo_binding.h"

namespace tw {

namespace {

[[noreturn]] void Raise(uint32_t n) { throw SusieError{n, spierr::Text(n)}; }

// The failure being handled as the class records it: its own, or one of
// the platform or the raster library with that number and description.
SusieError CurrentFailure() {
  // Rethrows the exception in flight to sort it by type, so this may be called only from inside a
  // catch block. bad_alloc must stand before std::exception, its base class, or it would be
  // reported as an invalid call. An exception of another type passes through to the caller.
  try {
    throw;
  } catch (const SusieError& e) {
    return e;
  } catch (const Error& e) {
    return SusieError{static_cast<uint32_t>(e.Number()), e.Description()};
  } catch (const std::bad_alloc&) {
    return SusieError{static_cast<uint32_t>(kErrOutOfMemory), u"メモリが不足しています。"};
  } catch (const std::exception& e) {
    return SusieError{static_cast<uint32_t>(kErrInvalidCall), FromUtf8(e.what())};
  }
}

// These limits also keep later arithmetic small: the widest 32-bit row is 32764 bytes, so a pitch
// fits an int32_t, and the largest picture takes 1073577988 bytes.
constexpr int32_t kMaxWidth = 8191;
constexpr int32_t kMaxHeight = 32767;

// Rows of a DIB are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, and
// the row takes 16 bytes for its 15 bytes of data.
uint64_t RowBytes(int32_t width, int32_t bits) {
  return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
}

}  // namespace

// The two blocks a decode hands back, locked while the object lives.
struct clsSusie::Decoded {
  // Owns both handles. The caller creates it before Decode fills it, so a failure halfway through
  // Decode still releases what was received. It must not be copied, as each copy would free the
  // same blocks.
  uint32_t hInfo = 0, hBits = 0;
  const uint8_t* info = nullptr;
  const uint8_t* bits = nullptr;
  SpiBitmapInfoHeader header{};
  int32_t width = 0, rows = 0;
  bool topDown = false;
  uint64_t row = 0;
  ~Decoded() {
    // A pointer is set only after a successful lock, so it tells whether an unlock is due.
    // Unlocking has to come before freeing.
    if (info) local::Unlock(hInfo);
    if (bits) local::Unlock(hBits);
    mdSPI::FreeLocal(hInfo);
    mdSPI::FreeLocal(hBits);
  }
  // The source as the library reads it: the address of row 0 of a
  // bottom-up DIB and its row step (a top-down one read from its end).
  const uint8_t* BottomUp(int32_t& pitch) const {
    pitch = static_cast<int32_t>(row);
    if (!topDown) return bits;
    pitch = -pitch;
    // The last stored row of a top-down picture is its bottom row: with 3 rows of 16 bytes this
    // gives bits + 32 and a pitch of -16. Decode has made sure that rows is at least 1.
    return bits + row * static_cast<uint64_t>(rows - 1);
  }
};

// In memory mode the file is the handle as decimal text, the same form SetFile accepts.
std::u16string clsSusie::file() const {
  if (file_mode_ == 1) return DecimalText(memory_handle_);
  return file_;
}

// In memory mode the whole block is the source and offset is ignored.
spi::Source clsSusie::FileSource(int64_t offset) const {
  spi::Source s;
  if (file_mode_ == 1) {
    s.memory = true;
    s.data = static_cast<const uint8_t*>(local::Lock(memory_handle_));
    s.size = local::Size(memory_handle_);
    // The address goes out after the unlock, so the caller must use it only while the block stays
    // in place.
    local::Unlock(memory_handle_);
    if (s.data == nullptr) s.size = 0;
    return s;
  }
  s.file = NativePath(file_);
  s.offset = offset;
  return s;
}

void clsSusie::SetFile(std::u16string_view value) {
  const std::u16string v(value);
  // Cleared before the comparison, so setting the same file again makes the next picture property
  // ask the plug-in anew while an archive block already read is kept.
  info_loaded_ = false;
  // The comparison ignores case. An empty value with no file set also ends here, without an error.
  if (CompareTextNoCase(v, file_) == 0) return;
  try {
    if (v.empty()) Raise(spierr::kNoFileName);
    if (file_mode_ == 1 && !mdSPI::IsNumeric(v)) Raise(spierr::kBadParameter);
    if (hDll() == 0) Raise(spierr::kNotRegistered);
    if (dll_style_ == 255) Raise(spierr::kPropertyUnsupported);
    // The old file's state is given up before the new one is tried, so a failure leaves the object
    // with no file and not with the previous one.
    ResetCache();
    FreeArchive();
    file_.clear();
    memory_handle_ = 0;
    file_number_ = 0;
    if (dll_style_ == 0) {
      if (FileSupported(v, file_mode_) != 1) Raise(spierr::kUnsupported);
    } else {
      if (FileSupported(v, file_mode_) != 1) Raise(spierr::kUnsupported);
      const uint32_t m = hDll();
      if (m == 0) Raise(spierr::kUnsupported);
      SpiHandle h = 0;
      if (file_mode_ == 0) {
        spi::Source s;
        s.file = NativePath(v);
        int32_t r = Call(u"GetArchiveInfo", u"GetArchiveInfo",
                         [&] { return loader_.GetArchiveInfo(m, s, 0, h); });
        // The handle, not the returned number, decides whether the file was read. A first try
        // without a usable block is repeated from byte 128 of the file, and only a second miss
        // raises.
        if (h == 0 || !mdSPI::IsLocalHandle(h)) {
          mdSPI::FreeLocal(h);
          s.offset = 128;
          r = Call(u"GetArchiveInfo", u"GetArchiveInfo",
                   [&] { return loader_.GetArchiveInfo(m, s, 0, h); });
        }
        (void)r;
        if (h == 0 || !mdSPI::IsLocalHandle(h)) {
          mdSPI::FreeLocal(h);
          Raise(spierr::kUnsupported);
        }
        // From here on the object owns the block, and FreeArchive in the catch below covers it.
        archive_handle_ = h;
        // archive_address_ is kept after the unlock, and ArchiveRecord reads through it later, so
        // it holds only as long as the block does.
        archive_address_ = static_cast<uint8_t*>(local::Lock(h));
        const size_t size = local::Size(h);
        // The count comes from the block size, and a partial record at the end is ignored. A last
        // record whose name starts with a zero byte is an end mark and is taken off: 1284 bytes
        // give 3 records, and a zero at 2 * 428 + 224 = 1080 makes that 2.
        file_number_ = static_cast<int32_t>(std::min<size_t>(size / 428, INT32_MAX));
        if (file_number_ > 0 && archive_address_[(static_cast<size_t>(file_number_) - 1) * 428 + 224] == 0)
          --file_number_;
        local::Unlock(h);
      } else {
        // The text is a handle to a block of the caller's. It is tested as a local handle before
        // it is locked, and stays locked while the plug-in reads it.
        const int64_t mem = mdSPI::NumberOf(v);
        if (!mdSPI::IsLocalHandle(mem)) Raise(spierr::kUnsupported);
        spi::Source s;
        s.memory = true;
        s.data = static_cast<const uint8_t*>(local::Lock(static_cast<SpiHandle>(mem)));
        s.size = local::Size(static_cast<SpiHandle>(mem));
        const int32_t r = Call(u"GetArchiveInfo", u"GetArchiveInfo",
                               [&] { return loader_.GetArchiveInfo(m, s, 1, h); });
        local::Unlock(static_cast<SpiHandle>(mem));
        // Unlike the file branch, this needs both a zero result and a usable handle, and there is
        // no second try at another offset.
        if (r != 0 || !mdSPI::IsLocalHandle(h)) {
          mdSPI::FreeLocal(h);
          Raise(spierr::kUnsupported);
        }
        archive_handle_ = h;
        archive_address_ = static_cast<uint8_t*>(local::Lock(h));
        local::Unlock(h);
      }
    }
    // The handle and the text are stored last, when the plug-in has accepted the source; the
    // members that test them for emptiness rely on that.
    if (file_mode_ == 1) memory_handle_ = static_cast<uint32_t>(mdSPI::NumberOf(v));
    file_ = v;
  } catch (const SusieError& e) {
    Record(e, u"Property Let File(" + v + u")");
    // The failure is not passed on: the caller sees it in ErrorString and in the file being unset.
    file_.clear();
    memory_handle_ = 0;
    file_number_ = 0;
    FreeArchive();
    ResetCache();
    if (auto_unload_) UnloadDLL();
  }
}

void clsSusie::LoadPictureInfo() {
  const uint32_t m = hDll();
  // info_loaded_ stays false here, so a later property read tries again.
  if (m == 0) return;
  SpiPictureInfo info{};
  spi::Source s = FileSource(0);
  const uint32_t flag = s.memory ? 1 : 0;
  int32_t r = Call(u"GetPictureInfo", u"GetPictureInfo",
                   [&] { return loader_.GetPictureInfo(m, s, flag, info); });
  // The first answer is taken as it is. One read from byte 128 counts only if depth, width and
  // height are all positive; otherwise the cached values are reset.
  if (r == 0) {
    info_ = info;
  } else if (!s.memory) {
    s.offset = 128;
    r = Call(u"GetPictureInfo", u"GetPictureInfo",
             [&] { return loader_.GetPictureInfo(m, s, flag, info); });
    if (r == 0 && info.colorDepth > 0 && info.width > 0 && info.height > 0)
      info_ = info;
    else
      ResetCache();
  } else {
    ResetCache();
  }
  // Set after a failed read too, so that reading several properties does not ask the plug-in again
  // each time. SetFile clears it.
  info_loaded_ = true;
}

// Common gate of the picture properties. The plug-in is asked for the picture information only on
// the first read after a file was set; style 1 plug-ins are refused.
void clsSusie::CheckPictureState() {
  if (dll_name_.empty()) Raise(spierr::kNotRegistered);
  if (file_mode_ == 0 && file_.empty()) Raise(spierr::kNoFile);
  if (file_mode_ == 1 && memory_handle_ == 0) Raise(spierr::kBadHandle);
  if (dll_style_ == 1) Raise(spierr::kPropertyUnsupported);
  if (!info_loaded_) LoadPictureInfo();
}

// Width, Height and ColorDepth differ only in the field they pick, so the state check and the
// error recording are kept here.
int16_t clsSusie::PictureField(std::u16string_view property,
                               int16_t (*field)(const SpiPictureInfo&)) {
  try {
    CheckPictureState();
    return field(info_);
  } catch (const SusieError& e) {
    Record(e, u"Property Get " + std::u16string(property));
    return -1;
  }
}

// Takes the low 16 bits as a signed number, as Height does: a width of 40000 comes out as -25536.
int16_t clsSusie::Width() {
  return PictureField(u"Width",
                      [](const SpiPictureInfo& i) { return static_cast<int16_t>(i.width & 0xFFFF); });
}

int16_t clsSusie::Height() {
  return PictureField(u"Height",
                      [](const SpiPictureInfo& i) { return static_cast<int16_t>(i.height & 0xFFFF); });
}

int16_t clsSusie::ColorDepth() {
  return PictureField(u"ColorDepth", [](const SpiPictureInfo& i) { return i.colorDepth; });
}

// The bitmap writer: a bitmap file of the BITMAPINFO block and the bits,
// through a temporary file. Non-zero on success.
static int32_t SaveToBITMAPFile(const uint8_t* info, size_t infoSize, const uint8_t* bits,
                                size_t bitsSize, std::u16string_view name) {
  // A file is the 14-byte file header, the info block and the bits: 40 and 48 bytes give 102.
  // Sizes above 0x7FFFFFFF are refused, which also keeps the 32-bit size field exact.
  const uint64_t total = 14 + static_cast<uint64_t>(infoSize) + bitsSize;
  if (total > 0x7FFFFFFF) return 0;
  // The vector starts zeroed, so the reserved bytes 6 to 9 need no write of their own.
  std::vector<uint8_t> file(static_cast<size_t>(total));
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(total));
  // The bits follow the whole info block, colour table included: a 40-byte block puts them at 54.
  put32(10, static_cast<uint32_t>(14 + infoSize));
  std::memcpy(file.data() + 14, info, infoSize);
  if (bitsSize) std::memcpy(file.data() + 14 + infoSize, bits, bitsSize);
  // WriteToFile reports success as 0, while this function reports it as 1.
  return spi::WriteToFile(name, file.data(), file.size()) == 0 ? 1 : 0;
}

// Mode 1 hands the two blocks to the caller; other non-zero modes write them to FileName as a
// bitmap file. hInfo and hBits change only when mode 1 succeeds.
int32_t clsSusie::DecodePicture(int32_t mode, int32_t flag, SpiProgressCallback callback,
                                std::u16string_view FileName, uint32_t& hInfo, uint32_t& hBits) {
  // Declared outside the try so that the handler can free what a failed attempt left.
  SpiHandle a = 0, b = 0;
  try {
    if (file_mode_ == 0 && file_.empty()) Raise(spierr::kNoFile);
    if (file_mode_ == 1 && memory_handle_ == 0) Raise(spierr::kBadHandle);
    if (dll_style_ != 0) Raise(spierr::kMethodUnsupported);
    if (mode == 0) Raise(spierr::kBadParameter);
    const uint32_t m = hDll();
    if (m == 0) Raise(spierr::kNotRegistered);
    bool preview = false;
    int32_t r = -1;
    // One attempt at the preview or the full picture. Blocks left by the attempt before are freed
    // first, because the call stores new handles in a and b.
    auto ask = [&](bool pv, const spi::Source& s, uint32_t f) {
      mdSPI::FreeLocal(a);
      mdSPI::FreeLocal(b);
      return Call(pv ? u"GetPreview" : u"GetPicture", pv ? u"GetPreview" : u"GetPicture",
                  [&] { return loader_.GetPicture(m, pv, s, f, a, b, callback); });
    };
    if (file_mode_ == 1) {
      if (!mdSPI::IsLocalHandle(memory_handle_)) Raise(spierr::kBadHandle);
      spi::Source s;
      s.memory = true;
      s.data = static_cast<const uint8_t*>(local::Lock(memory_handle_));
      s.size = local::Size(memory_handle_);
      // Bit 0 of flag asks for the preview. If the plug-in has none, the full picture is decoded
      // instead.
      if (flag & 1) {
        r = ask(true, s, 1);
        preview = r == 0;
      }
      if (!preview) r = ask(false, s, 1);
      local::Unlock(memory_handle_);
    } else {
      spi::Source s = FileSource(0);
      if (flag & 1) {
        r = ask(true, s, 0);
        if (r != 0) {
          s.offset = 128;
          r = ask(true, s, 0);
        }
        preview = r == 0;
      }
      if (!preview) {
        // The preview attempts may have left the offset at 128, so the full picture has to start
        // from 0 again before its own retry at 128.
        s.offset = 0;
        r = ask(false, s, 0);
        if (r != 0) {
          s.offset = 128;
          r = ask(false, s, 0);
        }
      }
    }
    if (r != 0) Raise(spierr::kDecodeFailed);
    // Success with a preview is 0x80000000, a negative number, so callers must not take a negative
    // result for a failure. Failures come back as small numbers, such as 35 for kDecodeFailed.
    const int32_t ok = preview ? static_cast<int32_t>(0x80000000u) : 0;
    if (mode == 1) {
      // Ownership of both blocks passes to the caller, who must unlock what it locks and free
      // them.
      hInfo = a;
      hBits = b;
      return ok;
    }
    const uint8_t* pi = static_cast<const uint8_t*>(local::Lock(a));
    const uint8_t* pb = static_cast<const uint8_t*>(local::Lock(b));
    // A block that cannot be locked counts as a failed save. The locks are released one by one
    // because only one of them may have succeeded.
    const int32_t saved = pi && pb ? SaveToBITMAPFile(pi, local::Size(a), pb, local::Size(b), FileName) : 0;
    if (pi) local::Unlock(a);
    if (pb) local::Unlock(b);
    mdSPI::FreeLocal(a);
    mdSPI::FreeLocal(b);
    if (saved == 0) Raise(spierr::kSaveFailed);
    return ok;
  } catch (const SusieError& e) {
    mdSPI::FreeLocal(a);
    mdSPI::FreeLocal(b);
    Record(e, u"DecodePicture(" + DecimalText(mode) + u", " + DecimalText(flag) + u", " +
                  DecimalText(static_cast<int64_t>(reinterpret_cast<uintptr_t>(callback))) + u", " +
                  std::u16string(FileName) + u", " + DecimalText(hInfo) + u", " + DecimalText(hBits) + u")");
    // The addition wraps around 32 bits and keeps the low part: 0x80040023 becomes 0x23.
    return static_cast<int32_t>(e.number + 0x7FFC0000u);
  }
}

// Shared start of the image, surface and picture-box outputs. On return the blocks are locked, the
// header is checked and d describes the rows; failures are raised for the caller to record.
void clsSusie::Decode(int32_t flag, SpiProgressCallback cb, Decoded& d) {
  // The result is not looked at: after a failure both handles are still 0, and the handle test
  // that follows raises.
  DecodePicture(1, flag, cb, u"", d.hInfo, d.hBits);
  if (!mdSPI::IsLocalHandle(d.hInfo) || !mdSPI::IsLocalHandle(d.hBits)) Raise(spierr::kBadHandle);
  const size_t infoSize = local::Size(d.hInfo), bitsSize = local::Size(d.hBits);
  if (infoSize < sizeof(SpiBitmapInfoHeader)) Raise(spierr::kBadHandle);
  d.info = static_cast<const uint8_t*>(local::Lock(d.hInfo));
  d.bits = static_cast<const uint8_t*>(local::Lock(d.hBits));
  if (d.info == nullptr || d.bits == nullptr) Raise(spierr::kBadHandle);
  // The header is copied out, so the checks and later users read this copy and not the plug-in's
  // block.
  std::memcpy(&d.header, d.info, sizeof d.header);
  const SpiBitmapInfoHeader& h = d.header;
  // What a plug-in hands back is checked before a byte of it is read.
  if (h.biSize < 40 || h.biCompression != 0 || h.biWidth < 1 || h.biWidth > kMaxWidth ||
      h.biHeight == 0 || h.biHeight < -kMaxHeight || h.biHeight > kMaxHeight)
    Raise(spierr::kBadHandle);
  d.width = h.biWidth;
  // A negative height marks a top-down picture. The range check above keeps it no lower than
  // -32767, so the negation cannot overflow.
  d.rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  d.topDown = h.biHeight < 0;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      d.row = RowBytes(d.width, h.biBitCount);
      // Everything that later reads pixels relies on this test: 5 by 3 pixels of 24 bits need 3 *
      // 16 = 48 bytes.
      if (static_cast<uint64_t>(bitsSize) < d.row * static_cast<uint64_t>(d.rows)) Raise(spierr::kBadSize);
      break;
    default:
      // For other depths no size is worked out, so the bits must not be read. ImageOf and
      // ShowPicture turn such pictures away.
      d.row = 0;
  }
}

// Converts the checked picture to a 32-bit image; depths other than 24 and 32 give null, as does
// an image that could not be created.
std::unique_ptr<CtwBBI> clsSusie::ImageOf(const Decoded& d) {
  const int bits = d.header.biBitCount;
  if (bits != 24 && bits != 32) return nullptr;
  auto image = std::make_unique<CtwBBI>();
  image->CreateBBI(d.width, d.rows, 0);
  // CreateBBI is judged by what it left behind: the size must match and the block must pass
  // BlockFits, because the copy below writes straight into it.
  if (image->Width() != d.width || image->Height() != d.rows || !BlockFits(image->Block()))
    return nullptr;
  int32_t pitch = 0;
  // The library gets the address of the bottom row and a signed step, so one call serves both row
  // orders.
  const uint8_t* src = d.BottomUp(pitch);
  if (bits == 24)
    Tolvo().BBIBltTo32from24(image->GetBBIHandle(), src, pitch);
  else
    Tolvo().BBIBltTo32from32(image->GetBBIHandle(), src, pitch);
  if (bits == 24) image->ChooseColor(std::nullopt, std::nullopt, std::nullopt, 0);
  return image;
}

int32_t clsSusie::GetCtwBBI(std::unique_ptr<CtwBBI>& cg) {
  try {
    Decoded d;
    Decode(0, nullptr, d);
    // A depth ImageOf does not take leaves cg null while the result is still 0, so callers have to
    // test cg; LastBitCount then tells the depth.
    cg = ImageOf(d);
    last_bits_ = d.header.biBitCount;
    return 0;
  } catch (...) {
    // The image and the library can throw other types than SusieError, hence the catch of
    // everything and the sorting in CurrentFailure.
    const SusieError e = CurrentFailure();
    Record(e, u"GetCtwBBILocal");
    // The full number is returned here, not the shortened one DecodePicture gives, so class errors
    // appear negative.
    return static_cast<int32_t>(e.number);
  }
}

namespace {

// The decoded 24- or 32-bit picture as top-down 0xAARRGGBB pixels.
std::vector<uint32_t> PixelsOf(const uint8_t* bits, uint64_t row, int32_t width, int32_t rows,
                               bool topDown, int bitCount) {
  // The row and size checks in Decode must have passed, since row * rows bytes are read from bits
  // without another test.
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int32_t y = 0; y < rows; ++y) {
    // Output row 0 is the top row. For a bottom-up picture of 3 rows it is read from stored row 2.
    const uint8_t* r = bits + row * static_cast<uint64_t>(topDown ? y : rows - 1 - y);
    uint32_t* o = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      if (bitCount == 24) {
        const uint8_t* p = r + 3 * x;
        // The bytes are stored blue, green, red: 10 20 30 in hex becomes 0xFF302010. A 24-bit
        // source has no fourth byte, so alpha is set to full; the 32-bit branch keeps the byte it
        // finds.
        o[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      } else {
        const uint8_t* p = r + 4 * x;
        o[x] = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      }
    }
  }
  return out;
}

}  // namespace

int32_t clsSusie::GetDirectDrawSurface(DDS& dds, int32_t& ResultBitCount) {
  try {
    Decoded d;
    Decode(0, nullptr, d);
    std::unique_ptr<CtwBBI> image = ImageOf(d);
    // Unlike GetCtwBBI, this treats a picture without an image as a failure, because there would
    // be nothing to copy to a surface.
    if (!image) Raise(spierr::kUnsupported);
    DDS surface = spLibDraw::CreateDDS32(image->Width(), image->Height());
    if (!surface) Raise(spierr::kShowFailed);
    image->BltToDDS(surface, 0, 0, 0, 0, 0, 0);
    // The outputs are set only after the copy, so a failure leaves the caller's surface and bit
    // count as they were.
    dds = surface;
    ResultBitCount = d.header.biBitCount;
    // A successful call fills ErrorString too, so the return value, and not a non-empty text,
    // tells whether it failed. ShowPicture does the same.
    error_string_ = u"ShowPicture Return:" + DecimalText(image->Height()) + u" PreView ShowDefault";
    return 0;
  } catch (...) {
    const SusieError e = CurrentFailure();
    Record(e, u"GetBBI");
    return static_cast<int32_t>(e.number);
  }
}

int32_t clsSusie::ShowPicture(platform::PictureBox& ctlData, int32_t Flag,
                              SpiProgressCallback fpCallback) {
  try {
    Decoded d;
    // Only bit 0, the preview request, is passed on.
    Decode(Flag & 1, fpCallback, d);
    const int bits = d.header.biBitCount;
    if (bits != 24 && bits != 32) Raise(spierr::kUnsupported);
    const std::vector<uint32_t> pixels = PixelsOf(d.bits, d.row, d.width, d.rows, d.topDown, bits);
    platform::BitmapInfoHeader header;
    header.biWidth = d.width;
    // The negative height declares the rows as top-down, the order PixelsOf produces.
    header.biHeight = -d.rows;
    const int32_t pw = d.width, ph = d.rows;
    int32_t n = 0;
    std::u16string how;
    // Show type 0 draws at the picture's own size from the top left corner; other types fit it
    // into the box with its proportions kept.
    if (show_type_ == 0) {
      n = platform::StretchDIBits(ctlData.hDC(), 0, 0, pw, ph, 0, 0, pw, ph, pixels.data(), header);
      how = u"PreView ShowDefault";
    } else {
      const int32_t cw = ctlData.Width(), ch = ctlData.Height();
      // A box without area shows nothing: no ratio is worked out.
      if (cw <= 0 || ch <= 0) Raise(spierr::kShowFailed);
      // The smaller ratio limits the size, and the other direction is centred. A box of 200 by 100
      // and a picture of 50 by 50 give rx 4 and ry 2, so w is 100, h stays 100 and x is (200 -
      // 100) / 2 = 50.
      const float rx = static_cast<float>(cw) / static_cast<float>(pw);
      const float ry = static_cast<float>(ch) / static_cast<float>(ph);
      int32_t x = 0, y = 0, w = cw, h = ch;
      if (rx > ry) {
        w = NearestInt(static_cast<double>(ry * static_cast<float>(pw)));
        x = NearestInt(static_cast<double>(static_cast<float>(cw) - ry * static_cast<float>(pw))) / 2;
      } else if (rx < ry) {
        h = NearestInt(static_cast<double>(rx * static_cast<float>(ph)));
        y = NearestInt(static_cast<double>(static_cast<float>(ch) - rx * static_cast<float>(ph))) / 2;
      }
      // Rounding can bring a side down to 0: a picture 1 wide and 1000 high in a box of 100 by 100
      // gets a width of 0.1, rounded to 0. Nothing is drawn then, n stays 0 and the test below
      // raises.
      if (w > 0 && h > 0)
        n = platform::StretchDIBits(ctlData.hDC(), x, y, w, h, 0, 0, pw, ph, pixels.data(), header);
      how = u"PreView ShowFixControl";
    }
    if (n == 0) Raise(spierr::kShowFailed);
    error_string_ = u"ShowPicture Return:" + DecimalText(n) + u" " + how;
    return 0;
  } catch (...) {
    const SusieError e = CurrentFailure();
    Record(e, u"ShowPicture( " + ctlData.Name() + u", " + DecimalText(Flag) + u", " +
                  DecimalText(static_cast<int64_t>(reinterpret_cast<uintptr_t>(fpCallback))) + u")");
    return static_cast<int32_t>(e.number);
  }
}

}  // namespace tw
