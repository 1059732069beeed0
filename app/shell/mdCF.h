// The settings file config.fig and the default colour palette.
//
// File layout: tag 160 (int32), then every member of AppConfigRecord in
// declaration order, little-endian, packed. Booleans are int16 0 / -1; a
// string is a uint16 byte length and that many CP932 bytes; a string
// array is an int16 dimension count d (0 for an array never sized, else
// 1), then count and lower bound (int32 each), then its elements as
// strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "documents/DefaultPalette.h"

namespace tw {

constexpr int32_t kConfigTag = 160;
// Longest CP932 form a string field can hold.
constexpr size_t kConfigMaxStringBytes = 65535;

// The file's bytes for the record (tag included). A string whose CP932
// form is longer than a field can hold is cut at a character boundary.
std::vector<uint8_t> EncodeConfig(const AppConfigRecord& config);

// The record a file holds, or nothing when the tag is not 160 or any
// field runs past the end or is inconsistent. Bytes after the last item
// are ignored. Values that index a control or table are brought into
// range, a non-finite ItemZoom becomes 0, and ToolGrid is 0: every start
// begins without snapping.
std::optional<AppConfigRecord> DecodeConfig(std::span<const uint8_t> file);

// The default palette on the process-wide record's palette (item 11);
// InitColorPalette(cells) of DefaultPalette.h fills any cell array.
void InitColorPalette();

// The defaults a file of another version gives, on the given record, with
// the default palette.
void SetDefaultConfig(AppConfigRecord& config);

// Reads the settings file's bytes (nothing when it cannot be opened) into
// the record: the file's record when it decodes, else the defaults.
void ReadConfig(AppConfigRecord& config, const std::optional<std::vector<uint8_t>>& file);

// Writes the record to path (UTF-8) through a temporary file in the same
// folder, flushed to disk and renamed over the target. False when any
// step fails; the old file is then left as it was.
bool WriteConfig(const AppConfigRecord& config, const std::string& path);

// Where LoadConfig and SaveConfig find the file: the bytes of the entry
// "\config.fig" (loose or in a pack), and the path of the loose file to
// write. Tests replace them; nullptr restores the utility layer's.
struct ConfigLocation {
  std::function<std::optional<std::vector<uint8_t>>()> read;
  std::function<std::string()> write_path;
};
void SetConfigLocation(const ConfigLocation* location);
// The file-system name SaveConfig writes; empty when it cannot be told.
std::string ConfigWritePath();

// Start-up: the process-wide record from the settings file, or the
// defaults. Never raises.
void LoadConfig();
// Shutdown: writes the process-wide record. Never raises; the result says
// whether the file was written.
bool SaveConfig();

}  // namespace tw
