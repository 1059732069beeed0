/*
 * Checks the .bbi file format in both directions: blocks are encoded, wrapped in a file header,
 * read back and compared byte for byte. A file is 8 bytes of magic and payload length, followed by
 * the raw block or by nested coder containers with 12-byte headers, of which the reader peels at
 * most three. The first tests work on bytes in memory, and the fixture tests repeat the work
 * through CtwBBIBase with real files, dialogs and failing writes. Throughout, a failed read must
 * leave the caller's image as it was.
 */
#include "image/BBIFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/CtwBBIBase.h"
#include "platform/dialogs.h"
#include "platform/program_end.h"
#include "support/image_block_fixture.h"
#include "support/failing_writes.h"
#include "support/test_seed.h"
#include "util/fs_path.h"

namespace tw {
namespace {

using test::AsBlock;
using test::TestBlock;

// Copying the bytes avoids an unaligned read. The offset is not checked, so the caller must know
// that 4 bytes are there.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A .bbi file around a payload.
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> file(8);
  Put32(file, 0, kBBIFileMagic);
  Put32(file, 4, static_cast<uint32_t>(payload.size()));
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

// One container of a coder (modes 1, 2, 3 are coders 0, 1, 2 alone)
// around any bytes; the test fails when the coder refuses.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& bytes, uint32_t coder) {
  // The mode is one more than the coder number, so coder 2 is asked for as mode 3.
  std::vector<uint8_t> out = EncodeBBI(bytes, static_cast<int32_t>(coder) + 1);
  // A coder that refuses hands back the block at its old size, so an equal size is taken as
  // refusal.
  EXPECT_NE(out.size(), bytes.size()) << "coder " << coder << " refused";
  // The three header words are read only when they exist; a shorter result should fail the test,
  // not read past the end.
  if (out.size() >= 12) {
    EXPECT_EQ(Get32(out, 0), kCoderMagic);
    EXPECT_EQ(Get32(out, 4), coder);
    EXPECT_EQ(Get32(out, 8), bytes.size());
  }
  return out;
}

// A picture with long runs and some repeats: every coder pays on it.
TestBlock Structured(int32_t w, int32_t h) {
  TestBlock b(w, h);
  // Gives cells of 8 by 4 pixels in three colours. At x = 8, y = 4 the sum is 1 + 1 = 2, so the
  // pixel is 0xFF000000 | 2 * 0x204060 = 0xFF4080C0.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = 0xFF000000u | ((x / 8 + y / 4) % 3) * 0x204060u;
  return b;
}

// One pixel makes a block of 24 + 4 = 28 bytes, and the file header adds 8. Nothing that small
// gains from a coder, whose container header alone takes 12 bytes, so the modes all fall back to
// the raw block.
TEST(BBIFile, OneByOneIsAThirtySixByteRawFileInEveryMode) {
  const std::vector<uint8_t> block = TestBlock(1, 1, {0x80402010u}).Bytes();
  for (const int32_t mode : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) {
    const std::vector<uint8_t> file = BBIFileBytes(block, mode);
    ASSERT_EQ(file.size(), 36u) << mode;
    EXPECT_EQ(Get32(file, 0), 0x9C91E689u);
    EXPECT_EQ(Get32(file, 4), 28u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 8));
    BBIBlock read;
    ASSERT_EQ(ReadBBIBytes(read, file), 0);
    EXPECT_EQ(read, block);
  }
}

// One colour all over: each coder's output is again long runs, so every
// layer pays.
TestBlock Flat(int32_t w, int32_t h) {
  TestBlock b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = 0xFF336699u;
  return b;
}

TEST(BBIFile, EveryModeReadsBackAndThreeLayersArePeeled) {
  const std::vector<uint8_t> block = Flat(512, 256).Bytes();
  // Mode 6 by hand: coder 2, then coder 1, then coder 0 outermost.
  const std::vector<uint8_t> three = Wrap(Wrap(Wrap(block, 2), 1), 0);
  EXPECT_EQ(three, EncodeBBI(block, 6));
  BBIBlock read;
  ASSERT_EQ(ReadBBIBytes(read, FileOf(three)), 0);
  EXPECT_EQ(read, block);
  for (const int32_t mode : {-1, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(mode);
    for (const std::vector<uint8_t>& b : {block, Structured(64, 32).Bytes()}) {
      // Emptied so that the previous round's result cannot pass for this one.
      read.clear();
      ASSERT_EQ(ReadBBIBytes(read, BBIFileBytes(b, mode)), 0);
      EXPECT_EQ(read, b);
    }
  }

  // A fourth layer stays in place after three are peeled: not an image.
  const std::vector<uint8_t> four = Wrap(Wrap(Wrap(Wrap(block, 2), 2), 1), 0);
  // A small valid image, so that the failed read has something it could spoil.
  BBIBlock img = AsBlock(TestBlock(2, 2, {1, 2, 3, 4}).Bytes());
  const BBIBlock before = img;
  // Peeling removes coders 0, 1 and 2, and what is left is still a coder 2 container, which fails
  // as an image.
  EXPECT_EQ(ReadBBIBytes(img, FileOf(four)), 1);
  EXPECT_EQ(img, before);
}

TEST(BBIFile, AutomaticModeTakesTheSmallestAndKeepsTheEarlierOnATie) {
  auto rng = test::TestRng(3);
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
  };
  std::vector<Case> cases;
  cases.push_back({"one pixel", TestBlock(1, 1, {5}).Bytes()});
  TestBlock noise(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) noise.At(x, y) = static_cast<uint32_t>(rng());
  // The checks after the loop take this case as cases[1], so it has to stay second in the list.
  cases.push_back({"noise", noise.Bytes()});
  cases.push_back({"structured", Structured(64, 32).Bytes()});
  cases.push_back({"flat", TestBlock(32, 32).Bytes()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the raw size with mode -1, so a coder must be strictly smaller to win. Modes 1,
    // 4 and 5 are tried in that order, and the earlier one keeps a tie.
    size_t best = c.block.size();
    int32_t want = -1;
    for (const int32_t mode : {1, 4, 5}) {
      const size_t size = EncodeBBI(c.block, mode).size();
      if (size < best) best = size, want = mode;
    }
    EXPECT_EQ(ChooseBBIMode(c.block), want);
    const std::vector<uint8_t> file = BBIFileBytes(c.block, 0);
    EXPECT_EQ(file, BBIFileBytes(c.block, want));
    // The 8 bytes are the file header, which the mode comparison leaves out.
    EXPECT_EQ(file.size(), best + 8);
  }
  // Noise does not pay with any coder: raw wins every tie.
  EXPECT_EQ(ChooseBBIMode(cases[1].block), -1);
  EXPECT_EQ(BBIFileBytes(cases[1].block, 0).size(), cases[1].block.size() + 8);
  // Where the group coder refuses, mode 4 is mode 1 again: mode 1 stays.
  const std::vector<uint8_t> mid = TestBlock(4, 4).Bytes();  // 88 bytes
  ASSERT_EQ(EncodeBBI(mid, 3).size(), mid.size());  // the group coder refuses
  ASSERT_LT(EncodeBBI(mid, 1).size(), mid.size());
  EXPECT_EQ(EncodeBBI(mid, 4), EncodeBBI(mid, 1));
  // Mode 4 ties with mode 1 here and loses, so only a smaller mode 5 can displace mode 1. The
  // expected value is worked out from the sizes for that reason.
  EXPECT_EQ(ChooseBBIMode(mid), EncodeBBI(mid, 5).size() < EncodeBBI(mid, 1).size() ? 5 : 1);
  // A large flat picture carries at least the coder 0 layer in mode 6.
  const std::vector<uint8_t> flat6 = BBIFileBytes(Flat(512, 256).Bytes(), 6);
  // Offset 8 is the first byte after the file header, where the outermost container begins with
  // its magic; its coder number follows at 12.
  EXPECT_EQ(Get32(flat6, 8), kCoderMagic);
  EXPECT_EQ(Get32(flat6, 12), 0u);
}

TEST(BBIFile, BadFilesChangeNothing) {
  const std::vector<uint8_t> good = BBIFileBytes(Structured(64, 32).Bytes(), 6);
  const std::vector<uint8_t> raw = BBIFileBytes(TestBlock(3, 2).Bytes(), -1);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  // The file is taken by value, so each case damages its own copy and raw and good stay intact for
  // the next.
  auto with = [](std::vector<uint8_t> f, size_t at, uint32_t v) {
    Put32(f, at, v);
    return f;
  };
  cases.push_back({"empty", {}});
  cases.push_back({"magic only", {0x89, 0xE6, 0x91, 0x9C}});
  cases.push_back({"other magic", with(raw, 0, 0x9C91E688u)});
  // The whole file size is 8 more than the payload that follows the header, so the stated length
  // runs past the end.
  cases.push_back({"length beyond the data", with(raw, 4, static_cast<uint32_t>(raw.size()))});
  cases.push_back({"length zero", with(raw, 4, 0)});
  cases.push_back({"length huge", with(raw, 4, 0xFFFFFFFFu)});
  // The length field still states the full payload, so this case fails on the length. The next one
  // corrects the field, which leaves the shortage for the decoder to notice.
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5)});
  {
    auto f = std::vector<uint8_t>(good.begin(), good.end() - 5);
    Put32(f, 4, static_cast<uint32_t>(f.size() - 8));
    cases.push_back({"coded data cut short", f});
  }
  // Offset 16 is the unpacked size in the outermost container: 8 bytes of file header plus 8 for
  // its magic and coder number.
  cases.push_back({"layer claims a huge block", with(good, 16, 0x7FFFFFF0u)});
  // The coder numbers in use are 0, 1 and 2, so 3 is the first unknown one.
  cases.push_back({"layer of an unknown coder", with(good, 12, 3)});
  {
    auto f = raw;
    // Adding 8 skips the file header, so the positions given to PutWord here and below count from
    // the start of the block.
    test::PutWord(f.data() + 8, 6, 3);  // height 3 in a block of 2 rows
    cases.push_back({"header claims more rows", f});
  }
  {
    auto f = raw;
    test::PutWord(f.data() + 8, 10, 16);  // 16 bits per pixel
    cases.push_back({"not 32-bit pixels", f});
  }
  {
    auto f = raw;
    test::PutWord(f.data() + 8, 2, 2);  // pixels over the header
    cases.push_back({"pixels over the header", f});
  }
  {
    auto f = raw;
    test::PutWord(f.data() + 8, 4, 0);  // no columns
    cases.push_back({"width zero", f});
  }
  const BBIBlock before = AsBlock(TestBlock(2, 1, {7, 8}).Bytes());
  for (const Case& c : cases) {
    BBIBlock img = before;
    EXPECT_EQ(ReadBBIBytes(img, c.file), 1) << c.name;
    EXPECT_EQ(img, before) << c.name;
  }
}

// Dialogs that record the message and give a fixed answer.
class Answering : public platform::Dialogs {
 public:
  explicit Answering(platform::MessageAnswer a) : answer(a) {}
  platform::MessageAnswer Message(const std::u16string& text, const std::u16string& title,
                                  platform::MessageButtons buttons,
                                  platform::MessageKind) override {
    ++asked;
    lastText = text;
    lastTitle = title;
    lastButtons = buttons;
    return answer;
  }
  platform::MessageAnswer answer;
  int asked = 0;
  std::u16string lastText, lastTitle;
  platform::MessageButtons lastButtons = platform::MessageButtons::Ok;
};

// Gives each test a directory that is made on the first Name() call and removed with its contents
// afterwards. The dialogs are reset because the tests install Answering objects that are local to
// their bodies.
class BBIFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetDialogs(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Only dir_ itself is created. A leaf with further folders in it names a path whose parents do
  // not exist, which the last check on failed saves relies on.
  std::u16string Name(const char* leaf) {
    std::filesystem::create_directories(dir_);
    return FromNativePath(dir_ + "/" + leaf);
  }
  std::string dir_ = testing::TempDir() + "/tw_bbi_files";
  CtwBBIBase base;
};

TEST_F(BBIFiles, SaveAndReadThroughTheEntryPoint) {
  const BBIBlock block = AsBlock(Structured(40, 20).Bytes());
  const std::u16string name = Name("a.bbi");
  ASSERT_EQ(base.SaveToBBI(block, name, 0, u""), 0);
  BBIBlock img;
  // The image starts as a valid 1 by 1 block, so the read has to replace both its size and its
  // contents.
  base.CreateBBI(img, 1, 1, 0);
  ASSERT_EQ(base.CreateBBIfromFile(img, name, u""), 0);
  EXPECT_EQ(img, block);
  // Saved again over itself, raw: the file changes, nothing is left behind.
  ASSERT_EQ(base.SaveToBBI(AsBlock(TestBlock(1, 1).Bytes()), name, -1, u""), 0);
  // The new file is much shorter than the old one; a size of exactly 36 shows that no old tail
  // remains.
  EXPECT_EQ(std::filesystem::file_size(NativePath(name)), 36u);
  // A count of one entry shows that saving leaves no helper file beside the result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(BBIFiles, BitmapFilesReadThroughTheEntryPoint) {
  // A 32-bit bitmap keeps every byte, alpha included; the name's extension
  // plays no part in choosing the reader.
  const BBIBlock block = AsBlock(Structured(7, 5).Bytes());
  const std::u16string name = Name("b.img");
  ASSERT_EQ(base.SaveToBitmap(block, name, 32, u""), 0);
  BBIBlock img;
  base.CreateBBI(img, 1, 1, 0);
  ASSERT_EQ(base.CreateBBIfromFile(img, name, u""), 0);
  EXPECT_EQ(img, block);

  // A cut-short bitmap is refused by every reader and changes nothing.
  std::vector<uint8_t> file = base.BitmapFileBytes(block, 32);
  ASSERT_GT(file.size(), 60u);
  // Losing 3 bytes cuts into the last 4-byte pixel and leaves the header complete.
  file.resize(file.size() - 3);
  const std::u16string cut = Name("cut.bmp");
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the read below.
  std::ofstream(NativePath(cut), std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  const BBIBlock before = img;
  EXPECT_EQ(base.CreateBBIfromFile(img, cut, u""), 1);
  EXPECT_EQ(img, before);
}

TEST_F(BBIFiles, FailedReadsAskOkOrCancelOnlyWithAMessage) {
  const std::u16string name = Name("junk.bbi");
  std::ofstream(NativePath(name), std::ios::binary) << "not an image";
  BBIBlock img = AsBlock(TestBlock(2, 1, {7, 8}).Bytes());
  const BBIBlock before = img;

  Answering ok(platform::MessageAnswer::Ok);
  platform::SetDialogs(&ok);
  // An empty message means the failure is reported by the return value alone, without a dialog.
  EXPECT_EQ(base.CreateBBIfromFile(img, name, u""), 1);
  EXPECT_EQ(ok.asked, 0);
  EXPECT_EQ(base.CreateBBIfromFile(img, name, u"読めません"), 1);
  EXPECT_EQ(ok.asked, 1);
  EXPECT_EQ(ok.lastText, u"読めません");
  EXPECT_EQ(ok.lastTitle, platform::ProgramTitle());
  EXPECT_EQ(ok.lastButtons, platform::MessageButtons::OkCancel);
  // A file that does not exist takes the same path as one with bad contents: one question, then 1.
  EXPECT_EQ(base.CreateBBIfromFile(img, Name("missing.bbi"), u"x"), 1);
  EXPECT_EQ(ok.asked, 2);
  EXPECT_EQ(img, before);

  Answering cancel(platform::MessageAnswer::Cancel);
  platform::SetDialogs(&cancel);
  // Cancel ends the program by throwing, so this call never returns 1. The image must be unchanged
  // on this way out too.
  EXPECT_THROW(base.CreateBBIfromFile(img, name, u"x"), platform::ProgramEndRequested);
  EXPECT_EQ(img, before);
}

TEST_F(BBIFiles, AFailedSaveKeepsTheOldFile) {
  const std::u16string name = Name("keep.bbi");
  ASSERT_EQ(base.SaveToBBI(AsBlock(TestBlock(1, 1, {42}).Bytes()), name, -1, u""), 0);
  Answering ok(platform::MessageAnswer::Ok);
  platform::SetDialogs(&ok);
  {
    // The raw block needs far more bytes than the writes may take.
    test::FailingWrites failing(dir_);
    ASSERT_TRUE(failing.Ready());
    // 64 by 32 pixels stored raw take 24 + 8192 bytes plus the 8-byte header, 8224 in all, against
    // 36 for the file already there.
    EXPECT_EQ(base.SaveToBBI(AsBlock(Structured(64, 32).Bytes()), name, -1, u"保存できません"), 1);
  }
  EXPECT_EQ(ok.asked, 1);
  // A failed save offers only Ok, whereas a failed read also offers Cancel.
  EXPECT_EQ(ok.lastButtons, platform::MessageButtons::Ok);
  BBIBlock img;
  ASSERT_EQ(base.CreateBBIfromFile(img, name, u""), 0);
  EXPECT_EQ(img, AsBlock(TestBlock(1, 1, {42}).Bytes()));
  // Nothing but the old file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
  // The parent folders are missing and saving does not create them, so it fails, silently because
  // the message is empty.
  EXPECT_EQ(base.SaveToBBI(img, Name("no/such/folder/x.bbi"), 0, u""), 1);
}

}  // namespace
}  // namespace tw
