// Scene objects drawn in their passes, picked, shadowed and animated,
// with the device logging only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d_math.h"
#include "scene/CIMArkObject.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMArkTransform.h"
#include "scene/CIMTexture.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

// Builds scene objects, runs them through drawing passes, picks, shadow maps, billboards and
// animation, and judges them by the device's log and their own vertex lists, not by pixels. An
// object can hold a lit copy of its vertices, a pre-lit copy or both; the attribute given to
// Create selects them, and passes and picks depend on which exist. Drawing tests open the scene
// first, note a Mark, render, and read the draws logged since. Picks need no open scene.
constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);

class CIMArkObjectPassTest : public ::testing::Test {
 protected:
  CIMArkObjectPassTest() { engine.IMArk().SettingProperty(); }
  static void Make(CIMArkObject& o, int32_t attr, float sx = 1, float sy = 1, float sz = 1) {
    o.Create(attr, u"", kWhite, 8, sx, sy, sz, 0, 0, 0);
  }
  // The draws logged since mark.
  std::vector<const D3DCallRecord*> DrawsSince(size_t mark) {
    // The pointers aim into the log, so they are good only until the next device call makes it
    // grow; use them before rendering again.
    std::vector<const D3DCallRecord*> out;
    const auto& log = engine.Dev().log;
    for (size_t i = mark; i < log.size(); ++i)
      if (log[i].name.rfind("Draw", 0) == 0) out.push_back(&log[i]);
    return out;
  }
  size_t Mark() { return engine.Dev().log.size(); }
  SceneEngine engine{BackBufferSpec{}};
};

TEST_F(CIMArkObjectPassTest, PassesDrawTheirCopyWithTheirWord) {
  CIMArkObject o;
  Make(o, 0x200);
  o.SetRenderMode(0x10);
  o.SetShadowRenderMode(0x21);
  o.SetLightedRenderMode(0x30);
  // Makes the object's material differ from the empty one, or the comparison below could not tell
  // whether a pass sent it.
  o.SetMaterialLE(0.5f);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  struct Case {
    int32_t option, word, format;
  };
  // Options 0 and 1 use the normal and the lighted word, 2 and 3 share the shadow word; the odd
  // ones draw the pre-lit copy.
  for (const Case& c : {Case{0, 0x10, kD3DFVFVertex}, Case{1, 0x30, kD3DFVFLVertex},
                        Case{2, 0x21, kD3DFVFVertex}, Case{3, 0x21, kD3DFVFLVertex}}) {
    // Cleared for each pass, since a pre-lit pass leaves the material alone and would otherwise
    // still show the one from the pass before.
    engine.Dev().material = {};
    const size_t mark = Mark();
    o.Render(c.option);
    const auto draws = DrawsSince(mark);
    ASSERT_EQ(draws.size(), 1u) << c.option;
    EXPECT_EQ(draws[0]->args[1], c.format) << c.option;
    EXPECT_EQ(engine.IMDevice().CachedRenderMode(), c.word) << c.option;
    D3DMATERIAL7 m;
    o.GetMaterial(m);
    EXPECT_EQ(engine.Dev().material == m, c.format == kD3DFVFVertex) << c.option;
  }
  // Neither bit: the lit copy with the word left on the device.
  const size_t mark = Mark();
  o.Render(4);
  ASSERT_EQ(DrawsSince(mark).size(), 1u);
  EXPECT_EQ(DrawsSince(mark)[0]->args[1], kD3DFVFVertex);
  EXPECT_EQ(engine.IMDevice().CachedRenderMode(), 0x21);
}

TEST_F(CIMArkObjectPassTest, TexturesBoundOnEveryCallAndSecondStageOnlyWhenSet) {
  engine.Engine().CapsMultiTextureBlend = true;
  CIMArkObject lit;
  Make(lit, 0);
  lit.SetTextureIndex(3);
  lit.SetTextureIndexSecondStage(4);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  size_t mark = Mark();
  lit.Render(2);  // stops: no pre-lit copy
  EXPECT_TRUE(DrawsSince(mark).empty());
  // The textures are bound before the pass finds it cannot draw, so both stages hold them though
  // nothing was drawn.
  EXPECT_EQ(engine.IMDevice().CachedTextureIndex(0), 3);
  EXPECT_EQ(engine.IMDevice().CachedTextureIndex(1), 4);
  // Counts state calls for stage index 2, which are expected only once a second-stage mode is set;
  // having a second texture is not enough.
  auto stage2 = [&](size_t from) {
    int n = 0;
    for (size_t i = from; i < engine.Dev().log.size(); ++i)
      n += engine.Dev().log[i].name == "SetTextureStageState" && engine.Dev().log[i].args[0] == 2;
    return n;
  };
  mark = Mark();
  lit.Render(0);
  EXPECT_EQ(stage2(mark), 0) << "no second stage";
  lit.SetRenderModeSecondStage(0x20);
  mark = Mark();
  lit.Render(0);
  EXPECT_GT(stage2(mark), 0);
}

TEST_F(CIMArkObjectPassTest, DeletedObjectsDrawAndHitNothing) {
  CIMArkObject o;
  Make(o, 0x200);
  o.Delete();
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  const size_t mark = Mark();
  for (int32_t option : {0, 1, 2, 3}) o.Render(option);
  EXPECT_TRUE(DrawsSince(mark).empty());
  EXPECT_FALSE(o.HitTest(0.1f, 0.2f, -5, 0.1f, 0.2f, 5, false));
  int32_t index = -7;
  float u = -1, v = -1;
  EXPECT_FALSE(o.HitTestPoint(0.1f, 0.2f, -5, 0.1f, 0.2f, 5, false, 0, index, u, v));
  EXPECT_EQ(index, -7);
}

TEST_F(CIMArkObjectPassTest, PreLitCopyWhoseIndicesDoNotFitDrawsAndHitsNothing) {
  CIMArkObject o;
  o.Create(0x101, u"", kWhite, 4, 1, 1, 1, 0, 0, 0);   // a small pre-lit ball
  o.Create(0x008, u"", kWhite, 16, 1, 1, 1, 0, 0, 0);  // a larger index list
  // Leaves the vertices of the first Create beside the indices of the second, because this one
  // builds nothing yet selects the pre-lit copy.
  o.Create(0x108, u"", kWhite, 16, 1, 1, 1, 0, 0, 0);  // pre-lit, nothing built
  ASSERT_EQ(o.ObjectState(), 2);
  int32_t top = 0;
  for (int16_t i : o.Indices()) top = std::max<int32_t>(top, i);
  ASSERT_GE(top, static_cast<int32_t>(o.LVertex().size()));
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  const size_t mark = Mark();
  o.Render(0);
  EXPECT_TRUE(DrawsSince(mark).empty());
  EXPECT_FALSE(o.HitTest(0, 0, -5, 0, 0, 5, false));
}

TEST_F(CIMArkObjectPassTest, CubePicks) {
  for (int32_t attr : {0, 0x100}) {
    CIMArkObject o;
    Make(o, attr);
    EXPECT_TRUE(o.HitTest(0.1f, 0.2f, -5, 0.1f, 0.2f, 5, false)) << attr;
    // The front face is at z = -0.5, so a segment ending at -4 falls short; passing true extends
    // it to an endless line.
    EXPECT_FALSE(o.HitTest(0.1f, 0.2f, -5, 0.1f, 0.2f, -4, false)) << "segment ends short";
    EXPECT_TRUE(o.HitTest(0.1f, 0.2f, -5, 0.1f, 0.2f, -4, true)) << "the whole line";
    int32_t index = -1;
    float u = 0, v = 0;
    ASSERT_TRUE(o.HitTestPoint(0.1f, 0.2f, -5, 0.1f, 0.2f, 5, false, 0, index, u, v)) << attr;
    EXPECT_EQ(index, 6) << attr;
    // Hitting x = 0.1, y = 0.2 on a face from -0.5 to 0.5 gives u = 0.1 + 0.5 = 0.6 and v = 0.5 -
    // 0.2 = 0.3.
    EXPECT_NEAR(u, 0.6f, 1e-5) << attr;
    EXPECT_NEAR(v, 0.3f, 1e-5) << attr;
    o.SetTransform(5, 0, 0, 0, 0, 0);
    EXPECT_FALSE(o.HitTest(0.1f, 0.2f, -5, 0.1f, 0.2f, 5, false)) << attr;
  }
}

TEST_F(CIMArkObjectPassTest, VertexLinesOnlyForLitObjects) {
  const std::vector<D3DVECTOR> points = {{0, 0, -5}, {3, 0, -5}, {0.2f, 0, -5}};
  // Each point starts a line along this vector, here from z = -5 to 5: x = 0 and 0.2 pass through
  // the cube, x = 3 misses.
  const D3DVECTOR along{0, 0, 10};
  CIMArkObject lit, preLit;
  Make(lit, 0);
  Make(preLit, 0x100);
  std::vector<bool> hits(3, false);
  preLit.HitTestVertexLines(points, along, hits, false);
  EXPECT_EQ(hits, (std::vector<bool>{false, false, false}));
  lit.HitTestVertexLines(points, along, hits, false);
  EXPECT_EQ(hits, (std::vector<bool>{true, false, true}));
  // The result vector is sized by the caller and bounds the work: with one entry, the other two
  // points are skipped.
  std::vector<bool> shortHits(1, false);
  lit.HitTestVertexLines(points, along, shortHits, false);
  EXPECT_EQ(shortHits, std::vector<bool>{true}) << "only the points it covers";
}

TEST_F(CIMArkObjectPassTest, ShadowMapMarksTheFacesAwayFromTheLight) {
  CIMArkObject ball, none;
  Make(ball, 0x201);
  // The turn makes model and world normals differ, so the shading has to be decided on the
  // transformed normal.
  ball.SetTransform(0, 0, 0, 0.4f, 0, 0.3f);
  const uint32_t shade = 0x80102030u;
  // The light points straight down with length 3, which shows that the cut at 0.125 on the world
  // normal's y does not depend on that length. The empty object casts no shadow.
  ball.SetShadowMap(static_cast<int32_t>(shade), {0, -3, 0}, none);
  ASSERT_EQ(ball.LVertex().size(), ball.Vertex().size());
  int marked = 0;
  for (size_t i = 0; i < ball.Vertex().size(); ++i) {
    const D3DVERTEX& v = ball.Vertex()[i];
    D3DVECTOR n;
    CIMArk::VectorTransformN(ball.WorldMatrix(), v.nx, v.ny, v.nz, n);
    const bool away = n.y <= 0.125f;
    marked += away;
    EXPECT_EQ(ball.LVertex()[i].color == shade, away) << i << " ny " << n.y;
  }
  EXPECT_GT(marked, 0);

  // A cube above a land shades the land beneath it.
  CIMArkObject land, roof;
  Make(land, 0x202, 10, 1, 10);
  Make(roof, 0, 2, 0.2f, 2);
  roof.SetTransform(0, 3, 0, 0, 0, 0);
  land.SetShadowMap(static_cast<int32_t>(shade), {0, -1, 0}, roof);
  for (size_t i = 0; i < land.LVertex().size(); ++i) {
    const D3DVERTEX& v = land.Vertex()[i];
    // The roof is 2 wide, so its edge falls at 1; upward vertices between 0.99 and 1.01 are not
    // judged, since rounding may put them on either side.
    const bool under = std::fabs(v.x) < 0.99f && std::fabs(v.z) < 0.99f;
    const bool outside = std::fabs(v.x) > 1.01f || std::fabs(v.z) > 1.01f;
    if (v.ny <= 0.125f || under) {
      EXPECT_EQ(land.LVertex()[i].color, shade) << i;
    } else if (outside) {
      EXPECT_NE(land.LVertex()[i].color, shade) << i;
    }
  }
  // A pre-lit copy shorter than the lit one: only its entries change.
  CIMArkObject sky;
  sky.CreateLVertices(2, 4);
  Make(sky, 0x208);
  ASSERT_GT(sky.Vertex().size(), 2u);
  sky.SetShadowMap(static_cast<int32_t>(shade), {0, -1, 0}, none);
  EXPECT_EQ(sky.LVertex().size(), 2u);
}

TEST_F(CIMArkObjectPassTest, BillBoardsFollowTheQueuedMatrixAndTheirOwnInPicks) {
  CIMArkObject board;
  board.CreateBillBoard(64, 64, 0.5f, 0.5f, kWhite, 0, 0, 1, 1, 1);
  board.SetTransform(2, 0, 0, 0, 0, 0);
  CIMArkTransform tf;
  tf.Rendering = [&](int32_t&) { board.Render(0); };
  tf.Clear();
  tf.TransformPos(-3, 0, 0);
  board.RenderSetting(1, tf, 0);
  ASSERT_TRUE(engine.IMDevice().SceneBegin());
  tf.DoRender();
  D3DTLVERTEX at;
  engine.IMArk().ProjectVertex(-1, 0, 0, at);  // world (-3 + 2, 0, 0)
  ASSERT_EQ(board.TLVertex().size(), 4u);
  const float midX = (board.TLVertex()[0].sx + board.TLVertex()[3].sx) / 2;
  // The card's centre is snapped to a whole pixel and moved back by half of one: 250.7 becomes
  // 249.5.
  EXPECT_NEAR(midX, std::floor(at.sx) - 0.5f, 1e-3);
  // Picks rebuild from the object's own matrix and leave it on the device.
  // (the pick's points are in the world; the card stands at (2, 0, 0)).
  EXPECT_TRUE(board.HitTest(2, 0, -5, 2, 0, 5, false));
  EXPECT_EQ(engine.Dev().Transform(kD3DTransformWorld), board.WorldMatrix());
  // Misses where the card was last drawn, since the pick has rebuilt the corners at (2, 0, 0).
  EXPECT_FALSE(board.HitTest(-1, 0, -5, -1, 0, 5, false));
  int32_t index = -1;
  float u = -1, v = -1;
  EXPECT_TRUE(board.HitTestPoint(2, 0, -5, 2, 0, 5, false, 0, index, u, v));
  EXPECT_NEAR(u, 0.5f, 0.05f);
  EXPECT_NEAR(v, 0.5f, 0.05f);
  board.SetColor(0x11223344);
  EXPECT_NE(board.TLVertex()[0].color, 0x11223344u) << "takes it at the next drawing";
  board.Render(0);
  EXPECT_EQ(board.TLVertex()[0].color, 0x11223344u);
}

TEST_F(CIMArkObjectPassTest, AnimationFramesAndSprites) {
  Shared().IMTexture = std::make_unique<CIMTexture>();
  auto& list = dynamic_cast<CIMTexture&>(*Shared().IMTexture);
  CIMArkObject o;
  o.SetAnimeBillBoard(0, kWhite, 1, false);
  EXPECT_EQ(o.ObjectState(), 0) << "no table yet";
  o.CreateAnime(
      u"w10 20 30 40 h5 6 7 8 x0 0 0 1 y1 1 1 0 u0 8 16 24 32 40 48 56 v1 2 3 4 5 6 7 8 i11 12 13 "
      u"14");
  EXPECT_EQ(o.OffsetCount(), 0);
  const auto& a = o.AnimeFrameTable();
  // Frames -1 and 100 are turned away while 99 is accepted below, so valid numbers run from 0 to
  // 99, not just over the four frames in the script.
  o.SetAnimeBillBoard(-1, kWhite, 1, false);
  o.SetAnimeSprite(100, 0, 0, kWhite, 0, 1, false);
  EXPECT_EQ(o.ObjectState(), 0);
  o.SetAnimeBillBoard(3, 0x7F00FF00, 2, false);
  EXPECT_EQ(o.ObjectState(), 3);
  const auto& b = o.BillBoard();
  EXPECT_EQ(b.Width, 40);
  EXPECT_EQ(b.Width, a.Width[3]);
  // Each frame takes two u and two v values, so frame 3 reads entries 6 and 7, here 48 and 56.
  EXPECT_LT(b.tu1, b.tu2) << "u(6) to u(7) of the script";
  EXPECT_EQ(b.Height, a.Height[3]);
  EXPECT_EQ(b.CenterX, a.CenterX[3]);
  EXPECT_EQ(b.tu1, a.u[6]);
  EXPECT_EQ(b.tv1, a.v[6]);
  EXPECT_EQ(b.tu2, a.u[7]);
  EXPECT_EQ(b.tv2, a.v[7]);
  EXPECT_EQ(b.Zoom, 2);
  int32_t named = -1;
  list.Add(u"14", named);
  EXPECT_EQ(o.GetTextureIndex(), named) << "the texture named by the frame's number";
  EXPECT_EQ(a.Index[3], 14);
  o.SetAnimeSprite(99, 100, 50, kWhite, 0, 1, false);
  EXPECT_EQ(o.ObjectState(), 4);
  EXPECT_EQ(o.d3dpt(), 5);
  EXPECT_EQ(o.TLVertex().size(), 4u);
  // Unlike a billboard, a sprite has its colour written into the vertices at once, without another
  // drawing.
  o.SetColor(0x01020304);
  for (const auto& v : o.TLVertex()) EXPECT_EQ(v.color, 0x01020304u);
}

}  // namespace
}  // namespace tw
