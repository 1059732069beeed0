// The OpenGL renderer's library: nothing of it is mapped before a device
// draws its first scene, the scene loads it, and a library that cannot be
// loaded fails the scene with the device's error while the device keeps
// working.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/direct3d.h"

namespace tw::platform {
namespace {

constexpr char kLibrary[] = "libOSMesa.so.8";

// Whether a mapping of this process names a file containing part.
bool Mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// A 16 x 8 target with a device on it.
struct Target {
  Target() {
    SurfaceDesc d;
    d.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight;
    d.width = 16;
    d.height = 8;
    d.caps = kDDSCapsOffscreenPlain | kDDSCapsSystemMemory | kDDSCaps3DDevice;
    made = dd.CreateSurface(d, surface) == kDDOk;
    std::shared_ptr<Direct3D> d3d;
    made = made && dd.GetDirect3D(d3d) == kDDOk &&
           d3d->CreateDevice(kRGBDeviceId, surface, dev) == kDDOk;
  }
  // The raw value of a pixel.
  uint32_t At(int x, int y) const {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    uint32_t v = 0;
    if (surface->Lock(mem, pitch) != kDDOk) return v;
    std::memcpy(&v, mem + y * pitch + x * surface->BytesPerPixel(), surface->BytesPerPixel());
    surface->Unlock();
    return v;
  }
  // The raw value a clear to colour leaves.
  uint32_t Cleared(uint32_t colour) {
    const D3DRECT all{0, 0, 16, 8};
    dev->Clear(1, &all, kD3DClearTarget, colour, 1, 0);
    return At(3, 3);
  }
  // One scene: a triangle in colour over the whole target. BeginScene's
  // result.
  int32_t Cover(uint32_t colour) {
    const int32_t r = dev->BeginScene();
    if (r != kD3DOk) return r;
    D3DTLVERTEX v[3];
    const float xy[3][2] = {{-1, -1}, {40, -1}, {-1, 40}};
    for (int i = 0; i < 3; ++i) {
      v[i].sx = xy[i][0], v[i].sy = xy[i][1], v[i].sz = 0.5f, v[i].rhw = 1;
      v[i].color = colour;
    }
    dev->DrawPrimitive(kD3DPTTriangleList, kD3DFVFTLVertex, v, 3, 0);
    dev->EndScene();
    return r;
  }

  DirectDraw dd;
  SurfaceRef surface;
  std::shared_ptr<Direct3DDevice> dev;
  bool made = false;
};

// Names the library for one test, then the real one again.
struct LibraryName {
  explicit LibraryName(const std::string& file) { SetGLLibraryName(file); }
  ~LibraryName() { SetGLLibraryName(kLibrary); }
};

// Runs in a process of its own: the exit code names the first check that
// failed.
[[noreturn]] void FirstSceneLoadsTheLibrary() {
  auto fail = [](int code, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(code);
  };
  if (Mapped("libOSMesa") || Mapped("libLLVM")) fail(1, "mapped at start");
  Target t;
  if (!t.made) fail(2, "no device");
  const uint32_t red = t.Cleared(0xFFFF0000u);
  const uint32_t black = t.Cleared(0xFF000000u);
  if (red == black) fail(3, "clears alike");
  if (Mapped("libOSMesa") || Mapped("libLLVM")) fail(4, "mapped by a device that never drew");
  if (t.Cover(0xFFFF0000u) != kD3DOk) fail(5, "scene failed");
  if (t.At(3, 3) != red || t.At(15, 7) != red) fail(6, "nothing drawn");
  if (!Mapped("libOSMesa")) fail(7, "drawn without the library mapped");
  std::_Exit(0);
}

TEST(GLLibrary, NothingOfItIsMappedBeforeTheFirstScene) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FirstSceneLoadsTheLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST(GLLibrary, ALibraryThatCannotBeLoadedFailsTheScene) {
  // A missing file, and a library without the entry points.
  for (const char* file : {"libtintwick-missing-gl.so.1", "libz.so.1"}) {
    SCOPED_TRACE(file);
    Target t;
    ASSERT_TRUE(t.made);
    const uint32_t red = t.Cleared(0xFFFF0000u);
    const uint32_t black = t.Cleared(0xFF000000u);
    {
      LibraryName name(file);
      EXPECT_EQ(t.Cover(0xFFFF0000u), kD3DErrGeneric);
      EXPECT_FALSE(t.dev->inScene);
      ASSERT_FALSE(t.dev->log.empty());
      EXPECT_EQ(t.dev->log.back().name, "BeginScene");
      EXPECT_EQ(t.dev->log.back().result, kD3DErrGeneric);
      EXPECT_EQ(t.At(3, 3), black);
      // The device itself still works.
      D3DTLVERTEX v[3];
      EXPECT_EQ(t.dev->DrawPrimitive(kD3DPTTriangleList, kD3DFVFTLVertex, v, 3, 0),
                kD3DErrSceneNotInScene);
      EXPECT_EQ(t.Cleared(0xFFFF0000u), red);
      t.Cleared(0xFF000000u);
      EXPECT_EQ(t.Cover(0xFFFF0000u), kD3DErrGeneric) << "asked again";
    }
    // Once the library can be found, the same device draws.
    EXPECT_EQ(t.Cover(0xFFFF0000u), kD3DOk);
    EXPECT_EQ(t.At(3, 3), red);
  }
}

}  // namespace
}  // namespace tw::platform
