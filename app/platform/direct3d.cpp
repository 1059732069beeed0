/*
 * Models a Direct3D 7 device in memory and hands the actual drawing to an optional renderer.
 * Direct3D lists the devices and formats and creates a Direct3DDevice for a suitable surface. A
 * device call first asks Refused for an error, then runs its own checks, changes state only while
 * the result is still kD3DOk, and ends in Enter, which logs it whether it worked or not. Draws
 * need an open scene between BeginScene and EndScene. inScene tracks that scene for the caller,
 * while rendering_ says whether the renderer takes part in it.
 */
#include "platform/direct3d.h"

#include <algorithm>
#include <cmath>

namespace tw::platform {

D3DDeviceDesc SoftwareRGBDevice() {
  D3DDeviceDesc d;
  d.deviceId = kRGBDeviceId;
  d.devCaps = 0;
  d.triCaps.miscCaps = 0x10 | 0x20 | 0x40;      // every culling mode
  d.triCaps.rasterCaps = 0x1;                   // dither
  d.triCaps.zCmpCaps = 0xFF;
  d.triCaps.srcBlendCaps = 0x1FFF;
  d.triCaps.destBlendCaps = 0x1FFF;
  d.triCaps.alphaCmpCaps = 0xFF;
  d.triCaps.shadeCaps = 0;
  d.triCaps.textureCaps = 0x1 | 0x4;            // perspective, alpha
  d.triCaps.textureFilterCaps = 0x1 | 0x2 | 0x20;  // nearest, linear, linear-mip-linear
  d.triCaps.textureBlendCaps = 0xFF;
  d.triCaps.textureAddressCaps = 0x7;
  // Copies the finished triangle values, so any change to triCaps has to come before this line.
  d.lineCaps = d.triCaps;
  d.minTextureWidth = d.minTextureHeight = 1;
  d.maxTextureWidth = d.maxTextureHeight = 2048;
  d.maxTextureAspectRatio = 0;
  d.textureOpCaps = 0x3FFFFF;
  d.maxTextureBlendStages = 8;
  d.maxSimultaneousTextures = 8;
  d.maxActiveLights = 0xFFFFFFFFu;
  d.vertexProcessingCaps = 0x3F;
  return d;
}

namespace {

D3DRendererFactory& RendererFactory() {
  // A local static is built on first use, so the factory can be set or read during static
  // initialisation too. The reference returned lets SetD3DRendererFactory replace it in place.
  static D3DRendererFactory factory = [] { return MakeGLRenderer(); };
  return factory;
}

// Copies the raw memory of v for the call log, so T must be trivially copyable; padding would put
// undefined bytes into the record.
template <typename T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &v, sizeof(T));
  return out;
}

// The 32-bit colour 0xAARRGGBB as a pixel value of a surface format.
uint32_t PixelOf(const PixelFormat& f, uint32_t argb) {
  auto channel = [](uint32_t mask, uint32_t v8) -> uint32_t {
    // A format without this channel contributes nothing; without this test the shift loop would
    // find no set bit and never end properly.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t max = mask >> shift;
    // Scales 0..255 to the channel's range with rounding. For mask 0xF800 and 128: shift 11, max
    // 31, (128 * 31 + 127) / 255 = 16, giving 0x8000. The mask's bits must be contiguous for max
    // to be right.
    return ((v8 * max + 127) / 255) << shift;
  };
  return channel(f.red, (argb >> 16) & 0xFF) | channel(f.green, (argb >> 8) & 0xFF) |
         channel(f.blue, argb & 0xFF) | channel(f.alpha, argb >> 24);
}

// Writes value over the rectangle [x1, x2) x [y1, y2) of a locked surface.
void FillRect(DrawSurface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t value) {
  uint8_t* mem = nullptr;
  int32_t pitch = 0;
  // A surface that cannot be locked is left unfilled, and the caller is not told.
  if (s.Lock(mem, pitch) != kDDOk) return;
  const int32_t bpp = s.BytesPerPixel();
  for (int32_t y = y1; y < y2; ++y) {
    uint8_t* row = mem + static_cast<size_t>(y) * pitch;
    // Copies the first bpp bytes of value, which are its low bytes on a little-endian machine; bpp
    // must not exceed 4. Nothing is clipped here, so the caller must pass a rectangle inside the
    // surface.
    for (int32_t x = x1; x < x2; ++x) std::memcpy(row + static_cast<size_t>(x) * bpp, &value, bpp);
  }
  s.Unlock();
}

}  // namespace

// Affects devices that have not yet made their renderer, which happens in BeginScene. An empty
// factory leaves such devices recording calls without drawing.
void SetD3DRendererFactory(D3DRendererFactory factory) { RendererFactory() = std::move(factory); }

int32_t VertexSize(int32_t vertexFormat) {
  switch (vertexFormat) {
    case kD3DFVFVertex: return sizeof(D3DVERTEX);
    case kD3DFVFLVertex: return sizeof(D3DLVERTEX);
    case kD3DFVFTLVertex: return sizeof(D3DTLVERTEX);
    // Draw takes size 0 as the sign of an unknown format and refuses the call.
    default: return 0;
  }
}

Direct3DDevice::Direct3DDevice(std::string id, SurfaceRef target,
                               std::vector<PixelFormat> textureFormats)
    : id_(std::move(id)), target_(std::move(target)), textureFormats_(std::move(textureFormats)) {
  if (target_ != nullptr) {
    SurfaceDesc d;
    target_->GetSurfaceDesc(d);
    // Starts with the whole target and the full depth range. Without a target the viewport stays
    // as declared, and Refused turns the device's calls away as lost.
    viewport = {0, 0, static_cast<uint32_t>(d.width), static_cast<uint32_t>(d.height), 0, 1};
  }
}

Direct3DDevice::~Direct3DDevice() = default;

// Searches the target's attachments on each call, so a depth buffer attached or removed later is
// noticed. The pointer is borrowed from the attachment.
DrawSurface* Direct3DDevice::ZBuffer() const {
  if (target_ == nullptr) return nullptr;
  for (const SurfaceRef& a : target_->Attached()) {
    SurfaceDesc d;
    if (a != nullptr && a->GetSurfaceDesc(d) == kDDOk && (d.caps & kDDSCapsZBuffer) != 0)
      return a.get();
  }
  return nullptr;
}

int32_t Direct3DDevice::EnumTextureFormats(std::vector<PixelFormat>& out) const {
  // A forced failure leaves out untouched.
  if (failEnumTextures) return kDDErrUnsupported;
  out = textureFormats_;
  return kDDOk;
}

uint32_t Direct3DDevice::GetRenderState(int32_t state) const {
  const auto it = renderStates.find(state);
  // A state missing from the map reads 0, and looking it up adds no entry.
  return it == renderStates.end() ? 0 : it->second;
}

uint32_t Direct3DDevice::GetTextureStageState(int32_t stage, int32_t type) const {
  const auto it = stageStates.find({stage, type});
  return it == stageStates.end() ? 0 : it->second;
}

D3DMATRIX Direct3DDevice::Transform(int32_t type) const {
  const auto it = transforms.find(type);
  if (it != transforms.end()) return it->second;
  D3DMATRIX m;
  // A transform that was never set acts as the identity; the all-zero default matrix would
  // collapse every vertex to one point.
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

DrawSurface* Direct3DDevice::TextureSurface(int32_t stage) const {
  const auto it = textures.find(stage);
  return it == textures.end() ? nullptr : dynamic_cast<DrawSurface*>(it->second);
}

size_t Direct3DDevice::CountCalls(const std::string& name) const {
  size_t n = 0;
  // Counts refused calls as well, since Enter logs those too.
  for (const D3DCallRecord& r : log) n += r.name == name;
  return n;
}

void Direct3DDevice::SetRenderer(std::unique_ptr<D3DRenderer> renderer) {
  renderer_ = std::move(renderer);
  // Stops BeginScene from asking the factory, so passing nullptr here keeps the device without a
  // renderer for good.
  rendererMade_ = true;
}

int32_t Direct3DDevice::Refused(const char* name) const {
  // A lost surface is reported ahead of a forced failure, so failCalls has no visible effect until
  // the surface is back.
  if (lost || target_ == nullptr || target_->IsLost() != kDDOk) return kD3DErrSurfaceLost;
  if (failCalls.count(name) != 0) return kD3DErrGeneric;
  return kD3DOk;
}

int32_t Direct3DDevice::Enter(D3DCallRecord&& rec) {
  // The result has to be read before the record is moved into the log.
  const int32_t r = rec.result;
  log.push_back(std::move(rec));
  return r;
}

int32_t Direct3DDevice::BeginScene() {
  int32_t r = Refused("BeginScene");
  if (r == kD3DOk && inScene) r = kD3DErrSceneInScene;
  if (r == kD3DOk && !rendererMade_) {
    // Marked before the factory runs: it is asked once, at the first scene that passes the checks,
    // and not again if it returns nothing.
    rendererMade_ = true;
    if (RendererFactory()) renderer_ = RendererFactory()();
  }
  // The renderer can still turn the scene down here, in which case inScene stays false.
  if (r == kD3DOk && renderer_ != nullptr) r = renderer_->Ready();
  if (r == kD3DOk) {
    inScene = true;
    // The scene counts as open even if the renderer does not start; its draws are then checked and
    // logged but not rendered.
    rendering_ = renderer_ != nullptr && renderer_->BeginScene(*this);
  }
  return Enter({"BeginScene", {}, {}, {}, {}, r});
}

int32_t Direct3DDevice::EndScene() {
  int32_t r = Refused("EndScene");
  if (r == kD3DOk && !inScene) r = kD3DErrSceneNotInScene;
  if (r == kD3DOk) {
    // rendering_ is true only with a renderer present, so no null test is needed.
    if (rendering_) renderer_->EndScene(*this);
    rendering_ = false;
    inScene = false;
  }
  return Enter({"EndScene", {}, {}, {}, {}, r});
}

int32_t Direct3DDevice::Clear(int32_t count, const D3DRECT* rects, int32_t flags, uint32_t color,
                              float z, int32_t stencil) {
  int32_t r = Refused("Clear");
  // A count of 0 passes with or without rects and fills nothing, as the fill goes rectangle by
  // rectangle.
  if (r == kD3DOk && (count < 0 || (count > 0 && rects == nullptr))) r = kD3DErrInvalidParams;
  // Inside a scene the renderer holds the pixels: close and reopen it
  // around the fill.
  const bool reopen = r == kD3DOk && rendering_;
  if (reopen) renderer_->EndScene(*this);
  if (r == kD3DOk) {
    SurfaceDesc d;
    target_->GetSurfaceDesc(d);
    // 64-bit sums keep viewport origin plus size from wrapping, as both are full 32-bit unsigned
    // values.
    const int64_t vx1 = viewport.dwX, vy1 = viewport.dwY;
    const int64_t vx2 = vx1 + viewport.dwWidth, vy2 = vy1 + viewport.dwHeight;
    DrawSurface* zb = ZBuffer();
    // clamp passes a NaN through and lround has no defined result for one, so NaN is turned into 0
    // first.
    const float zc = std::isnan(z) ? 0.0f : std::clamp(z, 0.0f, 1.0f);
    for (int32_t i = 0; i < count; ++i) {
      const D3DRECT& q = rects[i];
      // Intersects the rectangle with the viewport and the target. With x from 0 to 100, a
      // viewport from 50 to 150 and a target 120 wide, columns 50 to 99 are filled.
      const int32_t x1 = static_cast<int32_t>(std::max<int64_t>({q.x1, vx1, 0}));
      const int32_t y1 = static_cast<int32_t>(std::max<int64_t>({q.y1, vy1, 0}));
      const int32_t x2 = static_cast<int32_t>(std::min<int64_t>({q.x2, vx2, d.width}));
      const int32_t y2 = static_cast<int32_t>(std::min<int64_t>({q.y2, vy2, d.height}));
      if (x1 >= x2 || y1 >= y2) continue;
      if ((flags & kD3DClearTarget) != 0) FillRect(*target_, x1, y1, x2, y2, PixelOf(d.format, color));
      if ((flags & kD3DClearZBuffer) != 0 && zb != nullptr) {
        SurfaceDesc zd;
        zb->GetSurfaceDesc(zd);
        // A depth buffer too small for the clipped rectangle is skipped, as FillRect would write
        // past its end.
        if (x2 <= zd.width && y2 <= zd.height) {
          // Depth formats keep their depth mask in the green field, as in the Direct3D
          // constructor. With mask 0xFFFF, z = 0.5 gives 32767.5, rounded to 32768.
          const double zmax = zd.format.green != 0 ? zd.format.green : 0xFFFF;
          FillRect(*zb, x1, y1, x2, y2, static_cast<uint32_t>(std::lround(zc * zmax)));
        }
      }
    }
  }
  // If the renderer fails to reopen, the rest of the scene is logged without being drawn.
  if (reopen) rendering_ = renderer_->BeginScene(*this);
  D3DCallRecord rec{"Clear", {count, flags, color, stencil}, {}, {}, {}, r};
  // Rectangles are copied only on success, because after a refusal rects may be null. Two of them
  // add 32 bytes to the record.
  for (int32_t i = 0; r == kD3DOk && i < count; ++i) {
    const auto b = Bytes(rects[i]);
    rec.record.insert(rec.record.end(), b.begin(), b.end());
  }
  return Enter(std::move(rec));
}

int32_t Direct3DDevice::SetViewport(const D3DVIEWPORT7& v) {
  const int32_t r = Refused("SetViewport");
  if (r == kD3DOk) viewport = v;
  // The viewport asked for is logged even when the call was refused and the stored one kept.
  return Enter({"SetViewport", {}, Bytes(v), {}, {}, r});
}

int32_t Direct3DDevice::GetViewport(D3DVIEWPORT7& out) {
  const int32_t r = Refused("GetViewport");
  if (r == kD3DOk) out = viewport;
  return Enter({"GetViewport", {}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetTransform(int32_t type, const D3DMATRIX& m) {
  int32_t r = Refused("SetTransform");
  // Checked before the map is touched, so transforms gains no keys outside 1 to 3 through this
  // call.
  if (r == kD3DOk && (type < 1 || type > 3)) r = kD3DErrInvalidParams;
  if (r == kD3DOk) transforms[type] = m;
  return Enter({"SetTransform", {type}, Bytes(m), {}, {}, r});
}

int32_t Direct3DDevice::GetTransform(int32_t type, D3DMATRIX& out) {
  int32_t r = Refused("GetTransform");
  if (r == kD3DOk && (type < 1 || type > 3)) r = kD3DErrInvalidParams;
  // Goes through Transform, so a type never set returns the identity and not an error.
  if (r == kD3DOk) out = Transform(type);
  return Enter({"GetTransform", {type}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetRenderState(int32_t state, uint32_t value) {
  const int32_t r = Refused("SetRenderState");
  if (r == kD3DOk) renderStates[state] = value;
  return Enter({"SetRenderState", {state, value}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetTextureStageState(int32_t stage, int32_t type, uint32_t value) {
  int32_t r = Refused("SetTextureStageState");
  // Stages run from 0 to 7, matching the eight blend stages SoftwareRGBDevice reports.
  if (r == kD3DOk && (stage < 0 || stage > 7)) r = kD3DErrInvalidParams;
  if (r == kD3DOk) stageStates[{stage, type}] = value;
  return Enter({"SetTextureStageState", {stage, type, value}, {}, {}, {}, r});
}

void Direct3DDevice::SetTexture(int32_t stage, DxObject* texture) {
  int32_t r = Refused("SetTexture");
  if (r == kD3DOk && (stage < 0 || stage > 7)) r = kD3DErrInvalidParams;
  if (r == kD3DOk) {
    // Only the plain pointer is kept, so the caller must keep the texture alive while it is bound.
    // An object that is no DrawSurface binds as null.
    textures[stage] = dynamic_cast<DrawSurface*>(texture);
    // Drops the reference of an earlier SetTextureSurface only after the stage's pointer has been
    // replaced, so the stage never points at a freed surface.
    textureRefs_.erase(stage);
  }
  Enter({"SetTexture", {stage, texture != nullptr}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetTextureSurface(int32_t stage, const SurfaceRef& texture) {
  // Shares its name with SetTexture, so a forced failure, the log and CountCalls treat both as one
  // call.
  int32_t r = Refused("SetTexture");
  if (r == kD3DOk && (stage < 0 || stage > 7)) r = kD3DErrInvalidParams;
  if (r == kD3DOk) {
    textures[stage] = texture.get();
    textureRefs_[stage] = texture;  // kept alive while bound
  }
  return Enter({"SetTexture", {stage, texture != nullptr}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetMaterial(const D3DMATERIAL7& m) {
  const int32_t r = Refused("SetMaterial");
  if (r == kD3DOk) material = m;
  return Enter({"SetMaterial", {}, Bytes(m), {}, {}, r});
}

int32_t Direct3DDevice::GetMaterial(D3DMATERIAL7& out) {
  const int32_t r = Refused("GetMaterial");
  if (r == kD3DOk) out = material;
  return Enter({"GetMaterial", {}, {}, {}, {}, r});
}

int32_t Direct3DDevice::SetLight(int32_t index, const D3DLIGHT7& light) {
  int32_t r = Refused("SetLight");
  // The type check also catches a default-constructed light, whose type is 0.
  if (r == kD3DOk && (index < 0 || light.dltType < 1 || light.dltType > 3)) r = kD3DErrInvalidParams;
  if (r == kD3DOk) lights[index] = light;
  return Enter({"SetLight", {index}, Bytes(light), {}, {}, r});
}

int32_t Direct3DDevice::GetLight(int32_t index, D3DLIGHT7& out) {
  int32_t r = Refused("GetLight");
  // A light is known once SetLight has stored it or LightEnable has created it.
  if (r == kD3DOk && lights.count(index) == 0) r = kD3DErrInvalidParams;
  if (r == kD3DOk) out = lights.at(index);
  return Enter({"GetLight", {index}, {}, {}, {}, r});
}

int32_t Direct3DDevice::LightEnable(int32_t index, bool enable) {
  int32_t r = Refused("LightEnable");
  if (r == kD3DOk && index < 0) r = kD3DErrInvalidParams;
  if (r == kD3DOk) {
    // Enabling a light never set gives it the default: white, directional
    // along +z.
    if (lights.count(index) == 0) {
      D3DLIGHT7 l;
      l.dltType = 3;
      l.dcvDiffuse = {1, 1, 1, 0};
      l.dvDirection = {0, 0, 1};
      lights[index] = l;
    }
    // Disabling an unknown light creates it as well, after which GetLightEnable succeeds and
    // reports false.
    lightEnables[index] = enable;
  }
  return Enter({"LightEnable", {index, enable}, {}, {}, {}, r});
}

int32_t Direct3DDevice::GetLightEnable(int32_t index, bool& out) {
  int32_t r = Refused("GetLightEnable");
  if (r == kD3DOk && lights.count(index) == 0) r = kD3DErrInvalidParams;
  if (r == kD3DOk) {
    const auto it = lightEnables.find(index);
    // A light that was set but never switched on has no entry here and reads as off.
    out = it != lightEnables.end() && it->second;
  }
  return Enter({"GetLightEnable", {index}, {}, {}, {}, r});
}

int32_t Direct3DDevice::Draw(const char* name, int32_t type, int32_t vertexFormat,
                             const void* vertices, int32_t vertexCount, const int16_t* indices,
                             int32_t indexCount, int32_t flags) {
  // No list and a count of 0 mean a plain draw; either one alone makes the draw indexed and then
  // fails the check below.
  const bool indexed = indices != nullptr || indexCount != 0;
  int32_t r = Refused(name);
  const int32_t size = VertexSize(vertexFormat);
  // The first failing check decides the error: an unknown vertex format outside a scene is
  // reported as kD3DErrSceneNotInScene.
  if (r == kD3DOk && !inScene) r = kD3DErrSceneNotInScene;
  if (r == kD3DOk && (type < kD3DPTPointList || type > kD3DPTTriangleFan))
    r = kD3DErrInvalidPrimitiveType;
  if (r == kD3DOk && size == 0) r = kD3DErrInvalidVertexType;
  if (r == kD3DOk && (vertexCount <= 0 || vertices == nullptr)) r = kD3DErrInvalidParams;
  if (r == kD3DOk && indexed) {
    if (indexCount <= 0 || indices == nullptr) r = kD3DErrInvalidParams;
    // Stops at the first bad index, so the renderer never gets one outside the vertex array. With
    // 4 vertices, 0 to 3 pass while 4 and -1 are refused.
    for (int32_t i = 0; r == kD3DOk && i < indexCount; ++i)
      if (indices[i] < 0 || indices[i] >= vertexCount) r = kD3DErrInvalidParams;
  }
  D3DCallRecord rec{name, {type, vertexFormat, vertexCount, indexCount, flags}, {}, {}, {}, r};
  if (r == kD3DOk) {
    const auto* v = static_cast<const uint8_t*>(vertices);
    // The log takes its own copy, as the caller may reuse the buffer; 4 vertices of 32 bytes give
    // 128 bytes.
    rec.vertices.assign(v, v + static_cast<size_t>(vertexCount) * size);
    if (indexed) rec.indices.assign(indices, indices + indexCount);
    // calls lists accepted draws only, while log also holds the refused ones.
    calls.push_back({type, vertexFormat, vertexCount, indexed ? indexCount : 0});
    if (rendering_)
      renderer_->Draw(*this, type, vertexFormat, vertices, vertexCount, indexed ? indices : nullptr,
                      indexed ? indexCount : 0);
  }
  return Enter(std::move(rec));
}

int32_t Direct3DDevice::DrawPrimitive(int32_t type, int32_t vertexFormat, const void* vertices,
                                      int32_t vertexCount, int32_t flags) {
  return Draw("DrawPrimitive", type, vertexFormat, vertices, vertexCount, nullptr, 0, flags);
}

int32_t Direct3DDevice::DrawIndexedPrimitive(int32_t type, int32_t vertexFormat,
                                             const void* vertices, int32_t vertexCount,
                                             const int16_t* indices, int32_t indexCount,
                                             int32_t flags) {
  // Draw would take null with 0 as a plain draw; -1 makes it count as indexed and be refused with
  // kD3DErrInvalidParams.
  if (indices == nullptr && indexCount == 0) indexCount = -1;  // an indexed draw needs its list
  return Draw("DrawIndexedPrimitive", type, vertexFormat, vertices, vertexCount, indices,
              indexCount, flags);
}

// Takes counts without geometry and is logged under the name DrawIndexedPrimitive, with an index
// count of 0.
int32_t Direct3DDevice::DrawPrimitive(int32_t type, int32_t vertexFormat, int32_t vertexCount) {
  return DrawIndexedPrimitive(type, vertexFormat, vertexCount, 0);
}

// Records a draw by its counts alone: nothing reaches the renderer, zero counts are accepted, and
// neither the primitive type nor the vertex format is checked.
int32_t Direct3DDevice::DrawIndexedPrimitive(int32_t type, int32_t vertexFormat,
                                             int32_t vertexCount, int32_t indexCount) {
  int32_t r = Refused("DrawIndexedPrimitive");
  if (r == kD3DOk && (!inScene || vertexCount < 0 || indexCount < 0)) r = kDDErrInvalidParams;
  if (r == kD3DOk) calls.push_back({type, vertexFormat, vertexCount, indexCount});
  return Enter({"DrawIndexedPrimitive", {type, vertexFormat, vertexCount, indexCount, 0}, {}, {}, {}, r});
}

Direct3D::Direct3D() {
  devices.push_back(SoftwareRGBDevice());
  // The fourth value, in the green field, is the 16-bit depth mask that Clear scales z by.
  zBufferFormats.push_back({kDDPFZBuffer, 16, 0, 0xFFFF, 0, 0});
  // Each new device gets a copy of this list, so a later change reaches only devices created after
  // it.
  textureFormats = {
      {kDDPFRGB | kDDPFAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
      {kDDPFRGB | kDDPFAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
      {kDDPFRGB, 16, 0xF800, 0x7E0, 0x1F, 0},
  };
}

int32_t Direct3D::EnumDevices(std::vector<D3DDeviceDesc>& out) const {
  if (failEnumDevices) return kDDErrUnsupported;
  out = devices;
  return kDDOk;
}

int32_t Direct3D::EnumZBufferFormats(const std::string& deviceId,
                                     std::vector<PixelFormat>& out) const {
  if (failEnumZBuffers) return kDDErrUnsupported;
  for (const D3DDeviceDesc& d : devices) {
    if (d.deviceId != deviceId) continue;
    // The same depth formats apply to every listed device; the id only has to be known.
    out = zBufferFormats;
    return kDDOk;
  }
  return kDDErrInvalidParams;
}

int32_t Direct3D::CreateDevice(const std::string& deviceId, const SurfaceRef& target,
                               std::shared_ptr<Direct3DDevice>& out) {
  // The null test must stay ahead of IsLost, which is called through target.
  if (failCreateDevice || target == nullptr || target->IsLost() != kDDOk)
    return kDDErrInvalidParams;
  bool listed = false;
  for (const D3DDeviceDesc& d : devices) listed = listed || d.deviceId == deviceId;
  if (!listed) return kDDErrInvalidParams;
  SurfaceDesc desc;
  target->GetSurfaceDesc(desc);
  if ((desc.caps & kDDSCaps3DDevice) == 0) return kDDErrInvalidParams;
  const bool video = (desc.caps & kDDSCapsVideoMemory) != 0;
  // The hardware device needs a target in video memory and any other device needs one outside it;
  // a mismatch either way is refused.
  if ((deviceId == kHALDeviceId) != video) return kDDErrInvalidParams;
  // Written only once all checks have passed, so a failed call leaves the caller's device as it
  // was. The device shares ownership of the target.
  out = std::make_shared<Direct3DDevice>(deviceId, target, textureFormats);
  return kDDOk;
}

}  // namespace tw::platform
