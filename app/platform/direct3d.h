// Direct3D 7 standing in as a software device: the Direct3D object lists
// its devices with their descriptions, its z-buffer and texture formats;
// a device keeps the render, texture-stage, transform, viewport, material
// and light state it is given, logs every call (draws with copies of
// their vertices and indices), and hands each draw to its renderer, which
// draws into the target surface and its attached z-buffer (OpenGL through
// Mesa's off-screen context; the library is loaded and the context made
// at the first scene). Tests set the
// descriptions and formats before the device is made, switch rendering
// off, fail named calls or lose the device.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/draw_surface.h"

namespace tw::platform {

inline const std::string kHALDeviceId = "IID_IDirect3DHALDevice";
inline const std::string kRGBDeviceId = "IID_IDirect3DRGBDevice";

// Capability bits, as Direct3D 7 publishes them, that the engine reads.
inline constexpr uint32_t kD3DDevCapsTextureNonLocalVidMem = 0x1000;
inline constexpr uint32_t kD3DDevCapsSeparateTextureMemories = 0x4000;
inline constexpr uint32_t kD3DDevCapsHWRasterization = 0x80000;

// Primitive capabilities of one primitive kind.
struct D3DPrimCaps {
  uint32_t miscCaps = 0;
  uint32_t rasterCaps = 0;
  uint32_t zCmpCaps = 0;
  uint32_t srcBlendCaps = 0;
  uint32_t destBlendCaps = 0;
  uint32_t alphaCmpCaps = 0;
  uint32_t shadeCaps = 0;
  uint32_t textureCaps = 0;
  uint32_t textureFilterCaps = 0;
  uint32_t textureBlendCaps = 0;
  uint32_t textureAddressCaps = 0;
};

// A device description: the identifier text and what it can do.
struct D3DDeviceDesc {
  std::string deviceId;
  uint32_t devCaps = 0;
  D3DPrimCaps lineCaps;
  D3DPrimCaps triCaps;
  uint32_t minTextureWidth = 0;
  uint32_t minTextureHeight = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureAspectRatio = 0;
  uint32_t textureOpCaps = 0;
  uint16_t maxTextureBlendStages = 0;
  uint16_t maxSimultaneousTextures = 0;
  uint32_t maxActiveLights = 0;
  uint32_t vertexProcessingCaps = 0;
};

// The software RGB device: no hardware rasterisation, textures 1 to 2048,
// bilinear and trilinear filtering, dithering, every blend and texture
// operation, eight stages.
D3DDeviceDesc SoftwareRGBDevice();

// One draw call as the device received it.
struct D3DDrawCall {
  int32_t primitiveType = 0;
  int32_t vertexFormat = 0;
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
};

// One logged call: its name, its integer arguments in order (states and
// their values, stage, index, primitive type, format, counts, flags), a
// copy of the record it was given (matrix, viewport, material, light), the
// vertices and indices of a draw, and its result.
struct D3DCallRecord {
  std::string name;
  std::vector<int64_t> args;
  std::vector<uint8_t> record;
  std::vector<uint8_t> vertices;
  std::vector<int16_t> indices;
  int32_t result = 0;
  // The record copy read back as a T (zero when the sizes differ).
  template <typename T>
  T As() const {
    T out{};
    if (record.size() == sizeof(T)) std::memcpy(&out, record.data(), sizeof(T));
    return out;
  }
  // Vertex i of a draw's copy, as a T.
  template <typename T>
  T Vertex(size_t i) const {
    T out{};
    if ((i + 1) * sizeof(T) <= vertices.size()) std::memcpy(&out, vertices.data() + i * sizeof(T), sizeof(T));
    return out;
  }
};

class Direct3DDevice;

// Draws a device's calls into its target. BeginScene and EndScene bracket
// the draws; between scenes the target's pixels and z values are the
// surfaces' own.
class D3DRenderer {
 public:
  virtual ~D3DRenderer() = default;
  // kD3DOk when the renderer can draw at all, else the error BeginScene
  // fails with (the library it draws through cannot be loaded).
  virtual int32_t Ready() { return kD3DOk; }
  // False when nothing can be drawn (no context); the draws are then
  // only logged.
  virtual bool BeginScene(Direct3DDevice& device) = 0;
  virtual void EndScene(Direct3DDevice& device) = 0;
  // A checked draw: the format is one of the three records, every index
  // lies below vertexCount.
  virtual void Draw(Direct3DDevice& device, int32_t type, int32_t vertexFormat,
                    const void* vertices, int32_t vertexCount, const int16_t* indices,
                    int32_t indexCount) = 0;
};

// Bytes of one vertex of a format, 0 for a format the device does not
// take.
int32_t VertexSize(int32_t vertexFormat);

class Direct3DDevice : public Dx3DDevice {
 public:
  Direct3DDevice(std::string id, SurfaceRef target, std::vector<PixelFormat> textureFormats);
  ~Direct3DDevice() override;
  const std::string& DeviceId() const { return id_; }
  const SurfaceRef& Target() const { return target_; }
  // The z-buffer attached to the target, or nullptr.
  DrawSurface* ZBuffer() const;

  int32_t EnumTextureFormats(std::vector<PixelFormat>& out) const;

  // Every call below is logged; each fails with kD3DErrSurfaceLost while
  // the device or its target is lost, or kD3DErrGeneric when its name is
  // in failCalls, and then changes nothing. BeginScene also fails with
  // the renderer's error when it cannot draw at all.
  int32_t BeginScene();
  int32_t EndScene();
  // Fills the rectangles (clipped to the target and the viewport) of the
  // target with colour (0xAARRGGBB) and of the z-buffer with z (0..1).
  int32_t Clear(int32_t count, const D3DRECT* rects, int32_t flags, uint32_t color, float z,
                int32_t stencil);
  int32_t SetViewport(const D3DVIEWPORT7& viewport);
  int32_t GetViewport(D3DVIEWPORT7& out);
  int32_t SetTransform(int32_t type, const D3DMATRIX& matrix);
  int32_t GetTransform(int32_t type, D3DMATRIX& out);
  int32_t SetRenderState(int32_t state, uint32_t value);
  int32_t SetTextureStageState(int32_t stage, int32_t type, uint32_t value);
  // Surfaces only; anything else binds none.
  void SetTexture(int32_t stage, DxObject* texture) override;
  int32_t SetTextureSurface(int32_t stage, const SurfaceRef& texture);
  int32_t SetMaterial(const D3DMATERIAL7& material);
  int32_t GetMaterial(D3DMATERIAL7& out);
  int32_t SetLight(int32_t index, const D3DLIGHT7& light);
  int32_t GetLight(int32_t index, D3DLIGHT7& out);
  int32_t LightEnable(int32_t index, bool enable);
  // Fails for a light never set or enabled.
  int32_t GetLightEnable(int32_t index, bool& out);
  // Draws need an open scene, type 1 to 6, one of the three formats, a
  // count above 0 and the array; indexed draws every index in
  // 0..vertexCount - 1.
  int32_t DrawPrimitive(int32_t type, int32_t vertexFormat, const void* vertices,
                        int32_t vertexCount, int32_t flags);
  int32_t DrawIndexedPrimitive(int32_t type, int32_t vertexFormat, const void* vertices,
                               int32_t vertexCount, const int16_t* indices, int32_t indexCount,
                               int32_t flags);
  // Draws recorded by their counts alone (nothing to render).
  int32_t DrawPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount);
  int32_t DrawIndexedPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount,
                               int32_t indexCount);

  // State reads for tests and the renderer; not logged.
  uint32_t GetRenderState(int32_t state) const;
  uint32_t GetTextureStageState(int32_t stage, int32_t type) const;
  // The identity for a transform never set.
  D3DMATRIX Transform(int32_t type) const;
  DrawSurface* TextureSurface(int32_t stage) const;
  // Names and counts of logged calls.
  size_t CountCalls(const std::string& name) const;

  // The renderer (nullptr: the draws are logged only). Until set, the
  // first scene makes the OpenGL one.
  void SetRenderer(std::unique_ptr<D3DRenderer> renderer);
  D3DRenderer* Renderer() const { return renderer_.get(); }

  std::map<int32_t, uint32_t> renderStates;
  std::map<std::pair<int32_t, int32_t>, uint32_t> stageStates;
  std::map<int32_t, D3DMATRIX> transforms;
  std::map<int32_t, DxObject*> textures;
  D3DVIEWPORT7 viewport;
  D3DMATERIAL7 material;
  std::map<int32_t, D3DLIGHT7> lights;
  std::map<int32_t, bool> lightEnables;
  std::vector<D3DDrawCall> calls;
  std::vector<D3DCallRecord> log;
  bool inScene = false;
  bool failEnumTextures = false;
  // Names of calls that fail; a lost device fails every call.
  std::set<std::string> failCalls;
  bool lost = false;

 private:
  int32_t Enter(D3DCallRecord&& rec);
  int32_t Refused(const char* name) const;
  int32_t Draw(const char* name, int32_t type, int32_t vertexFormat, const void* vertices,
               int32_t vertexCount, const int16_t* indices, int32_t indexCount, int32_t flags);

  std::string id_;
  SurfaceRef target_;
  std::vector<PixelFormat> textureFormats_;
  std::map<int32_t, SurfaceRef> textureRefs_;
  std::unique_ptr<D3DRenderer> renderer_;
  bool rendererMade_ = false;
  bool rendering_ = false;
};

// Makes the renderer a device takes at its first scene (the OpenGL one
// unless replaced; nullptr: none). Tests that read only the log install
// an empty factory.
using D3DRendererFactory = std::function<std::unique_ptr<D3DRenderer>()>;
void SetD3DRendererFactory(D3DRendererFactory factory);
// The OpenGL renderer on Mesa's off-screen context. It loads the library
// at its first scene; a scene fails with kD3DErrGeneric when it cannot.
std::unique_ptr<D3DRenderer> MakeGLRenderer();
// The library file the OpenGL renderer loads ("libOSMesa.so.8"); a new
// name holds for every renderer that has not loaded one yet.
void SetGLLibraryName(std::string file);

class Direct3D : public Dx3D {
 public:
  // The software RGB device with a 16-bit z format and the texture
  // formats ARGB 8888, 4444 and 1555 and RGB 565.
  Direct3D();
  int32_t EnumDevices(std::vector<D3DDeviceDesc>& out) const;
  int32_t EnumZBufferFormats(const std::string& deviceId, std::vector<PixelFormat>& out) const;
  // A device of a listed identifier on a ready surface with the 3D-device
  // capability: the HAL device wants video memory, the others system
  // memory.
  int32_t CreateDevice(const std::string& deviceId, const SurfaceRef& target,
                       std::shared_ptr<Direct3DDevice>& out);
  void EvictManagedTextures() override { ++evictions; }

  std::vector<D3DDeviceDesc> devices;
  std::vector<PixelFormat> zBufferFormats;
  std::vector<PixelFormat> textureFormats;
  bool failEnumDevices = false;
  bool failEnumZBuffers = false;
  bool failCreateDevice = false;
  int32_t evictions = 0;
};

}  // namespace tw::platform
