// The scene kit: projecting 32,768 points through the scene matrix against
// OpenCV's perspectiveTransform, and a lit draw of 10,000 triangles into a
// 640 x 480 back buffer through the device against the same triangles
// drawn by plain OpenGL on a Mesa off-screen context of the same kind.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "platform/d3d_math.h"
#include "platform/direct3d.h"
#include "scene/CIMArk.h"
#include "scene/CIMDevice.h"

namespace {

using namespace tw;
using namespace tw::platform;

// The engine with a 640 x 480 32-bit back buffer, its z-buffer and device.
void EnsureEngine() {
  // The engine is shared by all four benchmarks and built by whichever runs first. Each one calls
  // this itself, since a filter may select only some of them.
  if (Shared().D3DDevice != nullptr) return;
  auto dd = std::make_shared<DirectDraw>();
  dd->displayFormat = DisplayFormatFor(32);
  Shared().DDraw = dd;
  // The display settings have to be filled in before CreateDG is called below.
  auto& d = spLibDraw::Globals().DisplaySettings;
  d.Width = 640;
  d.Height = 480;
  d.PixelBits = 32;
  d.Direct3DDevice = true;
  d.AttachZBuffer = true;
  spLibDraw::CreateDG(true);
  Shared().IMDevice = std::make_unique<CIMDevice>();
  Shared().IMArk = std::make_unique<CIMArk>();
  scene::IMArk()->SettingProperty();
}

// The fixed seed gives both projection benchmarks the same points. Braced initialisers are
// evaluated left to right, so the order of the random draws is fixed too.
std::vector<D3DVERTEX> Points(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  std::vector<D3DVERTEX> v(n);
  for (auto& p : v) p = {u(rng), u(rng), u(rng), 0, 0, -1, 0.5f, 0.5f};
  return v;
}

void ProjectOurs(benchmark::State& state) {
  EnsureEngine();
  const auto src = Points(32768);
  std::vector<D3DTLVERTEX> dst(src.size());
  D3DMATRIX world = CIMArk::Get_Transform(0.5f, 0, 1, 0.2f, 0.3f, 0, 1, 1, 1);
  for (auto _ : state) {
    scene::IMArk()->ProjectVerticesFromVertex(world, dst, src, 0, static_cast<int32_t>(src.size()));
    benchmark::DoNotOptimize(dst.data());
  }
}

void ProjectPeer(benchmark::State& state) {
  EnsureEngine();
  const auto src = Points(32768);
  // Positions are copied into packed points before timing, so the peer reads only three floats a
  // point while ours steps over whole vertices.
  std::vector<cv::Point3f> in(src.size()), out(src.size());
  for (size_t i = 0; i < src.size(); ++i) in[i] = {src[i].x, src[i].y, src[i].z};
  D3DMATRIX world = CIMArk::Get_Transform(0.5f, 0, 1, 0.2f, 0.3f, 0, 1, 1, 1);
  D3DMATRIX t;
  // The world matrix is combined with the view and screen matrix once, outside the timed loop. The
  // engine must exist by now, as it supplies the second matrix.
  MatrixMultiply(t, world, scene::IMArk()->ViewScreenMatrix());
  cv::Mat m(4, 4, CV_64F);
  // The engine's matrices multiply row vectors, so they are transposed for OpenCV. The translation
  // in t's fourth row, such as t.at(3, 0), lands in m's fourth column at (0, 3).
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.at<double>(r, c) = t.at(c, r);  // column vectors
  for (auto _ : state) {
    cv::perspectiveTransform(in, out, m);
    benchmark::DoNotOptimize(out.data());
  }
}

// 10,000 lit triangles about 20 pixels across, spread over the view.
std::vector<D3DVERTEX> Triangles() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-3.5f, 3.5f), off(-0.15f, 0.15f), depth(-2, 2);
  std::vector<D3DVERTEX> v;
  v.reserve(30000);
  for (int t = 0; t < 10000; ++t) {
    // The vertical spread is cut to three quarters to suit the 640 x 480 view: centres reach 3.5
    // sideways but 2.625 up or down.
    const float cx = pos(rng), cy = pos(rng) * 0.75f, cz = depth(rng);
    // Every vertex has the same normal of about unit length (0.09 + 0.16 + 0.75 = 1). The corners
    // are random, so triangles wind either way.
    for (int k = 0; k < 3; ++k) v.push_back({cx + off(rng), cy + off(rng), cz + off(rng), 0.3f, 0.4f, -0.866f, 0, 0});
  }
  return v;
}

// Light and Material are shared by both draw benchmarks, so a change here alters both sides alike.
D3DLIGHT7 Light() {
  D3DLIGHT7 l;
  l.dltType = 3;
  l.dcvDiffuse = {1, 1, 1, 1};
  l.dvDirection = {0.2f, -0.3f, 1};
  return l;
}

D3DMATERIAL7 Material() {
  D3DMATERIAL7 m;
  m.diffuse = m.ambient = {0.8f, 0.6f, 0.4f, 1};
  return m;
}

void DrawOurs(benchmark::State& state) {
  EnsureEngine();
  const auto tris = Triangles();
  CIMDevice& dev = *scene::IMDevice();
  CIMArk& ark = *scene::IMArk();
  Direct3DDevice& d3d = *Shared().D3DDevice;
  // Render state, light and world matrix are set once before the loop, so the timing covers only
  // the scene calls, the draw and the log clearing.
  dev.SetZBufferMode(true);
  dev.SetCullingMode(1);
  dev.SetRenderModeLE(0);
  dev.SetMaterial(Material());
  d3d.SetLight(0, Light());
  d3d.LightEnable(0, true);
  D3DMATRIX world;
  IdentityMatrix(world);
  ark.InstantTransform(world);
  for (auto _ : state) {
    if (!dev.SceneBegin()) {
      // SkipWithError does not leave the loop by itself, so the break is needed.
      state.SkipWithError("no scene");
      break;
    }
    ark.DrawD3DVertex(4, tris, 0, static_cast<int32_t>(tris.size()));
    dev.SceneEnd();
    d3d.log.clear();  // the log holds vertex copies: keep memory flat
    d3d.calls.clear();
  }
}

void DrawPeer(benchmark::State& state) {
  // The peer never draws through the engine, but it reads the projection and view matrices from
  // its device below.
  EnsureEngine();
  const auto tris = Triangles();
  const Direct3DDevice& d3d = *Shared().D3DDevice;
  // The context draws straight into this memory, four bytes a pixel, so the buffer must outlive
  // it.
  std::vector<uint8_t> buffer(640 * 480 * 4);
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (ctx == nullptr || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, 640, 480)) {
    state.SkipWithError("no context");
    return;
  }
  glViewport(0, 0, 640, 480);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The triangles wind both ways, so culling would drop part of the work.
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHT0);
  const D3DLIGHT7 l = Light();
  // Direct3D gives the direction the light travels, OpenGL the direction towards it, hence the
  // negation: (0.2, -0.3, 1) becomes (-0.2, 0.3, -1). The final 0 marks a directional light.
  const GLfloat white[4] = {1, 1, 1, 1}, dir[4] = {-l.dvDirection.x, -l.dvDirection.y, -l.dvDirection.z, 0};
  const D3DMATERIAL7 m = Material();
  const GLfloat mat[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mat);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mat);
  D3DMATRIX zfix, proj;
  IdentityMatrix(zfix);
  // Direct3D clips depth to 0..w and OpenGL to -w..w. This matrix, applied after the projection,
  // makes z into 2z - w, so 0 becomes -w and w stays w.
  zfix._33 = 2, zfix._43 = -1;
  MatrixMultiply(proj, d3d.Transform(kD3DTransformProjection), zfix);
  glMatrixMode(GL_PROJECTION);
  // No transpose is needed: row-vector matrices stored by rows have the same memory layout as
  // OpenGL's column-vector matrices stored by columns.
  glLoadMatrixf(&proj._11);
  const D3DMATRIX view = d3d.Transform(kD3DTransformView);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view._11);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  // OpenGL transforms the light position by the modelview matrix current at this call, so the view
  // has to be loaded first.
  glLightfv(GL_LIGHT0, GL_POSITION, dir);
  for (auto _ : state) {
    glBegin(GL_TRIANGLES);
    for (const D3DVERTEX& v : tris) {
      glColor4ub(255, 255, 255, 255);
      glNormal3f(v.nx, v.ny, v.nz);
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    // glFinish waits until the drawing is complete, so the rasterising falls inside the timed
    // iteration.
    glFinish();
  }
  OSMesaDestroyContext(ctx);
}

BENCHMARK(ProjectOurs)->Name("ProjectVerticesFromVertex/32768/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProjectPeer)->Name("ProjectVerticesFromVertex/32768/peer:cv::perspectiveTransform")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawOurs)->Name("LitDraw/10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawPeer)->Name("LitDraw/10000/peer:OpenGL")->Unit(benchmark::kMillisecond);

}  // namespace
