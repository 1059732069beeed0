/*
 * Packs glyph image blocks into raw .bbi bytes and unpacks them, and does the disk side of the
 * glyph cache on top of that. A write takes the image's block, puts an eight-byte header before it
 * and hands the bytes to the whole-file writer. A read goes the other way and touches the image
 * only once the checks have passed. One process-wide pointer selects the store in use and starts
 * at the built-in disk store.
 */
#include "image/GlyphFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "image/BlockCheck.h"
#include "platform/safe_file.h"
#include "util/CApi.h"
#include "util/fs_path.h"
#include "util/text_codec.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The largest block a fitting header can describe: 8191 columns of 4 bytes
// by 32767 rows, plus the header.
constexpr uint64_t kMaxBlock = 24 + uint64_t{8191} * 4 * 32767;

fs::path FsPath(std::u16string_view name) { return fs::path(NativePath(name)); }

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

GlyphFiles g_disk;
GlyphFiles* g_current = &g_disk;

}  // namespace

std::vector<uint8_t> RawBBIFile(std::span<const uint8_t> block) {
  std::vector<uint8_t> out;
  out.reserve(block.size() + 8);
  PutLE32(out, kBBIFileMagic);
  PutLE32(out, static_cast<uint32_t>(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The stated length must equal the bytes after the header exactly, so a truncated file and one
// with trailing bytes both give an empty result. A 100-byte file must state 92.
std::vector<uint8_t> BlockOfRawBBIFile(std::span<const uint8_t> file) {
  if (file.size() < 8 || ReadLE32(file.data()) != kBBIFileMagic) return {};
  const uint64_t n = ReadLE32(file.data() + 4);
  if (n != file.size() - 8 || n > kMaxBlock) return {};
  std::span<const uint8_t> block = file.subspan(8);
  if (!BlockFits(block)) return {};
  return std::vector<uint8_t>(block.begin(), block.end());
}

std::u16string GlyphFiles::Resolve(std::u16string_view name) {
  std::u16string s(name);
  Api().ExepathAddition(s);
  return s;
}

bool GlyphFiles::FolderExists(std::u16string_view folder) { return ApiPaths::DirFolder(folder); }

// A folder that cannot be opened gives an empty list, and an error while stepping ends the loop
// with the names found so far.
std::vector<std::u16string> GlyphFiles::List(std::u16string_view folder) {
  std::vector<std::u16string> out;
  const fs::path dir = FsPath(folder);
  if (dir.empty()) return out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (it->is_regular_file(fec)) out.push_back(FromUtf8(it->path().filename().string()));
  }
  return out;
}

bool GlyphFiles::Read(std::u16string_view file, CtwBBI& into) {
  const fs::path path = FsPath(file);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // The size is bounded before the buffer is allocated. A failed tellg gives -1, which the lower
  // bound rejects as well.
  if (size < 8 || static_cast<uint64_t>(size) > kMaxBlock + 8) return false;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  const std::vector<uint8_t> block = BlockOfRawBBIFile(bytes);
  if (block.empty()) return false;
  into.SetBBI(block);
  return true;
}

bool GlyphFiles::Write(std::u16string_view file, const CtwBBI& from) {
  BBIBlock block;
  from.GetBBI(block);
  const std::vector<uint8_t> bytes = RawBBIFile(block);
  const fs::path target = FsPath(file);
  if (target.empty()) return false;
  return platform::WriteWholeFile(target.string(), bytes);
}

GlyphFiles& GlyphStore() { return *g_current; }

void SetGlyphFiles(GlyphFiles* files) { g_current = files != nullptr ? files : &g_disk; }

}  // namespace tw
