/*
 * Exercises the vector and matrix helpers mostly through their effect: matrices are built and
 * combined, then points go through Apply as row vectors and are compared within 1e-5. The rotation
 * test reads single elements instead, which pins the sign of each sine. Zeroed vectors and outputs
 * that a refused call must leave alone are compared exactly. A separate test fixes byte offsets in
 * the vertex, material, light, viewport and matrix records, which the arithmetic tests would not
 * notice moving.
 */
#include "platform/d3d_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace tw::platform {
namespace {

// (x, y, z, 1) x m, divided by the fourth component.
D3DVECTOR Apply(const D3DMATRIX& m, const D3DVECTOR& p) {
  // Points are rows, so a translation sits in _41, _42 and _43 and the left factor of a product
  // acts first.
  const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
  const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
  const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
  const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  return {x / w, y / w, z / w};
}

void ExpectNear(const D3DVECTOR& a, const D3DVECTOR& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(D3DRecords, PublishedLayouts) {
  EXPECT_EQ(offsetof(D3DLVERTEX, color), 16u);
  EXPECT_EQ(offsetof(D3DTLVERTEX, rhw), 12u);
  EXPECT_EQ(offsetof(D3DTLVERTEX, tu), 24u);
  EXPECT_EQ(offsetof(D3DMATERIAL7, power), 64u);
  // A 4-byte type and three 16-byte colours come first: 4 + 3 * 16 = 52.
  EXPECT_EQ(offsetof(D3DLIGHT7, dvPosition), 52u);
  EXPECT_EQ(offsetof(D3DLIGHT7, dvPhi), 100u);
  EXPECT_EQ(offsetof(D3DVIEWPORT7, dvMaxZ), 20u);
  EXPECT_EQ(offsetof(D3DMATRIX, _43), 56u);
}

TEST(D3DMath, Vectors) {
  D3DVECTOR d;
  VectorSubtract(d, {5, 7, 9}, {1, 2, 3});
  EXPECT_EQ(d, (D3DVECTOR{4, 5, 6}));
  VectorCrossProduct(d, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(d, (D3DVECTOR{0, 0, 1}));
  EXPECT_FLOAT_EQ(VectorDotProduct({1, 2, 3}, {4, -5, 6}), 12);
  VectorScale(d, {1, -2, 3}, 2);
  EXPECT_EQ(d, (D3DVECTOR{2, -4, 6}));
  D3DVECTOR v{3, 0, 4};
  VectorNormalize(v);
  ExpectNear(v, {0.6f, 0, 0.8f});
  D3DVECTOR zero{};
  VectorNormalize(zero);
  EXPECT_EQ(zero, (D3DVECTOR{0, 0, 0}));
  // A NaN length must end in the zero vector as well; a NaN left in any component would fail the
  // comparison, since NaN is not equal to itself.
  D3DVECTOR nan{NAN, 1, 1};
  VectorNormalize(nan);
  EXPECT_EQ(nan, (D3DVECTOR{0, 0, 0}));
}

TEST(D3DMath, RotationElements) {
  const float a = 0.7f, c = std::cos(a), s = std::sin(a);
  D3DMATRIX m;
  RotateXMatrix(m, a);
  EXPECT_EQ(m._11, 1);
  EXPECT_FLOAT_EQ(m._22, c);
  EXPECT_FLOAT_EQ(m._23, s);
  EXPECT_FLOAT_EQ(m._32, -s);
  EXPECT_FLOAT_EQ(m._33, c);
  RotateYMatrix(m, a);
  EXPECT_FLOAT_EQ(m._11, c);
  EXPECT_FLOAT_EQ(m._13, -s);
  EXPECT_FLOAT_EQ(m._31, s);
  EXPECT_FLOAT_EQ(m._33, c);
  EXPECT_EQ(m._22, 1);
  RotateZMatrix(m, a);
  EXPECT_FLOAT_EQ(m._11, c);
  EXPECT_FLOAT_EQ(m._12, s);
  EXPECT_FLOAT_EQ(m._21, -s);
  EXPECT_FLOAT_EQ(m._22, c);
  EXPECT_EQ(m._44, 1);
}

TEST(D3DMath, MultiplyAppliesLeftFirstAndMayAlias) {
  D3DMATRIX move, turn, both;
  IdentityMatrix(move);
  move._41 = 1;
  RotateZMatrix(turn, static_cast<float>(M_PI / 2));
  MatrixMultiply(both, move, turn);  // move, then turn
  // The move takes the origin to (1, 0, 0) and the quarter turn takes that to (0, 1, 0). Turning
  // first would leave the origin in place and give (1, 0, 0).
  ExpectNear(Apply(both, {0, 0, 0}), {0, 1, 0});
  MatrixMultiply(move, move, turn);  // dest = a
  EXPECT_EQ(move, both);
  MatrixMultiply(turn, both, turn);  // dest = b
  // A second quarter turn takes (0, 1, 0) on to (-1, 0, 0). Writing into dest while b is still
  // being read would spoil this.
  ExpectNear(Apply(turn, {0, 0, 0}), {-1, 0, 0});
}

TEST(D3DMath, ViewMatrixLooksAlongZWithRoll) {
  D3DMATRIX m;
  ASSERT_EQ(ViewMatrix(m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 0), kD3DOk);
  ExpectNear(Apply(m, {0, 0, 0}), {0, 0, 10});
  ExpectNear(Apply(m, {1, 2, 0}), {1, 2, 10});
  // Looking along +x: world +z lies to the left (left-handed).
  ASSERT_EQ(ViewMatrix(m, {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, 0), kD3DOk);
  ExpectNear(Apply(m, {0, 0, 1}), {-1, 0, 0});
  // A quarter roll turns view x into view y.
  ASSERT_EQ(ViewMatrix(m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, static_cast<float>(M_PI / 2)), kD3DOk);
  ExpectNear(Apply(m, {1, 0, 0}), {0, 1, 10});
}

TEST(D3DMath, ViewMatrixRefusesDegenerateCameras) {
  D3DMATRIX m;
  // A marker value, so the comparison in the loop shows that a refused call leaves its output as
  // it was.
  m._11 = 42;
  const D3DMATRIX before = m;
  struct Case {
    D3DVECTOR from, to, up;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}},  // from = to
      {{0, 0, 0}, {0, 5, 0}, {0, 1, 0}},  // up along the line of sight
      {{0, 0, 0}, {0, -5, 0}, {0, 2, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}},  // no up at all
  };
  for (const Case& c : cases) {
    EXPECT_NE(ViewMatrix(m, c.from, c.to, c.up, 0.3f), kD3DOk);
    EXPECT_EQ(m, before);
  }
}

}  // namespace
}  // namespace tw::platform
