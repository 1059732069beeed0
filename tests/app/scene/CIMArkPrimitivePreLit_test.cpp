/*
 * Checks the generator of coloured, pre-lit vertices: averaging of records, expansion of point
 * grids into triangles, and the shapes made from cell scripts or from a few numbers. Each shape
 * call fills the caller's vertex vector, and the terrain and sphere calls an index vector too, so
 * the tests read sizes, positions, texture coordinates and colours straight from the output.
 * Scripts with too few cells are replaced by a default shape, so even empty text gives a usable
 * result. The averaging tested first also explains the cell centres seen later in the sheets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CIMArkPrimitiveProbe.h"

namespace tw {
namespace {

using platform::D3DLVERTEX;
using platform::D3DVERTEX;
using test::ExpectIndicesIn;
using test::PrimitiveProbe;

// Compares all bytes, so a leftover reserved or specular value, or a negative zero, makes the
// record count as not zero.
bool IsZero(const D3DLVERTEX& v) {
  static const D3DLVERTEX zero{};
  return std::memcmp(&v, &zero, sizeof v) == 0;
}
bool IsZero(const D3DVERTEX& v) {
  static const D3DVERTEX zero{};
  return std::memcmp(&v, &zero, sizeof v) == 0;
}
bool SamePlace(const D3DLVERTEX& a, const D3DLVERTEX& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
float Radius(const D3DLVERTEX& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

D3DLVERTEX LV(float x, float y, float z, uint32_t color, float tu, float tv) {
  D3DLVERTEX v;
  v.x = x, v.y = y, v.z = z, v.color = color, v.tu = tu, v.tv = tv;
  return v;
}

// ---- Constructors ----

TEST(PrimitiveConstructors, CreateLVertexLeavesReservedAndSpecular) {
  D3DLVERTEX v;
  v.dwReserved = 5;
  v.specular = 6;
  CIMArkPrimitive::CreateLVertex(v, 1, 2, 3, -1, 4, 5);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.z, 3);
  // The signed colour -1 keeps its bit pattern when stored as unsigned.
  EXPECT_EQ(v.color, 0xFFFFFFFFu);
  EXPECT_EQ(v.tu, 4);
  EXPECT_EQ(v.tv, 5);
  EXPECT_EQ(v.dwReserved, 5u);
  EXPECT_EQ(v.specular, 6u);
}

TEST(PrimitiveConstructors, LVertexMageAveragesEachChannelDown) {
  std::vector<D3DLVERTEX> src{LV(0, 0, 0, 0xFF100101u, 0, 1), LV(2, 4, -6, 0xFE110100u, 1, 0),
                              LV(4, 8, 0, 0x00000000u, 1, 1)};
  src[1].dwReserved = 9;
  src[1].specular = 9;
  const int32_t two[] = {0, 1};
  const D3DLVERTEX m = CIMArkPrimitive::CreateLVertexMage(src, two);
  // Each byte is averaged alone and rounded down: (FF + FE) / 2 gives FE, (10 + 11) / 2 gives 10,
  // and no remainder spills into the channel beside it.
  EXPECT_EQ(m.color, 0xFE100100u);
  EXPECT_EQ(m.x, 1);
  EXPECT_EQ(m.y, 2);
  EXPECT_EQ(m.z, -3);
  EXPECT_EQ(m.tu, 0.5f);
  EXPECT_EQ(m.tv, 0.5f);
  // The 9s set in source record 1 are not averaged in; these two fields come out as 0.
  EXPECT_EQ(m.dwReserved, 0u);
  EXPECT_EQ(m.specular, 0u);
  const int32_t three[] = {0, 1, 2};
  // With three records alpha is (255 + 254 + 0) / 3 = 169, or A9, and red is 33 / 3 = 11, or 0B.
  EXPECT_EQ(CIMArkPrimitive::CreateLVertexMage(src, three).color, 0xA90B0000u);
  EXPECT_TRUE(IsZero(CIMArkPrimitive::CreateLVertexMage(src, {})));
  const int32_t outside[] = {1, 99, -1};
  const D3DLVERTEX o = CIMArkPrimitive::CreateLVertexMage(src, outside);
  // The divisor stays the number of indices given, 3, although only one of them names a record;
  // alpha is 254 / 3 = 84, or 54 in hexadecimal.
  EXPECT_NEAR(o.x, 2.0f / 3, 1e-6);
  EXPECT_EQ(o.color, 0x54050000u) << "an index outside adds nothing";
}

TEST(PrimitiveConstructors, VertexMageNormalisesTheNormalSum) {
  std::vector<D3DVERTEX> src{
      {0, 0, 0, 1, 0, 0, 0, 0}, {2, 2, 2, 0, 1, 0, 1, 1}, {5, 5, 5, -1, 0, 0, 0, 0}};
  const int32_t two[] = {0, 1};
  const D3DVERTEX m = CIMArkPrimitive::CreateVertexMage(src, two);
  EXPECT_EQ(m.x, 1);
  EXPECT_EQ(m.tv, 0.5f);
  test::ExpectNormal(m, 0.70710678f, 0.70710678f, 0);
  EXPECT_TRUE(IsZero(CIMArkPrimitive::CreateVertexMage(src, {})));
  // The normals +x and -x cancel, so there is no direction to scale; the normal stays zero while
  // the position is still averaged.
  const int32_t opposite[] = {0, 2};
  const D3DVERTEX z = CIMArkPrimitive::CreateVertexMage(src, opposite);
  EXPECT_EQ(z.nx, 0);
  EXPECT_EQ(z.ny, 0);
  EXPECT_EQ(z.nz, 0);
  EXPECT_EQ(z.x, 2.5f);
}

TEST(PrimitiveConstructors, NormalMageSharesTheNormalisedSum) {
  D3DVERTEX a{1, 2, 3, 0, 0.6f, 0.8f, 4, 5}, b{6, 7, 8, 0, 0.6f, 0.8f, 9, 10};
  // Both vertices receive the same scaled sum of their normals; positions and texture coordinates
  // are left as they were.
  CIMArkPrimitive::Math_D3DVERTEX_NormalMage(a, b);
  test::ExpectNormal(a, 0, 0.6f, 0.8f, 1e-6f);
  test::ExpectNormal(b, 0, 0.6f, 0.8f, 1e-6f);
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(b.tv, 10);
  D3DVERTEX c{0, 0, 0, 1, 0, 0, 0, 0}, d{0, 0, 0, 0, 0, 1, 0, 0};
  CIMArkPrimitive::Math_D3DVERTEX_NormalMage(c, d);
  test::ExpectNormal(c, 0.70710678f, 0, 0.70710678f);
  test::ExpectNormal(d, 0.70710678f, 0, 0.70710678f);
  D3DVERTEX e{0, 0, 0, 0, 1, 0, 0, 0}, f{0, 0, 0, 0, -1, 0, 0, 0};
  CIMArkPrimitive::Math_D3DVERTEX_NormalMage(e, f);
  test::ExpectNormal(e, 0, 0, 0, 0);
  test::ExpectNormal(f, 0, 0, 0, 0);
}

// ---- Expanders ----

TEST(PrimitiveExpanders, OrdersAndGuards) {
  // Each point stores its own index as x and as colour, so the output order can be read back
  // directly.
  std::vector<D3DLVERTEX> grid;
  for (int k = 0; k < 8; ++k)
    grid.push_back(LV(static_cast<float>(k), 0, 0, static_cast<uint32_t>(k), 0, 0));
  auto xs = [](const std::vector<D3DLVERTEX>& v) {
    std::vector<float> out;
    for (const auto& x : v) out.push_back(x.x);
    return out;
  };
  std::vector<D3DLVERTEX> out{LV(42, 0, 0, 0, 0, 0)};
  // Eight points would be enough for 3 by 2, so it is the column count that is refused. A strip
  // row needs four columns, three around and one that closes.
  PrimitiveProbe::ExpandGridToStripRows(out, grid, 3, 2);
  EXPECT_EQ(xs(out), std::vector<float>{42}) << "three columns leave the array";
  PrimitiveProbe::ExpandGridToStripRows(out, grid, 4, 2);
  EXPECT_EQ(xs(out), (std::vector<float>{0, 4, 1, 5, 2, 6, 3, 7}));
  PrimitiveProbe::ExpandGridToStripRows(out, grid, 4, 3);  // the grid is too short
  EXPECT_EQ(out.size(), 8u);
  // Each cell gives two triangles, here 0, 3, 1 and 1, 3, 4. Unlike the strip rows, this form
  // accepts three columns.
  PrimitiveProbe::ExpandGridToList(out, grid, 3, 2);
  EXPECT_EQ(xs(out), (std::vector<float>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
  PrimitiveProbe::ExpandGridToCentredList(out, grid, 4, 2);
  ASSERT_EQ(out.size(), 36u);
  const std::vector<float> centred = xs(out);
  EXPECT_EQ((std::vector<float>(centred.begin(), centred.begin() + 12)),
            (std::vector<float>{0, 2.5f, 1, 1, 2.5f, 5, 5, 2.5f, 4, 4, 2.5f, 0}));
  // 14 / 4 is 3.5, and the colour average is cut down to 3.
  EXPECT_EQ(out[13].color, 3u) << "the centre of cell (0, 1): (1 + 2 + 5 + 6) / 4";
  out = {LV(42, 0, 0, 0, 0, 0)};
  // One column encloses no cell, so the earlier content stays.
  PrimitiveProbe::ExpandGridToCentredList(out, grid, 1, 8);
  EXPECT_EQ(out.size(), 1u);
}

// ---- Cell-script shapes ----

TEST(PrimitivePreLitCells, EmptyLatheIsTheDefaultRing) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  p.GetD3DLVERTEX_Revolution2_Script(v, u"", 0x12345678);
  ASSERT_EQ(v.size(), 8u);
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(Radius(v[k]), 0.5f, 1e-6) << k;
    EXPECT_EQ(v[k].y, k % 2 ? 0.5f : -0.5f);
    EXPECT_EQ(v[k].tv, k % 2 ? 0.0f : 1.0f);
    EXPECT_EQ(v[k].color, 0x12345678u);
  }
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[0].z, 0.5f);
  const float theta = 6.283f / 3;
  // The angle starts at +z and turns towards -x. Three steps of 6.283 / 3 do not make an exact
  // full turn, so the closing column has to copy column 0 instead of being computed from its own
  // angle.
  EXPECT_EQ(v[2].x, -std::sin(theta) * 0.5f);
  EXPECT_EQ(v[2].z, 0.5f * std::cos(theta));
  EXPECT_EQ(v[4].tu, 2.0f / 3);
  for (int k : {6, 7}) {
    EXPECT_TRUE(SamePlace(v[k], v[k - 6])) << "the closing column repeats the first";
    EXPECT_EQ(v[k].tu, 1);
  }
}

TEST(PrimitivePreLitCells, LatheRadiiFollowTheCells) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  // The last word is the bottom row. A cell is divided by 160, so 50 gives 0.3125, and the single
  // 20 gives 0.125 in every column of its short row.
  p.GetD3DLVERTEX_Revolution2_Script(v, u"504030 20", 0);
  ASSERT_EQ(v.size(), 8u);
  const float top[] = {0.3125f, 0.25f, 0.1875f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(Radius(v[2 * k]), 0.125f, 1e-7) << k;
    EXPECT_NEAR(Radius(v[2 * k + 1]), top[k], 1e-7) << k;
  }
  EXPECT_TRUE(SamePlace(v[7], v[1]));
}

TEST(PrimitivePreLitCells, Script2LatheTakesSizeAndColourPerCell) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  // The first hexadecimal digit is the size and the next four are the colour. The radius is (digit
  // + 1) / 32: F gives 0.5, 7 gives 0.25 and 3 gives 0.125.
  p.GetD3DLVERTEX_Revolution2_Script2(v, u"FF0F0 7 FF0F0 : 7 7 7");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_NEAR(Radius(v[0]), 0.25f, 1e-7);
  EXPECT_EQ(v[0].color, 0u);
  EXPECT_NEAR(Radius(v[1]), 0.5f, 1e-7);
  EXPECT_EQ(v[1].color, 0xFF00FF00u);
  EXPECT_NEAR(Radius(v[3]), 0.25f, 1e-7);
  EXPECT_EQ(v[3].color, 0u);
  EXPECT_EQ(v[7].color, 0xFF00FF00u);
  EXPECT_TRUE(SamePlace(v[7], v[1]));

  p.GetD3DLVERTEX_Revolution2_Script2(v, u"FFFFF FFFFF FFFFF : 3");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_TRUE(IsZero(v[2])) << "a short row leaves its missing columns zero";
  EXPECT_TRUE(IsZero(v[4]));
  EXPECT_NEAR(Radius(v[0]), 0.125f, 1e-7);
  // The closing column copies column 0 even in a short row, so it is filled although columns 1 and
  // 2 are zero records.
  EXPECT_TRUE(SamePlace(v[6], v[0]));
  EXPECT_EQ(v[6].tu, 1);

  p.GetD3DLVERTEX_Revolution2_Script2(v, u"");
  ASSERT_EQ(v.size(), 8u);
  for (const auto& x : v) {
    EXPECT_NEAR(Radius(x), 0.5f, 1e-6);
    EXPECT_EQ(x.color, 0xFFFFFFFFu);
  }
}

TEST(PrimitivePreLitCells, SheetDepthsAndCentre) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  // The first word is row 0, at y = -0.5. Its cell 80 pushes one corner to z = -0.833333, and with
  // the other three at 0 the centre gets a quarter of that, -0.208333.
  p.GetD3DLVERTEX_MageSheet2_Script(v, u"0080 0000", 0x0A0B0C0D);
  ASSERT_EQ(v.size(), 12u);
  // p0, C, p1, p1, C, p3, p3, C, p2, p2, C, p0
  EXPECT_EQ(v[0].z, 0);
  EXPECT_NEAR(v[2].z, -0.833333f, 1e-6);
  EXPECT_EQ(v[2].x, 0.5f);
  EXPECT_EQ(v[2].y, -0.5f);
  EXPECT_EQ(v[5].z, 0);
  EXPECT_EQ(v[5].tu, 1);
  EXPECT_EQ(v[5].tv, 0);
  EXPECT_EQ(v[0].tv, 1);
  for (int c : {1, 4, 7, 10}) {
    EXPECT_NEAR(v[c].z, -0.208333f, 1e-6);
    EXPECT_EQ(v[c].x, 0);
    EXPECT_EQ(v[c].color, 0x0A0B0C0Du);
  }
  p.GetD3DLVERTEX_MageSheet2_Script(v, u"0000", 0);
  EXPECT_EQ(v.size(), 12u) << "one row falls back to the flat default";
}

TEST(PrimitivePreLitCells, Script2SheetKeepsUnreachedColumnsZero) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  p.GetD3DLVERTEX_MageSheet2_Script2(v, u"0FFFF : 0FFFF 0FFFF");
  ASSERT_EQ(v.size(), 12u);
  EXPECT_TRUE(IsZero(v[2]));
  EXPECT_TRUE(IsZero(v[3]));
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
  // Three white corners and one zero record average to 255 * 3 / 4 = 191, or BF, in each channel.
  // The zero record also counts as a point at the origin, which moves the centre to (-0.125,
  // 0.125).
  EXPECT_EQ(v[1].color, 0xBFBFBFBFu) << "the zero record enters the centre";
  EXPECT_EQ(v[1].x, -0.125f);
  EXPECT_EQ(v[1].y, 0.125f);
  p.GetD3DLVERTEX_MageSheet2_Script2(v, u"F0000 F0000 : 80000 0FFFF");
  // The size digit is depth here, as -digit / 15: F reaches -1 and 8 gives -8 / 15.
  EXPECT_EQ(v[0].z, -1.0f);
  EXPECT_EQ(v[8].z, -8.0f / 15);
  EXPECT_EQ(v[0].color, 0u);
}

// ---- Terrain, sphere, cube ----

TEST(PrimitivePreLitSolids, TerrainRefinesWithMidpoints) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DLVERTEX_Land2(v, idx, u"", 0x01020304);
  // The 2 by 2 default cells become 3 by 3 points once midpoints are put in, and their four
  // squares take 8 triangles, or 24 indices.
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(idx.size(), 24u);
  ExpectIndicesIn(idx, v.size());
  for (const auto& x : v) {
    EXPECT_EQ(x.y, 0);
    EXPECT_EQ(x.color, 0x01020304u);
  }
  EXPECT_EQ(v[0].z, 0.5f);
  EXPECT_EQ(v[0].tv, 0);
  EXPECT_EQ(v[8].x, 0.5f);
  EXPECT_EQ(v[8].tv, 1);
  EXPECT_EQ((std::vector<int16_t>(idx.begin(), idx.begin() + 6)),
            (std::vector<int16_t>{0, 1, 3, 3, 1, 4}));

  // Cell 40 is height 0 and cell 80 is 0.5. Midpoints halve that along the edges to 0.25, and the
  // middle point gets 0.125.
  p.GetD3DLVERTEX_Land2(v, idx, u"4080 4040", 0);
  const float heights[] = {0, 0.25f, 0.5f, 0, 0.125f, 0.25f, 0, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k].y, heights[k]) << k;
}

TEST(PrimitivePreLitSolids, SphereCounts) {
  struct Case {
    int32_t d;
    // With d points around there are d / 2 - 1 rings and two poles, so 8 gives 8 * 3 + 2 = 26
    // vertices and 8 * 3 * 6 = 144 indices. Values below 4 count as 4. 1000 is cut to 257, since
    // 258 would need 33026 vertices, more than a signed 16-bit index can name.
    size_t vertices, indices;
  } cases[] = {{3, 6, 24}, {-7, 6, 24},  {4, 6, 24},
               {5, 7, 30}, {8, 26, 144}, {1000, 32641, 195834}};
  CIMArkPrimitive p;
  for (const auto& k : cases) {
    std::vector<D3DLVERTEX> v;
    std::vector<int16_t> idx;
    p.GetD3DLVERTEX_shpere2(v, idx, k.d, 1, 7);
    EXPECT_EQ(v.size(), k.vertices) << k.d;
    EXPECT_EQ(idx.size(), k.indices) << k.d;
    ExpectIndicesIn(idx, v.size());
    for (const auto& x : v) ASSERT_EQ(x.color, 7u);
  }
}

TEST(PrimitivePreLitSolids, SphereLayout) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DLVERTEX_shpere2(v, idx, 5, 1, 0);
  // The texture runs to the far side and back, as |1 - 2j / 5|, so points on both sides share a
  // coordinate and no seam column is needed.
  const float tu[] = {1, 0.6f, 0.2f, 0.2f, 0.6f};
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(v[1 + j].tu, tu[j], 1e-6) << j;
    EXPECT_NEAR(v[1 + j].tv, 2.0f / 3, 1e-6);
    EXPECT_NEAR(v[1 + j].y, 0, 1e-6);
    EXPECT_NEAR(Radius(v[1 + j]), 0.5f, 1e-6);
  }
  EXPECT_NEAR(v[1].x, 0.5f, 1e-6) << "the first point lies on +x";
  EXPECT_NEAR(v[1].z, 0, 1e-6);
  EXPECT_EQ(v[0].y, -0.5f);
  EXPECT_EQ(v[0].tv, 1);
  EXPECT_EQ(v[6].y, 0.5f);
  EXPECT_EQ(v[6].tv, 0);
  // One triangle at the bottom pole, vertex 0, then one at the top pole, vertex 6, with the ring
  // edge taken the other way round.
  EXPECT_EQ((std::vector<int16_t>(idx.begin(), idx.begin() + 6)),
            (std::vector<int16_t>{0, 2, 1, 6, 1, 2}));
  // The repeat factor stretches the texture about its middle: 0.5 plus or minus 2 / 2 gives 1.5
  // and -0.5.
  p.GetD3DLVERTEX_shpere2(v, idx, 4, 2, 0);
  EXPECT_EQ(v.front().tv, 1.5f);
  EXPECT_EQ(v.back().tv, -0.5f);
}

TEST(PrimitivePreLitSolids, CubeFaces) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  p.GetD3DLVERTEX_solid36(v, 1, 0x55);
  ASSERT_EQ(v.size(), 36u);
  // Each face stores four corners as two triangles, so slots 4 and 5 repeat slots 2 and 1 byte for
  // byte.
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(std::memcmp(&v[6 * f + 4], &v[6 * f + 2], sizeof(D3DLVERTEX)), 0) << f;
    EXPECT_EQ(std::memcmp(&v[6 * f + 5], &v[6 * f + 1], sizeof(D3DLVERTEX)), 0) << f;
  }
  for (const auto& x : v) {
    for (float c : {x.x, x.y, x.z}) EXPECT_EQ(std::fabs(c), 0.5f);
    EXPECT_EQ(x.color, 0x55u);
  }
  EXPECT_EQ(v[0].z, 0.5f);
  EXPECT_EQ(v[6].z, -0.5f);
  EXPECT_EQ(v[7].tu, 1);
}

}  // namespace
}  // namespace tw
