/*
 * Sets up a camera, projects points to the screen and back, draws vertex arrays and copies
 * buffers, then compares the outcome with fixed numbers or with the device's call log. Camera
 * setters mark the settings dirty; SettingProperty then writes view, projection and viewport to
 * the device and stores the matrix that ProjectVertex uses, so the tests call it after a camera
 * change. The draw tests open a scene on the device first and read the last logged call. The
 * matrix helpers are static and are tested without an engine.
 */
#include "scene/CIMArk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/d3d_math.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;
using test::SurfaceAt;

class CIMArkTest : public ::testing::Test {
 protected:
  CIMArk& Ark() { return engine.IMArk(); }
  Direct3DDevice& Dev() { return engine.Dev(); }
  SceneEngine engine{BackBufferSpec{}};
};

void ExpectIdentity(const D3DMATRIX& m, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), r == c ? 1 : 0, tol) << r << c;
}

TEST_F(CIMArkTest, CameraDefaultsAndTheFirstBuild) {
  EXPECT_EQ(Ark().vFrom(), (D3DVECTOR{0, 0, -10}));
  EXPECT_EQ(Ark().vTo(), (D3DVECTOR{0, 0, 0}));
  EXPECT_EQ(Ark().vUp(), (D3DVECTOR{0, 1, 0}));
  EXPECT_EQ(Ark().Roll(), 0);
  EXPECT_EQ(Ark().Perspective(), 1);
  EXPECT_TRUE(Ark().SettingDirty());
  Ark().SettingProperty();
  EXPECT_TRUE(Ark().Changed_View);
  EXPECT_FALSE(Ark().SettingDirty());
  EXPECT_EQ(Dev().viewport, (D3DVIEWPORT7{0, 0, 640, 480, 0, 1}));
  Ark().Changed_View = false;
  const size_t calls = Dev().log.size();
  Ark().SettingProperty();
  EXPECT_EQ(Dev().log.size(), calls);
  EXPECT_FALSE(Ark().Changed_View);
  Ark().vFrom({0, 0, -10});
  EXPECT_FALSE(Ark().SettingDirty()) << "same value";
  Ark().vTo({NAN, 0, 0});
  EXPECT_FALSE(Ark().SettingDirty()) << "NaN counts as equal";
  // Stands for the device being set up anew: its state may be gone although no camera value
  // changed.
  ++engine.Engine().InitCount;
  Ark().SettingProperty();
  EXPECT_GT(Dev().log.size(), calls) << "a new initialisation rebuilds";
}

TEST(CIMArkBuild, WaitsForADevice) {
  SceneEngine e{BackBufferSpec{}};
  Shared().D3DDevice.reset();
  e.IMArk().SettingProperty();
  // The request stays pending without a device, so a later call can still do the build.
  EXPECT_TRUE(e.IMArk().SettingDirty());
  EXPECT_FALSE(e.IMArk().Changed_View);
}

TEST_F(CIMArkTest, ProjectionElements) {
  Ark().SettingProperty();
  D3DMATRIX p = Dev().Transform(kD3DTransformProjection);
  // 2.414214 is the cotangent of 22.5 degrees and 3.29656 that of 16.875, which is 22.5 x 480 /
  // 640: the angle is scaled by the screen's shape, not its tangent. The depth terms are the usual
  // ones for a near plane at 1 and a far plane at 1000.
  EXPECT_NEAR(p._11, 2.414214f, 1e-5);
  EXPECT_NEAR(p._22, 3.29656f, 1e-5);
  EXPECT_NEAR(p._33, 1000.0f / 999, 1e-6);
  EXPECT_EQ(p._34, 1);
  EXPECT_NEAR(p._43, -1000.0f / 999, 1e-6);
  EXPECT_EQ(p._44, 0);
  Ark().Perspective(0);
  Ark().SettingProperty();
  p = Dev().Transform(kD3DTransformProjection);
  EXPECT_NEAR(p._33, 10.0f / 999, 1e-7);
  // With _34 at 0 the divisor is the constant _44 instead of growing with depth, which makes the
  // projection parallel.
  EXPECT_EQ(p._34, 0);
  EXPECT_NEAR(p._43, 10 - 1.0f / 999, 1e-5);
  EXPECT_NEAR(p._44, 17.67767f, 1e-5);
}

TEST_F(CIMArkTest, PerspectiveClamps) {
  // Pairs of the value set and the value read back. NaN fails both range comparisons, so a clamp
  // made of those alone would let it through to the projection.
  const float cases[][2] = {{-0.5f, 0}, {2, 1}, {NAN, 0}, {0.25f, 0.25f}, {-INFINITY, 0}};
  for (const auto& c : cases) {
    Ark().Perspective(c[0]);
    EXPECT_EQ(Ark().Perspective(), c[1]) << c[0];
  }
}

TEST_F(CIMArkTest, ProjectsThroughTheStoredMatrix) {
  Ark().SettingProperty();
  D3DTLVERTEX v;
  v.tu = 0.5f;
  // The origin lies 10 in front of the eye, so w is 10 and rhw 0.1; sz is (10 - 1) x 1000 / 999 /
  // 10 = 0.9009009.
  Ark().ProjectVertex(0, 0, 0, v);
  EXPECT_NEAR(v.sx, 320, 1e-3);
  EXPECT_NEAR(v.sy, 240, 1e-3);
  EXPECT_NEAR(v.sz, 0.9009009f, 1e-6);
  EXPECT_NEAR(v.rhw, 0.1f, 1e-7);
  EXPECT_EQ(v.color, 0xFFFFFFFFu);
  EXPECT_EQ(v.tu, 0.5f) << "left as it was";
  // The x offset from the centre is 320 x 2.414214 / 10 = 77.2548 pixels.
  Ark().ProjectVertex(1, 0, 0, v);
  EXPECT_NEAR(v.sx, 397.2548f, 1e-3);
  EXPECT_NEAR(v.sy, 240, 1e-3);
  // Rolled a quarter turn, +x shows above the centre.
  Ark().Roll(static_cast<float>(M_PI / 2));
  Ark().SettingProperty();
  // The same unit now uses the vertical scale: 240 x 3.29656 / 10 is about 79 pixels, hence the
  // margin of 70.
  Ark().ProjectVertex(1, 0, 0, v);
  EXPECT_NEAR(v.sx, 320, 1e-3);
  EXPECT_LT(v.sy, 240 - 70);
}

TEST_F(CIMArkTest, RoundTrips) {
  Ark().vFrom({3, 4, -12});
  Ark().vTo({0.5f, -1, 2});
  Ark().Roll(0.3f);
  for (float p : {1.0f, 0.4f, 0.0f}) {
    Ark().Perspective(p);
    Ark().SettingProperty();
    const D3DVECTOR points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-4, 2.5f, -1}};
    for (const D3DVECTOR& pt : points) {
      D3DTLVERTEX s;
      Ark().ProjectVertex(pt.x, pt.y, pt.z, s);
      D3DLVERTEX back;
      // sz has to be passed back as well, since a screen position alone fits a whole line of
      // points.
      Ark().UnProjectVertex(s.sx, s.sy, s.sz, back);
      EXPECT_NEAR(back.x, pt.x, 2e-3) << p;
      EXPECT_NEAR(back.y, pt.y, 2e-3) << p;
      EXPECT_NEAR(back.z, pt.z, 2e-3) << p;
    }
  }
  // Through the device's transforms and viewport.
  Dev().SetTransform(kD3DTransformWorld, CIMArk::Get_Transform(1, 2, 3, 0.1f, 0.2f, 0.3f, 2, 1, 1));
  D3DLVERTEX src;
  src.x = 0.5f, src.y = -0.25f, src.z = 1;
  src.color = 0x11223344;
  const D3DTLVERTEX s = Ark().ProjectVertices(src);
  EXPECT_EQ(s.color, 0x11223344u);
  const D3DLVERTEX back = Ark().UnProjectVertices(s);
  EXPECT_NEAR(back.x, src.x, 2e-3);
  EXPECT_NEAR(back.y, src.y, 2e-3);
  EXPECT_NEAR(back.z, src.z, 2e-3);
  // The world origin as the anchor of billboards.
  D3DTLVERTEX zero = Ark().ProjectVertexZero();
  D3DTLVERTEX direct;
  Ark().ProjectVertex(1, 2, 3, direct);
  EXPECT_NEAR(zero.sx, direct.sx, 1e-3);
  EXPECT_NEAR(zero.sy, direct.sy, 1e-3);
}

// A zero view direction, or one parallel to the up vector, gives no sideways axis, so no view can
// be built. The device's view and the stored matrix must then both stay as they were, or drawing
// and ProjectVertex would disagree.
TEST_F(CIMArkTest, DegenerateCameraKeepsTheLastView) {
  Ark().SettingProperty();
  const D3DMATRIX view = Dev().Transform(kD3DTransformView);
  Ark().vTo({0, 0, -10});  // onto the eye
  Ark().SettingProperty();
  EXPECT_EQ(Dev().Transform(kD3DTransformView), view);
  Ark().vTo({0, 5, -10});  // straight up, along the up vector
  Ark().SettingProperty();
  EXPECT_EQ(Dev().Transform(kD3DTransformView), view);
  D3DTLVERTEX v;
  Ark().ProjectVertex(0, 0, 0, v);
  EXPECT_NEAR(v.sx, 320, 1e-3);
}

TEST(CIMArkMatrices, InverseAndItsRefusals) {
  D3DMATRIX out;
  D3DMATRIX id;
  IdentityMatrix(id);
  CIMArk::MatrixInverse(out, id);
  EXPECT_EQ(out, id);

  const D3DMATRIX m = CIMArk::Get_Transform(3, -2, 5, 0.4f, -0.7f, 1.1f, 2, 0.5f, 1.5f);
  CIMArk::MatrixInverse(out, m);
  D3DMATRIX prod;
  MatrixMultiply(prod, m, out);
  ExpectIdentity(prod, 1e-5f);

  D3DMATRIX sentinel;
  sentinel._12 = 7;
  D3DMATRIX zeroDiag = id;
  zeroDiag._22 = 0;  // diag(1, 0, 1, 1)
  D3DMATRIX nanDiag = id;
  nanDiag._33 = NAN;
  // All diagonal elements are 1, so this passes a check of the input's diagonal; the first two
  // rows are equal, which shows up during elimination.
  D3DMATRIX pivot = id;  // the second pivot becomes 1 - 1 x 1 = 0
  pivot._12 = 1, pivot._21 = 1;
  D3DMATRIX huge = id;  // finite input, non-finite result
  huge._11 = 1e-40f;  // 1 / 1e-40 overflows a float
  for (const D3DMATRIX& bad : {zeroDiag, nanDiag, pivot, huge}) {
    out = sentinel;
    CIMArk::MatrixInverse(out, bad);
    EXPECT_EQ(out, sentinel);
  }
}

TEST(CIMArkMatrices, TransformsAndVectors) {
  D3DMATRIX m = CIMArk::Get_Transform(4, 5, 6, 0, 0, 0, 1, 1, 1);
  D3DMATRIX expect;
  IdentityMatrix(expect);
  expect._41 = 4, expect._42 = 5, expect._43 = 6;
  EXPECT_EQ(m, expect);
  // Scaled, then turned about z, then moved.
  m = CIMArk::Get_Transform(10, 0, 0, 0, 0, static_cast<float>(M_PI / 2), 2, 1, 1);
  D3DVECTOR r;
  CIMArk::VectorTransform(m, 1, 0, 0, r);
  EXPECT_NEAR(r.x, 10, 1e-5);
  EXPECT_NEAR(r.y, 2, 1e-5);
  CIMArk::VectorTransformN(m, 1, 0, 0, r);
  EXPECT_NEAR(r.x, 0, 1e-5) << "no translation";
  EXPECT_NEAR(r.y, 2, 1e-5);

  D3DVECTOR to = CIMArk::Get_vTo({0, 0, 0}, 0, 0);
  EXPECT_NEAR(to.z, 1, 1e-6);
  // A pitch of 2 is past a quarter turn and is held there; unlimited it would give y = -sin 2,
  // about -0.909.
  to = CIMArk::Get_vTo({0, 0, 0}, 0, 2);
  EXPECT_NEAR(to.y, -1, 1e-6);
  EXPECT_NEAR(to.z, 0, 1e-5);
  // 6.283184 is almost a full turn, so the heading acts like a plain quarter turn: (1, 1, 1) plus
  // one unit along x.
  to = CIMArk::Get_vTo({1, 1, 1}, static_cast<float>(M_PI / 2) + 6.283184f, 0);
  EXPECT_NEAR(to.x, 2, 1e-5);
  const D3DVECTOR from = CIMArk::Get_vFrom({0, 0, 0}, static_cast<float>(M_PI / 2), 0);
  EXPECT_NEAR(from.x, -1, 1e-5);
  EXPECT_EQ(CIMArk::Get_nv(0, 0, 0), (D3DVECTOR{0, 0, 0}));
  const D3DVECTOR n = CIMArk::Get_nv(0, 3, 4);
  EXPECT_NEAR(n.y, 0.6f, 1e-6);
}

TEST_F(CIMArkTest, ProjectVerticesCopiesAndChecksTheRange) {
  Ark().SettingProperty();
  std::vector<D3DVERTEX> src(4);
  for (int i = 0; i < 4; ++i) src[i] = {static_cast<float>(i), 0, 0, 0, 0, -1, 0.1f * i, 0.2f};
  std::vector<D3DTLVERTEX> dst(4);
  D3DMATRIX world;
  IdentityMatrix(world);
  Ark().ProjectVerticesFromVertex(world, dst, src, 1, 2);
  EXPECT_EQ(dst[0].rhw, 0) << "outside the range";
  EXPECT_EQ(dst[3].rhw, 0);
  EXPECT_NEAR(dst[1].sx, 397.2548f, 1e-3);
  EXPECT_EQ(dst[2].tu, src[2].tu);
  EXPECT_EQ(dst[2].color, 0xFFFFFFFFu);
  std::vector<D3DTLVERTEX> shortDst(2);
  // The range is checked as a whole: element 1 exists in the short destination but is not written
  // either.
  Ark().ProjectVerticesFromVertex(world, shortDst, src, 1, 2);
  EXPECT_EQ(shortDst[1].rhw, 0) << "the destination lacks element 2";
  std::vector<D3DLVERTEX> lsrc(2);
  lsrc[1].color = 0x80112233;
  Ark().ProjectVerticesFromLVertex(world, dst, lsrc, 0, 2);
  EXPECT_EQ(dst[1].color, 0x80112233u);
  Ark().ProjectVerticesFromLVertex(world, dst, lsrc, -1, 2);
  Ark().ProjectVerticesFromLVertex(world, dst, lsrc, 1, -1);
}

TEST_F(CIMArkTest, BatchProjectionMatchesSinglePointsExactly) {
  Ark().vFrom({2, 3, -9});
  Ark().Roll(0.2f);
  Ark().SettingProperty();
  std::vector<D3DVERTEX> src(11);
  for (size_t i = 0; i < src.size(); ++i) {
    const float f = static_cast<float>(i);
    src[i] = {std::sin(f) * 3, std::cos(f * 1.7f) * 2, f * 0.3f - 1, 0, 0, 0, f, -f};
  }
  D3DMATRIX world;
  IdentityMatrix(world);
  // Counts below, on and past multiples of four, such as 9 = 2 x 4 + 1, would expose a batch that
  // handles leftovers differently. The comparison is exact, so both routes must round the same
  // way.
  for (int32_t count : {0, 3, 4, 9, 10}) {
    std::vector<D3DTLVERTEX> dst(src.size());
    Ark().ProjectVerticesFromVertex(world, dst, src, 1, count);
    for (int32_t i = 1; i < 1 + count; ++i) {
      D3DTLVERTEX one;
      Ark().ProjectVertex(src[i].x, src[i].y, src[i].z, one);
      EXPECT_EQ(dst[i].sx, one.sx) << count << " " << i;
      EXPECT_EQ(dst[i].sy, one.sy);
      EXPECT_EQ(dst[i].sz, one.sz);
      EXPECT_EQ(dst[i].rhw, one.rhw);
      EXPECT_EQ(dst[i].color, 0xFFFFFFFFu);
      EXPECT_EQ(dst[i].specular, 0xFFFFFFFFu);
      EXPECT_EQ(dst[i].tu, src[i].tu);
      EXPECT_EQ(dst[i].tv, src[i].tv);
    }
    EXPECT_EQ(dst[1 + count < 11 ? 1 + count : 0].rhw, 0) << "past the range";
  }
}

// ---- Draws ----

std::vector<D3DVERTEX> Vertices(int n) {
  std::vector<D3DVERTEX> v(n);
  for (int i = 0; i < n; ++i) v[i].x = static_cast<float>(i);
  return v;
}

TEST_F(CIMArkTest, DrawsSetLightingAndPassElementStart) {
  ASSERT_EQ(Dev().BeginScene(), kD3DOk);
  const auto v = Vertices(6);
  // 5 is a value the draws do not write, so reading 1, 0 or still 5 tells whether lighting was
  // set.
  Dev().renderStates[kD3DRSLighting] = 5;
  Ark().DrawD3DVertex(4, v, 2, 3);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSLighting), 1u);
  const D3DCallRecord& r = Dev().log.back();
  EXPECT_EQ(r.args, (std::vector<int64_t>{4, kD3DFVFVertex, 3, 0, 0}));
  EXPECT_EQ(r.Vertex<D3DVERTEX>(0).x, 2) << "element Start is vertex 0";

  std::vector<D3DLVERTEX> lv(3);
  Ark().DrawD3DLVertex(4, lv, 0, 3);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSLighting), 0u);
  EXPECT_EQ(Dev().log.back().args[1], kD3DFVFLVertex);

  Dev().renderStates[kD3DRSLighting] = 5;
  std::vector<D3DTLVERTEX> tv(4);
  for (int i = 0; i < 4; ++i) tv[i].sx = static_cast<float>(i);
  const std::vector<int16_t> idx{3, 1, 0};
  Ark().DrawD3DTLVertexIndex(4, tv, 0, 4, idx, 3);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSLighting), 5u) << "untouched";
  EXPECT_EQ(Dev().log.back().indices, idx);
}

TEST_F(CIMArkTest, DrawsOutsideTheArraysDrawNothing) {
  ASSERT_EQ(Dev().BeginScene(), kD3DOk);
  const auto v = Vertices(6);
  const std::vector<int16_t> idx{0, 1, 2, 2, 1, 3};
  const size_t drawn = Dev().calls.size();
  Ark().DrawD3DVertex(4, v, 4, 3);
  Ark().DrawD3DVertex(4, v, -1, 3);
  Ark().DrawD3DVertex(4, v, 0, -3);
  Ark().DrawD3DVertex(4, v, 0, 0);
  Ark().DrawD3DVertexIndex(4, v, 0, 6, idx, 7);
  Ark().DrawD3DVertexIndex(4, v, 0, 6, idx, -1);
  // Indices count from Start, so with 3 vertices just 0 to 2 are allowed although the array has
  // six.
  Ark().DrawD3DVertexIndex(4, v, 3, 3, idx, 6);  // index 3 is past Count
  const std::vector<int16_t> negative{0, -1, 2};
  Ark().DrawD3DVertexIndex(4, v, 0, 6, negative, 3);
  Ark().WireFrame = true;
  Ark().DrawD3DVertexIndex(4, v, 3, 3, idx, 6);
  EXPECT_EQ(Dev().calls.size(), drawn);
}

TEST_F(CIMArkTest, WireFrameLines) {
  ASSERT_EQ(Dev().BeginScene(), kD3DOk);
  Ark().WireFrame = true;
  Ark().WireFrameColor = static_cast<int32_t>(0xFF00FF00u);
  Dev().renderStates[kD3DRSLighting] = 1;
  const auto v = Vertices(36);
  // 36 vertices are 12 triangles with three edges of two indices each, giving 72; the first is 0 1
  // 1 2 2 0 and the next starts at 3.
  Ark().DrawD3DVertex(4, v, 0, 36);
  D3DCallRecord r = Dev().log.back();
  EXPECT_EQ(r.args[0], kD3DPTLineList);
  EXPECT_EQ(r.args[3], 72);
  EXPECT_EQ(r.indices[0], 0);
  EXPECT_EQ(r.indices[5], 0);
  EXPECT_EQ(r.indices[6], 3);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSTextureFactor), 0xFF00FF00u);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSLighting), 0u);
  EXPECT_EQ(Dev().GetTextureStageState(0, kD3DTSSColorArg1), kD3DTATFactor);
  EXPECT_EQ(engine.IMDevice().CachedRenderMode(), 12304);

  std::vector<D3DLVERTEX> strip(4);
  Ark().DrawD3DLVertex(5, strip, 0, 4);
  // Four strip vertices have three edges between neighbours and two that skip one vertex: 5 edges,
  // 10 indices.
  EXPECT_EQ(Dev().log.back().indices, (std::vector<int16_t>{0, 1, 1, 2, 2, 3, 0, 2, 1, 3}));

  const std::vector<int16_t> idx{5, 4, 3, 0, 1, 2};
  Ark().DrawD3DVertexIndex(4, v, 0, 36, idx, 6);
  EXPECT_EQ(Dev().log.back().indices, (std::vector<int16_t>{5, 4, 4, 3, 3, 5, 0, 1, 1, 2, 2, 0}));

  const size_t drawn = Dev().calls.size();
  // 7 vertices do not divide into triangles and a strip needs 3, so neither call may fall back to
  // a solid draw.
  Ark().DrawD3DVertex(4, v, 0, 7);
  Ark().DrawD3DVertex(5, v, 0, 2);
  EXPECT_EQ(Dev().calls.size(), drawn) << "no lines and no solid draw";

  Ark().DrawD3DVertex(6, v, 0, 5);
  EXPECT_EQ(Dev().log.back().args[0], kD3DPTTriangleFan) << "a fan stays solid";
  EXPECT_EQ(Dev().log.back().args[2], 5);

  Dev().renderStates[kD3DRSLighting] = 1;
  std::vector<D3DTLVERTEX> tv(3);
  Ark().DrawD3DTLVertex(4, tv, 0, 3);
  EXPECT_EQ(Dev().GetRenderState(kD3DRSLighting), 1u) << "screen vertices leave lighting";
}

// ---- Copies and change tracking ----

TEST_F(CIMArkTest, UnchangedFrames) {
  // Changed_Any counts calls in a row without a change; a raised Changed_Flag is used up by the
  // call and sets the count to 0.
  for (int32_t expect : {1, 2, 3}) {
    Ark().TestChangedAny();
    EXPECT_EQ(Ark().Changed_Any(), expect);
  }
  Ark().Changed_Flag = true;
  Ark().TestChangedAny();
  EXPECT_EQ(Ark().Changed_Any(), 0);
  EXPECT_FALSE(Ark().Changed_Flag);
  Ark().SettingProperty();
  Ark().TestChangedAny();
  EXPECT_EQ(Ark().Changed_Any(), 0) << "the first build changed the view";
  engine.Engine().NoDoubleZBuffer = true;
  for (int i = 0; i < 3; ++i) Ark().TestChangedAny();
  EXPECT_EQ(Ark().Changed_Any(), 0);
}

TEST(CIMArkCopies, ColourAndDepthReachDFG) {
  BackBufferSpec setup;
  setup.dfgZBuffer = true;
  SceneEngine e(setup);
  ASSERT_NE(Shared().DFG, nullptr);
  ASSERT_NE(Shared().DFGZBuffer, nullptr);
  const D3DRECT all{0, 0, 640, 480};
  e.Dev().Clear(1, &all, kD3DClearTarget | kD3DClearZBuffer, 0xFF336699u, 0.25f, 0);
  e.Dev().log.clear();
  e.IMArk().CopyDGToDFG_withZBuffer();
  EXPECT_TRUE(e.Dev().log.empty()) << "outside a scene no scene is touched";
  EXPECT_EQ(SurfaceAt<uint32_t>(Shared().DFG, 600, 400) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DFGZBuffer, 600, 400), SurfaceAt<uint16_t>(Shared().DGZBuffer, 600, 400));
  // 0.25 x 65535 = 16383.75, which is rounded to 16384 in the 16-bit depth buffer.
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DFGZBuffer, 1, 1), 16384);

  // Wiping the source first means the old colour and depth can come back from the DFG surfaces
  // alone.
  e.Dev().Clear(1, &all, kD3DClearTarget | kD3DClearZBuffer, 0, 1.0f, 0);
  ASSERT_TRUE(e.IMDevice().SceneBegin());
  e.Dev().log.clear();
  e.IMArk().CopyDFGToDG_withZBuffer();
  // With a scene open, the copy ends it and begins it again, so a caller in the middle of a scene
  // can go on drawing.
  ASSERT_EQ(e.Dev().log.size(), 2u);
  EXPECT_EQ(e.Dev().log[0].name, "EndScene");
  EXPECT_EQ(e.Dev().log[1].name, "BeginScene");
  EXPECT_EQ(SurfaceAt<uint32_t>(Shared().DG, 3, 3) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DGZBuffer, 3, 3), 16384);
}

}  // namespace
}  // namespace tw
