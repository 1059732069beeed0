// The Direct3D device's state, call log and switches, without a renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/direct3d.h"

namespace tw::platform {
namespace {

// Gives each test a fresh 16 x 8 device target with a 16-bit depth buffer attached. No renderer
// factory is set, so the tests see the device's own state, log and clears.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetD3DRendererFactory(nullptr);
    SurfaceDesc d;
    d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    d.width = 16;
    d.height = 8;
    d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory | kDDSCaps3DDevice;
    ASSERT_EQ(dd.CreateSurface(d, target), kDDOk);
    SurfaceDesc z;
    z.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
    z.width = 16;
    z.height = 8;
    z.caps = kDDSCapsZBuffer | kDDSCapsSystemMemory;
    // The depth mask goes in the fourth field, the one that holds the green mask in an RGB format.
    z.format = {kDDPFZBuffer, 16, 0, 0xFFFF, 0, 0};
    ASSERT_EQ(dd.CreateSurface(z, zbuffer), kDDOk);
    // The device is given only the target, so the depth buffer has to hang on that surface for a
    // depth clear to reach it.
    target->AddAttachedSurface(zbuffer);
    std::shared_ptr<Direct3D> d3d;
    ASSERT_EQ(dd.GetDirect3D(d3d), kDDOk);
    ASSERT_EQ(d3d->CreateDevice(kRGBDeviceId, target, dev), kDDOk);
  }
  // The factory is set through a free function and outlives the fixture, so the OpenGL one is put
  // back for tests that run later in this process.
  void TearDown() override { SetD3DRendererFactory([] { return MakeGLRenderer(); }); }

  // T must be as wide as the surface's pixel, because sizeof(T) is also the step along a row:
  // uint32_t for the target, uint16_t for the depth buffer. A failed lock reads as zero.
  template <typename T>
  static T At(const SurfaceRef& s, int x, int y) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    T v{};
    if (s->Lock(mem, pitch) != kDDOk) return v;
    std::memcpy(&v, mem + y * pitch + x * sizeof(T), sizeof(T));
    s->Unlock();
    return v;
  }

  // Members are destroyed in reverse order, so the device goes first, then the surfaces, and the
  // DirectDraw object last.
  DirectDraw dd;
  SurfaceRef target, zbuffer;
  std::shared_ptr<Direct3DDevice> dev;
};

TEST_F(DeviceTest, ScenesOpenOnceAndCloseOnce) {
  EXPECT_EQ(dev->EndScene(), kD3DErrSceneNotInScene);
  EXPECT_EQ(dev->BeginScene(), kD3DOk);
  EXPECT_EQ(dev->BeginScene(), kD3DErrSceneInScene);
  EXPECT_TRUE(dev->inScene);
  EXPECT_EQ(dev->EndScene(), kD3DOk);
  EXPECT_FALSE(dev->inScene);
  // Refused calls are logged too: a failed EndScene, a good BeginScene, a failed BeginScene and a
  // good EndScene make four, which puts the refused second BeginScene at index 2.
  ASSERT_EQ(dev->log.size(), 4u);
  EXPECT_EQ(dev->log[2].name, "BeginScene");
  EXPECT_EQ(dev->log[2].result, kD3DErrSceneInScene);
}

TEST_F(DeviceTest, KeepsStateItIsGiven) {
  D3DMATRIX m;
  m._41 = 3, m._11 = 2;
  EXPECT_EQ(dev->SetTransform(kD3DTransformView, m), kD3DOk);
  EXPECT_NE(dev->SetTransform(4, m), kD3DOk);
  D3DMATRIX back;
  EXPECT_EQ(dev->GetTransform(kD3DTransformView, back), kD3DOk);
  EXPECT_EQ(back, m);
  EXPECT_EQ(dev->GetTransform(kD3DTransformWorld, back), kD3DOk);
  EXPECT_EQ(back._11, 1) << "never set: the identity";
  // The record carries the matrix itself, so the log can be checked without asking the device for
  // its present state.
  EXPECT_EQ(dev->log[0].As<D3DMATRIX>(), m);

  const D3DVIEWPORT7 vp{1, 2, 3, 4, 0, 1};
  dev->SetViewport(vp);
  D3DVIEWPORT7 vb;
  EXPECT_EQ(dev->GetViewport(vb), kD3DOk);
  EXPECT_EQ(vb, vp);

  D3DMATERIAL7 mat;
  mat.power = 5;
  mat.diffuse = {1, 0.5f, 0, 1};
  dev->SetMaterial(mat);
  D3DMATERIAL7 mb;
  dev->GetMaterial(mb);
  EXPECT_EQ(mb, mat);

  dev->SetRenderState(kD3DRSCullMode, 1);
  dev->SetTextureStageState(1, kD3DTSSColorOp, kD3DTOPDisable);
  EXPECT_EQ(dev->GetRenderState(kD3DRSCullMode), 1u);
  EXPECT_EQ(dev->GetTextureStageState(1, kD3DTSSColorOp), kD3DTOPDisable);
  // Stages count from 0 to 7, so 8 is the first one out of range.
  EXPECT_NE(dev->SetTextureStageState(8, 1, 1), kD3DOk);
}

TEST_F(DeviceTest, LightsAndTheirEnables) {
  // Starts true so that the EXPECT_FALSE below proves GetLightEnable wrote the value: a light that
  // has been set but not enabled reports off.
  bool on = true;
  EXPECT_NE(dev->GetLightEnable(0, on), kD3DOk) << "never set";
  D3DLIGHT7 l;
  l.dltType = 1;
  l.dvPosition = {1, 2, 3};
  EXPECT_EQ(dev->SetLight(0, l), kD3DOk);
  EXPECT_EQ(dev->GetLightEnable(0, on), kD3DOk);
  EXPECT_FALSE(on);
  dev->LightEnable(0, true);
  EXPECT_EQ(dev->GetLightEnable(0, on), kD3DOk);
  EXPECT_TRUE(on);
  D3DLIGHT7 bad;
  EXPECT_NE(dev->SetLight(1, bad), kD3DOk) << "type 0";
  D3DLIGHT7 back;
  EXPECT_EQ(dev->GetLight(0, back), kD3DOk);
  EXPECT_EQ(back, l);
}

TEST_F(DeviceTest, DrawsLogCopiesAndRefuseBadArrays) {
  std::vector<D3DTLVERTEX> v(4);
  // Each sx holds its vertex's index, so a record shows which vertex it kept.
  for (int i = 0; i < 4; ++i) v[i].sx = static_cast<float>(i);
  const int16_t idx[] = {0, 1, 2, 2, 1, 3};
  EXPECT_EQ(dev->DrawPrimitive(4, kD3DFVFTLVertex, v.data(), 3, 0), kD3DErrSceneNotInScene);
  dev->BeginScene();
  EXPECT_EQ(dev->DrawIndexedPrimitive(4, kD3DFVFTLVertex, v.data(), 4, idx, 6, 0), kD3DOk);
  v[3].sx = 99;  // the log holds a copy
  const D3DCallRecord& rec = dev->log.back();
  EXPECT_EQ(rec.name, "DrawIndexedPrimitive");
  // The arguments are type, format, vertex count, index count and flags; the arrays themselves are
  // kept apart in the record.
  EXPECT_EQ(rec.args, (std::vector<int64_t>{4, kD3DFVFTLVertex, 4, 6, 0}));
  EXPECT_EQ(rec.Vertex<D3DTLVERTEX>(3).sx, 3);
  EXPECT_EQ(rec.indices, (std::vector<int16_t>(idx, idx + 6)));

  // With four vertices the last valid index is 3, so 4 is just past the end.
  const int16_t outside[] = {0, 1, 4};
  const int16_t negative[] = {0, -1, 2};
  struct Case {
    int32_t type, format, count;
    const int16_t* indices;
    int32_t indexCount;
  } refused[] = {
      {4, kD3DFVFTLVertex, 4, outside, 3},
      {4, kD3DFVFTLVertex, 4, negative, 3},
      {4, kD3DFVFTLVertex, 4, nullptr, 3},
      {4, kD3DFVFTLVertex, 0, idx, 3},
      {7, kD3DFVFTLVertex, 4, idx, 3},
      {4, 0x144, 4, idx, 3},
  };
  // Accepted draws are counted in calls. Refused ones must leave that count alone, yet they still
  // reach the log, with no vertex data copied.
  const size_t drawn = dev->calls.size();
  for (const Case& c : refused)
    EXPECT_NE(dev->DrawIndexedPrimitive(c.type, c.format, v.data(), c.count, c.indices, c.indexCount, 0), kD3DOk);
  EXPECT_NE(dev->DrawPrimitive(4, kD3DFVFTLVertex, nullptr, 3, 0), kD3DOk);
  EXPECT_EQ(dev->calls.size(), drawn);
  EXPECT_TRUE(dev->log.back().vertices.empty());
}

TEST_F(DeviceTest, NamedFailuresAndLostDeviceChangeNothing) {
  dev->failCalls.insert("SetRenderState");
  EXPECT_EQ(dev->SetRenderState(kD3DRSZEnable, 1), kD3DErrGeneric);
  // Looks in the map itself, because a getter that answers 0 for an unset state could not tell
  // unset from stored.
  EXPECT_EQ(dev->renderStates.count(kD3DRSZEnable), 0u);
  EXPECT_EQ(dev->SetTextureStageState(0, 1, 2), kD3DOk) << "other calls still work";
  dev->failCalls.insert("BeginScene");
  EXPECT_NE(dev->BeginScene(), kD3DOk);
  EXPECT_FALSE(dev->inScene);
  dev->failCalls.clear();
  dev->lost = true;
  // The three calls run in order while the list is built, before the first comparison.
  for (int32_t r : {dev->BeginScene(), dev->SetRenderState(1, 1), dev->SetMaterial({})})
    EXPECT_EQ(r, kD3DErrSurfaceLost);
  EXPECT_FALSE(dev->inScene);
  // The device's own flag is cleared so that the next failure can come only from the lost target.
  dev->lost = false;
  target->SetLost(true);
  EXPECT_EQ(dev->BeginScene(), kD3DErrSurfaceLost) << "a lost target loses the device";
}

TEST_F(DeviceTest, ClearFillsTargetAndDepthInsideTheViewport) {
  const D3DRECT all{0, 0, 16, 8};
  EXPECT_EQ(dev->Clear(1, &all, kD3DClearTarget | kD3DClearZBuffer, 0xFF102030u, 1.0f, 0), kD3DOk);
  EXPECT_EQ(At<uint32_t>(target, 15, 7) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(At<uint16_t>(zbuffer, 15, 7), 0xFFFF);
  // Covers columns 4 to 7 and rows 2 to 3, so (7, 3) is the last pixel inside and (8, 3) the first
  // one outside.
  dev->SetViewport({4, 2, 4, 2, 0, 1});
  EXPECT_EQ(dev->Clear(1, &all, kD3DClearZBuffer, 0, 0.5f, 0), kD3DOk);
  // 0.5 * 65535 = 32767.5, which rounds up to 32768; plain truncation would give 32767.
  EXPECT_EQ(At<uint16_t>(zbuffer, 4, 2), 32768);
  EXPECT_EQ(At<uint16_t>(zbuffer, 7, 3), 32768);
  EXPECT_EQ(At<uint16_t>(zbuffer, 8, 3), 0xFFFF) << "outside the viewport";
  EXPECT_EQ(At<uint32_t>(target, 4, 2) & 0xFFFFFF, 0x102030u) << "target flag not given";
  EXPECT_NE(dev->Clear(1, nullptr, kD3DClearTarget, 0, 1, 0), kD3DOk);
  // A rectangle far beyond the target is cut down, not refused.
  const D3DRECT wild{-100, -100, 1000, 1000};
  dev->SetViewport({0, 0, 16, 8, 0, 1});
  EXPECT_EQ(dev->Clear(1, &wild, kD3DClearTarget, 0xFF000000u, 1, 0), kD3DOk);
  EXPECT_EQ(At<uint32_t>(target, 0, 0) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace tw::platform
