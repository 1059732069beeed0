// Device lights with change tracking, the light and material records, and
// the lit-cube frame read from the device's log and drawn for real.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/CIMArk.h"
#include "scene/CIMDevice.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;
using test::SurfaceAt;

// Sets lights through CIMArk and checks what reaches the device, reading its stored lights, enable
// flags and log of calls. The builder tests need no engine and compare whole records instead. The
// sample frame tests recompute the ring of cubes in SampleWorld and compare it with the world
// matrices that Worlds takes from the log, where a position noted before a frame separates it from
// earlier ones. The last test renders for real and reads pixels.
class LightsTest : public ::testing::Test {
 protected:
  CIMArk& Ark() { return engine.IMArk(); }
  Direct3DDevice& Dev() { return engine.Dev(); }
  SceneEngine engine{BackBufferSpec{}};
};

TEST_F(LightsTest, SetLightAlwaysMarksTheChange) {
  const D3DLIGHT7 l = CIMArk::Get_Light_PointLight({1, 2, 3}, 1, 0, 0);
  Ark().SetLight(l, 2, true);
  EXPECT_EQ(Dev().lights[2], l);
  EXPECT_TRUE(Dev().lightEnables[2]);
  EXPECT_TRUE(Ark().Changed_Light);
  // The flag is cleared by hand before each repeat, as otherwise it would still be true from the
  // call before and the next check would prove nothing.
  Ark().Changed_Light = false;
  Ark().SetLight(l, 2, true);
  EXPECT_TRUE(Ark().Changed_Light) << "the same light again";
  Ark().Changed_Light = false;
  // Both device calls now fail, yet the flag is still expected to rise: it records that a change
  // was asked for, while lights[2] keeps the earlier record.
  Dev().failCalls = {"SetLight", "LightEnable"};
  Ark().SetLight(CIMArk::Get_Light_PointLight({0, 0, 0}, 0, 1, 0), 2, false);
  EXPECT_TRUE(Ark().Changed_Light);
  EXPECT_EQ(Dev().lights[2], l) << "the device refused";
}

TEST_F(LightsTest, SetLightEnableCallsOnlyForAChange) {
  struct Case {
    const char* name;
    bool setBefore, enabledBefore, failQuery, enable;
    bool called, changed;
  } cases[] = {
      {"already on", true, true, false, true, false, false},
      {"already off", true, false, false, false, false, false},
      {"turned off", true, true, false, false, true, true},
      {"turned on", true, false, false, true, true, true},
      {"never set", false, false, false, true, false, false},
      {"query fails", true, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneEngine e{BackBufferSpec{}};
    // The starting state goes straight to the device, past CIMArk, so Changed_Light can only come
    // from the call under test.
    if (c.setBefore) e.Dev().SetLight(1, CIMArk::Get_Light_DirectionalLight(0, 0, 1, 1, 1, 1));
    if (c.setBefore) e.Dev().LightEnable(1, c.enabledBefore);
    if (c.failQuery) e.Dev().failCalls.insert("GetLightEnable");
    // The setup may itself have logged a LightEnable, so only the difference counts: in the
    // "turned off" row the count goes from 1 to 2.
    const size_t before = e.Dev().CountCalls("LightEnable");
    e.IMArk().SetLightEnable(1, c.enable);
    EXPECT_EQ(e.Dev().CountCalls("LightEnable") - before, c.called ? 1u : 0u);
    EXPECT_EQ(e.IMArk().Changed_Light, c.changed);
    if (c.called) {
      EXPECT_EQ(e.Dev().lightEnables[1], c.enable);
    }
  }
}

D3DLIGHT7 Light(int32_t type, D3DCOLORVALUE diffuse, D3DVECTOR position, D3DVECTOR direction,
                float range, float falloff, bool attenuated, float theta, float phi) {
  D3DLIGHT7 l;
  l.dltType = type;
  l.dcvDiffuse = diffuse;
  l.dvPosition = position;
  l.dvDirection = direction;
  l.dvRange = range;
  l.dvFalloff = falloff;
  if (attenuated) l.dvAttenuation0 = 0.75f, l.dvAttenuation1 = 0.075f, l.dvAttenuation2 = 0.0075f;
  l.dvTheta = theta;
  l.dvPhi = phi;
  return l;
}

// Distinct arguments show where each one lands: in the brim row 2 becomes the blue part, 1 the red
// part and 40 the range.
TEST(LightRecords, BuildersFillTheDefaults) {
  const struct {
    const char* name;
    D3DLIGHT7 built, expected;
  } cases[] = {
      {"brim", CIMArk::Get_Light_BrimLight({1, 2, 3}, 2, 0.5f, 0.25f, 1, 40),
       Light(1, {1, 0.5f, 2, 0}, {1, 2, 3}, {}, 40, 0, true, 0, 0)},
      {"point", CIMArk::Get_Light_PointLight({-4, 5, 6}, 0.1f, 0.2f, 0.3f),
       Light(1, {0.1f, 0.2f, 0.3f, 0}, {-4, 5, 6}, {}, 100, 0, true, 0, 0)},
      {"spot", CIMArk::Get_Light_SpotLight({1, 1, 1}, {0, -1, 0}, 1, 0.5f, 0.25f),
       Light(2, {1, 0.5f, 0.25f, 0}, {1, 1, 1}, {0, -1, 0}, 100, 1, true, 0.1963495f, 0.785398f)},
      {"directional", CIMArk::Get_Light_DirectionalLight(0, -1, 2, 0.3f, 0.6f, 0.9f),
       Light(3, {0.3f, 0.6f, 0.9f, 0}, {}, {0, -1, 2}, 0, 0, false, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expected);
  }
  // Ties the spot's inner angle to pi / 16 rather than to the rounded literal above: 0.1963495 *
  // 16 = 3.141592.
  EXPECT_NEAR(CIMArk::Get_Light_SpotLight({}, {}, 0, 0, 0).dvTheta * 16, 3.14159265f, 1e-5);
}

TEST(LightRecords, MaterialFromItsColours) {
  D3DMATERIAL7 expected;
  expected.diffuse = {1, 1, 1, 0};
  expected.ambient = {0.2f, 0.2f, 0.2f, 0};
  EXPECT_EQ(CIMArk::Get_Material(1, 1, 1, 0, 0, 0, 0.2f, 0.2f, 0.2f), expected);
  // Nine different values make a swapped group or channel visible: the arguments run diffuse,
  // emissive, ambient, while alpha stays 0.
  expected.diffuse = {0.1f, 0.2f, 0.3f, 0};
  expected.emissive = {0.4f, 0.5f, 0.6f, 0};
  expected.ambient = {0.7f, 0.8f, 0.9f, 0};
  EXPECT_EQ(CIMArk::Get_Material(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f), expected);
}

// ---- The sample frame ----

// The world transform of cube i after n frames.
D3DMATRIX SampleWorld(int32_t i, int32_t n) {
  float s = 0, w = 0;
  // Each frame adds 0.4 to s and 0.0002 to w, by repeated addition so that float rounding builds
  // up as in a running counter.
  for (int32_t k = 0; k < n; ++k) s += 0.4f, w += 0.0002f;
  // 0.5235 is about pi / 6, so twelve cubes stand 30 degrees apart. With x and z from the sine and
  // cosine of one angle they lie on a ring of radius 7, and s / 20 turns it by 0.4 / 20 = 0.02
  // radians a frame.
  const float k = static_cast<float>(i) * 0.5235f;
  return CIMArk::Get_Transform(7 * std::sin(k + s / 20), 2 * std::cos(k + w), 7 * std::cos(k + s / 20),
                               s / 10, -1.5f * s / 10, s / 10, 1, 1, 1);
}

// The world transforms set in one frame's log, in order.
std::vector<D3DMATRIX> Worlds(const std::vector<D3DCallRecord>& log, size_t from) {
  std::vector<D3DMATRIX> out;
  // View and projection matrices go through the same call name, so the first argument has to be
  // tested as well.
  for (size_t k = from; k < log.size(); ++k)
    if (log[k].name == "SetTransform" && log[k].args[0] == kD3DTransformWorld)
      out.push_back(log[k].As<D3DMATRIX>());
  return out;
}

void ExpectNear(const D3DMATRIX& a, const D3DMATRIX& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.at(r, c), b.at(r, c), 1e-5) << r << c;
}

TEST_F(LightsTest, SampleFrameCallByCall) {
  Ark().SampleDrawD3DSolid36();
  const auto& log = Dev().log;
  std::vector<std::string> names;
  for (const D3DCallRecord& r : log)
    if (r.name != "SetTransform" && r.name != "SetViewport") names.push_back(r.name);
  std::vector<std::string> expected = {"BeginScene", "SetRenderState", "SetRenderState", "SetLight",
                                       "LightEnable", "SetMaterial"};
  for (int i = 0; i < 12; ++i) expected.insert(expected.end(), {"SetRenderState", "DrawPrimitive"});
  expected.insert(expected.end(), {"LightEnable", "EndScene"});
  EXPECT_EQ(names, expected);
  for (const D3DCallRecord& r : log) {
    if (r.name == "DrawPrimitive") {
      EXPECT_EQ(r.args[0], kD3DPTTriangleList);
      EXPECT_EQ(r.args[1], kD3DFVFVertex);
      EXPECT_EQ(r.args[2], 36);
      EXPECT_EQ(r.result, kD3DOk);
    }
  }
  EXPECT_EQ(Dev().renderStates[kD3DRSLighting], 1u);
  EXPECT_EQ(Dev().renderStates[kD3DRSAmbient], 0xFF808080u);
  EXPECT_FALSE(Dev().lightEnables[0]);
  D3DLIGHT7 light;
  light.dltType = 3;
  light.dcvDiffuse = light.dcvSpecular = {1, 1, 1, 0};
  light.dvDirection = {0, -0.1f, 0};
  EXPECT_EQ(Dev().lights[0], light);
  EXPECT_EQ(Dev().material.diffuse, (D3DCOLORVALUE{1, 0.75f, 1, 0}));
  EXPECT_EQ(Dev().material.ambient, (D3DCOLORVALUE{0.5f, 0.25f, 0.5f, 1}));
  EXPECT_EQ(Dev().material.power, 10);
  EXPECT_FALSE(Ark().Changed_Light);
  EXPECT_EQ(Ark().vFrom(), (D3DVECTOR{0, 10, -30}));
  // A target one unit from the eye, tilted by pi / 10, has z = -30 + 0.95106 = -29.04894.
  EXPECT_NEAR(Ark().vTo().z, -30 + std::cos(0.3141592f), 1e-5);
  EXPECT_FALSE(engine.IMDevice().SceneOpen());
  const std::vector<D3DMATRIX> worlds = Worlds(log, 0);
  ASSERT_EQ(worlds.size(), 12u);
  // The cubes are drawn from 11 down to 0, so worlds[0] belongs to cube 11. One step is expected
  // because the counters advance before the first drawing.
  for (int i = 0; i < 12; ++i) ExpectNear(worlds[static_cast<size_t>(11 - i)], SampleWorld(i, 1));
}

TEST_F(LightsTest, EachFrameTurnsTheRing) {
  Ark().SampleDrawD3DSolid36();
  const std::vector<D3DMATRIX> first = Worlds(Dev().log, 0);
  const size_t mark = Dev().log.size();
  Ark().SampleDrawD3DSolid36();
  const std::vector<D3DMATRIX> second = Worlds(Dev().log, mark);
  ASSERT_EQ(first.size(), 12u);
  ASSERT_EQ(second.size(), 12u);
  for (size_t k = 0; k < 12; ++k) {
    const float a1 = std::atan2(first[k]._41, first[k]._43), a2 = std::atan2(second[k]._41, second[k]._43);
    // The angle jumps from pi to -pi on the far side of the circle: going from 3.13 to -3.1332
    // gives -6.2632, which remainder folds back to 0.02.
    EXPECT_NEAR(std::remainder(a2 - a1, 6.2831853f), 0.02f, 1e-4) << k;
    EXPECT_NEAR(std::hypot(second[k]._41, second[k]._43), 7, 1e-4);
  }
  ExpectNear(second[0], SampleWorld(11, 2));
}

TEST_F(LightsTest, SampleWaitsForTheSurfaceAndTheScene) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    SceneEngine e{BackBufferSpec{}};
    // Three ways for the frame to stop early: a lost surface, a failing BeginScene, no surface at
    // all.
    if (variant == 0) Shared().DG->SetLost(true);
    if (variant == 1) e.Dev().failCalls.insert("BeginScene");
    if (variant == 2) Shared().DG.reset();
    e.IMArk().SampleDrawD3DSolid36();
    EXPECT_EQ(e.Dev().CountCalls("DrawPrimitive"), 0u);
    EXPECT_EQ(e.IMArk().vFrom(), (D3DVECTOR{0, 0, -10})) << "camera unchanged";
    // Without a surface there is nothing to restore, and the next line would dereference an empty
    // pointer.
    if (variant == 2) continue;
    Shared().DG->SetLost(false);
    e.Dev().failCalls.clear();
    const size_t mark = e.Dev().log.size();
    e.IMArk().SampleDrawD3DSolid36();
    const std::vector<D3DMATRIX> worlds = Worlds(e.Dev().log, mark);
    ASSERT_EQ(worlds.size(), 12u);
    ExpectNear(worlds[0], SampleWorld(11, 1));  // the counters did not move
  }
}

TEST(SamplePixels, TheLitCubesShow) {
  BackBufferSpec setup;
  setup.render = true;
  SceneEngine e{setup};
  e.IMDevice().SceneClear(true, true, 0);
  e.IMArk().SampleDrawD3DSolid36();
  ASSERT_EQ(e.Dev().CountCalls("DrawPrimitive"), 12u);
  auto pixel = [&](const D3DMATRIX& w) {
    D3DTLVERTEX p;
    // The translation row is the cube's centre. Projection uses the camera the sample set, so this
    // must run after the frame.
    e.IMArk().ProjectVertex(w._41, w._42, w._43, p);
    return SurfaceAt<uint32_t>(Shared().DG, static_cast<int32_t>(p.sx), static_cast<int32_t>(p.sy));
  };
  // The cube nearest the camera: magenta-tinted material, lit and ambient.
  const uint32_t c = pixel(SampleWorld(6, 1));
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // Ambient light alone gives about 0.5 * 128 = 64 in red and 0.25 * 128 = 32 in green, so red
  // should pass 40 and exceed green even on a face the light misses.
  EXPECT_GT(r, 40);
  EXPECT_GT(r, g);
  EXPECT_GT(b, g);
  EXPECT_EQ(SurfaceAt<uint32_t>(Shared().DG, 2, 2) & 0xFFFFFF, 0u) << "background";
}

}  // namespace
}  // namespace tw
