// Where the glyph cache keeps its files: folder names resolved and tested,
// the folder listed, glyph images read and written as raw .bbi files.
// Tests install a store of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/BBIFile.h"
#include "image/CtwBBI.h"

namespace tw {

class GlyphFiles {
 public:
  virtual ~GlyphFiles() = default;
  // An absolute folder name for a name that may be base-relative (one
  // leading backslash).
  virtual std::u16string Resolve(std::u16string_view name);
  virtual bool FolderExists(std::u16string_view folder);
  // Names (without folder) of the files in the folder.
  virtual std::vector<std::u16string> List(std::u16string_view folder);
  // Reads a raw .bbi file into the image; false (image unchanged) when it
  // is missing, damaged or not a plain block.
  virtual bool Read(std::u16string_view file, CtwBBI& into);
  // Writes the image as a raw .bbi file through a temporary file in the
  // same folder; false when it could not be written (an old file stays).
  virtual bool Write(std::u16string_view file, const CtwBBI& from);
};

// The store in use; the disk until SetGlyphFiles.
GlyphFiles& GlyphStore();
// Installs a store (not owned); nullptr restores the disk.
void SetGlyphFiles(GlyphFiles* files);

// A raw .bbi file's bytes: magic, payload length, the block.
std::vector<uint8_t> RawBBIFile(std::span<const uint8_t> block);
// The block of a raw .bbi file's bytes; empty when the bytes are not one
// whole raw file holding a block that fits.
std::vector<uint8_t> BlockOfRawBBIFile(std::span<const uint8_t> file);

}  // namespace tw
