// Pack unpacking: whatever the pack holds, nothing is written outside the
// target folder, nothing through the symbolic link planted in it, and
// nothing crashes. An input whose first byte is odd is turned into a pack
// with valid tables (one byte per character: the file list, the folder
// list, then the bodies), so that entry names reach the unpacker; other
// inputs are taken as a pack file as they are.
// Seeds (fuzz/corpus/pak_unpack_fuzz/): packs written by CreatePakFile and
// lists in the first form, hostile names included.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/ApiScrambledText.h"
#include "util/CApi.h"
#include "util/error.h"
#include "util/fs_path.h"

namespace {

namespace fs = std::filesystem;

struct Place {
  fs::path root, work, trap, pak, out;
  Place() {
    // A memory file system where there is one: every unpacked file is
    // synced to disk, which would make each run slow.
    std::error_code ec;
    const fs::path tmp = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                             ? fs::path("/dev/shm")
                             : fs::temp_directory_path();
    std::string t = (tmp / "pakunpackXXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) abort();
    root = t;
    work = root / "a" / "b";
    trap = root / "a" / "trap";
    fs::create_directories(work);
    fs::create_directories(trap);
    pak = work / "in.pak";
    out = work / "out";
  }
};

Place& Here() {
  static Place p;
  static const int cleanup = std::atexit([] {
    std::error_code ec;
    fs::remove_all(Here().root, ec);
  });
  (void)cleanup;
  return p;
}

size_t Count(const fs::path& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

void PutTable(std::string& out, const std::u16string& text) {
  std::vector<uint8_t> block;
  tw::ApiScrambledText::TextEncode(block, text);
  uint32_t count = 0;
  for (char16_t c : text) count += c == 0;
  PutU32(out, count);
  out += '\1';
  out += '\0';
  PutU32(out, static_cast<uint32_t>(block.size()));
  PutU32(out, 0);
  out.append(block.begin(), block.end());
}

// A pack with valid tables from: length byte, file list, length byte,
// folder list, bodies.
std::string Built(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto text = [&]() {
    std::u16string t;
    if (pos >= size) return t;
    const size_t n = data[pos++];
    for (size_t i = 0; i < n && pos < size; ++i) t += static_cast<char16_t>(data[pos++]);
    return t;
  };
  const std::u16string files = text();
  const std::u16string folders = text();
  std::string tables;
  PutTable(tables, files);
  PutTable(tables, folders);
  std::string out;
  PutU32(out, 0xC98C918Fu);
  PutU32(out, 0x3E31503Cu);
  PutU32(out, static_cast<uint32_t>(12 + tables.size() + 1));
  out += tables;
  out.append(reinterpret_cast<const char*>(data + pos), size - pos);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::CApi api;
  Place& p = Here();
  const std::string bytes = size > 0 && (data[0] & 1)
                                ? Built(data + 1, size - 1)
                                : std::string(reinterpret_cast<const char*>(data), size);
  std::ofstream(p.pak, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::create_directories(p.out);
  fs::create_directory_symlink(p.trap, p.out / "link");
  try {
    api.DecodePakFile(tw::FromNativePath(p.out.string()), tw::FromNativePath(p.pak.string()));
  } catch (const tw::Error&) {
  }
  // Nothing beside the target, nothing through the link, no new links.
  if (Count(p.root) != 1 || Count(p.root / "a") != 2 || Count(p.work) != 2 || Count(p.trap) != 0)
    abort();
  for (const auto& e : fs::recursive_directory_iterator(p.out))
    if (e.is_symlink() && e.path() != p.out / "link") abort();
  fs::remove_all(p.out);
  return 0;
}
