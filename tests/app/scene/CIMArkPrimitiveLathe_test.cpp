/*
 * Checks the shapes built as a grid of columns and rows from lettered script lists: the round
 * lathe, the square-profile lathe and the terrain. The index builders are tested first, because
 * the shapes rely on their strip and list orders. The later tests then follow the script lists
 * into radii, heights, colours and normals. Lathes repeat their first column as the last one, and
 * the tests require that seam to be closed in both position and normal. The final test feeds
 * oversized lists to show where the grid is cut off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CIMArkPrimitiveProbe.h"

namespace tw {
namespace {

using platform::D3DLVERTEX;
using platform::D3DVERTEX;
using test::ExpectIndicesIn;
using test::ExpectNormal;
using test::NormalLength;
using test::PrimitiveProbe;
using Shorts = std::vector<int16_t>;

// Compares position only, because the two ends of a seam share a place but differ in tu.
template <typename V>
bool SamePlace(const V& a, const V& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(PrimitiveIndices, StripAndListOrders) {
  // Starts with leftovers, which the builder must replace and not append to.
  Shorts idx{9, 9};
  int32_t count = -1;
  PrimitiveProbe::BuildStripIndices(3, 2, idx, count);
  EXPECT_EQ(count, 6);
  // A strip alternates between a row and the one after it, giving 2 * columns * (rows - 1)
  // indices, here 2 * 3 * 1 = 6.
  EXPECT_EQ(idx, (Shorts{0, 3, 1, 4, 2, 5}));
  PrimitiveProbe::BuildStripIndices(2, 3, idx, count);
  // The next row follows directly, with no repeated indices between the rows.
  EXPECT_EQ(idx, (Shorts{0, 2, 1, 3, 2, 4, 3, 5}));
  PrimitiveProbe::BuildListIndices(3, 2, idx, count);
  EXPECT_EQ(count, 12);
  // Two triangles per cell, (p, p + 3, p + 1) and (p + 3, p + 4, p + 1), so 6 * 2 * 1 = 12
  // indices.
  EXPECT_EQ(idx, (Shorts{0, 3, 1, 3, 4, 1, 1, 4, 2, 4, 5, 2}));
  PrimitiveProbe::BuildListIndices(50, 50, idx, count);
  EXPECT_EQ(count, 294 * 49);
  ExpectIndicesIn(idx, 2500);
}

TEST(PrimitiveIndices, SquareProfileWalksTheCorners) {
  // With size 2 the corners lie at 1 and -1, and each quarter of s walks one side. For s = 0.0625,
  // a quarter of the first side, x is 1 - 2 * 0.25 = 0.5. Values outside 0 to 1 give the starting
  // corner.
  struct Case {
    float s, px, pz;
  } cases[] = {{0, 1, 1},       {-3, 1, 1},     {1, 1, 1},       {7, 1, 1},
               {0.125f, 0, 1},  {0.25f, -1, 1}, {0.375f, -1, 0}, {0.5f, -1, -1},
               {0.625f, 0, -1}, {0.75f, 1, -1}, {0.875f, 1, 0},  {0.0625f, 0.5f, 1}};
  for (const auto& k : cases) {
    // Neither output can rightly be 9, so a value that was not written fails the test.
    float px = 9, pz = 9;
    PrimitiveProbe::SquareProfilePoint(px, pz, 2, k.s);
    EXPECT_EQ(px, k.px) << k.s;
    EXPECT_EQ(pz, k.pz) << k.s;
  }
}

TEST(PrimitiveGridLathe, EmptyScriptIsAWeldedCylinder) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  Shorts idx;
  p.GetD3DLVERTEX_Revolution(v, idx, u"", 0x00ABCDEF);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(idx, (Shorts{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(v[0].x, 0.5f);
  EXPECT_EQ(v[0].z, 0);
  // The exact comparison ties the builder to this shortened value of pi; a more precise constant
  // would change the last bits.
  EXPECT_EQ(v[1].x, std::cos(3.141592f) * 0.5f);
  EXPECT_EQ(v[1].z, std::sin(3.141592f) * 0.5f);
  for (int k : {0, 3}) EXPECT_TRUE(SamePlace(v[k + 2], v[k])) << "seam";
  EXPECT_EQ(v[2].tu, 1);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].y, k < 3 ? -0.5f : 0.5f);
    EXPECT_EQ(v[k].tv, k < 3 ? 1.0f : 0.0f);
    EXPECT_EQ(v[k].color, 0x00ABCDEFu);
  }
  p.GetD3DLVERTEX_Revolution(v, idx, u"c10 20", 7);
  EXPECT_EQ(v[0].color, 0x10u);
  EXPECT_EQ(v[1].color, 0x20u);
  // The list gives two colours, so the third vertex falls back to the colour argument.
  EXPECT_EQ(v[2].color, 7u);
}

TEST(PrimitiveGridLathe, ListsShapeTheRadius) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  Shorts idx;
  // Column 1 narrowed by r, row 1 by e, point 0 by a; min of the three.
  // The last column is welded onto the first.
  p.GetD3DLVERTEX_Revolution(v, idx, u"a40 r80 40 e80 20 h0 40 80", 0);
  ASSERT_EQ(v.size(), 9u);
  // The full radius is 0.5 and 80 stands for 1. Point 0 gets 0.5 * 40 / 80 = 0.25 from a, and row
  // 1 gets 0.5 * 20 / 80 = 0.125 from e. Point 2 would be 0.5 by itself but takes 0.25 from point
  // 0.
  const float radius[] = {0.25f, 0.25f, 0.25f, 0.125f, 0.125f, 0.125f, 0.5f, 0.25f, 0.5f};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(std::hypot(v[k].x, v[k].z), radius[k], 1e-6) << k;
  EXPECT_EQ(v[4].y, 0) << "h 40 is the middle";
  EXPECT_EQ(idx.size(), 12u);
}

TEST(PrimitiveGridLathe, LitLatheMergesTheSeamNormals) {
  CIMArkPrimitive p;
  // The first script stops short of a full turn and the second closes it; the normals must be
  // merged in both.
  for (const char16_t* script : {u"w5 30 60 75", u"w0 20 40 60 80 h0 20 60 80 a80 60 40 20"}) {
    std::vector<D3DVERTEX> v;
    Shorts idx;
    p.GetD3DVERTEX_Revolution(v, idx, script);
    // Lists reflects the script built last, so it has to be read after the build.
    const int W = p.Lists().W, H = p.Lists().H;
    ASSERT_EQ(v.size(), static_cast<size_t>(W * H));
    ExpectIndicesIn(idx, v.size());
    for (int j = 0; j < H; ++j) {
      const D3DVERTEX &first = v[static_cast<size_t>(j * W)],
                      &last = v[static_cast<size_t>(j * W + W - 1)];
      EXPECT_EQ(std::memcmp(&first.nx, &last.nx, 3 * sizeof(float)), 0) << j;
      EXPECT_NEAR(NormalLength(first), 1, 1e-5);
    }
  }
  std::vector<D3DVERTEX> v;
  Shorts idx;
  p.GetD3DVERTEX_Revolution(v, idx, u"w5 30 60 75");
  EXPECT_FALSE(SamePlace(v[3], v[0])) << "no seam to weld";
  // The default profile is flat (angles 0, pi and 2 pi): the two sides of
  // the seam face opposite ways, and their zero sum stays zero.
  p.GetD3DVERTEX_Revolution(v, idx, u"");
  ExpectNormal(v[0], 0, 0, 0, 0);
  ExpectNormal(v[2], 0, 0, 0, 0);
  // Normalising a zero sum would divide 0 by 0, so this guards against NaN.
  for (const auto& x : v) EXPECT_FALSE(std::isnan(x.nx) || std::isnan(x.ny) || std::isnan(x.nz));
}

TEST(PrimitiveGridLathe, SquareProfileCorners) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  Shorts idx;
  p.GetD3DLVERTEX_Tetra(v, idx, u"w0 20 40 60 80 a40", 0);
  ASSERT_EQ(v.size(), 10u);
  // Half-size corners: a40 halves point 0 only, so row 1 is compared with twice these values.
  const float corners[][2] = {{0.25f, 0.25f}, {-0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, -0.25f}};
  EXPECT_EQ(v[0].x, 0.25f);
  EXPECT_EQ(v[0].z, 0.25f);
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(v[5 + k].x, corners[k][0] * 2) << k;
    EXPECT_EQ(v[5 + k].z, corners[k][1] * 2) << k;
  }
  // The list names only point 0, yet point 4 is halved too because it closes the seam.
  EXPECT_TRUE(SamePlace(v[4], v[0]));
  p.GetD3DLVERTEX_Tetra(v, idx, u"", 0);
  EXPECT_EQ(v[0].x, 0.5f);
  EXPECT_EQ(v[1].x, -0.5f);
  EXPECT_EQ(v[1].z, -0.5f);
  std::vector<D3DVERTEX> lit;
  p.GetD3DVERTEX_Tetra(lit, idx, u"w0 20 40 60 80");
  for (const auto& x : lit) EXPECT_NEAR(NormalLength(x), 1, 1e-5);
}

TEST(PrimitiveGridTerrain, EmptyScriptIsFlat) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  Shorts idx;
  p.GetD3DLVERTEX_Land(v, idx, u"", 0x42);
  // Midpoints are added between the script points: 3 by 2 points become (2 * 3 - 1) * (2 * 2 - 1)
  // = 15 vertices, and a cell takes 24 indices.
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(idx.size(), 48u);
  ExpectIndicesIn(idx, v.size());
  for (int k = 0; k < 15; ++k) {
    EXPECT_EQ(v[k].y, 0) << k;
    EXPECT_EQ(v[k].x, (k % 5) * 0.25f - 0.5f) << k;
    EXPECT_EQ(v[k].z, 0.5f - (k / 5) * 0.5f) << k;
    EXPECT_EQ(v[k].color, 0x42u);
  }
  EXPECT_EQ(v[0].tv, 0);
  EXPECT_EQ(v[14].tv, 1);
}

TEST(PrimitiveGridTerrain, ARaisedPointLiftsItsMidpoints) {
  CIMArkPrimitive p;
  std::vector<D3DLVERTEX> v;
  Shorts idx;
  p.GetD3DLVERTEX_Land(v, idx, u"a0 80", 0);
  // Script point 1 becomes vertex 2. Midpoints beside and below it average 0 and 1 to 0.5, and the
  // cell centres average four corners to 0.25.
  const float heights[] = {0, 0.5f, 1, 0.5f, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 15; ++k) EXPECT_EQ(v[k].y, heights[k]) << k;
  std::vector<D3DVERTEX> lit;
  p.GetD3DVERTEX_Land(lit, idx, u"a0 80");
  for (int k = 0; k < 15; ++k) EXPECT_EQ(lit[k].y, heights[k]) << k;
  for (const auto& x : lit) EXPECT_NEAR(NormalLength(x), 1, 1e-5);
  // Corner 0 takes the one face (p, right, down): the slope up to the
  // raised point 2 tilts it towards -x.
  EXPECT_LT(lit[0].nx, -0.1f);
  EXPECT_NEAR(lit[0].nz, 0, 1e-6);
  std::vector<D3DVERTEX> flat;
  // Both rows get the same value, so the sheet stays level and its normals point straight up.
  p.GetD3DVERTEX_Land(flat, idx, u"e40 40");
  for (const auto& x : flat) ExpectNormal(x, 0, 1, 0, 1e-6f);
}

TEST(PrimitiveGridTerrain, LargestGridsKeepIndicesInRange) {
  std::u16string script = u"w";
  for (int k = 0; k < 60; ++k) script += u" 40";
  script += u" h";
  for (int k = 0; k < 60; ++k) script += u" 40";
  script += u" a";
  for (int k = 0; k < 3000; ++k) script += k % 7 ? u" 10" : u" 70";
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  Shorts idx;
  p.GetD3DVERTEX_Land(v, idx, script);
  // The 60 entries are cut to 50, which gives 2 * 50 - 1 = 99 vertices a side; surplus heights are
  // ignored.
  EXPECT_EQ(v.size(), 99u * 99u);
  EXPECT_EQ(idx.size(), 24u * 49u * 49u);
  ExpectIndicesIn(idx, v.size());
  p.GetD3DVERTEX_Revolution(v, idx, script);
  // The lathe adds no midpoints, so it keeps 50 * 50 vertices.
  EXPECT_EQ(v.size(), 2500u);
  EXPECT_EQ(idx.size(), 2u * 50u * 49u);
  ExpectIndicesIn(idx, v.size());
}

}  // namespace
}  // namespace tw
