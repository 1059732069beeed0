// The editor's persistent settings: one process-wide record that every
// layer reads and writes directly. Its file (config.fig) is read and written
// by the shell; this header holds only the data and the defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// A dynamic string array as the settings file stores it: never sized, or
// sized from LowerBound to LowerBound + Items.size() - 1.
struct ConfigStringArray {
  bool Sized = false;
  int32_t LowerBound = 0;
  std::vector<std::u16string> Items;

  // Element i (by the array's own bounds), or nullptr outside them.
  std::u16string* At(int64_t i) {
    if (!Sized || i < LowerBound || i - LowerBound >= static_cast<int64_t>(Items.size()))
      return nullptr;
    return &Items[static_cast<size_t>(i - LowerBound)];
  }
  const std::u16string* At(int64_t i) const {
    return const_cast<ConfigStringArray*>(this)->At(i);
  }
  // Sized LowerBound to Upper, keeping the elements that stay in range.
  void Resize(int32_t lower, int32_t upper) {
    std::vector<std::u16string> next;
    if (upper >= lower) next.resize(static_cast<size_t>(int64_t{upper} - lower + 1));
    if (Sized) {
      for (size_t k = 0; k < next.size(); ++k)
        if (const std::u16string* old = At(int64_t{lower} + static_cast<int64_t>(k)))
          next[k] = std::move(*old);
    }
    Items = std::move(next);
    LowerBound = lower;
    Sized = true;
  }

  bool operator==(const ConfigStringArray&) const = default;
};

// Saved state of one tool window, by item key.
struct ItemSetting {
  bool Visible = false;  // open at exit, reopened at start-up
  int32_t Key = 0;       // the item key (equal to the index)
  int32_t Left = 0;      // frame position and size; 0 means the window's default
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DataCount = 0;   // used entries of Data
  ConfigStringArray Data;  // the window's own data (palette cells, tool order, ...)

  bool operator==(const ItemSetting&) const = default;
};

struct ConfigNewSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const ConfigNewSize&) const = default;
};

struct ConfigSizeOptions {
  bool KeepRatio = false;
  bool ScaleImage = false;
  int32_t Interpolation = 0;  // 0..2
  int32_t Anchor = 0;         // 0..8
  bool operator==(const ConfigSizeOptions&) const = default;
};

// Item keys of the tool windows.
constexpr int kItemColor = 10;
constexpr int kItemColorPalette = 11;
constexpr int kItemTools = 12;
constexpr int kItemGradation = 13;
constexpr int kItemBrushSize = 14;
constexpr int kItemHistory = 15;
constexpr int kItemRealSize = 16;
constexpr int kItemToolGrid = 17;
constexpr int kItemFileViewer = 20;
constexpr int kItemMoira = 31;
constexpr int kItemCount = 100;

// Palette cells: row * 100 + column, rows and columns 0..99.
constexpr int kPaletteCells = 10000;

// Members in the order the settings file keeps them. Colours are 0xRRGGBB;
// the int32 "0/1" members hold a check-box value.
struct AppConfigRecord {
  int32_t Color = 0;
  int32_t BKColor = 0;
  int32_t Tool = 0;      // 0..99
  int32_t ToolSize = 0;  // 1..20
  ConfigNewSize NewSize;
  bool SDI = false;
  bool FullScreen = false;
  bool Maximized = false;
  std::u16string ExpandFilterParams;  // edge-preserving blur parameter text
  std::u16string FilterValues;        // composite filter values text
  int32_t SpareLong = 0;
  int32_t RightButtonMode = 0;  // 0 eyedropper, 1 swap, 2 white/black, 3 back colour
  int32_t NoSave2Bit = 0;
  int32_t NoSave8Bit = 0;
  int32_t NoSave24Bit = 0;
  int32_t ViewTiling = 0;
  int32_t ViewMirroring = 0;
  int32_t ViewAntiAreasColorkey = 0;
  float ItemZoom = 0;
  int32_t FillMode = 0;  // 0 single colour, 1 coarse, 2 fine gradation
  int32_t AddBlend = 0;
  int32_t Seamless = 0;
  int32_t Reference = 0;
  int32_t ToolGrid = 0;  // below 2: no snapping
  ConfigSizeOptions SizeOptions;
  std::array<std::u16string, 16> SpareTexts;
  std::u16string AnimePaletteSettings;
  bool AnimePaletteOpen = false;
  std::u16string SpareText1;
  std::u16string SpareText2;
  std::u16string SpareText3;
  std::u16string SpareText4;
  std::array<ItemSetting, kItemCount> Items;

  bool operator==(const AppConfigRecord&) const = default;
};

// The defaults a settings file of another version gives. Members not named
// keep their values; the palette table (item 11) is sized 0 to 10000,
// keeping what it held, and still has to be filled with the default palette.
inline void SetConfigDefaults(AppConfigRecord& c) {
  c.Color = 0;
  c.BKColor = 0xFFFFFF;
  c.Tool = 0;
  c.ToolSize = 1;
  c.SDI = true;
  c.FillMode = 1;
  c.ViewTiling = 0;
  c.Reference = 1;
  c.NewSize.Width = 512;
  c.NewSize.Height = 512;
  for (int i = kItemColor; i <= kItemRealSize; ++i) {
    ItemSetting& item = c.Items[i];
    item.Visible = true;
    item.Key = i;
    item.Top = 20 * (i - 9);
  }
  ItemSetting& palette = c.Items[kItemColorPalette];
  palette.Data.Resize(0, kPaletteCells);
  palette.DataCount = kPaletteCells;
}

// The process-wide record; all zero until the settings file is read.
inline AppConfigRecord AppConfig;

}  // namespace tw
