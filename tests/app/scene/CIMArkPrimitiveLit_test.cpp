/*
 * Checks the lit shapes built from cell scripts, in which words are rows and pairs of digits are
 * cells, and the spheres and cube built from numbers. Normals are the main concern: they must have
 * unit length, face the right way and agree where neighbouring bands or faces meet. Expected
 * terrain normals are worked out again here from the built positions with cross products. The size
 * tests share one limit: indices are signed 16-bit, so no shape may exceed 32768 vertices, and
 * long scripts lose rows or cells to stay below it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "CIMArkPrimitiveProbe.h"

namespace tw {
namespace {

using platform::D3DVECTOR;
using platform::D3DVERTEX;
using test::ExpectIndicesIn;
using test::ExpectNormal;
using test::NormalLength;
using test::PrimitiveProbe;

// ---- Cell-script lathe and sheet ----

TEST(PrimitiveLitCells, LatheNeverTouchesItsAxis) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  p.GetD3DVERTEX_Revolution2_Script(v, u"004060 002040");
  // Three cells and a closing column make 4 columns, with two vertices apiece.
  ASSERT_EQ(v.size(), 8u);
  for (int k : {0, 1, 6, 7}) {
    EXPECT_EQ(v[k].x, 0) << k;
    // A radius of 0 becomes a tiny z, and even there the normal must have unit length, as checked
    // below.
    EXPECT_EQ(v[k].z, 0.000001f) << k;
  }
  // Even vertices take the second word and odd ones the first, at cell / 160: 20 gives 0.125 and
  // 40 gives 0.25.
  EXPECT_NEAR(std::hypot(v[2].x, v[2].z), 20.0f / 160, 1e-7);
  EXPECT_NEAR(std::hypot(v[3].x, v[3].z), 40.0f / 160, 1e-7);
  for (const auto& x : v) EXPECT_NEAR(NormalLength(x), 1, 1e-5);
}

TEST(PrimitiveLitCells, EmptyLatheFacesOutwards) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  p.GetD3DVERTEX_Revolution2_Script(v, u"");
  ASSERT_EQ(v.size(), 8u);
  for (size_t k = 0; k < v.size(); ++k) {
    EXPECT_NEAR(v[k].ny, 0, 1e-6) << k;
    EXPECT_NEAR(NormalLength(v[k]), 1, 1e-6) << k;
    // Horizontal and pointing away from the axis (the ring's vertices sit
    // on a 120-degree polygon, so normals lean on the faces).
    EXPECT_GT((v[k].nx * v[k].x + v[k].nz * v[k].z) / 0.5f, 0.4f) << k;
  }
  EXPECT_EQ(v[6].tu, 1);
  EXPECT_EQ(v[6].x, v[0].x);
  EXPECT_EQ(v[6].nx, v[0].nx);
  EXPECT_EQ(v[7].nz, v[1].nz);
}

TEST(PrimitiveLitCells, LatheBandsShareTheirPoints) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  p.GetD3DVERTEX_Revolution2_Script(v, u"2030405060 3040506070 405060_ 50607080");
  // The longest words have 5 cells and the closing column makes 6; the shorter words do not narrow
  // their bands.
  const int W = 6, H = 4;
  ASSERT_EQ(v.size(), static_cast<size_t>(2 * W * (H - 1)));
  for (int r = 0; r + 2 < H; ++r)
    for (int k = 0; k < W; ++k) {
      // Band r ends on the ring where band r + 1 starts. Odd vertices are the upper edge of a band
      // and even ones the lower, so these two are the same point and their normals must match bit
      // for bit, or the join would show in the lighting.
      const D3DVERTEX& up = v[static_cast<size_t>(2 * W * r + 2 * k + 1)];
      const D3DVERTEX& low = v[static_cast<size_t>(2 * W * (r + 1) + 2 * k)];
      EXPECT_EQ(std::memcmp(&up.nx, &low.nx, 3 * sizeof(float)), 0) << r << "," << k;
      EXPECT_EQ(up.y, low.y);
    }
}

TEST(PrimitiveLitCells, FlatSheetFacesTheCamera) {
  CIMArkPrimitive p;
  for (bool gouraud : {false, true}) {
    std::vector<D3DVERTEX> v;
    p.GetD3DVERTEX_MageSheet2_Script(v, u"0000 0000", gouraud);
    // One cell is drawn as four triangles without indices, hence 12 vertices.
    ASSERT_EQ(v.size(), 12u);
    for (const auto& x : v) ExpectNormal(x, 0, 0, -1, 0);
    p.GetD3DVERTEX_MageSheet2_Script(v, u"", gouraud);
    ASSERT_EQ(v.size(), 12u) << "the default is the flat cell";
    for (const auto& x : v) ExpectNormal(x, 0, 0, -1, 0);
  }
  std::vector<D3DVERTEX> v;
  p.GetD3DVERTEX_MageSheet2_Script(v, u"000000 009600 000000", false);
  ASSERT_EQ(v.size(), 48u);
  // Raised means towards -z, the side that the flat sheet's normals face.
  EXPECT_EQ(v[5].z, -1) << "the raised middle point";
  EXPECT_EQ(v[5].x, 0);
  EXPECT_EQ(v[5].y, 0);
}

// ---- Terrains ----

// (b - a) x (c - a).
D3DVECTOR CrossOf(const D3DVERTEX& a, const D3DVERTEX& b, const D3DVERTEX& c) {
  // The order of b and c decides the sign. With b to the right (+x) and c downwards (-z) the
  // result points to +y, and swapping them would turn it over.
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const float wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
  return {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
}

void ExpectDirection(const D3DVERTEX& v, D3DVECTOR n) {
  // The sum must not be zero, or the division gives NaN and the comparison fails.
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  ExpectNormal(v, n.x / len, n.y / len, n.z / len, 1e-5f);
}

TEST(PrimitiveLitTerrain, FlatDefault) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_Land2(v, idx, u"4040 4040");
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(idx.size(), 24u);
  ExpectIndicesIn(idx, v.size());
  for (const auto& x : v) {
    EXPECT_EQ(x.y, 0);
    ExpectNormal(x, 0, 1, 0, 1e-6f);
  }
  std::vector<D3DVERTEX> d;
  // One digit is too short for a cell, so the flat default is built.
  p.GetD3DVERTEX_Land2(d, idx, u"1");
  EXPECT_EQ(std::memcmp(d.data(), v.data(), v.size() * sizeof(D3DVERTEX)), 0) << "falls back";
}

TEST(PrimitiveLitTerrain, CornerEdgeAndInnerPointsTakeTheirFaces) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_Land2(v, idx, u"406080 204070 104090");
  ASSERT_EQ(v.size(), 25u);
  const int A = 5;
  // Script points lie on even rows and columns of the 5 by 5 grid. Point (1, 1) is vertex 2 * (1 +
  // 5) = 12, the centre of 25.
  auto at = [&](int b, int l) { return v[static_cast<size_t>(2 * (l + A * b))]; };
  // Corner (0, 0): the face (p, right, down) only.
  ExpectDirection(at(0, 0), CrossOf(at(0, 0), at(0, 1), at(1, 0)));
  // Top edge (0, 1): (p, down, left) and (p, right, down).
  {
    // The faces are added before normalising, so a larger face pulls the normal more strongly.
    const auto n1 = CrossOf(at(0, 1), at(1, 1), at(0, 0)),
               n2 = CrossOf(at(0, 1), at(0, 2), at(1, 1));
    ExpectDirection(at(0, 1), {n1.x + n2.x, n1.y + n2.y, n1.z + n2.z});
  }
  // Inner (1, 1): (p, left, up) and (p, right, down).
  {
    const auto n1 = CrossOf(at(1, 1), at(1, 0), at(0, 1)),
               n2 = CrossOf(at(1, 1), at(1, 2), at(2, 1));
    ExpectDirection(at(1, 1), {n1.x + n2.x, n1.y + n2.y, n1.z + n2.z});
  }
  // Corner (2, 2): (p, left, up).
  ExpectDirection(at(2, 2), CrossOf(at(2, 2), at(2, 1), at(1, 2)));
  for (const auto& x : v) EXPECT_NEAR(NormalLength(x), 1, 1e-5);
  // Cell 40 is height 0 and 80 steps make a height of 1, so 60 gives 20 / 80 = 0.25.
  EXPECT_EQ(at(0, 1).y, 0.25f);
  EXPECT_EQ(at(0, 1).tu, 0.5f);
  EXPECT_EQ(at(2, 0).z, -0.5f);
  EXPECT_EQ(at(2, 0).tv, 1);
  EXPECT_EQ(v[1].y, (at(0, 0).y + at(0, 1).y) / 2) << "edge midpoint";
}

TEST(PrimitiveLitTerrain, DenseCellsHaveMidpointsOfTheirOwn) {
  PrimitiveProbe p;
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_Land2Dense(v, idx, u"4040 4040");
  // The list is sized 6 * cells * rows + 1, here 6 * 2 * 2 + 1 = 25, although only the nine points
  // below are used.
  ASSERT_EQ(v.size(), 25u);
  ASSERT_EQ(idx.size(), 36u);
  ExpectIndicesIn(idx, v.size());
  const std::set<int16_t> used(idx.begin(), idx.end());
  EXPECT_EQ(used, (std::set<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 13}));
  // The unused slots have to stay zero-filled, not uninitialised.
  for (int k = 0; k < 25; ++k)
    if (!used.count(static_cast<int16_t>(k))) {
      EXPECT_EQ(v[k].x, 0) << k;
      EXPECT_EQ(v[k].nx + v[k].ny + v[k].nz, 0) << k;
    }
  for (int16_t k : used) ExpectNormal(v[k], 0, 1, 0, 1e-6f);
  // a + 1: a third of the way from the top edge's middle to the centre.
  EXPECT_NEAR(v[1].z, 1.0f / 3, 1e-6);
  EXPECT_NEAR(v[1].x, 0, 1e-6);
  EXPECT_EQ(v[3].z, 0);

  p.GetD3DVERTEX_Land2Dense(v, idx, u"406080 204070 104090");
  ASSERT_EQ(v.size(), 55u);
  EXPECT_EQ(idx.size(), 144u);
  ExpectIndicesIn(idx, v.size());
  std::vector<D3DVERTEX> plain;
  std::vector<int16_t> plainIdx;
  p.GetD3DVERTEX_Land2(plain, plainIdx, u"406080 204070 104090");
  for (int b = 0; b < 3; ++b)
    for (int l = 0; l < 3; ++l) {
      // A cell step is 6 and a row step 6 * 2 + 1 = 13, so point (1, 1) is vertex 19. In the plain
      // terrain the same point is vertex 12.
      const auto& d = v[static_cast<size_t>(13 * b + 6 * l)];
      const auto& q = plain[static_cast<size_t>(2 * (l + 5 * b))];
      EXPECT_EQ(d.y, q.y);
      ExpectNormal(d, q.nx, q.ny, q.nz, 1e-5f);
    }
}

// A cell script of `rows` words of `cells` cells "40".
std::u16string Grid(int rows, int cells) {
  // Each word ends in a space, the last one too, and the two-row lathe below shows that this opens
  // no extra row.
  std::u16string s;
  for (int b = 0; b < rows; ++b) {
    for (int k = 0; k < cells; ++k) s += u"40";
    s += u' ';
  }
  return s;
}

TEST(PrimitiveLitTerrain, LongScriptsStayWithinSixteenBitIndices) {
  PrimitiveProbe p;
  const std::u16string big = Grid(300, 300);
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_Land2(v, idx, big);
  // 27 of the 300 rows are kept: 599 * 53 = 31747 vertices fit, while a 28th row would need 599 *
  // 55 = 32945.
  EXPECT_EQ(v.size(), 599u * 53u);
  EXPECT_EQ(idx.size(), 24u * 299u * 26u);
  ExpectIndicesIn(idx, v.size());
  std::vector<platform::D3DLVERTEX> lv;
  p.GetD3DLVERTEX_Land2(lv, idx, big, 0);
  EXPECT_EQ(lv.size(), 599u * 53u);
  ExpectIndicesIn(idx, lv.size());
  p.GetD3DVERTEX_Land2Dense(v, idx, big);
  EXPECT_LE(v.size(), 32768u);
  // 18 rows are kept, as 19 would need 6 * 300 * 19 + 1 = 34201 vertices.
  EXPECT_EQ(v.size(), 6u * 300u * 18u + 1);
  ExpectIndicesIn(idx, v.size());
  p.GetD3DVERTEX_Revolution2_Script(v, Grid(2, 500));
  EXPECT_EQ(v.size(), 2u * 501u) << "a two-row lathe of 500 cells is kept whole";
  p.GetD3DVERTEX_Revolution2_Script(v, Grid(2, 20000));
  // With two rows the width is cut instead, to 16384 columns of two vertices.
  EXPECT_EQ(v.size(), 32768u);
  p.GetD3DVERTEX_MageSheet2_Script(v, big, true);
  EXPECT_LE(v.size(), 32768u);
  // Nine bands of 299 cells make 32292 vertices; a tenth would pass the limit.
  EXPECT_EQ(v.size(), 12u * 299u * 9u);
}

// ---- Spheres and cube ----

TEST(PrimitiveLitSolids, SphereHasUnitOutwardNormals) {
  struct Case {
    int32_t d;
    // Vertices are d * (d / 2 - 1) + 2 with a whole-number half, so 16 gives 16 * 7 + 2 = 114. The
    // 2 is raised to 4, and 1000 is cut to 257, because 258 would need 33026 vertices.
    size_t vertices, indices;
  } cases[] = {{2, 6, 24}, {5, 7, 30}, {16, 114, 672}, {1000, 32641, 195834}};
  CIMArkPrimitive p;
  for (const auto& k : cases) {
    std::vector<D3DVERTEX> v;
    std::vector<int16_t> idx;
    p.GetD3DVERTEX_shpere2(v, idx, k.d, 2);
    ASSERT_EQ(v.size(), k.vertices) << k.d;
    ASSERT_EQ(idx.size(), k.indices) << k.d;
    ExpectIndicesIn(idx, v.size());
    for (const auto& x : v) {
      ASSERT_NEAR(NormalLength(x), 1, 1e-5) << k.d;
      ASSERT_NEAR(x.nx, x.x, 1e-5) << "radius 1: the normal is the position";
      ASSERT_NEAR(x.nz, x.z, 1e-5);
    }
    // tv fits 0.5 - y, so the poles at -1 and 1 of this size 2 sphere fall outside 0 to 1.
    EXPECT_EQ(v.front().tv, 1.5f);
    EXPECT_EQ(v.back().tv, -0.5f);
    ExpectNormal(v.front(), 0, -1, 0, 0);
  }
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_shpere2(v, idx, 5, 1);
  // tu runs down and back up around the ring, as the distance of 2 * j / 5 from 1. The texture is
  // mirrored, so this ring needs no closing vertex.
  const float tu[] = {1, 0.6f, 0.2f, 0.2f, 0.6f};
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(v[1 + j].tu, tu[j], 1e-6) << j;
}

TEST(PrimitiveLitSolids, SkySphereFacesInwardsWithARepeatingTexture) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  p.GetD3DVERTEX_AirShpere(v, idx, 8, 2, 1);
  // Three rings of 9 and two poles. The ninth point repeats the first place but ends tu at 0, so
  // the texture does not run back across the last strip.
  ASSERT_EQ(v.size(), 29u);
  ASSERT_EQ(idx.size(), 144u);
  ExpectIndicesIn(idx, v.size());
  for (int ring = 0; ring < 3; ++ring) {
    const D3DVERTEX& first = v[static_cast<size_t>(1 + 9 * ring)];
    const D3DVERTEX& last = v[static_cast<size_t>(9 + 9 * ring)];
    EXPECT_EQ(first.tu, 2);
    EXPECT_EQ(last.tu, 0);
    EXPECT_NEAR(last.x, first.x, 1e-5);
    EXPECT_NEAR(last.z, first.z, 1e-5);
    EXPECT_EQ(last.y, first.y);
  }
  EXPECT_NEAR(v[10].tv, 0.5f, 1e-6) << "the equator";
  for (size_t k = 1; k + 1 < v.size(); ++k) {
    // The radius is 0.5, so the unit normal towards the centre is the position times -2.
    EXPECT_NEAR(v[k].nx, -2 * v[k].x, 1e-5) << "inward";
    EXPECT_NEAR(v[k].ny, -2 * v[k].y, 1e-5);
  }
  ExpectNormal(v[0], 0, -1, 0, 0);
  ExpectNormal(v[28], 0, 1, 0, 0);
  EXPECT_EQ((std::vector<int16_t>(idx.begin(), idx.begin() + 3)), (std::vector<int16_t>{0, 1, 2}));

  p.GetD3DVERTEX_AirShpere(v, idx, 1000, 1, 1);
  // 1000 is cut to 257 divisions: 127 rings of 258 points and two poles make exactly 32768.
  EXPECT_EQ(v.size(), 32768u);
  EXPECT_EQ(idx.size(), static_cast<size_t>(6 * 257 * 127));
  ExpectIndicesIn(idx, v.size());
  p.GetD3DVERTEX_AirShpere(v, idx, 0, 1, 1);
  // 0 is raised to 4 divisions: one ring of 5 points and two poles.
  EXPECT_EQ(v.size(), 7u);
}

TEST(PrimitiveLitSolids, CubeFacesCarryOneNormal) {
  CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  p.GetD3DVERTEX_solid36(v, 2);
  ASSERT_EQ(v.size(), 36u);
  const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 6; ++k) {
      const D3DVERTEX& x = v[static_cast<size_t>(6 * f + k)];
      ExpectNormal(x, normals[f][0], normals[f][1], normals[f][2], 0);
      for (float c : {x.x, x.y, x.z}) EXPECT_EQ(std::fabs(c), 1);
      // The face's own axis holds its normal's sign.
      EXPECT_EQ(x.x * x.nx + x.y * x.ny + x.z * x.nz, 1) << f;
    }
  // The second triangle of a face reuses corners 2 and 1 of the first, which must be full copies,
  // normal and texture position included.
  EXPECT_EQ(std::memcmp(&v[4], &v[2], sizeof(D3DVERTEX)), 0);
  EXPECT_EQ(std::memcmp(&v[5], &v[1], sizeof(D3DVERTEX)), 0);
}

}  // namespace
}  // namespace tw
