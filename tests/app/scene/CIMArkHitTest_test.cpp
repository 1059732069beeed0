// Segment and line tests against triangles, the walks over lists and
// strips of the three vertex records, and texture-coordinate picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

// The nine arguments are position, rotation and scale, three each, so the identity needs 1 for the
// scales and 0 elsewhere.
D3DMATRIX Identity() { return CIMArk::Get_Transform(0, 0, 0, 0, 0, 0, 1, 1, 1); }

D3DVERTEX V(float x, float y, float z, float tu = 0, float tv = 0) {
  D3DVERTEX v;
  v.x = x, v.y = y, v.z = z, v.tu = tu, v.tv = tv;
  return v;
}

// rhw is 1 because these vertices are already in screen space and need no perspective division.
D3DTLVERTEX TL(float sx, float sy, float sz, float tu = 0, float tv = 0) {
  D3DTLVERTEX v;
  v.sx = sx, v.sy = sy, v.sz = sz, v.rhw = 1, v.tu = tu, v.tv = tv;
  return v;
}

// The unit right triangle in the z = 0 plane.
const D3DVECTOR kV0{0, 0, 0}, kV1{1, 0, 0}, kV2{0, 1, 0};

// One line through a and b against one triangle. The hit point is v0 + u * (v1 - v0) + v * (v2 -
// v0), so (0.25, 0.5) on the unit triangle gives u = 0.25 and v = 0.5.
struct LineCase {
  const char* name;
  D3DVECTOR a, b;
  D3DVECTOR v0, v1, v2;
  // A segment hit needs the crossing to lie between a and b, ends included; a line hit accepts a
  // crossing anywhere, even behind a.
  bool segmentHit, lineHit;
  // t is the distance from a along the unit direction and is negative behind a. It is not a
  // fraction of the segment: "from behind" is 4 long and crosses at t = 2.
  float t, u, v;  // checked on a line hit
};

// Runs the same geometry through the three entry points, which must agree. In "short of the plane"
// the crossing is 2 away but the segment only 1 long, so the line hits and the segment misses.
// Edges and corners count as hits, from either side of the triangle.
TEST(HitTestTriangle, SegmentsAndLines) {
  // The line passes through the inside of this triangle, yet a miss is expected: its edges
  // multiply to only 0.005 * 0.005 = 0.000025, and such a small value is treated like that of a
  // nearly parallel line.
  const D3DVECTOR s0{0, 0, 0}, s1{0.005f, 0, 0}, s2{0, 0.005f, 0};
  const LineCase cases[] = {
      {"short of the plane", {0.25f, 0.25f, -2}, {0.25f, 0.25f, -1}, kV0, kV1, kV2, false, true, 2, 0.25f, 0.25f},
      {"one end on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, 1}, kV0, kV1, kV2, true, true, 0, 0.25f, 0.25f},
      {"from behind", {0.25f, 0.5f, 2}, {0.25f, 0.5f, -2}, kV0, kV1, kV2, true, true, 2, 0.25f, 0.5f},
      {"behind A", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 2}, kV0, kV1, kV2, false, true, -1, 0.25f, 0.25f},
      {"through the long edge", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, kV0, kV1, kV2, true, true, 1, 0.5f, 0.5f},
      {"through corner 0", {0, 0, -1}, {0, 0, 1}, kV0, kV1, kV2, true, true, 1, 0, 0},
      {"through corner 2", {0, 1, -1}, {0, 1, 1}, kV0, kV1, kV2, true, true, 1, 0, 1},
      {"beside it", {0.6f, 0.6f, -1}, {0.6f, 0.6f, 1}, kV0, kV1, kV2, false, false, 0, 0, 0},
      {"almost parallel", {-1, 0.25f, -0.00001f}, {2, 0.25f, 0.00001f}, kV0, kV1, kV2, false, false, 0, 0, 0},
      {"tiny triangle", {0.001f, 0.001f, -1}, {0.001f, 0.001f, 1}, s0, s1, s2, false, false, 0, 0, 0},
      {"in the plane", {-1, 0.25f, 0}, {2, 0.25f, 0}, kV0, kV1, kV2, false, false, 0, 0, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    D3DVECTOR dir{c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The direction has to have length 1, or t would not come out as a distance.
    dir = {dir.x / len, dir.y / len, dir.z / len};
    float t = 0, u = 0, v = 0;
    EXPECT_EQ(CIMArk::HitTestLineAndTriangle(c.a, c.b, dir, c.v0, c.v1, c.v2, t, u, v), c.segmentHit);
    float lt = 0, lu = 0, lv = 0;
    EXPECT_EQ(CIMArk::HitTestStraightLineAndTriangle(c.a, dir, c.v0, c.v1, c.v2, lt, lu, lv), c.lineHit);
    float st = 0, su = 0, sv = 0;
    // This form takes two points instead of a direction and works the direction out itself. st is
    // compared with the same c.t, so it must be a distance too.
    EXPECT_EQ(CIMArk::HitTestStraightLineAndTriangleSub(c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z, c.v0.x,
                                                        c.v0.y, c.v0.z, c.v1.x, c.v1.y, c.v1.z, c.v2.x,
                                                        c.v2.y, c.v2.z, st, su, sv),
              c.lineHit);
    // On a miss the values of t, u and v are not checked.
    if (!c.lineHit) continue;
    EXPECT_NEAR(lt, c.t, 1e-5);
    EXPECT_NEAR(lu, c.u, 1e-5);
    EXPECT_NEAR(lv, c.v, 1e-5);
    EXPECT_NEAR(st, c.t, 1e-5);
    if (c.segmentHit) {
      EXPECT_NEAR(t, c.t, 1e-5);
    }
  }
}

// Comparisons with NaN are false, so a test that only looked for reasons to reject could let it
// through as a hit. The second call has a zero direction, which never crosses the plane.
TEST(HitTestTriangle, NotANumberMisses) {
  float t = 0, u = 0, v = 0;
  const D3DVECTOR nan{NAN, NAN, NAN};
  EXPECT_FALSE(CIMArk::HitTestStraightLineAndTriangle({0.2f, 0.2f, -1}, nan, kV0, kV1, kV2, t, u, v));
  EXPECT_FALSE(CIMArk::HitTestStraightLineAndTriangle({0.2f, 0.2f, -1}, {0, 0, 0}, kV0, kV1, kV2, t, u, v));
}

class HitTestWalk : public ::testing::Test {
 protected:
  CIMArk& Ark() { return engine.IMArk(); }
  // Hit of the segment (x, y, -5) .. (x, y, 5).
  bool Hit(float x, float y, int32_t d3dpt, const std::vector<D3DVERTEX>& v, int32_t Start,
           int32_t Count, const std::vector<int16_t>* idx = nullptr, int32_t IndicesCount = 0,
           const D3DMATRIX& world = Identity()) {
    // Starts as true, so a miss is seen only if the walk really writes false.
    bool hit = true;
    std::span<const int16_t> ind;
    // Without an index list the span stays empty and the call is made with the indexed flag off.
    if (idx != nullptr) ind = *idx;
    Ark().HitTestVertex(x, y, -5, x, y, 5, d3dpt, v, Start, Count, idx != nullptr, ind, IndicesCount,
                        world, false, hit);
    return hit;
  }
  SceneEngine engine{BackBufferSpec{}};
};

// Twelve triangles far away and one at the origin as the last.
std::vector<D3DVERTEX> FarListWithLastNear() {
  std::vector<D3DVERTEX> v;
  // Eleven far triangles fill vertices 0 to 32 and the near one takes 33 to 35, which makes 36 in
  // total.
  for (int i = 0; i < 11; ++i)
    for (const D3DVERTEX& p : {V(50, 50, 0), V(51, 50, 0), V(50, 51, 0)}) v.push_back(p);
  for (const D3DVERTEX& p : {V(-1, -1, 0), V(1, -1, 0), V(0, 1, 0)}) v.push_back(p);
  return v;
}

// Only the last triangle can be hit, so a walk that stops early is noticed. Counts of 33 and 35
// both leave it out, the latter because its third corner is missing. The same vertices given as a
// fan report no hit.
TEST_F(HitTestWalk, ListOfThirtySixTestsEveryTriangle) {
  const std::vector<D3DVERTEX> v = FarListWithLastNear();
  ASSERT_EQ(v.size(), 36u);
  EXPECT_TRUE(Hit(0, 0, kD3DPTTriangleList, v, 0, 36));
  EXPECT_FALSE(Hit(0, 0, kD3DPTTriangleList, v, 0, 33)) << "the last triangle left out";
  EXPECT_FALSE(Hit(0, 0, kD3DPTTriangleList, v, 0, 35)) << "not a multiple of 3";
  EXPECT_FALSE(Hit(0, 0, kD3DPTTriangleFan, v, 0, 36));
  EXPECT_FALSE(Hit(5, 5, kD3DPTTriangleList, v, 0, 36));
  // The lit cube of side 1.5.
  std::vector<D3DVERTEX> cube;
  // A cube of side 1.5 around the origin reaches 0.75 each way, so 0.7 hits and 0.8 misses.
  Ark().Primitive().GetD3DVERTEX_solid36(cube, 1.5f);
  EXPECT_TRUE(Hit(0.7f, -0.7f, kD3DPTTriangleList, cube, 0, 36));
  EXPECT_FALSE(Hit(0.8f, 0, kD3DPTTriangleList, cube, 0, 36));
}

// Puts the near triangle in each of nine places among far ones and probes its three corners and
// three edge midpoints. Borders must count as hits wherever the triangle stands in the walk, both
// as a segment and as an endless line.
TEST_F(HitTestWalk, EdgesAndCornersHitAtEveryWalkPosition) {
  const D3DVECTOR points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
  for (int32_t at = 0; at < 9; ++at) {
    std::vector<D3DVERTEX> v;
    for (int32_t k = 0; k < 9; ++k) {
      if (k == at) {
        for (const D3DVECTOR& p : {kV0, kV1, kV2}) v.push_back(V(p.x, p.y, p.z));
      } else {
        for (const D3DVERTEX& p : {V(50, 50, 0), V(51, 50, 0), V(50, 51, 0)}) v.push_back(p);
      }
    }
    for (const D3DVECTOR& p : points) {
      SCOPED_TRACE(testing::Message() << at << ": " << p.x << ", " << p.y);
      for (bool straight : {false, true}) {
        bool hit = false;
        Ark().HitTestVertex(p.x, p.y, -5, p.x, p.y, 5, kD3DPTTriangleList, v, 0, 27, false, {}, 0,
                            Identity(), straight, hit);
        EXPECT_TRUE(hit);
      }
    }
  }
}

// A strip of n vertices holds n - 2 triangles, each using the last two vertices of the one before.
// (0.2, 0.2) lies in the first and (0.8, 0.8) in the second, so a count of 3 loses the second
// point and a count of 2 tests nothing.
TEST_F(HitTestWalk, StripOfFourTestsItsTwoTriangles) {
  // (0, 1, 2) the lower-left half of the unit square, (1, 2, 3) the upper right.
  const std::vector<D3DVERTEX> v = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0)};
  EXPECT_TRUE(Hit(0.2f, 0.2f, kD3DPTTriangleStrip, v, 0, 4));
  EXPECT_TRUE(Hit(0.8f, 0.8f, kD3DPTTriangleStrip, v, 0, 4));
  EXPECT_FALSE(Hit(0.8f, 0.8f, kD3DPTTriangleStrip, v, 0, 3));
  EXPECT_FALSE(Hit(0.8f, 0.8f, kD3DPTTriangleStrip, v, 0, 2));
  // Read backwards, the strip starts with (3, 2, 1), the upper right half; the lower left half (2,
  // 1, 0) comes only with the fourth index.
  const std::vector<int16_t> idx = {3, 2, 1, 0};
  EXPECT_TRUE(Hit(0.2f, 0.2f, kD3DPTTriangleStrip, v, 0, 4, &idx, 4));
  EXPECT_FALSE(Hit(0.2f, 0.2f, kD3DPTTriangleStrip, v, 0, 4, &idx, 3)) << "only (3, 2, 1)";
  EXPECT_TRUE(Hit(0.8f, 0.8f, kD3DPTTriangleStrip, v, 0, 4, &idx, 3));
  // Start is vertex 0 of the walk.
  const std::vector<D3DVERTEX> shifted = {V(50, 50, 0), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
  EXPECT_TRUE(Hit(0.2f, 0.2f, kD3DPTTriangleList, shifted, 1, 3));
  // Indices count from Start: with Start at 1, index 0 names vertex 1, the corner at the origin.
  const std::vector<int16_t> first = {0, 1, 2};
  EXPECT_TRUE(Hit(0.2f, 0.2f, kD3DPTTriangleList, shifted, 1, 3, &first, 3));
}

// A bad triangle is skipped and the walk goes on: with indices 40, 41, 42, 0, 1, 2 the second
// triangle still hits. A plain count of 6 over 3 vertices still tests the first triangle. A
// negative Start, or an index count beyond the list, gives no hit at all, even where some triangle
// would be complete.
TEST_F(HitTestWalk, TrianglesNamingMissingVerticesAreSkipped) {
  const std::vector<D3DVERTEX> v = {V(-1, -1, 0), V(1, -1, 0), V(0, 1, 0)};
  struct Case {
    const char* name;
    int32_t Start, Count;
    // In the last row Start is 1, so index 2 means vertex 3, one past the end of the three
    // vertices.
    std::vector<int16_t> idx;
    int32_t IndicesCount;
    bool indexed, hit;
  } cases[] = {
      {"plain", 0, 3, {}, 0, false, true},
      {"count past the end", 0, 6, {}, 0, false, true},
      {"start past the end", 4, 3, {}, 0, false, false},
      {"negative start", -3, 6, {}, 0, false, false},
      {"negative count", 0, -3, {}, 0, false, false},
      {"indexed", 0, 3, {0, 1, 2}, 3, true, true},
      {"index past the count", 0, 3, {40, 41, 42, 0, 1, 2}, 6, true, true},
      {"negative index", 0, 3, {-1, 1, 2}, 3, true, false},
      {"index count past the list", 0, 3, {0, 1, 2}, 6, true, false},
      {"negative index count", 0, 3, {0, 1, 2}, -3, true, false},
      {"index outside the elements", 1, 2, {0, 1, 2}, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index list is passed only for the indexed rows, because Hit takes the indexed flag from
    // the pointer being non-null.
    EXPECT_EQ(Hit(0, 0, kD3DPTTriangleList, v, c.Start, c.Count, c.indexed ? &c.idx : nullptr,
                  c.IndicesCount),
              c.hit);
  }
}

// The world matrix places the cube, so moved to x = 10 it spans 9.25 to 10.75 and is missed at x =
// 0. Scaling x by 4 stretches the half width 0.75 to 3, so a line at x = 2.5 hits.
TEST_F(HitTestWalk, WorldMatricesAndRefusedInverses) {
  std::vector<D3DVERTEX> cube;
  Ark().Primitive().GetD3DVERTEX_solid36(cube, 1.5f);
  EXPECT_TRUE(Hit(10, 0.5f, kD3DPTTriangleList, cube, 0, 36, nullptr, 0,
                  CIMArk::Get_Transform(10, 0, 0, 0, 0, 0, 1, 1, 1)));
  EXPECT_FALSE(Hit(0, 0, kD3DPTTriangleList, cube, 0, 36, nullptr, 0,
                   CIMArk::Get_Transform(10, 0, 0, 0, 0, 0, 1, 1, 1)));
  // Stretched 4 times along x, the cube reaches x = 2.5.
  EXPECT_TRUE(Hit(2.5f, 0, kD3DPTTriangleList, cube, 0, 36, nullptr, 0,
                  CIMArk::Get_Transform(0, 0, 0, 0, 0, 0, 4, 1, 1)));
  // 1.570796 is slightly less than half of pi, so the cosine in _11 is tiny but not zero. The
  // assertion makes sure of that, since the matrix is accepted only in this form.
  const D3DMATRIX nearly = CIMArk::Get_Transform(0, 0, 0, 0, 1.570796f, 0, 1, 1, 1);
  ASSERT_NE(nearly._11, 0.0f);
  EXPECT_TRUE(Hit(0.2f, 0.2f, kD3DPTTriangleList, cube, 0, 36, nullptr, 0, nearly));
  // The same quarter turn written by hand, without the tiny value in _11. Its inverse is refused,
  // and the walk then reports a miss instead of testing with an unusable line.
  D3DMATRIX quarter;
  quarter._13 = -1, quarter._22 = 1, quarter._31 = 1, quarter._44 = 1;
  EXPECT_FALSE(Hit(0.2f, 0.2f, kD3DPTTriangleList, cube, 0, 36, nullptr, 0, quarter));
  // A scale of 0 along x flattens the cube, and such a matrix has no inverse.
  EXPECT_FALSE(Hit(0.2f, 0.2f, kD3DPTTriangleList, cube, 0, 36, nullptr, 0,
                   CIMArk::Get_Transform(0, 0, 0, 0, 0, 0, 0, 1, 1)));
  bool hit = true;
  Ark().HitTestVertex(0.2f, 0.2f, -5, 0.2f, 0.2f, 5, kD3DPTTriangleList, cube, 0, 36, false, {}, 0,
                      quarter, true, hit);
  EXPECT_FALSE(hit) << "straight line, zero direction";
}

// The second call ends at z = -4, well before the cube's near face at -0.75. As a segment it
// misses; as a straight line it continues and hits, so the result equals the flag.
TEST_F(HitTestWalk, PreLitVerticesToo) {
  std::vector<D3DLVERTEX> cube;
  Ark().Primitive().GetD3DLVERTEX_solid36(cube, 1.5f, 0x00FFFFFF);
  for (bool straight : {false, true}) {
    bool hit = false;
    Ark().HitTestLVertex(0.5f, 0.5f, -5, 0.5f, 0.5f, 5, kD3DPTTriangleList, cube, 0, 36, false, {}, 0,
                         Identity(), straight, hit);
    EXPECT_TRUE(hit);
    Ark().HitTestLVertex(0.5f, 0.5f, -5, 0.5f, 0.5f, -4, kD3DPTTriangleList, cube, 0, 36, false, {}, 0,
                         Identity(), straight, hit);
    EXPECT_EQ(hit, straight) << "short segment";
  }
}

// The points share one direction, and each gets its own entry in hits. The moved cube spans x from
// -0.25 to 1.25, so the points at x = 0 and x = 0.5 hit and (5, 0) misses. (5, 5) would miss too,
// but its entry was already true and stays so.
TEST_F(HitTestWalk, VertexLinesSkipEntriesAlreadyHit) {
  std::vector<D3DVERTEX> cube;
  Ark().Primitive().GetD3DVERTEX_solid36(cube, 1.5f);
  const std::vector<D3DVECTOR> points = {{0, 0, -5}, {5, 0, -5}, {5, 5, -5}, {0.5f, 0, -5}, {0, 0, -5}};
  // The fifth point lies on a line that would hit, but it has no entry: it is passed over and the
  // vector does not grow.
  std::vector<bool> hits = {false, false, true, false};  // no entry for the last point
  // Direction (0, 0, 10), moved with the cube to x = 0.5.
  Ark().HitTestVertexLines(points, {0, 0, 10}, hits, kD3DPTTriangleList, cube, 0, 36, false, {}, 0,
                           CIMArk::Get_Transform(0.5f, 0, 0, 0, 0, 0, 1, 1, 1), false);
  EXPECT_EQ(hits, (std::vector<bool>{true, false, true, true}));
  // Too short to reach the cube.
  std::vector<bool> shortHits = {false};
  // From z = -5 a direction of length 1 ends at -4, short of the face at -0.75, so the vector's
  // length limits the reach.
  Ark().HitTestVertexLines(points, {0, 0, 1}, shortHits, kD3DPTTriangleList, cube, 0, 36, false, {}, 0,
                           Identity(), false);
  EXPECT_FALSE(shortHits[0]);
}

// Both ends of the world segment are projected, and the test then runs in screen coordinates with
// sz as depth. A triangle halfway between the two depths is hit. One lying 1 beyond the far end is
// missed by the segment but hit by the straight line.
TEST_F(HitTestWalk, ScreenVerticesAreTestedOnTheScreen) {
  Ark().SettingProperty();
  D3DTLVERTEX a, b;
  Ark().ProjectVertex(0, 0, -5, a);
  Ark().ProjectVertex(0, 0, 5, b);
  // Depth has to grow away from the viewer; otherwise b.sz + 1 would not lie beyond the end of the
  // segment.
  ASSERT_LT(a.sz, b.sz);
  auto tri = [&](float sz) {
    // The projected point is the midpoint of the long edge of this triangle, so the hit also
    // relies on edges counting as inside.
    return std::vector<D3DTLVERTEX>{TL(a.sx - 10, a.sy - 10, sz), TL(a.sx + 10, a.sy - 10, sz),
                                    TL(a.sx - 10, a.sy + 10, sz)};
  };
  bool hit = false;
  Ark().HitTestTLVertex(0, 0, -5, 0, 0, 5, kD3DPTTriangleList, tri((a.sz + b.sz) / 2), 0, 3, false, {},
                        0, false, hit);
  EXPECT_TRUE(hit);
  Ark().HitTestTLVertex(0, 0, -5, 0, 0, 5, kD3DPTTriangleList, tri(b.sz + 1), 0, 3, false, {}, 0, false,
                        hit);
  EXPECT_FALSE(hit);
  Ark().HitTestTLVertex(0, 0, -5, 0, 0, 5, kD3DPTTriangleList, tri(b.sz + 1), 0, 3, false, {}, 0, true,
                        hit);
  EXPECT_TRUE(hit);
}

// The line meets the triangle at (1, 0), halfway between p1 and p2, so the texture coordinates are
// u = (0 + 1) / 2 = 0.5 and v = (0 + 0.5) / 2 = 0.25. They are the interpolated coordinates, not
// the weights of the corners.
TEST(TexturePoint, AnEdgeMidpointAveragesItsCorners) {
  const D3DTLVERTEX p1 = TL(0, 0, 0, 0, 0), p2 = TL(2, 0, 0, 1, 0.5f), p3 = TL(0, 2, 0, 0, 1);
  bool hit = false;
  float t = -9, u = -9, v = -9;
  CIMArk::Get_TexturePoint({1, 0, -1}, {1, 0, 1}, {0, 0, 1}, p1, p2, p3, false, hit, t, u, v);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(t, 1, 1e-6);
  EXPECT_NEAR(u, 0.5f, 1e-6);
  EXPECT_NEAR(v, 0.25f, 1e-6);
  float mt = 7, mu = 8, mv = 9;
  // On a miss only hit is written, so the caller's 7, 8 and 9 remain.
  CIMArk::Get_TexturePoint({3, 3, -1}, {3, 3, 1}, {0, 0, 1}, p1, p2, p3, true, hit, mt, mu, mv);
  EXPECT_FALSE(hit);
  EXPECT_EQ(mt, 7);
  EXPECT_EQ(mu, 8);
  EXPECT_EQ(mv, 9);
}

class Picking : public ::testing::Test {
 protected:
  // Projects the start of the picking line once; Stack builds its triangles around this point and
  // depth, so a has to be set before Stack is called.
  void SetUp() override {
    Ark().SettingProperty();
    Ark().ProjectVertex(0, 0, -5, a);
  }
  CIMArk& Ark() { return engine.IMArk(); }
  // Screen triangles around the projected axis at a.sz + each distance,
  // tu the triangle's number.
  std::vector<D3DTLVERTEX> Stack(const std::vector<float>& distances) const {
    std::vector<D3DTLVERTEX> v;
    for (size_t i = 0; i < distances.size(); ++i) {
      // The three corners share the same tu, so interpolation returns the triangle's number
      // unchanged wherever it is hit.
      const float z = a.sz + distances[i], n = static_cast<float>(i);
      for (const D3DTLVERTEX& p : {TL(a.sx - 10, a.sy - 10, z, n, 0), TL(a.sx + 10, a.sy - 10, z, n, 0),
                                   TL(a.sx - 10, a.sy + 10, z, n, 0)})
        v.push_back(p);
    }
    return v;
  }
  // index is the position of the first vertex of the triangle hit, so the second triangle of a
  // list answers 3.
  struct Pick {
    bool hit = false;
    int32_t index = -1;
    float t = 0, u = 0, v = 0;
  };
  Pick PickAt(const std::vector<D3DTLVERTEX>& v, int32_t SortIndex) {
    Pick p;
    // Picks with a straight line, so triangles beyond the projected end point still count.
    // SortIndex is the rank wanted, with 0 as the nearest.
    Ark().Get_TexturePoint_TLVERTEX(0, 0, -5, 0, 0, 5, kD3DPTTriangleList, v, 0,
                                    static_cast<int32_t>(v.size()), false, {}, 0, true, SortIndex,
                                    p.hit, p.index, p.t, p.u, p.v);
    return p;
  }
  SceneEngine engine{BackBufferSpec{}};
  D3DTLVERTEX a;
};

// With distances 5 and 3, rank 0 is the second triangle, at index 3 with u = 1, and rank 1 is the
// first. Rank 2 exceeds the two hits and rank -1 is refused, though a lone hit still answers a
// negative rank.
TEST_F(Picking, RanksGoByDistance) {
  const std::vector<D3DTLVERTEX> v = Stack({5, 3});
  struct Case {
    int32_t rank;
    bool hit;
    int32_t index;
    float t, u;
  } cases[] = {{0, true, 3, 3, 1}, {1, true, 0, 5, 0}, {2, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    const Pick p = PickAt(v, c.rank);
    EXPECT_EQ(p.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(p.index, c.index);
    EXPECT_NEAR(p.t, c.t, 1e-4);
    EXPECT_EQ(p.u, c.u);
  }
  // A single hit answers a negative rank.
  const Pick one = PickAt(Stack({4}), -1);
  EXPECT_TRUE(one.hit);
  EXPECT_NEAR(one.t, 4, 1e-4);
  // Unordered: the fourth nearest of five.
  const Pick fourth = PickAt(Stack({2, 9, 1, 7, 4}), 3);
  // Sorted, the distances are 1, 2, 4, 7, 9, so rank 3 is 7. That is the fourth triangle, whose
  // first vertex is 3 * 3 = 9.
  EXPECT_TRUE(fourth.hit);
  EXPECT_EQ(fourth.index, 9);
  EXPECT_NEAR(fourth.t, 7, 1e-4);
}

// The hit list outlives a pick, so entries from the earlier three hits could still be in it. Rank
// 1 must fail here because the second pick found only one hit.
TEST_F(Picking, ALaterPickAnswersOnlyItsOwnHits) {
  EXPECT_TRUE(PickAt(Stack({5, 3, 1}), 2).hit);
  const std::vector<D3DTLVERTEX> v = Stack({6});
  const Pick p = PickAt(v, 0);
  EXPECT_TRUE(p.hit);
  EXPECT_NEAR(p.t, 6, 1e-4);
  EXPECT_FALSE(PickAt(v, 1).hit);
}

// Capacity goes 0, 2, 6, 14. It changes when hits 1, 3 and 7 find no room, and each new size is
// twice that hit's number. Smaller picks in between do not shrink it, and six hits still fit in 6.
TEST_F(Picking, TheHitListGrowsThenStays) {
  EXPECT_EQ(Ark().HitListCapacity(), 0);
  PickAt(Stack({1, 2}), 0);
  EXPECT_EQ(Ark().HitListCapacity(), 2);
  PickAt(Stack({1, 2, 3}), 0);
  EXPECT_EQ(Ark().HitListCapacity(), 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(PickAt(Stack({1, 2, 3, 4, 5, 6}), 5).hit);
    EXPECT_TRUE(PickAt(Stack({1}), 0).hit);
  }
  EXPECT_EQ(Ark().HitListCapacity(), 6);
  PickAt(Stack({1, 2, 3, 4, 5, 6, 7}), 0);
  EXPECT_EQ(Ark().HitListCapacity(), 14);
}

// The world matrix moves the square to x from 1 to 3. The point (2.5, 0.5) is then (0.5, 0.5) on
// the square, giving u = 1.5 / 2 = 0.75 and v = 0.5 / 2 = 0.25. It lies above the diagonal, so the
// second triangle answers with index 3.
TEST_F(Picking, WorldVerticesAreProjectedFirst) {
  // The square (-1, -1)..(1, 1) at z = 0, tu across, tv down.
  const std::vector<D3DVERTEX> v = {V(-1, -1, 0, 0, 1), V(1, -1, 0, 1, 1), V(-1, 1, 0, 0, 0),
                                    V(1, -1, 0, 1, 1),  V(1, 1, 0, 1, 0),  V(-1, 1, 0, 0, 0)};
  const D3DMATRIX world = CIMArk::Get_Transform(2, 0, 0, 0, 0, 0, 1, 1, 1);
  Pick p;
  Ark().Get_TexturePoint_VERTEX(2.5f, 0.5f, -5, 2.5f, 0.5f, 5, kD3DPTTriangleList, v, 0, 6, false, {}, 0,
                                world, false, 0, p.hit, p.index, p.t, p.u, p.v);
  ASSERT_TRUE(p.hit);
  EXPECT_EQ(p.index, 3);
  EXPECT_NEAR(p.u, 0.75f, 1e-3);
  EXPECT_NEAR(p.v, 0.25f, 1e-3);
  std::vector<D3DLVERTEX> lv(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    CIMArkPrimitive::CreateLVertex(lv[i], v[i].x, v[i].y, v[i].z, 0, v[i].tu, v[i].tv);
  const std::vector<int16_t> idx = {0, 1, 2, 3, 4, 5};
  Pick q;
  // Here the point is (-0.5, -0.5) on the square, in the first triangle, with u = 0.25 and v =
  // 0.75. Going through an index list in plain order must not change the answer.
  Ark().Get_TexturePoint_LVERTEX(1.5f, -0.5f, -5, 1.5f, -0.5f, 5, kD3DPTTriangleList, lv, 0, 6, true, idx,
                                 6, world, false, 0, q.hit, q.index, q.t, q.u, q.v);
  ASSERT_TRUE(q.hit);
  EXPECT_EQ(q.index, 0);
  EXPECT_NEAR(q.u, 0.25f, 1e-3);
  EXPECT_NEAR(q.v, 0.75f, 1e-3);
  // The same pick with a count of 7 over 6 vertices is refused as a whole, while HitTestVertex
  // would still test the complete triangles.
  Ark().Get_TexturePoint_VERTEX(2.5f, 0.5f, -5, 2.5f, 0.5f, 5, kD3DPTTriangleList, v, 0, 7, false, {}, 0,
                                world, false, 0, p.hit, p.index, p.t, p.u, p.v);
  EXPECT_FALSE(p.hit) << "count past the array";
}

}  // namespace
}  // namespace tw
