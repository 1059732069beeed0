/*
 * Checks how face normals are added to vertices, scaled to length one and smoothed over strips,
 * lists and grids. The static calls of PrimitiveProbe change small hand-built D3DVERTEX arrays in
 * place. The tests go from one triangle to a flat strip, then to a raised sheet and a cone, where
 * a grid point has several copies whose normals must agree. Positions have to be filled in or
 * expanded first, because the normals are worked out from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CIMArkPrimitiveProbe.h"

namespace tw {
namespace {

using platform::D3DVERTEX;
using test::ExpectNormal;
using test::NormalLength;
using test::PrimitiveProbe;

D3DVERTEX P(float x, float y, float z, float nx = 0, float ny = 0, float nz = 0) {
  return {x, y, z, nx, ny, nz, 0, 0};
}

TEST(PrimitiveNormals, AddFaceNormalWeighsByArea) {
  // p, left (smaller x), up (larger z), all at one height.
  std::vector<D3DVERTEX> v{P(0, 0, 0, 0, 1, 0), P(-2, 0, 0), P(0, 0, 2)};
  // The edges (-2, 0, 0) and (0, 0, 2) have the cross product (0, 4, 0), twice the triangle's
  // area. It is added unscaled to the normal (0, 1, 0) already there, which gives 5.
  PrimitiveProbe::AddFaceNormal(v, 0, 1, 2);
  ExpectNormal(v[0], 0, 5, 0, 0);
  PrimitiveProbe::AddFaceNormal(v, 0, 1, 7);  // outside: left out
  ExpectNormal(v[0], 0, 5, 0, 0);
  PrimitiveProbe::NormalizeNormal(v, 0);
  ExpectNormal(v[0], 0, 1, 0, 0);
  v[1] = P(0, 0, 0, 0, 3, 4);
  PrimitiveProbe::NormalizeNormal(v, 1);
  ExpectNormal(v[1], 0, 0.6f, 0.8f, 1e-6f);
  // Vertex 2 still has a zero normal; it must stay zero rather than be divided by a zero length.
  PrimitiveProbe::NormalizeNormal(v, 2);
  ExpectNormal(v[2], 0, 0, 0, 0);
}

TEST(PrimitiveNormals, BlendFaceNormalRenormalisesEachCall) {
  std::vector<D3DVERTEX> v{P(1, 1, 1, 0, 1, 0), P(1, 1, 1), P(1, 1, 1)};
  PrimitiveProbe::BlendFaceNormal(v, 0, 1, 2);
  ExpectNormal(v[0], 0, 1, 0, 0);  // a degenerate triangle adds nothing
  v = {P(0, 0, 0), P(0, 0, 1), P(1, 0, 0)};
  PrimitiveProbe::BlendFaceNormal(v, 0, 1, 2);
  ExpectNormal(v[0], 0, 1, 0, 0);
  // The old normal (1, 0, 0) plus the face normal (0, 1, 0) is (1, 1, 0), which scales to 0.7071
  // in x and y.
  v[0].nx = 1, v[0].ny = 0;
  PrimitiveProbe::BlendFaceNormal(v, 0, 1, 2);
  ExpectNormal(v[0], 0.70710678f, 0.70710678f, 0);
  PrimitiveProbe::BlendFaceNormal(v, 0, 1, -3);
  ExpectNormal(v[0], 0.70710678f, 0.70710678f, 0);
}

// A flat strip in y = 0: (k, 0, 0) and (k, 0, 1) for k = 0 to 2.
std::vector<D3DVERTEX> FlatStrip() {
  std::vector<D3DVERTEX> v;
  for (int k = 0; k < 3; ++k) {
    v.push_back(P(static_cast<float>(k), 0, 0));
    v.push_back(P(static_cast<float>(k), 0, 1));
  }
  return v;
}

TEST(PrimitiveNormals, StripFaceNormalsFollowTheAlternatingTurn) {
  auto v = FlatStrip();
  // Six strip vertices hold four triangles, starting at vertices 0 to 3. Triangle 0, 1, 2 turns
  // towards +y but 1, 2, 3 turns towards -y, so without a sign change on every second triangle
  // half of these normals would point down.
  PrimitiveProbe::SetStripFaceNormals(v, 0, 4);
  for (int k = 0; k < 4; ++k) ExpectNormal(v[k], 0, 1, 0, 0);
  for (int k = 4; k < 6; ++k) ExpectNormal(v[k], 0, 0, 0, 0);
  PrimitiveProbe::SetStripFaceNormals(v, 2, 10);  // runs past the end
  for (int k = 2; k < 4; ++k) ExpectNormal(v[k], 0, 1, 0, 0);
  for (int k = 4; k < 6; ++k) ExpectNormal(v[k], 0, 0, 0, 0);

  v = FlatStrip();
  const std::vector<int16_t> strip{0, 1, 2, 3, 4, 5};
  PrimitiveProbe::SmoothStripNormals(v, strip);
  for (const auto& x : v) ExpectNormal(x, 0, 1, 0);

  v = FlatStrip();
  // Four whole triangles are followed by 5 and -1, which are too few for a fifth and must not be
  // used as one.
  const std::vector<int16_t> list{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 5, -1};
  PrimitiveProbe::SmoothListNormals(v, list);
  for (const auto& x : v) ExpectNormal(x, 0, 1, 0);

  const auto s = FlatStrip();
  v = {s[0], s[1], s[2], s[2], s[1], s[3], s[4]};
  PrimitiveProbe::SetListFaceNormals(v);
  for (int k = 0; k < 6; ++k) ExpectNormal(v[k], 0, 1, 0, 0);
  ExpectNormal(v[6], 0, 0, 0, 0);  // no whole triangle

  // Each run of three in this strip contains 300, so no triangle is usable and the first six
  // normals must keep length one.
  const std::vector<int16_t> bad{0, 1, 300, 3, -2};
  PrimitiveProbe::SmoothStripNormals(v, bad);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(NormalLength(v[k]), 1, 1e-6);
}

// A 3 x 3 grid whose centre point is raised, as a centred list.
std::vector<D3DVERTEX> BumpSheet() {
  std::vector<D3DVERTEX> grid;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      grid.push_back(
          P(static_cast<float>(k), static_cast<float>(r), r == 1 && k == 1 ? -1.0f : 0.0f));
  // Raising one corner by half makes the faces around the centre uneven, so the centre normal is
  // only roughly along -z.
  grid[2].z = -0.5f;
  std::vector<D3DVERTEX> v;
  PrimitiveProbe::ExpandVertexGridToCentredList(v, grid, 3, 3);
  PrimitiveProbe::SetListFaceNormals(v);
  return v;
}

// Largest normal difference between copies of one point.
float Spread(const std::vector<D3DVERTEX>& v) {
  // The positions are compared exactly, because copies of a grid point carry the same bits.
  float worst = 0;
  for (const auto& a : v)
    for (const auto& b : v)
      if (a.x == b.x && a.y == b.y && a.z == b.z)
        worst = std::max(
            {worst, std::fabs(a.nx - b.nx), std::fabs(a.ny - b.ny), std::fabs(a.nz - b.nz)});
  return worst;
}

TEST(PrimitiveNormals, GouraudGivesEveryCopyOfAPointOneNormal) {
  auto v = BumpSheet();
  // Two by two cells with twelve vertices each.
  ASSERT_EQ(v.size(), 48u);
  EXPECT_GT(Spread(v), 0.1f) << "flat faces differ";
  PrimitiveProbe::SmoothCentredNormals(v, 3, 3);
  // Exactly 0, not nearly: the copies must receive one shared result, not separately rounded ones.
  EXPECT_EQ(Spread(v), 0);
  for (const auto& x : v) EXPECT_NEAR(NormalLength(x), 1, 1e-6);
  // The raised centre point looks straight at the camera.
  ExpectNormal(v[5], 0, 0, -1, 0.2f);

  // Too short for the grid: nothing changes, nothing is read past the end.
  auto bump = BumpSheet();
  std::vector<D3DVERTEX> shortArray(bump.begin(), bump.begin() + 20);
  PrimitiveProbe::SmoothCentredNormals(shortArray, 3, 3);
  EXPECT_EQ(Spread(shortArray), Spread(std::vector<D3DVERTEX>(bump.begin(), bump.begin() + 20)));
  for (size_t k = 0; k < shortArray.size(); ++k) EXPECT_EQ(shortArray[k].nz, bump[k].nz) << k;
  PrimitiveProbe::MergeCellCorners(shortArray, 15);
  EXPECT_EQ(shortArray[15].nz, bump[15].nz) << "a pair with a slot outside is left out";
  // A 50 by 50 grid would need 2 * 50 * 49 = 4900 vertices and the array has 20, so the call has
  // to return without touching it.
  PrimitiveProbe::SmoothStripRowNormals(shortArray, 50, 50);
}

TEST(PrimitiveNormals, StripRowsShareTheirPointsAndCloseTheRing) {
  // A cone of three bands: 5 columns (the last closes), 4 rows.
  const int W = 5, H = 4;
  std::vector<D3DVERTEX> grid;
  for (int r = 0; r < H; ++r)
    for (int k = 0; k < W; ++k) {
      // The modulo gives column 4 the same angle as column 0, so both have identical coordinates;
      // a computed full turn would differ by rounding.
      const float t = static_cast<float>(k % (W - 1)) * 1.5707963f, radius = 1.0f - 0.2f * r;
      grid.push_back(P(-std::sin(t) * radius, static_cast<float>(r), radius * std::cos(t)));
    }
  std::vector<D3DVERTEX> v;
  PrimitiveProbe::ExpandGridToStripRows(v, grid, W, H);
  ASSERT_EQ(v.size(), static_cast<size_t>(2 * W * (H - 1)));
  PrimitiveProbe::SmoothStripRowNormals(v, W, H);
  // Each band stores its W columns as pairs, the point of grid row r in the even slot and that of
  // row r + 1 in the odd slot.
  auto lower = [&](int r, int k) { return v[static_cast<size_t>(2 * W * r + 2 * k)]; };
  auto upper = [&](int r, int k) { return v[static_cast<size_t>(2 * W * r + 2 * k + 1)]; };
  auto same = [](const D3DVERTEX& a, const D3DVERTEX& b) {
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
  };
  for (int r = 0; r + 1 < H; ++r) {
    EXPECT_TRUE(same(lower(r, W - 1), lower(r, 0))) << r;
    EXPECT_TRUE(same(upper(r, W - 1), upper(r, 0))) << r;
    // The upper edge of a band and the lower edge of the next are the same grid row; the last band
    // has no next one.
    if (r + 2 < H) {
      for (int k = 0; k < W; ++k) EXPECT_TRUE(same(upper(r, k), lower(r + 1, k))) << r << "," << k;
    }
  }
  for (const auto& x : v) {
    EXPECT_NEAR(NormalLength(x), 1, 1e-5);
    // The cone's axis is the y axis, so a positive product of normal and position in x and z means
    // the normal points away from it.
    EXPECT_GT(x.nx * x.x + x.nz * x.z, 0) << "outward";
  }
}

}  // namespace
}  // namespace tw
