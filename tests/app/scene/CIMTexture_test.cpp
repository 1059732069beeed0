/*
 * Exercises a texture store that maps names, whatever their letter case, to slot indexes and fills
 * a slot from an image file or from a built-in picture whose name starts with a question mark.
 * Most tests drive a store of their own, with real files in a scratch folder, and read pixels back
 * from the stored CGraphics. The last test hands the store to the shared engine state, because
 * binding by index goes through the shared device.
 */
#include "scene/CIMTexture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scene_fixture.h"
#include "util/fs_path.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::u16string U16(const std::string& s) { return FromNativePath(s); }

// A folder of the test's own, removed afterwards.
struct ScratchDir {
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards. On failure path
  // stays empty; tests assert on that before writing files.
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "twtexXXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  // The error_code overload reports a failed removal instead of throwing out of the destructor.
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

// Unsigned, so that shifting right by 24 yields the alpha as 0 to 255 without sign extension.
uint32_t Px(CGraphics* g, int32_t x, int32_t y) {
  return static_cast<uint32_t>(g->bbi().dwGetPixel(x, y));
}

TEST(CIMTextureKeys, IndexIgnoresLetterCaseAndSlotsGrowByTwenty) {
  CIMTexture t;
  int32_t a = -5, b = -5;
  t.Add(u"Wood.BMP", a);
  t.Add(u"wood.bmp", b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(t.SlotCount(), 20);
  int32_t idx = -1;
  // wood.bmp holds index 0, so n1 to n19 take 1 to 19 and fill the 20 slots exactly; the next new
  // name forces the growth to 40.
  for (int i = 1; i <= 19; ++i) t.Add(U16("n" + std::to_string(i)), idx);
  EXPECT_EQ(idx, 19);
  EXPECT_EQ(t.SlotCount(), 20);
  t.Add(u"twentyfirst", idx);
  EXPECT_EQ(idx, 20);
  EXPECT_EQ(t.SlotCount(), 40);
  // A name seen again keeps its index.
  t.Add(u"N7", idx);
  EXPECT_EQ(idx, 7);
}

TEST(CIMTextureKeys, EmptyKeyAndIndicesOutsideTheSlotsHoldNothing) {
  CIMTexture t;
  int32_t idx = 0;
  EXPECT_EQ(t.AddLoad(u"", idx, false), 1);
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(t.SlotCount(), 0);
  t.Add(u"a", idx);
  // One Add makes slots 0 to 19, so 20 is the first index past the end. Storing there must drop
  // the graphics, not grow the table.
  for (int32_t bad : {-1, 20, 1000}) {
    t.Item(bad, std::make_unique<CGraphics>());
    EXPECT_EQ(t.Item(bad), nullptr) << bad;
  }
  EXPECT_EQ(t.ItemAs(u""), nullptr);
  EXPECT_FALSE(t.HasTexture(-1));
  EXPECT_EQ(t.TextureDDS(25), nullptr);
}

TEST(CIMTextureLoad, MissingFileLoadsNothingOnceThenIsPresent) {
  CIMTexture t;
  int32_t idx = -1;
  EXPECT_EQ(t.AddLoad(u"/no/such/folder/tex.bmp", idx, false), 1);
  ASSERT_EQ(idx, 0);
  ASSERT_NE(t.Item(0), nullptr);
  CGraphics* first = t.Item(0);
  // Only the letter case differs, so this is the same key: 2 reports it as present, and the item
  // from the failed load stays in place.
  EXPECT_EQ(t.AddLoad(u"/NO/such/folder/tex.bmp", idx, false), 2);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(t.Item(0), first);
}

TEST(CIMTextureLoad, CorruptFileLoadsNothing) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path.empty());
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // AddLoad reads them.
  std::ofstream(dir.path + "/bad.bmp", std::ios::binary) << "BM\x10\x00garbage";
  CIMTexture t;
  t.SearchPathAdd(U16(dir.path + "/"), u"");
  int32_t idx = -1;
  EXPECT_EQ(t.AddLoad(u"bad.bmp", idx, false), 1);
  // A failed load still leaves an item at the index, one pixel wide.
  EXPECT_EQ(t.Item(idx)->Width(), 1);
}

TEST(CIMTextureLoad, FileFoundThroughTheSecondPairUnderTheKeyAsPassed) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path.empty());
  CtwBBI img;
  img.CreateBBI(3, 2, 0);
  img.ChooseColor(10, 20, 30, 255);
  ASSERT_EQ(img.SaveToBitmap(U16(dir.path + "/Stone.bmp"), true, u""), 0);

  CIMTexture t;
  t.SearchPathAdd(U16(dir.path + "/"), u".bmp");
  t.SearchPathAdd(U16(dir.path + "/"), u".bmp");  // duplicate: ignored
  // Two pairs: the empty one present from the start, which Clear also leaves behind, and the
  // folder added here.
  ASSERT_EQ(t.SearchPaths().size(), 2u);
  int32_t idx = -1;
  EXPECT_EQ(t.AddLoad(u"Stone", idx, false), 0);
  CGraphics* g = t.Item(idx);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Width(), 3);
  EXPECT_EQ(g->Height(), 2);
  // 10, 20, 30 is 0x0A, 0x14, 0x1E; the mask leaves alpha out of the comparison.
  EXPECT_EQ(Px(g, 1, 1) & 0xFFFFFFu, 0x0A141Eu);
  EXPECT_EQ(t.ItemAs(u"STONE"), g);

  t.Clear();
  ASSERT_EQ(t.SearchPaths().size(), 1u);
  EXPECT_EQ(t.SearchPaths()[0], (std::pair<std::u16string, std::u16string>{u"", u""}));
  EXPECT_EQ(t.SlotCount(), 0);
  EXPECT_EQ(t.ItemAs(u"stone"), nullptr);
}

TEST(CIMTextureBuiltIn, SoftDiscsByNameInAnyCase) {
  CIMTexture t;
  int32_t i256 = -1, i128 = -1;
  ASSERT_EQ(t.AddLoad(u"?ALPHA256X256", i256, false), 0);
  ASSERT_EQ(t.AddLoad(u"?alpha128x128", i128, false), 0);
  CGraphics* big = t.Item(i256);
  CGraphics* small = t.Item(i128);
  ASSERT_EQ(big->Width(), 256);
  ASSERT_EQ(small->Width(), 128);
  EXPECT_EQ(Px(big, 128, 128), 0xFFFFFFFFu);
  EXPECT_EQ(Px(big, 0, 0) >> 24, 0u);
  // The edge is soft: alpha climbs from the rim toward the centre.
  const uint32_t nearRim = Px(big, 128, 3) >> 24, further = Px(big, 128, 30) >> 24;
  EXPECT_LT(nearRim, further);
  // The 128 texture is the top-left quarter of the same disc.
  for (auto [x, y] : {std::pair{0, 0}, {64, 64}, {127, 127}, {100, 20}, {127, 3}})
    EXPECT_EQ(Px(small, x, y), Px(big, x, y)) << x << "," << y;
}

TEST(CIMTextureBuiltIn, OtherQuestionNamesMakeTheNumberedGrid) {
  CIMTexture t;
  int32_t idx = -1;
  ASSERT_EQ(t.AddLoad(u"?x", idx, false), 0);
  CGraphics* g = t.Item(idx);
  ASSERT_EQ(g->Width(), 256);
  ASSERT_EQ(g->Height(), 256);
  // 8 x 8 cells of 32: outlines grey, insides along the colour list.
  EXPECT_EQ(Px(g, 0, 0), 0xFF808080u);
  EXPECT_EQ(Px(g, 31, 17), 0xFF808080u);
  EXPECT_EQ(Px(g, 32, 5), 0xFF808080u);
  EXPECT_EQ(Px(g, 2, 2) & 0xFFFFFFu, 0u);                  // cell 1
  // 7 * 32 + 2 = 226 lies two pixels inside the last cell, clear of its outline.
  EXPECT_EQ(Px(g, 7 * 32 + 2, 7 * 32 + 2) & 0xFFFFFFu, 0x404040u);  // cell 64
  // A cell in between differs from both ends.
  const uint32_t mid = Px(g, 3 * 32 + 2, 3 * 32 + 2) & 0xFFFFFFu;
  EXPECT_NE(mid, 0u);
  EXPECT_NE(mid, 0x404040u);
}

TEST(CIMTextureSource, BindingByIndexUploadsTheTexture) {
  test::SceneEngine engine{test::BackBufferSpec{}};
  auto owned = std::make_unique<CIMTexture>();
  CIMTexture& t = *owned;
  // Moving the pointer does not move the object, so t stays valid until the engine's destructor
  // resets Shared().
  Shared().IMTexture = std::move(owned);
  int32_t idx = -1;
  ASSERT_EQ(t.AddLoad(u"?alpha128x128", idx, false), 0);
  engine.IMDevice().SetTextureIndex(idx);
  DDS bound = t.TextureDDS(idx);
  ASSERT_NE(bound, nullptr);
  EXPECT_TRUE(t.Item(idx)->IsTexture());
  EXPECT_EQ(engine.Dev().TextureSurface(0), bound.get());
}

}  // namespace
}  // namespace tw
