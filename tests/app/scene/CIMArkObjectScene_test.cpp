// A scene of objects drawn for real through the render queue: the device
// renders through Mesa's off-screen OpenGL into the 640 x 480 back buffer.
// The picture is kept beside the test programs (the build's tests folder).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_math.h"
#include "platform/image_codec.h"
#include "scene/CIMArkObject.h"
#include "scene/CIMArkTransform.h"
#include "scene_fixture.h"

namespace tw {
namespace {

using namespace platform;
using test::BackBufferSpec;
using test::SceneEngine;
using test::SurfaceAt;

struct Rgb {
  int r, g, b;
  int Sum() const { return r + g + b; }
};

Rgb PixelAt(const D3DTLVERTEX& p) {
  const uint32_t v =
      SurfaceAt<uint32_t>(Shared().DG, static_cast<int32_t>(p.sx), static_cast<int32_t>(p.sy));
  return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
          static_cast<int>(v & 0xFF)};
}

// The host: back index = object * 4 + pass; Rendering draws that pass.
struct Host {
  struct Item {
    CIMArkObject* object;
    std::vector<int32_t> passes;
  };
  std::vector<Item> items;
  CIMArkTransform tf;
  std::vector<int32_t> drawn;
  Host() {
    tf.Rendering = [this](int32_t& index) {
      drawn.push_back(index);
      const size_t k = static_cast<size_t>(index / 4);
      if (k < items.size()) items[k].object->Render(index % 4);
    };
  }
  void Frame() {
    tf.Clear();
    for (size_t k = 0; k < items.size(); ++k)
      for (int32_t pass : items[k].passes)
        items[k].object->RenderSetting(static_cast<int32_t>(k) * 4 + pass, tf, pass);
    tf.DoRender();
  }
};

TEST(CIMArkObjectScene, BlendedOverOpaqueAndAShadowOnTheGround) {
  BackBufferSpec setup;
  setup.render = true;
  SceneEngine e(setup);
  CIMDevice& dev = e.IMDevice();
  CIMArk& ark = e.IMArk();
  ark.vFrom({0, 6, -10});
  ark.SettingProperty();
  dev.SetZBufferMode(true);
  dev.SetZBufferWriteMode(true);
  dev.SetCullingMode(1);
  dev.SetAmbient(0x404040);
  D3DLIGHT7 light;
  light.dltType = 3;
  light.dcvDiffuse = {1, 1, 1, 1};
  light.dvDirection = {0.3f, -0.6f, 0.7f};
  e.Dev().SetLight(0, light);
  e.Dev().LightEnable(0, true);

  // The ground: a pre-lit quad just below y = 0.
  CIMArkObject ground;
  ground.CreateLVertices(4, kD3DPTTriangleStrip);
  const float corners[4][2] = {{-6, -6}, {6, -6}, {-6, 6}, {6, 6}};
  for (int32_t i = 0; i < 4; ++i) {
    D3DLVERTEX v;
    v.x = corners[i][0], v.y = -0.05f, v.z = corners[i][1];
    v.color = 0xFF40A040u;
    ground.SetLVertex(i, v);
  }
  ground.SetTransform(0, 0, 0, 0, 0, 0);
  // A red lit cube with a pre-lit copy for its shadow.
  CIMArkObject cube;
  cube.Create(0x200, u"", 0, 8, 2, 2, 2, 0, 0, 0);
  cube.SetTransform(-1.5f, 1.5f, 0, 0, 0.3f, 0);
  D3DMATERIAL7 red;
  red.diffuse = {1, 0, 0, 1};
  red.ambient = {1, 0, 0, 1};
  cube.SetMaterial(red);
  cube.SetColor(static_cast<int32_t>(0x80000000u));
  cube.SetShadowRenderMode(1);
  // A half-transparent blue ball in front of the cube.
  CIMArkObject ball;
  ball.Create(0x101, u"", static_cast<int32_t>(0x800000FFu), 16, 1, 1, 1, 0, 0, 0);
  ball.SetTransform(-1.5f, 1.5f, -2.5f, 0, 0, 0, 1.2f, 1.2f, 1.2f);
  ball.SetRenderMode(1);

  Host host;
  host.items = {{&ball, {0}}, {&ground, {0}}, {&cube, {0, 3}}};
  dev.SceneClear(true, true, 0);
  ASSERT_TRUE(dev.SceneBegin());
  host.Frame();
  dev.SceneEnd();
  DeviceContext* dc = nullptr;
  ASSERT_EQ(Shared().DG->GetDC(dc), kDDOk);
  EXPECT_EQ(DCSavetoPNG(dc, 640, 480, "scene_objects.png", 50), 0);
  Shared().DG->ReleaseDC(dc);

  // Opaque first (the cube, nearer, before the ground), then the blended
  // shadow and ball.
  EXPECT_EQ(host.drawn.size(), 4u);
  auto at = [&](float x, float y, float z) {
    D3DTLVERTEX p;
    ark.ProjectVertex(x, y, z, p);
    return PixelAt(p);
  };
  const Rgb plain = at(-3.2f, -0.05f, -3);
  const Rgb shadow = at(-3.3f, -0.05f, -0.3f);  // left of the cube, in its shadow
  EXPECT_EQ(plain.g, 0xA0) << "the ground";
  EXPECT_LT(shadow.Sum() + 60, plain.Sum()) << "the shadow is darker";
  EXPECT_GT(shadow.g, shadow.r) << "the ground shows through the shadow";
  D3DVECTOR face;  // on the cube's lit front face, above the ball
  CIMArk::VectorTransform(cube.WorldMatrix(), 0.3f, 0.7f, -1, face);
  const Rgb cubeAlone = at(face.x, face.y, face.z);
  EXPECT_GT(cubeAlone.r, 60);
  EXPECT_EQ(cubeAlone.b, 0);
  const Rgb mixed = at(-1.5f, 1.5f, -2.5f);
  EXPECT_GT(mixed.b, 100) << "the ball over the cube";
  EXPECT_GT(mixed.r, 20) << "the cube shows through the ball";
  EXPECT_EQ(mixed.g, 0);
}

}  // namespace
}  // namespace tw
