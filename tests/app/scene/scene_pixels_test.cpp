// Scenes drawn for real: the device renders through Mesa's off-screen
// OpenGL into the 32-bit back buffer and its z-buffer. Each test saves its
// picture as a PNG beside the test programs (the build's tests folder).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d_math.h"
#include "platform/image_codec.h"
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

// Reads four bytes per pixel, so it suits the 32-bit back buffer only; the 16-bit test reads the
// surface directly. A failed lock comes back as black.
Rgb PixelAt(int32_t x, int32_t y) {
  const uint32_t p = SurfaceAt<uint32_t>(Shared().DG, x, y);
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// A failed ASSERT here leaves only this helper, and the calling test goes on. The size is fixed to
// the fixture's default back buffer.
void SavePicture(const std::string& name) {
  DeviceContext* dc = nullptr;
  ASSERT_EQ(Shared().DG->GetDC(dc), kDDOk);
  const std::string path = name + ".png";
  EXPECT_EQ(DCSavetoPNG(dc, 640, 480, path.c_str(), 50), 0) << path;
  Shared().DG->ReleaseDC(dc);
}

// Without render set, the fixture removes the renderer factory and the device merely logs, leaving
// no pixels to check.
BackBufferSpec Rendered() {
  BackBufferSpec setup;
  setup.render = true;
  return setup;
}

// The six faces of the unit cube, two triangles each, outward normals;
// face 0 looks at the default camera (-z).
struct Face {
  // n is the outward normal and also the face's centre; u and v span the face, so a corner is n +
  // a * u + b * v with a and b at -1 or 1.
  D3DVECTOR n, u, v;
};
// In each row u x v equals -n. This gives all six faces the same turn seen from outside, which the
// culling checks rely on; a new row must keep it.
constexpr std::array<Face, 6> kFaces = {{
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
}};

// Builds a triangle list of 36 vertices, six per face in kFaces order. make turns a position, a
// normal and the face index into the vertex type wanted, so the lit and the coloured cubes share
// one geometry.
template <typename V, typename Make>
std::vector<V> Cube(Make make) {
  std::vector<V> out;
  for (size_t f = 0; f < kFaces.size(); ++f) {
    const Face& F = kFaces[f];
    auto corner = [&](float a, float b) {
      return D3DVECTOR{F.n.x + a * F.u.x + b * F.v.x, F.n.y + a * F.u.y + b * F.v.y,
                       F.n.z + a * F.u.z + b * F.v.z};
    };
    // For face 0 this runs (-1,-1), (-1,1), (1,1), (1,-1) in x and y: up the left side, then down
    // the right, clockwise for the camera. Both triangles below share the diagonal from 0 to 2 and
    // keep that turn.
    const D3DVECTOR c[4] = {corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1)};
    for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(make(c[k], F.n, f));
  }
  return out;
}

TEST(ScenePixels, LitZBufferedCube) {
  SceneEngine e(Rendered());
  CIMDevice& dev = e.IMDevice();
  CIMArk& ark = e.IMArk();
  ark.SettingProperty();
  dev.SetZBufferMode(true);
  dev.SetZBufferWriteMode(true);
  dev.SetCullingMode(1);  // back faces too: only the z-buffer hides them
  dev.SetRenderModeLE(0);
  // 0x20 is 32 per channel, so with the white ambient material an unlit face sums to about 96.
  // That differs from the background's sum of 64.
  dev.SetAmbient(0x202020);
  D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {1, 1, 1, 1};
  dev.SetMaterial(m);
  D3DLIGHT7 light;
  // Type 3 is Direct3D's directional light: only dvDirection matters, not a position.
  light.dltType = 3;
  light.dcvDiffuse = {1, 1, 1, 1};
  light.dvDirection = {0, 0, 1};  // from the camera into the scene
  e.Dev().SetLight(0, light);

  const auto lit = Cube<D3DVERTEX>([](const D3DVECTOR& p, const D3DVECTOR& n, size_t) {
    return D3DVERTEX{p.x, p.y, p.z, n.x, n.y, n.z, 0, 0};
  });
  auto drawCube = [&](bool lightOn, float x) {
    e.Dev().LightEnable(0, lightOn);
    ark.InstantTransform(CIMArk::Get_Transform(x, 0, 0, 0.35f, 0.5f, 0, 1, 1, 1));
    // Primitive type 4 is a triangle list, matching the six vertices per face from Cube.
    ark.DrawD3DVertex(4, lit, 0, static_cast<int32_t>(lit.size()));
  };
  dev.SceneClear(true, true, static_cast<int32_t>(0xFF000040u));
  ASSERT_TRUE(dev.SceneBegin());
  drawCube(true, -3);
  drawCube(false, 3);
  dev.SceneEnd();
  SavePicture("scene_lit_cube");

  const Rgb background = PixelAt(5, 5);
  EXPECT_EQ(background.b, 0x40);
  ark.SettingProperty();
  D3DTLVERTEX left, right;
  ark.ProjectVertex(-3, 0, -1, left);
  ark.ProjectVertex(3, 0, -1, right);
  const Rgb a = PixelAt(static_cast<int32_t>(left.sx), static_cast<int32_t>(left.sy));
  const Rgb b = PixelAt(static_cast<int32_t>(right.sx), static_cast<int32_t>(right.sy));
  EXPECT_NE(b.Sum(), 0x40) << "covered";
  EXPECT_GT(b.Sum(), 0) << "the unlit cube still has the ambient light";
  // With the unlit sum near 96, the lit cube has to pass about 396 of the possible 765.
  EXPECT_GT(a.Sum(), b.Sum() + 300) << "lit brighter than unlit";
}

TEST(ScenePixels, NearerFaceWins) {
  SceneEngine e(Rendered());
  CIMDevice& dev = e.IMDevice();
  CIMArk& ark = e.IMArk();
  ark.SettingProperty();
  dev.SetZBufferMode(true);
  dev.SetZBufferWriteMode(true);
  dev.SetCullingMode(1);
  dev.SetRenderModeLE(0);
  // Face 0 (towards the camera) red; the far face, drawn after it, blue.
  const uint32_t colours[6] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFFFF00u};
  // These vertices carry their own colour, so no light or material is involved and the face index
  // alone decides what the centre pixel shows.
  const auto cube = Cube<D3DLVERTEX>([&](const D3DVECTOR& p, const D3DVECTOR&, size_t f) {
    D3DLVERTEX v;
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.color = colours[f];
    return v;
  });
  D3DMATRIX world;
  IdentityMatrix(world);
  ark.InstantTransform(world);
  dev.SceneClear(true, true, 0);
  ASSERT_TRUE(dev.SceneBegin());
  ark.DrawD3DLVertex(4, cube, 0, static_cast<int32_t>(cube.size()));
  dev.SceneEnd();
  SavePicture("scene_nearer_face");
  const Rgb centre = PixelAt(320, 240);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.b, 0);
  // The z-buffer holds the front face's depth, 0.8108 at z = -1 seen from -10.
  const uint16_t z = SurfaceAt<uint16_t>(Shared().DGZBuffer, 320, 240);
  // With a near plane of 1, a far plane of 1000 and the face 9 units away, the depth is 1.0010 *
  // 0.8889 = 0.8898, or about 58312 of 65535. The tolerance allows some 131 steps.
  EXPECT_NEAR(z / 65535.0, (1000.0 / 999) * (1 - 1 / 9.0), 2e-3);
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DGZBuffer, 5, 5), 0xFFFF) << "cleared, not drawn";

  // Without the z test the far face, drawn later, covers it.
  dev.SetZBufferMode(false);
  dev.SceneClear(true, true, 0);
  ASSERT_TRUE(dev.SceneBegin());
  ark.DrawD3DLVertex(4, cube, 0, static_cast<int32_t>(cube.size()));
  dev.SceneEnd();
  EXPECT_NE(PixelAt(320, 240).r, 255);

  // Culling names the turn as seen on the screen: the outward faces turn
  // clockwise, so culling clockwise shows the inside of the far face.
  dev.SetZBufferMode(true);
  // Mode 3 culls counterclockwise, which keeps face 0 and gives red 255. Mode 2 culls clockwise,
  // leaving the far face seen from inside, so red is 0 and blue 255 - 0.
  for (const auto& [mode, red] : {std::pair{3, 255}, std::pair{2, 0}}) {
    dev.SetCullingMode(mode);
    dev.SceneClear(true, true, 0);
    ASSERT_TRUE(dev.SceneBegin());
    ark.DrawD3DLVertex(4, cube, 0, static_cast<int32_t>(cube.size()));
    dev.SceneEnd();
    EXPECT_EQ(PixelAt(320, 240).r, red) << "culling " << mode;
    EXPECT_EQ(PixelAt(320, 240).b, 255 - red) << "culling " << mode;
  }
}

TEST(ScenePixels, TexturedAlphaBlendedQuad) {
  SceneEngine e(Rendered());
  CIMDevice& dev = e.IMDevice();
  SurfaceDesc d;
  d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
  d.width = d.height = 16;
  d.caps = kDDSCapsTexture | kDDSCapsSystemMemory;
  d.format = {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  SurfaceRef texture;
  ASSERT_EQ(Shared().DDraw->CreateSurface(d, texture), kDDOk);
  // Left half opaque red, right half transparent green.
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(texture->Lock(mem, pitch), kDDOk);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The transparent half still carries green, so any green on the target would show that alpha
      // was ignored.
      const uint32_t p = x < 8 ? 0xFFFF0000u : 0x0000FF00u;
      // Rows are stepped by the pitch from Lock, which may be larger than 16 * 4 bytes.
      std::memcpy(mem + y * pitch + x * 4, &p, 4);
    }
  texture->Unlock();

  dev.SceneClear(true, true, static_cast<int32_t>(0xFF0000FFu));
  ASSERT_TRUE(dev.SceneBegin());
  dev.SetZBufferMode(false);
  dev.SetRenderModeLE(16 | 513);  // texture colour, texture x diffuse alpha, blended
  dev.SetTexture(texture);
  dev.SetFilterMode(false);
  std::vector<D3DTLVERTEX> quad(4);
  // Alpha 0x80 is 128 / 255, about 0.502: red over blue gives 255 * 0.502 = 128 red and 255 *
  // 0.498 = 127 blue.
  const std::vector<int32_t> half(4, static_cast<int32_t>(0x80FFFFFFu));
  // Direct3D 7 puts pixel centres at whole coordinates, so the half-pixel shift lines the quad's
  // edges up with pixel edges. The 320 pixels over 16 texels make 20 per texel: x = 200 falls in
  // texel 2 (red), x = 420 in texel 13 (transparent).
  CIMDevice::GetD3DTLVERTEX_Box(quad, 160 - 0.5f, 120 - 0.5f, 320, 240, 0, 0, 0, 0, 1, 1, 0, 1, half);
  e.IMArk().DrawD3DTLVertex(5, quad, 0, 4);
  dev.SceneEnd();
  SavePicture("scene_blended_quad");

  const Rgb blended = PixelAt(200, 240);
  EXPECT_NEAR(blended.r, 128, 3) << "half red over blue";
  EXPECT_NEAR(blended.b, 127, 3);
  EXPECT_EQ(blended.g, 0);
  const Rgb clear = PixelAt(420, 240);
  EXPECT_EQ(clear.b, 255) << "alpha 0 texels leave the target";
  EXPECT_EQ(clear.g, 0);
  EXPECT_EQ(PixelAt(100, 100).b, 255) << "outside the quad";

  // New texels reach the next draw.
  ASSERT_EQ(texture->Lock(mem, pitch), kDDOk);
  // Only texel columns 0 and 4 turn green. Pixel x = 161 shows column 0, while x = 200 shows
  // column 2 and must stay red.
  for (int y = 0; y < 16; ++y) {
    const uint32_t p = 0xFF00FF00u;
    std::memcpy(mem + y * pitch, &p, 4);
    std::memcpy(mem + y * pitch + 4 * 4, &p, 4);
  }
  texture->Unlock();
  dev.SceneClear(true, true, static_cast<int32_t>(0xFF0000FFu));
  ASSERT_TRUE(dev.SceneBegin());
  // Texture and render mode are not set again: the draw has to pick up the changed texels with the
  // state left from the first scene.
  e.IMArk().DrawD3DTLVertex(5, quad, 0, 4);
  dev.SceneEnd();
  const Rgb green = PixelAt(161, 200);
  EXPECT_NEAR(green.g, 128, 3);
  EXPECT_EQ(green.r, 0);
  EXPECT_NEAR(PixelAt(200, 240).r, 128, 3) << "the red texels stay";
}

TEST(ScenePixels, SixteenBitBackBuffer) {
  BackBufferSpec setup = Rendered();
  setup.bits = 16;
  SceneEngine e(setup);
  CIMDevice& dev = e.IMDevice();
  dev.SceneClear(true, true, static_cast<int32_t>(0xFF0000FFu));
  ASSERT_TRUE(dev.SceneBegin());
  dev.SetRenderModeLE(0);  // the diffuse colour alone
  std::vector<D3DTLVERTEX> quad(4);
  const std::vector<int32_t> red(4, static_cast<int32_t>(0xFFFF0000u));
  CIMDevice::GetD3DTLVERTEX_Box(quad, 10, 10, 100, 50, 0, 0, 0, 0, 1, 1, 0, 1, red);
  e.IMArk().DrawD3DTLVertex(5, quad, 0, 4);
  dev.SceneEnd();
  // Full red fills the top five bits, 31 << 11 = 0xF800; full blue fills the low five, 0x001F. The
  // quad spans x 10 to 110, so x = 200 shows the clear colour.
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DG, 50, 30), 0xF800) << "red in 565";
  EXPECT_EQ(SurfaceAt<uint16_t>(Shared().DG, 200, 30), 0x001F) << "the cleared blue";
}

}  // namespace
}  // namespace tw
