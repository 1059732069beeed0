// Every file writer of the program, one table: a replaced file keeps its
// mode, a failed write keeps the old file and leaves no temporary, a link
// at the target stays a link while the file it names is replaced, and a
// link or file planted at a temporary name the writers once used is never
// written through.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "documents/AppConfig.h"
#include "image/CtwBBI.h"
#include "image/GlyphFiles.h"
#include "platform/gdi.h"
#include "platform/image_codec.h"
#include "shell/mdCF.h"
#include "support/failing_writes.h"
#include "support/saved_files.h"
#include "support/scratch_dir.h"
#include "support/test_seed.h"
#include "util/CApi.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

// A 24-bit picture of this side holds 48 * 48 * 3 = 6912 bytes of pixels, well over the 1000 the
// tests ask for.
constexpr int32_t kSide = 48;

// Random pixels compress badly, so the packed formats stay large too. The picture is kept twice:
// the raw array feeds the platform codecs, the image feeds the bitmap, BBI and glyph writers.
struct Picture {
  Picture() {
    auto rng = test::TestRng(31);
    pixels.resize(kSide * kSide);
    // The mask leaves the top byte 0 and keeps 24 random bits.
    for (uint32_t& p : pixels) p = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
    image.CreateBBI(kSide, kSide, 0);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        image.dwSetPixel(x, y, static_cast<int32_t>(pixels[static_cast<size_t>(y * kSide + x)]));
  }
  std::vector<uint32_t> pixels;
  CtwBBI image;
};

// Built on the first call and shared by the tests after that, so listing the writers costs no
// picture.
Picture& Noise() {
  static Picture p;
  return p;
}

std::u16string Sys(const fs::path& p) { return FromNativePath(p.string()); }

// Each writes well over the 1000 bytes a failing write may take.
struct Writer {
  const char* what;
  const char* file;
  bool followsLinks;  // false: a link at the name is replaced itself
  // True means success. The table's lambdas turn each writer's own result (0, kCodecOk or a bool)
  // into this.
  std::function<bool(const fs::path&)> write;
  // Temporary names this writer once used beside a target.
  std::function<std::vector<std::string>(const std::string&)> oldTemporaries;
};

// The test framework finds this by its name and prints the writer's label in failure messages
// instead of the struct's raw bytes.
void PrintTo(const Writer& w, std::ostream* os) { *os << w.what; }

// The writer runs in this same process, so getpid() gives the number its name would carry: with
// pid 1234, pic.bmp gives pic.bmp.tmp1234.
std::vector<std::string> PidTemporary(const std::string& t) {
  return {t + ".tmp" + std::to_string(getpid())};
}

std::vector<Writer> Writers() {
  return {
      {"bitmap", "pic.bmp", true,
       [](const fs::path& p) { return Noise().image.SaveToBitmapFormat(Sys(p), 24, u"") == 0; },
       PidTemporary},
      {"bbi", "pic.bbi", true,
       [](const fs::path& p) { return Noise().image.SaveToBBI(Sys(p), false, u"", 0) == 0; },
       [](const std::string& t) { return std::vector<std::string>{t + ".tmp-save"}; }},
      {"glyph", "glyph.bbi", true,
       [](const fs::path& p) { return GlyphFiles().Write(Sys(p), Noise().image); }, PidTemporary},
      {"png", "pic.png", true,
       [](const fs::path& p) {
         platform::DeviceContext dc(Noise().pixels.data(), kSide, kSide, kSide);
         return platform::DCSavetoPNG(&dc, kSide, kSide, p.c_str(), 50) == platform::kCodecOk;
       },
       nullptr},
      {"jpeg", "pic.jpg", true,
       [](const fs::path& p) {
         platform::DeviceContext dc(Noise().pixels.data(), kSide, kSide, kSide);
         return platform::DCSavetoJPEG(&dc, kSide, kSide, p.c_str(), 95, 0) == platform::kCodecOk;
       },
       nullptr},
      {"text", "notes.txt", true,
       [](const fs::path& p) { return Api().SaveText(Sys(p), std::u16string(3000, u'x')) == 0; },
       nullptr},
      {"settings", "config.fig", true,
       [](const fs::path& p) {
         AppConfigRecord c;
         SetDefaultConfig(c);
         return WriteConfig(c, p.string());
       },
       nullptr},
      {"beneath a folder", "entry.bin", false,
       [](const fs::path& p) {
         // This writer takes the folder and the name below it separately. The callback hands over
         // its 4000 bytes in one call and passes the sink's result back.
         return WriteFileBeneath(p.parent_path().string(), {p.filename().string()},
                                 [](const ByteSink& sink) {
                                   const std::string bytes(4000, 'b');
                                   return sink(bytes.data(), bytes.size());
                                 });
       },
       nullptr},
  };
}

class SafeWriters : public ::testing::TestWithParam<Writer> {
 protected:
  // A fatal failure here skips the test body; with an empty dir, dir / file would name a file in
  // the current directory.
  void SetUp() override {
    dir = test::MakeScratchDir("twwriters");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    test::RemoveScratchDir(dir);
  }
  fs::path dir;
};

TEST_P(SafeWriters, KeepTheModeAndTheOldFileWhenAWriteFails) {
  const Writer& w = GetParam();
  const fs::path p = dir / w.file;
  // Two modes, so a writer that gives its files one fixed mode fails at least one round.
  for (const mode_t mode : {0600, 0640}) {
    SCOPED_TRACE(mode);
    test::WriteText(p, "old");
    // chmod is not subject to the umask, so the file has exactly this mode before the write.
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
    ASSERT_TRUE(w.write(p));
    EXPECT_EQ(test::ModeOf(p), mode);
    const std::vector<uint8_t> written = ReadAll(p);
    // A smaller file could fit within what a failing write still accepts, and the failure below
    // would not happen.
    EXPECT_GT(written.size(), 1000u);
    {
      // Lives only in this block, so the checks below and the next round run after it is gone.
      test::FailingWrites failing(dir);
      ASSERT_TRUE(failing.Ready());
      EXPECT_FALSE(w.write(p));
    }
    EXPECT_EQ(ReadAll(p), written);
    EXPECT_EQ(test::ModeOf(p), mode);
    EXPECT_EQ(test::FileNames(dir), std::vector<std::string>{w.file});
  }
}

TEST_P(SafeWriters, ALinkAtTheTargetKeepsItsLink) {
  const Writer& w = GetParam();
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  const fs::path real = dir / "real" / w.file;
  const fs::path link = dir / "links" / w.file;
  test::WriteText(real, "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  // The link's text is relative, so it resolves from links, not from the current directory.
  fs::create_symlink(fs::path("..") / "real" / w.file, link);
  ASSERT_TRUE(w.write(link));
  if (w.followsLinks) {
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(ReadAll(real).size(), 1000u);
    EXPECT_EQ(test::ModeOf(real), 0640u);
  } else {
    // The link itself became a regular file, and the file it named still holds its old text.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), std::vector<uint8_t>({'o', 'l', 'd'}));
  }
  EXPECT_EQ(test::FileNames(dir / "real"), std::vector<std::string>{w.file});
  EXPECT_EQ(test::FileNames(dir / "links"), std::vector<std::string>{w.file});
}

// Only the writers that once used a predictable temporary name.
class PlantedTemporaries : public SafeWriters {};

TEST_P(PlantedTemporaries, AreNeverWrittenThrough) {
  const Writer& w = GetParam();
  ASSERT_TRUE(w.oldTemporaries);
  const fs::path p = dir / w.file;
  test::WriteText(dir / "victim", "victim");
  for (const bool asLink : {true, false}) {
    SCOPED_TRACE(asLink ? "link" : "file");
    test::WriteText(p, "old");
    const std::vector<std::string> planted = w.oldTemporaries(p.string());
    for (const std::string& t : planted) {
      if (asLink)
        fs::create_symlink(dir / "victim", t);
      else
        test::WriteText(t, "someone's file");
    }
    ASSERT_TRUE(w.write(p));
    EXPECT_FALSE(fs::is_symlink(p));
    EXPECT_GT(ReadAll(p).size(), 1000u);
    EXPECT_EQ(ReadAll(dir / "victim"), std::vector<uint8_t>({'v', 'i', 'c', 't', 'i', 'm'}));
    for (const std::string& t : planted) {
      // In the link round this shows that the planted link is still there. In the file round a
      // missing file would pass too, so the size is checked as well: "someone's file" is 14 bytes.
      EXPECT_EQ(fs::is_symlink(t), asLink) << t;
      if (!asLink) {
        EXPECT_EQ(ReadAll(t).size(), 14u) << t;
      }
      // A link left here would send the file round's planted text into victim.
      fs::remove(t);
    }
  }
}

// Test names allow no spaces: "beneath a folder" becomes beneath_a_folder.
std::string WriterName(const ::testing::TestParamInfo<Writer>& info) {
  std::string n = info.param.what;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
}

std::vector<Writer> WritersWithOldTemporaries() {
  std::vector<Writer> out;
  for (const Writer& w : Writers())
    if (w.oldTemporaries) out.push_back(w);
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SafeWriters, ::testing::ValuesIn(Writers()), WriterName);
// The derived suite takes over the fixture but not its tests, so only AreNeverWrittenThrough runs
// here.
INSTANTIATE_TEST_SUITE_P(OldNames, PlantedTemporaries,
                         ::testing::ValuesIn(WritersWithOldTemporaries()), WriterName);

}  // namespace
}  // namespace tw
