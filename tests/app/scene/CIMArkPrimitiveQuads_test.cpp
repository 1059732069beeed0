// Sprite and billboard quads on the headless back buffer, and the arrays
// of an offset script.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMDevice.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

// The top byte is below 0x80, so the value fits a signed 32-bit integer and converts to the
// vertices' unsigned colour unchanged.
constexpr int32_t kColour = 0x7F102030;

BackBufferSpec Wide(int32_t width) {
  BackBufferSpec setup;
  setup.width = width;
  // Keeps the shape at 4 to 3: 640 gives 480 and 1280 gives 960.
  setup.height = width * 3 / 4;
  return setup;
}

// Puts the world origin where it projects to (sx, sy) at depth sz.
void PlaceOriginAt(CIMArk& ark, float sx, float sy, float sz) {
  ark.SettingProperty();
  D3DLVERTEX p;
  // The screen point is turned back into a world point, and the world is then moved there, so that
  // projecting the origin leads back to (sx, sy).
  ark.UnProjectVertex(sx, sy, sz, p);
  ark.InstantTransform(CIMArk::Get_Transform(p.x, p.y, p.z, 0, 0, 0, 1, 1, 1));
}

void ExpectQuad(const std::vector<D3DTLVERTEX>& q, float left, float top, float right, float bottom,
                float tol) {
  // Stops before the corners are read if the quad has the wrong size.
  ASSERT_EQ(q.size(), 4u);
  // The order is top left, top right, bottom left, bottom right. The texture corners checked below
  // are fixed, so each caller has to pass 0.25, 0.125, 0.75 and 0.875.
  const std::array<std::array<float, 2>, 4> corners = {
      {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(q[i].sx, corners[i][0], tol);
    EXPECT_NEAR(q[i].sy, corners[i][1], tol);
    EXPECT_EQ(q[i].color, static_cast<uint32_t>(kColour));
    EXPECT_EQ(q[i].specular, 0u);
  }
  EXPECT_EQ(q[0].tu, 0.25f);
  EXPECT_EQ(q[0].tv, 0.125f);
  EXPECT_EQ(q[3].tu, 0.75f);
  EXPECT_EQ(q[3].tv, 0.875f);
}

TEST(SpriteQuad, IsTheBoxHalfAPixelUpAndLeft) {
  for (bool half : {false, true}) {
    SCOPED_TRACE(half);
    SceneEngine engine{BackBufferSpec{}};
    engine.Engine().DisplaySettings.HalfSize = half;
    const float s = half ? 0.5f : 1.0f;
    // Nine slots on purpose: the call has to leave exactly four, whatever the vector held.
    std::vector<D3DTLVERTEX> quad(9);
    engine.IMArk().Primitive().GetD3DTLVERTEX_Sprite(quad, 100, 60, 40, 20, 0.5f, 0.25f, kColour, 0.25f,
                                                     0.125f, 0.75f, 0.875f, 0.3f, 2);
    std::vector<D3DTLVERTEX> box(4);
    const std::array<int32_t, 4> colours{kColour, kColour, kColour, kColour};
    // The draw scale applies to position and size, but the half pixel is taken off afterwards and
    // is not scaled. At half size the corner is 100 * 0.5 - 0.5 = 49.5, not 49.75.
    CIMDevice::GetD3DTLVERTEX_Box(box, 100 * s - 0.5f, 60 * s - 0.5f, 40 * s, 20 * s, 0.5f, 0.25f, 0.25f,
                                  0.125f, 0.75f, 0.875f, 0.3f, 2, colours);
    ASSERT_EQ(quad.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(quad[i].sx, box[i].sx);
      EXPECT_EQ(quad[i].sy, box[i].sy);
      EXPECT_EQ(quad[i].tu, box[i].tu);
      EXPECT_EQ(quad[i].tv, box[i].tv);
      EXPECT_EQ(quad[i].color, static_cast<uint32_t>(kColour));
    }
    // Unrotated, the size is 40 x 20 times the zoom and the draw scale.
    engine.IMArk().Primitive().GetD3DTLVERTEX_Sprite(quad, 100, 60, 40, 20, 0, 0, kColour, 0.25f, 0.125f,
                                                     0.75f, 0.875f, 0, 2);
    ExpectQuad(quad, 100 * s - 0.5f, 60 * s - 0.5f, 100 * s - 0.5f + 80 * s, 60 * s - 0.5f + 40 * s,
               1e-3f);
  }
}

TEST(BillBoardQuad, AnchoredBelowTheProjectedOrigin) {
  struct Case {
    int32_t width;
    bool half;
    // The anchor is the projected point rounded down, less half a pixel: 100.7 gives 99.5. For
    // -0.3 this is -1.5, where cutting off the fraction would give -0.5. The scale is width / 640,
    // halved at half size, and changes the card's size but not its anchor.
    float sx, sy, ax, ay, scale;
  } cases[] = {
      {640, false, 100.7f, 50.2f, 99.5f, 49.5f, 1},
      {1280, false, 100.7f, 50.2f, 99.5f, 49.5f, 2},
      {640, true, 100.7f, 50.2f, 99.5f, 49.5f, 0.5f},
      {640, false, -0.3f, 50.2f, -1.5f, 49.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.half << " " << c.sx);
    SceneEngine engine{Wide(c.width)};
    engine.Engine().DisplaySettings.HalfSize = c.half;
    PlaceOriginAt(engine.IMArk(), c.sx, c.sy, 0.5f);
    const D3DTLVERTEX P = engine.IMArk().ProjectVertexZero();
    // The input must come back closely, but small errors do no harm, because the chosen points lie
    // well away from whole numbers and round down to the same pixel.
    ASSERT_NEAR(P.sx, c.sx, 0.01f);
    std::vector<D3DTLVERTEX> quad;
    engine.IMArk().Primitive().GetD3DTLVERTEX_BillBoard(quad, 30, 16, 0.5f, 0.5f, kColour, 0.25f, 0.125f,
                                                        0.75f, 0.875f, 1);
    const float w = 30 * c.scale, h = 16 * c.scale;
    ExpectQuad(quad, c.ax - w / 2, c.ay - h / 2, c.ax + w / 2, c.ay + h / 2, 1e-4f);
    for (const D3DTLVERTEX& v : quad) {
      // The card is flat on the screen, so its corners share the depth and rhw of the projected
      // origin.
      EXPECT_EQ(v.sz, P.sz);
      EXPECT_EQ(v.rhw, P.rhw);
    }
    // Pivot at the top-left corner, zoom 2.
    engine.IMArk().Primitive().GetD3DTLVERTEX_BillBoard(quad, 30, 16, 0, 0, kColour, 0.25f, 0.125f, 0.75f,
                                                        0.875f, 2);
    // With the pivot at 0, 0 the zoom grows the card right and down only, and its top left corner
    // stays on the anchor.
    ExpectQuad(quad, c.ax, c.ay, c.ax + 2 * w, c.ay + 2 * h, 1e-4f);
  }
}

TEST(BillBoardQuad, PerspectiveCardShrinksWithDistance) {
  for (int32_t width : {640, 1280}) {
    SceneEngine engine{Wide(width)};
    engine.Engine().DisplaySettings.HalfSize = true;  // no effect on this card
    CIMArk& ark = engine.IMArk();
    ark.SettingProperty();
    // Replaces the screen scale of the plain card: 1 at 640 pixels and 2 at 1280, with no halving.
    const float k = width / 640.0f;
    // The default camera stands at z = -10 looking at the origin.
    for (float distance : {17.6776f, 2 * 17.6776f}) {
      SCOPED_TRACE(testing::Message() << width << " " << distance);
      // From z = -10, a z of distance - 10 puts the origin exactly distance in front of the
      // camera.
      ark.InstantTransform(CIMArk::Get_Transform(0, 0, distance - 10, 0, 0, 0, 1, 1, 1));
      const D3DTLVERTEX P = ark.ProjectVertexZero();
      ASSERT_NEAR(P.rhw, 1 / distance, 1e-6);
      std::vector<D3DTLVERTEX> quad;
      ark.Primitive().GetD3DTLVERTEX_BillBoardPerspective(quad, 40, 24, 0.5f, 0.5f, kColour, 0.25f, 0.125f,
                                                          0.75f, 0.875f, 1.5f);
      // At 17.6776 and 640 pixels the card has its plain size, 40 * 1.5 = 60 by 24 * 1.5 = 36.
      // Twice the distance halves both, and twice the screen width doubles them again.
      const float f = 17.6776f / distance * k;
      const float w = 60 * f, h = 36 * f;
      const float ax = std::floor(P.sx) - 0.5f, ay = std::floor(P.sy) - 0.5f;
      ExpectQuad(quad, ax - w / 2, ay - h / 2, ax + w / 2, ay + h / 2, 1e-3f);
      for (const D3DTLVERTEX& v : quad) EXPECT_EQ(v.sz, P.sz);
    }
  }
}

TEST(BillBoardOffsetArrays, CopiesEverySlot) {
  CIMArkPrimitive gen;
  int32_t count = 7;
  // The vectors start too short, empty or too long, and each must end at its full fixed length, so
  // callers need not size them.
  std::vector<float> w(3), h, cx, cy, u, v;
  std::vector<int32_t> index(500);
  gen.BillBoardOffset(u"w32 32 h16 x40 y80 u 0 40 40 80 v 0 80 0 80 i1 2", count, w, h, cx, cy, u, v,
                      index);
  EXPECT_EQ(count, 7);
  for (const auto* a : {&w, &h, &cx, &cy}) EXPECT_EQ(a->size(), 101u);
  EXPECT_EQ(index.size(), 101u);
  EXPECT_EQ(u.size(), 201u);
  EXPECT_EQ(v.size(), 201u);
  EXPECT_EQ(w[0], 32);
  EXPECT_EQ(w[1], 32);
  EXPECT_EQ(h[0], 16);
  // Centres are fractions of 80, so 40 becomes 0.5 and 80 becomes 1, while widths and heights keep
  // the number as written.
  EXPECT_EQ(cx[0], 0.5f);
  EXPECT_EQ(cy[0], 1);
  // Frame k: (u(2k), v(2k)) to (u(2k + 1), v(2k + 1)).
  const std::array<float, 8> rects = {0, 0, 0.5f, 1, 0.5f, 0, 1, 1};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(u[2 * k], rects[4 * k]);
    EXPECT_EQ(v[2 * k], rects[4 * k + 1]);
    EXPECT_EQ(u[2 * k + 1], rects[4 * k + 2]);
    EXPECT_EQ(v[2 * k + 1], rects[4 * k + 3]);
  }
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(index[1], 2);
  // An empty script still gives arrays of full length.
  gen.BillBoardOffset(u"", count, w, h, cx, cy, u, v, index);
  EXPECT_EQ(w.size(), 101u);
  EXPECT_EQ(u.size(), 201u);
}

}  // namespace
}  // namespace tw
