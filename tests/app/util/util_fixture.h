// Shared set-up for the file families' tests: a temporary folder that
// stands for the program's folder, a fake process that reports it, and
// small file helpers. Also builds pack files in the pack layout.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "util/ApiScrambledText.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"

namespace tw::testing_util {

namespace fs = std::filesystem;

class FakeProcess : public platform::Process {
 public:
  std::string program;
  std::vector<std::string> args;
  platform::ProgramVersion version;
  bool another = false;
  int exits = 0;

  std::string ProgramFile() override { return program; }
  std::vector<std::string> Arguments() override { return args; }
  platform::ProgramVersion Version() override { return version; }
  bool AnotherInstanceRunning() override { return another; }
  [[noreturn]] void ExitNow() override {
    ++exits;
    throw 0;
  }
};

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ToBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A temporary folder holding prog/ (the program's folder).
class TempProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "twutilXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    prog_ = root_ / "prog";
    fs::create_directories(prog_);
    process_.program = (prog_ / "tintwick").string();
    platform::SetProcess(&process_);
  }
  void TearDown() override {
    platform::SetProcess(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The system's form of a file-system path.
  static std::u16string Sys(const fs::path& p) { return FromNativePath(p.string()); }

  fs::path root_, prog_;
  FakeProcess process_;
};

// Builds a pack of files (relative names with backslashes) and folders in
// the layout readers expect: entries sorted by lower-cased name, bodies
// each followed by two zero bytes.
inline std::string BuildPak(const std::map<std::u16string, std::string>& files,
                            std::vector<std::u16string> folders = {u""}) {
  std::vector<std::pair<std::u16string, std::string>> sorted(files.begin(), files.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return LowerText(a.first) < LowerText(b.first); });
  std::u16string list;
  std::string bodies;
  for (const auto& [name, bytes] : sorted) {
    list += name + u'\1' + FromUtf8(std::to_string(bodies.size())) + u'\1' +
            FromUtf8(std::to_string(bytes.size())) + u'\0';
    bodies += bytes + std::string(2, '\0');
  }
  std::u16string folderList;
  for (const std::u16string& f : folders) folderList += f + u'\0';
  std::vector<uint8_t> ft, gt;
  ApiScrambledText::TextEncode(ft, list);
  ApiScrambledText::TextEncode(gt, folderList);
  std::string out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  u32(0xC98C918Fu);
  u32(0x3E31503Cu);
  u32(static_cast<uint32_t>(41 + ft.size() + gt.size()));
  u32(static_cast<uint32_t>(files.size()));
  u16(1);
  u32(static_cast<uint32_t>(ft.size()));
  u32(0);
  out += ToBytes(ft);
  u32(static_cast<uint32_t>(folders.size()));
  u16(1);
  u32(static_cast<uint32_t>(gt.size()));
  u32(0);
  out += ToBytes(gt);
  return out + bodies;
}

}  // namespace tw::testing_util
