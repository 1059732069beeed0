/*
 * Turns AppConfigRecord into the bytes of the settings file and back, and loads and saves the
 * global AppConfig through them. The file carries no field names or offsets, so EncodeConfig and
 * DecodeConfig have to walk the same fields in the same order and widths; a change to one needs
 * the same change in the other. Loading takes a whole decoded record or the defaults, not a
 * mixture. A location given to SetConfigLocation redirects the reads and writes that follow, and
 * has to outlive them because just its pointer is kept.
 */
#include "shell/mdCF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>

#include "image/BBIHeader.h"
#include "platform/safe_file.h"
#include "platform/window.h"
#include "util/CApi.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

// ---- Strings in the system code page ----

// CP932 keeps ASCII as it is; only other text goes through the converter.
std::string ToFileText(std::u16string_view s) {
  if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; }))
    return std::string(s.begin(), s.end());
  return ToCp932(s);
}

std::u16string FromFileText(std::string_view b) {
  if (std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::u16string(b.begin(), b.end());
  return FromCp932(b);
}

// The second byte of a pair can fall in these ranges too, so text has to be scanned from its
// start.
bool IsCp932Lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// ---- Writing ----

class Writer {
 public:
  std::vector<uint8_t> bytes;

  void I16(int16_t v) { Put(static_cast<uint16_t>(v), 2); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
  void Bool(bool v) { I16(v ? -1 : 0); }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put(u, 4);
  }
  // Stores a two-byte length, counted in bytes and not characters, then the text without a
  // terminator. Put keeps the low 16 bits of the length, so the limit has to stay within 65535.
  void Str(std::u16string_view s) {
    std::string b = ToFileText(s);
    if (b.size() > kConfigMaxStringBytes) {
      // The longest run of whole characters that fits.
      size_t end = 0;
      // A two-byte character that would straddle the limit is left out whole: with one byte of
      // room left, the text ends one byte short of it.
      for (size_t i = 0; i < b.size();) {
        const size_t len = IsCp932Lead(static_cast<uint8_t>(b[i])) && i + 1 < b.size() ? 2 : 1;
        if (i + len > kConfigMaxStringBytes) break;
        i += len;
        end = i;
      }
      b.resize(end);
    }
    Put(static_cast<uint32_t>(b.size()), 2);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  // An unsized array is the two bytes 00 00. A sized one, even when empty, has a 1, its count and
  // its lower bound before the strings: three elements from 0 start 01 00, 03 00 00 00, 00 00 00
  // 00.
  void Array(const ConfigStringArray& a) {
    if (!a.Sized) {
      I16(0);
      return;
    }
    I16(1);
    I32(static_cast<int32_t>(a.Items.size()));
    I32(a.LowerBound);
    for (const std::u16string& s : a.Items) Str(s);
  }

 private:
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// ---- Reading ----

// Every read checks the bytes that are left; the first failure sticks and
// later reads give zeros.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}

  bool ok() const { return ok_; }

  int16_t I16() { return static_cast<int16_t>(Get(2)); }
  int32_t I32() { return static_cast<int32_t>(Get(4)); }
  bool Bool() { return I16() != 0; }
  float F32() {
    const uint32_t u = Get(4);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  std::u16string Str() {
    const size_t n = Get(2);
    if (!Has(n)) return {};
    const auto* p = reinterpret_cast<const char*>(b_.data() + pos_);
    pos_ += n;
    return FromFileText(std::string_view(p, n));
  }
  void Array(ConfigStringArray& a) {
    a = {};
    const int16_t d = I16();
    if (!ok_ || d == 0) return;
    if (d != 1) {
      ok_ = false;
      return;
    }
    // With 10 bytes left after these two, a count of 5 passes and 6 fails, so a damaged count
    // can't make resize ask for a huge block. The last index is worked out in 64 bits, where
    // adding to a large lower bound doesn't overflow.
    const int32_t count = I32();
    const int32_t lower = I32();
    // Every element takes at least its two length bytes; the last index
    // must fit 32 bits.
    if (!ok_ || count < 0 || static_cast<size_t>(count) > (b_.size() - pos_) / 2 ||
        int64_t{lower} + count - 1 > INT32_MAX) {
      ok_ = false;
      return;
    }
    a.Sized = true;
    a.LowerBound = lower;
    a.Items.resize(static_cast<size_t>(count));
    for (std::u16string& s : a.Items) {
      s = Str();
      if (!ok_) return;
    }
  }

 private:
  bool Has(size_t n) {
    if (ok_ && b_.size() - pos_ >= n) return true;
    ok_ = false;
    return false;
  }
  uint32_t Get(int n) {
    if (!Has(static_cast<size_t>(n))) return 0;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t{b_[pos_ + i]} << (8 * i);
    pos_ += static_cast<size_t>(n);
    return v;
  }

  std::span<const uint8_t> b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Values that index a control or a table, brought into their ranges.
void BringIntoRange(AppConfigRecord& c) {
  // A value out of range moves to the nearest limit instead of spoiling the file: a ToolSize of 0
  // becomes 1 and 300 becomes 20.
  c.Tool = std::clamp(c.Tool, 0, kItemCount - 1);
  c.ToolSize = std::clamp(c.ToolSize, 1, 20);
  c.RightButtonMode = std::clamp(c.RightButtonMode, 0, 3);
  c.FillMode = std::clamp(c.FillMode, 0, 2);
  c.SizeOptions.Interpolation = std::clamp(c.SizeOptions.Interpolation, 0, 2);
  c.SizeOptions.Anchor = std::clamp(c.SizeOptions.Anchor, 0, 8);
  // A clamp can't mend a NaN, since comparisons with it are false.
  if (!std::isfinite(c.ItemZoom)) c.ItemZoom = 0;
}

// The desktop in pixels, and its twips per pixel. A desktop that reports
// no screen (or an absurd one) counts as kLargestDesktop pixels square.
constexpr int32_t kLargestDesktop = 8192;

struct DesktopArea {
  int32_t width = kLargestDesktop;
  int32_t height = kLargestDesktop;
  // There are 1440 twips to the inch, so 15 per pixel is a display of 96 pixels per inch.
  double twipsX = 15;
  double twipsY = 15;
};

DesktopArea CurrentDesktop() {
  platform::Desktop& d = platform::Screen();
  DesktopArea a;
  const double tx = d.TwipsPerPixelX(), ty = d.TwipsPerPixelY();
  // Figures outside the limits, and NaN, fail the test and leave the default standing. The
  // divisions below use the checked value, so they don't meet a zero: 28800 twips at 15 give 1920
  // pixels.
  if (tx >= 1 && tx <= 1440) a.twipsX = tx;
  if (ty >= 1 && ty <= 1440) a.twipsY = ty;
  const double w = d.ScreenWidthTwips() / a.twipsX, h = d.ScreenHeightTwips() / a.twipsY;
  if (w >= 1 && w <= kLargestDesktop) a.width = static_cast<int32_t>(w);
  if (h >= 1 && h <= kLargestDesktop) a.height = static_cast<int32_t>(h);
  return a;
}

// Tool-window sizes (pixels) within the desktop and their places (twips)
// no further from it than its own size, as the animation palette's window
// is cut to the desktop; the new-image size within the image limits.
void BringIntoDesktop(AppConfigRecord& c) {
  const DesktopArea desk = CurrentDesktop();
  // The largest span, 8192 pixels at 1440 twips, is 11796480 and fits 32 bits. On a desktop 1920
  // pixels wide at 15 twips, a Left of 40000 is pulled back to 28800.
  const int32_t spanX = static_cast<int32_t>(desk.width * desk.twipsX);
  const int32_t spanY = static_cast<int32_t>(desk.height * desk.twipsY);
  for (ItemSetting& item : c.Items) {
    item.Width = std::clamp(item.Width, 0, desk.width);
    item.Height = std::clamp(item.Height, 0, desk.height);
    item.Left = std::clamp(item.Left, -spanX, spanX);
    item.Top = std::clamp(item.Top, -spanY, spanY);
  }
  c.NewSize.Width = std::clamp(c.NewSize.Width, 1, kBBIMaxColumns);
  c.NewSize.Height = std::clamp(c.NewSize.Height, 1, kBBIMaxRows);
}

// ---- Files ----

std::optional<std::vector<uint8_t>> ReadBaseEntry();
std::string BaseWritePath();

const ConfigLocation* g_location = nullptr;

}  // namespace

std::vector<uint8_t> EncodeConfig(const AppConfigRecord& c) {
  Writer w;
  w.I32(kConfigTag);
  w.I32(c.Color);
  w.I32(c.BKColor);
  w.I32(c.Tool);
  w.I32(c.ToolSize);
  w.I32(c.NewSize.Width);
  w.I32(c.NewSize.Height);
  w.Bool(c.SDI);
  w.Bool(c.FullScreen);
  w.Bool(c.Maximized);
  w.Str(c.ExpandFilterParams);
  w.Str(c.FilterValues);
  for (int32_t v : {c.SpareLong, c.RightButtonMode, c.NoSave2Bit, c.NoSave8Bit, c.NoSave24Bit,
                    c.ViewTiling, c.ViewMirroring, c.ViewAntiAreasColorkey})
    w.I32(v);
  w.F32(c.ItemZoom);
  for (int32_t v : {c.FillMode, c.AddBlend, c.Seamless, c.Reference, c.ToolGrid}) w.I32(v);
  w.Bool(c.SizeOptions.KeepRatio);
  w.Bool(c.SizeOptions.ScaleImage);
  w.I32(c.SizeOptions.Interpolation);
  w.I32(c.SizeOptions.Anchor);
  for (const std::u16string& s : c.SpareTexts) w.Str(s);
  w.Str(c.AnimePaletteSettings);
  w.Bool(c.AnimePaletteOpen);
  w.Str(c.SpareText1);
  w.Str(c.SpareText2);
  w.Str(c.SpareText3);
  w.Str(c.SpareText4);
  for (const ItemSetting& item : c.Items) {
    w.Bool(item.Visible);
    w.I32(item.Key);
    w.I32(item.Left);
    w.I32(item.Top);
    w.I32(item.Width);
    w.I32(item.Height);
    w.I32(item.DataCount);
    w.Array(item.Data);
  }
  return std::move(w.bytes);
}

// Returns nothing for a wrong tag, a malformed array or a file that ends early. Bytes after the
// last item are not looked at.
std::optional<AppConfigRecord> DecodeConfig(std::span<const uint8_t> file) {
  Reader r(file);
  if (r.I32() != kConfigTag || !r.ok()) return std::nullopt;
  AppConfigRecord c;
  // Reads past the end give zeros, so the fields need no checks of their own; the test after the
  // items catches a failure anywhere before it.
  c.Color = r.I32();
  c.BKColor = r.I32();
  c.Tool = r.I32();
  c.ToolSize = r.I32();
  c.NewSize.Width = r.I32();
  c.NewSize.Height = r.I32();
  c.SDI = r.Bool();
  c.FullScreen = r.Bool();
  c.Maximized = r.Bool();
  c.ExpandFilterParams = r.Str();
  c.FilterValues = r.Str();
  for (int32_t* v : {&c.SpareLong, &c.RightButtonMode, &c.NoSave2Bit, &c.NoSave8Bit,
                     &c.NoSave24Bit, &c.ViewTiling, &c.ViewMirroring, &c.ViewAntiAreasColorkey})
    *v = r.I32();
  c.ItemZoom = r.F32();
  for (int32_t* v : {&c.FillMode, &c.AddBlend, &c.Seamless, &c.Reference, &c.ToolGrid})
    *v = r.I32();
  c.SizeOptions.KeepRatio = r.Bool();
  c.SizeOptions.ScaleImage = r.Bool();
  c.SizeOptions.Interpolation = r.I32();
  c.SizeOptions.Anchor = r.I32();
  for (std::u16string& s : c.SpareTexts) s = r.Str();
  c.AnimePaletteSettings = r.Str();
  c.AnimePaletteOpen = r.Bool();
  c.SpareText1 = r.Str();
  c.SpareText2 = r.Str();
  c.SpareText3 = r.Str();
  c.SpareText4 = r.Str();
  for (ItemSetting& item : c.Items) {
    if (!r.ok()) return std::nullopt;
    item.Visible = r.Bool();
    item.Key = r.I32();
    item.Left = r.I32();
    item.Top = r.I32();
    item.Width = r.I32();
    item.Height = r.I32();
    item.DataCount = r.I32();
    r.Array(item.Data);
  }
  if (!r.ok()) return std::nullopt;
  BringIntoRange(c);
  BringIntoDesktop(c);
  // The stored value was read to keep the position right, then dropped: a loaded configuration
  // starts with ToolGrid at 0.
  c.ToolGrid = 0;
  return c;
}

void InitColorPalette() {
  try {
    InitColorPalette(AppConfig.Items[kItemColorPalette].Data);
  } catch (const std::exception&) {
    // The raster library could not be bound: the cells keep what they had.
  }
}

void SetDefaultConfig(AppConfigRecord& config) {
  // This call is outside the try, so an exception from it reaches the caller, while a failed
  // palette leaves the other defaults in place.
  SetConfigDefaults(config);
  try {
    InitColorPalette(config.Items[kItemColorPalette].Data);
  } catch (const std::exception&) {
  }
}

// A missing file and an undecodable one end the same way, in the defaults. Decoded values reach
// config just when the whole file decodes.
void ReadConfig(AppConfigRecord& config, const std::optional<std::vector<uint8_t>>& file) {
  if (file) {
    if (std::optional<AppConfigRecord> read = DecodeConfig(*file)) {
      config = std::move(*read);
      return;
    }
  }
  SetDefaultConfig(config);
}

bool WriteConfig(const AppConfigRecord& config, const std::string& path) {
  // An empty path is how ConfigWritePath reports failure, and a closing slash names a folder.
  if (path.empty() || path.back() == '/') return false;
  std::vector<uint8_t> bytes;
  try {
    // Encoding finishes before the file is touched, so a failure here leaves the old settings on
    // disk.
    bytes = EncodeConfig(config);
  } catch (const std::exception&) {
    return false;
  }
  return platform::WriteWholeFile(path, bytes);
}

void SetConfigLocation(const ConfigLocation* location) { g_location = location; }

void LoadConfig() {
  try {
    std::optional<std::vector<uint8_t>> file =
        g_location != nullptr && g_location->read ? g_location->read()
                                                   : ReadBaseEntry();
    ReadConfig(AppConfig, file);
  } catch (const std::exception&) {
    try {
      SetDefaultConfig(AppConfig);
    } catch (const std::exception&) {
    }
  }
}

std::string ConfigWritePath() {
  try {
    return g_location != nullptr && g_location->write_path ? g_location->write_path()
                                                           : BaseWritePath();
  } catch (const std::exception&) {
    return {};
  }
}

bool SaveConfig() {
  try {
    return WriteConfig(AppConfig, ConfigWritePath());
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// "\config.fig" through the pack-aware open: loose in the base folder or
// inside a pack standing in for it, read within the entry's own bounds.
std::optional<std::vector<uint8_t>> ReadBaseEntry() {
  CApi& api = Api();
  std::optional<std::vector<uint8_t>> file;
  try {
    // A result of 0 means the entry is open. Failing to open or to read gives no value, which
    // ReadConfig turns into defaults.
    if (api.PakFileOpen(u"\\config.fig") == 0) {
      std::vector<uint8_t> bytes;
      if (api.PakFileRead(bytes)) file = std::move(bytes);
    }
  } catch (const std::exception&) {
    file.reset();
  }
  // Reached after success, a failed open and a caught exception alike, so the entry doesn't stay
  // open.
  api.PakFileClose();
  return file;
}

// Writers always write the loose file in the base folder.
std::string BaseWritePath() { return NativePath(Api().Exepath() + u"config.fig"); }

}  // namespace

}  // namespace tw
