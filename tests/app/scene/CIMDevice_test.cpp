/*
 * Sets modes, textures and scene state through CIMDevice and reads the outcome from the device's
 * state maps and call log. Render mode words are packed numbers that become blend, alpha test and
 * texture stage states. The last word and the last texture index are remembered, so a repeat makes
 * no device call until InitCount changes or another setter drops the memory. SceneBegin marks a
 * scene as open, which lets SceneBreak and SceneRestore close and reopen it around work such as a
 * texture upload. The last test covers the factories for both scene objects.
 */
#include "scene/CIMDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;

// Stage-0 and render states before and after a word, set through the
// device's maps so that nothing is logged.
struct WordCase {
  int32_t word;
  std::map<int32_t, uint32_t> render;          // render states the word must leave
  std::map<int32_t, uint32_t> stage0;          // stage-0 states the word must leave
  std::vector<int32_t> untouchedRender;        // render states it must not call
  std::vector<int32_t> untouchedStage0;        // stage-0 types it must not call
};

class CIMDeviceTest : public ::testing::Test {
 protected:
  SceneEngine engine{BackBufferSpec{}};
};

TEST(CIMDeviceClear, FlagsFollowTheZBuffer) {
  // The flags are 1 for the target plus 2 for depth. Without a z-buffer the 2 is dropped even when
  // asked for, so the row that asks for depth alone still calls Clear, with flags 0. The row with
  // video set shows that the surface's memory kind does not alter them.
  struct Case {
    bool zbuffer, target, z;
    int64_t flags;
    bool video;
  } cases[] = {
      {true, true, true, 3, false}, {true, false, true, 2, false}, {true, true, false, 1, false},
      {false, true, true, 1, false}, {false, false, true, 0, false}, {true, true, true, 3, true},
  };
  for (const Case& c : cases) {
    BackBufferSpec setup;
    setup.zbuffer = c.zbuffer;
    setup.video = c.video;
    SceneEngine e(setup);
    ASSERT_EQ(e.Engine().DGInfo.Memory != 0, c.video);
    e.IMDevice().SceneClear(c.target, c.z, static_cast<int32_t>(0xFF123456u));
    const D3DCallRecord& r = e.Dev().log.back();
    ASSERT_EQ(r.name, "Clear");
    EXPECT_EQ(r.args, (std::vector<int64_t>{1, c.flags, 0xFF123456u, 0})) << c.zbuffer << c.target << c.z;
    EXPECT_EQ(r.As<D3DRECT>(), (D3DRECT{0, 0, 640, 480}));
  }
}

TEST_F(CIMDeviceTest, ViewportZeroSizesMeanTheBackBuffer) {
  engine.IMDevice().SceneViewPort(0, 0, 0, 0);
  EXPECT_EQ(engine.Dev().viewport, (D3DVIEWPORT7{0, 0, 640, 480, 0, 1}));
  engine.IMDevice().SceneViewPort(5, 6, 7, 0);
  EXPECT_EQ(engine.Dev().viewport, (D3DVIEWPORT7{5, 6, 7, 480, 0, 1}));
}

TEST_F(CIMDeviceTest, CullingTakesOnlyItsThreeModes) {
  CIMDevice& d = engine.IMDevice();
  // Modes 1 to 3 are valid; 0 and 4 lie just outside and are ignored without a device call,
  // leaving mode 2 in force.
  d.SetCullingMode(2);
  const size_t calls = engine.Dev().log.size();
  d.SetCullingMode(0);
  d.SetCullingMode(4);
  EXPECT_EQ(engine.Dev().log.size(), calls);
  EXPECT_EQ(engine.Dev().GetRenderState(kD3DRSCullMode), 2u);
}

TEST(CIMDeviceDither, OnlyAt16BitsWhenTheDeviceCan) {
  struct Case {
    int32_t bits;
    bool caps, asked;
    uint32_t state;
  } cases[] = {{16, true, true, 1}, {32, true, true, 0}, {16, false, true, 0}, {16, true, false, 0}};
  for (const Case& c : cases) {
    BackBufferSpec setup;
    setup.bits = c.bits;
    SceneEngine e(setup);
    ASSERT_EQ(e.Engine().DGInfo.PixelBits, c.bits);
    e.Engine().CapsDither = c.caps;
    // 7 is a marker: a final 0 proves that the setter writes the off state rather than skipping
    // the call.
    e.Dev().renderStates[kD3DRSDitherEnable] = 7;
    e.IMDevice().SetDitherMode(c.asked);
    EXPECT_EQ(e.Dev().GetRenderState(kD3DRSDitherEnable), c.state) << c.bits << c.caps << c.asked;
  }
}

TEST_F(CIMDeviceTest, FixedStateSetters) {
  CIMDevice& d = engine.IMDevice();
  Direct3DDevice& dev = engine.Dev();
  d.SetAmbient(0x102030);
  EXPECT_EQ(dev.GetRenderState(kD3DRSAmbient), 0xFF102030u);
  d.SetShadeMode(false);
  EXPECT_EQ(dev.GetRenderState(kD3DRSShadeMode), kD3DShadeFlat);
  d.SetLightMode(true);
  EXPECT_EQ(dev.GetRenderState(kD3DRSLighting), 1u);
  // Antialiasing only where the device has the sort-independent kind.
  d.SetAntiAreasMode(true);
  EXPECT_EQ(dev.GetRenderState(kD3DRSAntialias), 0u);
  d.SetAntiAreasModeSub(true);
  EXPECT_EQ(dev.GetRenderState(kD3DRSAntialias), 0u);
  // Level 2 opens the gate that was shut above. SetAntiAreasModeSub then switches the state within
  // the mode chosen by SetAntiAreasMode: false gives 0, true gives 2.
  engine.Engine().AntiAreasLevel = 2;
  d.SetAntiAreasMode(true);
  d.SetAntiAreasModeSub(false);
  EXPECT_EQ(dev.GetRenderState(kD3DRSAntialias), 0u);
  d.SetAntiAreasModeSub(true);
  EXPECT_EQ(dev.GetRenderState(kD3DRSAntialias), 2u);
}

TEST_F(CIMDeviceTest, BreakAndRestoreActOnlyOnAnOpenScene) {
  CIMDevice& d = engine.IMDevice();
  Direct3DDevice& dev = engine.Dev();
  dev.failCalls.insert("BeginScene");
  EXPECT_FALSE(d.SceneBegin());
  dev.failCalls.clear();
  // The failed SceneBegin left no scene open, so both calls do nothing; the one BeginScene counted
  // is the failed attempt itself.
  d.SceneBreak();
  d.SceneRestore();
  EXPECT_EQ(dev.CountCalls("EndScene"), 0u);
  EXPECT_EQ(dev.CountCalls("BeginScene"), 1u);
  ASSERT_TRUE(d.SceneBegin());
  d.SceneBreak();
  EXPECT_FALSE(dev.inScene);
  // The wrapper still counts the scene as open while the device's own is closed; SceneRestore
  // relies on that to know it must begin again.
  EXPECT_TRUE(d.SceneOpen());
  d.SceneRestore();
  EXPECT_TRUE(dev.inScene);
  d.SceneEnd();
  EXPECT_FALSE(d.SceneOpen());
  EXPECT_FALSE(dev.inScene);
}

TEST_F(CIMDeviceTest, LostDeviceMakesMembersHarmless) {
  CIMDevice& d = engine.IMDevice();
  engine.Dev().lost = true;
  EXPECT_FALSE(d.SceneBegin());
  d.SceneClear(true, true, 0);
  d.SetRenderModeLE(529);
  d.SetTextureIndex(-1);
  EXPECT_TRUE(engine.Dev().renderStates.empty());
  // Now the device is gone altogether. The last two calls have no expectation; they must return
  // without using the null pointer.
  Shared().D3DDevice.reset();
  EXPECT_FALSE(d.SceneBegin());
  d.SceneViewPort(0, 0, 0, 0);
  d.SetRenderMode(16);
}

TEST(CIMDeviceBox, CornersTurnsAndZoom) {
  std::vector<D3DTLVERTEX> q(4);
  for (auto& v : q) v.specular = 0x55;
  const std::vector<int32_t> colours{1, 2, 3, 4};
  // The arguments are position, size, pivot, texture corners, angle, zoom and colours. Vertices go
  // top left, top right, bottom left, bottom right, the order a triangle strip needs.
  CIMDevice::GetD3DTLVERTEX_Box(q, 100, 50, 10, 20, 0, 0, 0.25f, 0.5f, 0.75f, 1, 0, 1, colours);
  const float expect[4][2] = {{100, 50}, {110, 50}, {100, 70}, {110, 70}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].sx, expect[i][0]);
    EXPECT_EQ(q[i].sy, expect[i][1]);
    EXPECT_EQ(q[i].sz, 0);
    EXPECT_EQ(q[i].rhw, 1);
    EXPECT_EQ(q[i].color, static_cast<uint32_t>(colours[i]));
    EXPECT_EQ(q[i].specular, 0x55u) << "left as it was";
    EXPECT_EQ(q[i].tu, i % 2 == 0 ? 0.25f : 0.75f);
    EXPECT_EQ(q[i].tv, i < 2 ? 0.5f : 1.0f);
  }
  // A quarter turn counter-clockwise on a y-down screen.
  CIMDevice::GetD3DTLVERTEX_Box(q, 100, 50, 10, 20, 0, 0, 0, 0, 1, 1, static_cast<float>(M_PI / 2), 1, colours);
  EXPECT_NEAR(q[1].sx, 100, 1e-4);
  EXPECT_NEAR(q[1].sy, 40, 1e-4);
  EXPECT_NEAR(q[2].sx, 120, 1e-4);
  EXPECT_NEAR(q[2].sy, 50, 1e-4);
  // Centre pivot and zoom 2.
  CIMDevice::GetD3DTLVERTEX_Box(q, 0, 0, 10, 20, 0.5f, 0.5f, 0, 0, 1, 1, 0, 2, colours);
  EXPECT_EQ(q[0].sx, -10);
  EXPECT_EQ(q[3].sy, 20);
  // Too few vertices or colours: nothing written.
  std::vector<D3DTLVERTEX> three(3);
  CIMDevice::GetD3DTLVERTEX_Box(three, 5, 5, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, colours);
  EXPECT_EQ(three[0].sx, 0);
}

TEST_F(CIMDeviceTest, RenderModeWordsGiveTheirStates) {
  // The words pack small fields, as the expected states show. 529 is 1 + 16 + 512: blend choice 1
  // (source alpha and its inverse), colour choice 1 (the texture) and alpha choice 2 (modulate).
  // 533 differs in the low field alone, where 5 makes the destination factor one. 24 is 16 with
  // bit 3 added, which turns the colour key on. 12304 is 16 + 3 x 4096, where the 3 swaps the
  // colour argument to the texture factor.
  const std::vector<WordCase> cases = {
      {0,
       {{kD3DRSColorKeyEnable, 0}, {kD3DRSAlphaBlendEnable, 0}, {kD3DRSAlphaTestEnable, 0}},
       {{kD3DTSSColorOp, kD3DTOPSelectArg2}, {kD3DTSSAlphaOp, kD3DTOPSelectArg2},
        {kD3DTSSColorArg1, kD3DTATexture}, {kD3DTSSAlphaArg1, kD3DTATexture},
        {kD3DTSSColorArg2, kD3DTADiffuse}, {kD3DTSSAlphaArg2, kD3DTADiffuse}},
       {kD3DRSSrcBlend, kD3DRSDestBlend},
       {}},
      {16,
       {{kD3DRSAlphaBlendEnable, 0}},
       {{kD3DTSSColorOp, kD3DTOPSelectArg1}, {kD3DTSSAlphaOp, kD3DTOPSelectArg2}},
       {kD3DRSSrcBlend},
       {}},
      {529,
       {{kD3DRSAlphaBlendEnable, 1}, {kD3DRSSrcBlend, kD3DBlendSrcAlpha},
        {kD3DRSDestBlend, kD3DBlendInvSrcAlpha}, {kD3DRSAlphaTestEnable, 1}, {kD3DRSAlphaRef, 1},
        {kD3DRSAlphaFunc, kD3DCmpGreaterEqual}},
       {{kD3DTSSColorOp, kD3DTOPSelectArg1}, {kD3DTSSAlphaOp, kD3DTOPModulate}},
       {},
       {}},
      {533,
       {{kD3DRSAlphaBlendEnable, 1}, {kD3DRSSrcBlend, kD3DBlendSrcAlpha}, {kD3DRSDestBlend, kD3DBlendOne}},
       {{kD3DTSSAlphaOp, kD3DTOPModulate}},
       {},
       {}},
      {12304,
       {{kD3DRSAlphaBlendEnable, 0}},
       {{kD3DTSSColorOp, kD3DTOPSelectArg1}, {kD3DTSSColorArg1, kD3DTATFactor},
        {kD3DTSSAlphaOp, kD3DTOPSelectArg2}, {kD3DTSSAlphaArg2, kD3DTADiffuse}},
       {},
       {}},
      {2,
       {{kD3DRSAlphaBlendEnable, 1}, {kD3DRSSrcBlend, kD3DBlendZero}, {kD3DRSDestBlend, kD3DBlendOne}},
       {},
       {},
       {}},
      {24, {{kD3DRSColorKeyEnable, 1}, {kD3DRSAlphaBlendEnable, 0}}, {{kD3DTSSColorOp, kD3DTOPSelectArg1}}, {}, {}},
      // Bits 4-7 = 12 (and alpha 3, argument 4): those stage settings stay.
      {(12 << 4) | (3 << 8) | (4 << 12), {}, {}, {}, {kD3DTSSColorOp, kD3DTSSAlphaOp, kD3DTSSColorArg1, kD3DTSSAlphaArg1}},
  };
  for (const WordCase& c : cases) {
    Direct3DDevice& dev = engine.Dev();
    // The maps are emptied directly, which the wrapper does not notice; neighbouring cases use
    // different words, so a remembered word cannot suppress the calls.
    dev.renderStates.clear();
    dev.stageStates.clear();
    dev.log.clear();
    engine.IMDevice().SetRenderMode(c.word);
    for (const auto& [state, value] : c.render) EXPECT_EQ(dev.GetRenderState(state), value) << c.word << " rs " << state;
    for (const auto& [type, value] : c.stage0) EXPECT_EQ(dev.GetTextureStageState(0, type), value) << c.word << " tss " << type;
    EXPECT_EQ(dev.GetTextureStageState(1, kD3DTSSColorOp), kD3DTOPDisable);
    for (int32_t s : c.untouchedRender) EXPECT_EQ(dev.renderStates.count(s), 0u) << c.word << " rs " << s;
    for (int32_t t : c.untouchedStage0) EXPECT_EQ(dev.stageStates.count({0, t}), 0u) << c.word << " tss " << t;
    EXPECT_EQ(engine.IMDevice().CachedRenderMode(), c.word);
  }
}

TEST_F(CIMDeviceTest, CachedWordMakesNoCallUntilANewInitialisation) {
  CIMDevice& d = engine.IMDevice();
  Direct3DDevice& dev = engine.Dev();
  d.SetRenderModeLE(16);
  const size_t calls = dev.log.size();
  EXPECT_GT(calls, 0u);
  d.SetRenderModeLE(16);
  EXPECT_EQ(dev.log.size(), calls);
  ++engine.Engine().InitCount;
  d.SetRenderModeLE(16);
  EXPECT_GT(dev.log.size(), calls) << "a new InitCount re-applies";
  // A second-stage word drops the stage-0 cache.
  const size_t before = dev.log.size();
  // Stage 1 is now on, and a first-stage word is what turns it off. Were 16 still remembered, the
  // next SetRenderModeLE(16) would make no call and leave the second stage blending.
  d.SetRenderModeSecondStage(16);
  EXPECT_EQ(d.CachedRenderMode(), -1);
  EXPECT_EQ(dev.GetTextureStageState(1, kD3DTSSColorArg2), kD3DTACurrent);
  EXPECT_EQ(dev.GetTextureStageState(1, kD3DTSSColorOp), kD3DTOPSelectArg1);
  d.SetRenderModeLE(16);
  EXPECT_GT(dev.log.size(), before + 1);
  EXPECT_EQ(dev.GetTextureStageState(1, kD3DTSSColorOp), kD3DTOPDisable);
}

TEST_F(CIMDeviceTest, WithoutASecondStageItsMembersDoNothing) {
  CIMDevice& d = engine.IMDevice();
  // Without the capability the four members return before any device call. The remembered word
  // must survive too, since stage 1 was not touched.
  engine.Engine().CapsMultiTextureBlend = false;
  d.SetRenderModeLE(16);
  const size_t calls = engine.Dev().log.size();
  d.SetRenderModeSecondStage(16);
  d.SetTextureSecondStage(nullptr);
  d.SetTextureIndexSecondStage(3);
  d.SetFilterModeSecondStage(true);
  EXPECT_EQ(engine.Dev().log.size(), calls);
  EXPECT_EQ(d.CachedRenderMode(), 16);
}

TEST_F(CIMDeviceTest, AlphaTestNeedsTheCapability) {
  CIMDevice& d = engine.IMDevice();
  engine.Engine().CapsAlphaCmp = false;
  // The request is refused and not remembered as on, so the same call can take effect once the
  // capability is there.
  d.SetAlphaCmpMode(true);
  EXPECT_FALSE(d.AlphaTestOn());
  EXPECT_TRUE(engine.Dev().log.empty());
  engine.Engine().CapsAlphaCmp = true;
  d.SetAlphaCmpMode(true);
  const size_t calls = engine.Dev().log.size();
  d.SetAlphaCmpMode(true);
  EXPECT_EQ(engine.Dev().log.size(), calls) << "already on";
  d.SetAlphaCmpMode(false);
  EXPECT_EQ(engine.Dev().GetRenderState(kD3DRSAlphaTestEnable), 0u);
}

TEST_F(CIMDeviceTest, FiltersFollowTheEngineLevel) {
  CIMDevice& d = engine.IMDevice();
  d.SetFilterMode(true);
  EXPECT_EQ(engine.Dev().GetTextureStageState(0, kD3DTSSMagFilter), kD3DFilterLinear);
  engine.Engine().FilterLevel = 0;
  d.SetFilterMode(true);
  EXPECT_EQ(engine.Dev().GetTextureStageState(0, kD3DTSSMinFilter), kD3DFilterPoint);
  d.SetFactorColor(static_cast<int32_t>(0x80FF0000u));
  EXPECT_EQ(engine.Dev().GetRenderState(kD3DRSTextureFactor), 0x80FF0000u);
}

// Textures 0 to 3 exist; number 2 cannot be made.
class FakeTextures final : public SceneTextureSource {
 public:
  FakeTextures() {
    platform::SurfaceDesc d;
    d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    d.width = d.height = 16;
    d.caps = kDDSCapsTexture | kDDSCapsSystemMemory;
    for (int i = 0; i < 4; ++i) dd.CreateSurface(d, surfaces[i]);
  }
  bool HasTexture(int32_t index) override { return index >= 0 && index < 4; }
  bool ExistDDSTexture(int32_t index, bool create, bool restore) override {
    ++made;
    sceneOpenDuringUpload = Shared().D3DDevice != nullptr && Shared().D3DDevice->inScene;
    return create && restore && index != 2;
  }
  DDS TextureDDS(int32_t index) override { return surfaces[index]; }
  platform::DirectDraw dd;
  DDS surfaces[4];
  int made = 0;
  bool sceneOpenDuringUpload = true;
};

TEST_F(CIMDeviceTest, TextureIndexCacheAndUploadOutsideTheScene) {
  CIMDevice& d = engine.IMDevice();
  Direct3DDevice& dev = engine.Dev();
  FakeTextures textures;
  d.SetTextureSource(&textures);
  d.SetTextureIndex(-1);
  d.SetTextureIndex(-1);
  EXPECT_EQ(dev.CountCalls("SetTexture"), 1u);
  EXPECT_EQ(d.CachedTextureIndex(0), -1);

  ASSERT_TRUE(d.SceneBegin());
  dev.log.clear();
  // With a scene open it is ended, the texture is uploaded and bound, and the scene begins again;
  // the upload itself is not in the log, so the source's flag shows where it fell.
  d.SetTextureIndex(3);
  ASSERT_EQ(dev.log.size(), 3u);
  EXPECT_EQ(dev.log[0].name, "EndScene");
  EXPECT_EQ(dev.log[1].name, "SetTexture");
  EXPECT_EQ(dev.log[2].name, "BeginScene");
  EXPECT_FALSE(textures.sceneOpenDuringUpload);
  EXPECT_EQ(dev.TextureSurface(0), textures.surfaces[3].get());
  d.SetTextureIndex(3);
  EXPECT_EQ(textures.made, 1);

  // A direct binding forgets the index.
  d.SetTexture(nullptr);
  EXPECT_EQ(d.CachedTextureIndex(0), -2);
  d.SetTextureIndex(3);
  EXPECT_EQ(dev.TextureSurface(0), textures.surfaces[3].get());
  EXPECT_EQ(textures.made, 2);

  // A texture that cannot be made binds none and is not retried.
  d.SetTextureIndex(2);
  EXPECT_EQ(dev.TextureSurface(0), nullptr);
  d.SetTextureIndex(2);
  EXPECT_EQ(textures.made, 3);
  ++engine.Engine().InitCount;
  d.SetTextureIndex(2);
  EXPECT_EQ(textures.made, 4) << "a new initialisation retries";

  // A number without a texture binds none without a break.
  dev.log.clear();
  // HasTexture refuses 9 up front, so the open scene is not broken for an upload that cannot
  // happen.
  d.SetTextureIndex(9);
  ASSERT_EQ(dev.log.size(), 1u);
  EXPECT_EQ(dev.log[0].name, "SetTexture");
  d.SceneEnd();
}

TEST(SceneFactories, TheEngineMakesTheSharedObjects) {
  // Factories() returns shared state, so the old set is put back at the end for other tests.
  const EngineFactories saved = Factories();
  scene::InstallSceneFactories();
  ASSERT_TRUE(Factories().IMDevice && Factories().IMArk);
  EXPECT_NE(dynamic_cast<CIMDevice*>(Factories().IMDevice().get()), nullptr);
  EXPECT_NE(dynamic_cast<CIMArk*>(Factories().IMArk().get()), nullptr);
  Factories() = saved;
}

}  // namespace
}  // namespace tw
