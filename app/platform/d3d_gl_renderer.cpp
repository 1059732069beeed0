// The device's renderer: OpenGL 1.x fixed function on Mesa's off-screen
// context. Each draw first makes sure the GL colour and depth buffers hold
// what the target surface and its z-buffer hold (they are uploaded only
// when they changed since the last write-back), sets the GL state from the
// device's state, draws, and writes the pixels and depth values back. So a
// blit or clear between two draws is kept, and the surfaces always hold the
// picture.
//
// States with no GL counterpart are ignored: ANTIALIAS, the specular
// colour (SPECULARENABLE, the SPECULAR texture argument: the diffuse colour
// stands in), stages beyond the second, and the texture-stage states other
// than the colour and alpha operations, their arguments and the filters.
//
// Mesa's library (and the LLVM behind it) is loaded only when a device
// first draws: the program links no GL, and reaches every entry point it
// calls through a table bound with dlsym.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d_math.h"
#include "platform/direct3d.h"

namespace tw::platform {
namespace {

// Every entry point the renderer calls, by its name without the prefix.
#define TW_OSMESA_CALLS(X) X(CreateContextExt) X(DestroyContext) X(MakeCurrent)
// A name added here becomes both a table member and a required symbol: Bind refuses a library that
// lacks it.
#define TW_GL_CALLS(X)                                                                        \
  X(ActiveTexture) X(AlphaFunc) X(Begin) X(BindTexture) X(BlendFunc) X(Color4ub) X(ColorMask) \
  X(CullFace) X(DeleteTextures) X(DepthFunc) X(DepthMask) X(DepthRange) X(Disable)            \
  X(DrawPixels) X(Enable) X(End) X(FrontFace) X(GenTextures) X(LightModelfv) X(Lightf)        \
  X(Lightfv) X(LoadIdentity) X(LoadMatrixf) X(Materialf) X(Materialfv) X(MatrixMode)          \
  X(MultiTexCoord2f) X(Normal3f) X(Ortho) X(PixelStorei) X(RasterPos2f) X(ReadPixels)         \
  X(Scissor) X(ShadeModel) X(TexEnvf) X(TexEnvfv) X(TexEnvi) X(TexImage2D) X(TexParameteri)   \
  X(Vertex3f) X(Vertex4f) X(Viewport)

// One pointer per listed name. decltype takes the type from the GL header without using the
// function itself, so calls are type-checked and yet nothing has to be linked.
struct GLCalls {
#define TW_OSMESA_MEMBER(name) decltype(&::OSMesa##name) name = nullptr;
#define TW_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
  TW_OSMESA_CALLS(TW_OSMESA_MEMBER)
  TW_GL_CALLS(TW_GL_MEMBER)
#undef TW_OSMESA_MEMBER
#undef TW_GL_MEMBER
};

// The library's file, and the tables of the files loaded so far (kept
// for the life of the process, never destroyed: contexts made from one
// may outlive a change of name, and renderers the end of main).
struct GLLibraries {
  // Guards both the name and the map.
  std::mutex lock;
  std::string name = "libOSMesa.so.8";
  std::map<std::string, const GLCalls*> loaded;  // nullptr: could not be loaded
};
GLLibraries& Libraries() {
  static GLLibraries* libs = new GLLibraries;
  return *libs;
}

// Expands the two lists again to look up each symbol. One missing symbol makes the whole table
// useless, so the table and the library handle are both released. On success the handle is not
// kept, and the library stays loaded.
const GLCalls* Bind(const std::string& file) {
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return nullptr;
  auto* calls = new GLCalls;
  bool all = true;
#define TW_OSMESA_BIND(name)                                                         \
  calls->name = reinterpret_cast<decltype(calls->name)>(dlsym(lib, "OSMesa" #name)); \
  all = all && calls->name != nullptr;
#define TW_GL_BIND(name)                                                         \
  calls->name = reinterpret_cast<decltype(calls->name)>(dlsym(lib, "gl" #name)); \
  all = all && calls->name != nullptr;
  TW_OSMESA_CALLS(TW_OSMESA_BIND)
  TW_GL_CALLS(TW_GL_BIND)
#undef TW_OSMESA_BIND
#undef TW_GL_BIND
  if (!all) {
    delete calls;
    dlclose(lib);
    return nullptr;
  }
  return calls;
}

// The entry points of the named library, loaded at the first call for
// that name; nullptr when it cannot be loaded or lacks one of them.
const GLCalls* LoadGL() {
  GLLibraries& libs = Libraries();
  // Held across Bind as well, so two threads asking at once cannot load the same library twice.
  std::lock_guard<std::mutex> hold(libs.lock);
  const auto it = libs.loaded.find(libs.name);
  if (it != libs.loaded.end()) return it->second;
  const GLCalls* calls = Bind(libs.name);
  // A failure is stored too, as nullptr, so a name that could not be loaded is not tried again.
  libs.loaded.emplace(libs.name, calls);
  return calls;
}

// Shift and width of a channel mask.
struct Channel {
  int shift = 0;
  uint32_t max = 0;
};
// For a 565 red mask, 0xF800, this gives shift 11 and max 31. An empty mask must return before the
// loop, which would find no set bit to stop at. The mask has to be one unbroken run of bits,
// because max serves both as the value mask and as the channel's highest value.
Channel ChannelOf(uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1u) == 0) ++c.shift;
  c.max = mask >> c.shift;
  return c;
}

// Converts between a surface's pixels and 0xAARRGGBB.
struct PixelCodec {
  // The byte count rounds up, so 15 and 16 bits both give 2. The direct flag marks 32-bit formats
  // whose colour bytes already sit where 0xAARRGGBB has them, so rows can be copied without
  // converting each pixel; whether there is an alpha channel is tested separately.
  explicit PixelCodec(const PixelFormat& f)
      : r(ChannelOf(f.red)), g(ChannelOf(f.green)), b(ChannelOf(f.blue)), a(ChannelOf(f.alpha)),
        bytes((f.bits + 7) / 8),
        direct(f.bits == 32 && f.red == 0xFF0000 && f.green == 0xFF00 && f.blue == 0xFF) {}
  // Scales to 0..255 with rounding: the 5-bit value 16 becomes (16 * 255 + 15) / 31 = 132. A
  // channel the format lacks gives 0.
  static uint32_t Widen(uint32_t v, const Channel& c) {
    return c.max == 0 ? 0 : (v * 255 + c.max / 2) / c.max;
  }
  // The inverse, also rounded: 132 goes back to (132 * 31 + 127) / 255 = 16, so that value
  // survives the trip through GL.
  static uint32_t Narrow(uint32_t v8, const Channel& c) {
    return c.max == 0 ? 0 : (v8 * c.max + 127) / 255;
  }
  uint32_t ToArgb(uint32_t p) const {
    // A format without alpha bits reads as opaque.
    const uint32_t al = a.max == 0 ? 255 : Widen((p >> a.shift) & a.max, a);
    return al << 24 | Widen((p >> r.shift) & r.max, r) << 16 | Widen((p >> g.shift) & g.max, g) << 8 |
           Widen((p >> b.shift) & b.max, b);
  }
  uint32_t FromArgb(uint32_t c) const {
    return Narrow((c >> 16) & 0xFF, r) << r.shift | Narrow((c >> 8) & 0xFF, g) << g.shift |
           Narrow(c & 0xFF, b) << b.shift | Narrow(c >> 24, a) << a.shift;
  }
  Channel r, g, b, a;
  int bytes;
  bool direct;
};

// A code outside the table falls back to GL_ONE.
GLenum BlendOf(uint32_t d3d) {
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// Codes 1 to 8 follow the order of GL's consecutive constants from GL_NEVER to GL_ALWAYS, so 4
// becomes GL_NEVER + 3, which is GL_LEQUAL.
GLenum CompareOf(uint32_t d3d) { return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS; }

// The low four bits of the argument select the source. The first stage has no stage before it, so
// the current colour there is the vertex colour.
GLenum SourceOf(uint32_t arg, bool firstStage) {
  switch (arg & 0xF) {
    case kD3DTATexture: return GL_TEXTURE;
    case kD3DTATFactor: return GL_CONSTANT;
    case kD3DTACurrent: return firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    default: return GL_PRIMARY_COLOR;  // diffuse; specular has no match
  }
}

// A surface's GL texture with the raw rows and key it was made from.
struct TextureEntry {
  // 0 until the first upload, which makes TextureOf treat a new entry as changed.
  GLuint name = 0;
  int32_t width = 0, height = 0;
  PixelFormat format;
  bool keyed = false;
  uint32_t low = 0, high = 0;
  std::vector<uint8_t> raw;
  uint64_t lastScene = 0;
};

// Scenes a texture may go unused before its GL copy is dropped.
constexpr uint64_t kTextureIdleScenes = 300;

// Owns one off-screen context and remembers the bytes last exchanged with the surfaces. BeginScene
// has to succeed first: it creates the context and sizes the buffer, and without both MakeCurrent
// fails and Draw does nothing. Within Draw, SetState leaves texturing_ for Submit and
// depthWritten_ for SyncOut, so their order matters.
class GLRenderer final : public D3DRenderer {
 public:
  int32_t Ready() override {
    // The table is fetched once and then kept. After a failure the next call asks again, which can
    // succeed if another library name has been set meanwhile.
    if (gl_ == nullptr) gl_ = LoadGL();
    return gl_ != nullptr ? kD3DOk : kD3DErrGeneric;
  }

  ~GLRenderer() override {
    // Textures belong to the context, so it is made current before they are deleted and is
    // destroyed last. gl_ is set whenever ctx_ is, so one test covers both.
    if (ctx_ != nullptr) {
      MakeCurrent();
      for (auto& [k, t] : textures_) gl_->DeleteTextures(1, &t.name);
      if (white_ != 0) gl_->DeleteTextures(1, &white_);
      gl_->DestroyContext(ctx_);
    }
  }

  bool BeginScene(Direct3DDevice& device) override {
    SurfaceDesc d;
    // The target is checked before the library is loaded, so an unsuitable one costs nothing more
    // than the checks.
    if (device.Target() == nullptr || device.Target()->GetSurfaceDesc(d) != kDDOk) return false;
    if (d.format.bits != 16 && d.format.bits != 32) return false;
    if (d.width <= 0 || d.height <= 0 || d.width > 8192 || d.height > 8192) return false;
    if (Ready() != kD3DOk) return false;
    if (ctx_ == nullptr) {
      // Asks for 24 depth bits, more than the 16-bit z-buffers hold, with no stencil or
      // accumulation buffer and no context to share with.
      ctx_ = gl_->CreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
      if (ctx_ == nullptr) return false;
    }
    // Bytes captured at the old size no longer describe the GL buffers. Clearing them makes
    // MatchesRaw fail, so the next draw uploads colour and depth again.
    if (d.width != width_ || d.height != height_) {
      width_ = d.width, height_ = d.height;
      buffer_.assign(static_cast<size_t>(width_) * height_, 0);
      rawColour_.clear();
      rawDepth_.clear();
    }
    return MakeCurrent();
  }

  // Drops the GL copies of textures left unused for a while (their
  // surfaces may be gone).
  void EndScene(Direct3DDevice&) override {
    ++scene_;
    if (!MakeCurrent()) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
      // A texture last used in scene 10 is dropped when the count reaches 311, as 311 - 10 exceeds
      // 300. If its surface is used again later, TextureOf simply uploads it anew.
      if (scene_ - it->second.lastScene > kTextureIdleScenes) {
        gl_->DeleteTextures(1, &it->second.name);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // If the target cannot be read in, the draw is skipped and nothing is written back. A z-buffer
  // that cannot be used counts as none, and the draw goes on without a depth test.
  void Draw(Direct3DDevice& device, int32_t type, int32_t vertexFormat, const void* vertices,
            int32_t vertexCount, const int16_t* indices, int32_t indexCount) override {
    if (!MakeCurrent()) return;
    DrawSurface& target = *device.Target();
    DrawSurface* z = UsableDepth(device.ZBuffer());
    if (!SyncIn(target, z)) return;
    SetState(device, vertexFormat, z != nullptr);
    Submit(type, vertexFormat, vertices, vertexCount, indices, indexCount);
    SyncOut(target, z);
  }

  // Draws with plain GL on this context (the benchmark's peer).
  OSMesaContext Context() const { return ctx_; }

 private:
  // Reorders 0xAARRGGBB into GL's red, green, blue, alpha: 0x80FF0000 becomes 255, 0, 0, 128.
  void Colour4(uint32_t c) const {
    gl_->Color4ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8),
                  static_cast<GLubyte>(c), static_cast<GLubyte>(c >> 24));
  }

  void ColourValue(GLenum light, GLenum what, const D3DCOLORVALUE& c) const {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    gl_->Lightfv(light, what, v);
  }

  // Mesa draws straight into buffer_, so the context must be bound again after that vector is
  // reallocated. It is also bound before each piece of GL work because another renderer may have
  // made its own context current on this thread.
  bool MakeCurrent() {
    if (ctx_ == nullptr || buffer_.empty()) return false;
    return gl_->MakeCurrent(ctx_, buffer_.data(), GL_UNSIGNED_BYTE, width_, height_) == GL_TRUE;
  }

  // The surface's rows, bottom row first, as 0xAARRGGBB.
  bool ReadSurface(DrawSurface& s, std::vector<uint32_t>& out) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (s.Lock(mem, pitch) != kDDOk) return false;
    SurfaceDesc d;
    s.GetSurfaceDesc(d);
    const PixelCodec codec(d.format);
    out.resize(static_cast<size_t>(width_) * height_);
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = mem + static_cast<size_t>(y) * pitch;
      // GL counts rows from the bottom: at height 480, surface row 0 lands in row 479 of the
      // output.
      uint32_t* dst = out.data() + static_cast<size_t>(height_ - 1 - y) * width_;
      if (codec.direct) {
        std::memcpy(dst, row, static_cast<size_t>(width_) * 4);
        // The unused byte of a format without alpha may hold anything, so it is forced to 255 to
        // match what ToArgb gives such formats.
        if (codec.a.max == 0)
          for (int32_t x = 0; x < width_; ++x) dst[x] |= 0xFF000000u;
      } else {
        for (int32_t x = 0; x < width_; ++x) {
          uint32_t p = 0;
          // Copies just the pixel's own bytes into the low end of p, which relies on a
          // little-endian host. The zero start keeps the upper bytes clear.
          std::memcpy(&p, row + static_cast<size_t>(x) * codec.bytes, codec.bytes);
          dst[x] = codec.ToArgb(p);
        }
      }
    }
    s.Unlock();
    return true;
  }

  // Writes the rows (bottom row first) into the surface and keeps the
  // surface's bytes in raw, row by row while they are in cache.
  bool WriteSurface(DrawSurface& s, const std::vector<uint32_t>& in, std::vector<uint8_t>& raw) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (s.Lock(mem, pitch) != kDDOk) {
      // With no captured bytes the next SyncIn sees the surface as changed and uploads it.
      raw.clear();
      return false;
    }
    SurfaceDesc d;
    s.GetSurfaceDesc(d);
    const PixelCodec codec(d.format);
    const size_t rowBytes = static_cast<size_t>(width_) * codec.bytes;
    raw.resize(rowBytes * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* row = mem + static_cast<size_t>(y) * pitch;
      const uint32_t* src = in.data() + static_cast<size_t>(height_ - 1 - y) * width_;
      if (codec.direct && codec.a.max != 0) {
        std::memcpy(row, src, rowBytes);
      } else if (codec.direct) {
        // No alpha channel: its byte stays 0.
        uint32_t* px = reinterpret_cast<uint32_t*>(row);
        for (int32_t x = 0; x < width_; ++x) px[x] = src[x] & 0xFFFFFFu;
      } else {
        for (int32_t x = 0; x < width_; ++x) {
          const uint32_t p = codec.FromArgb(src[x]);
          std::memcpy(row + static_cast<size_t>(x) * codec.bytes, &p, codec.bytes);
        }
      }
      // Captured from the surface after conversion, not from the GL pixels: narrowing to 16 bits
      // loses detail, and the later comparison has to match what the surface really holds.
      std::memcpy(raw.data() + y * rowBytes, row, rowBytes);
    }
    s.Unlock();
    return true;
  }

  // The z-buffer's values, bottom row first, as 16-bit depths.
  bool ReadDepth(DrawSurface& z, std::vector<uint16_t>& out) {
    SurfaceDesc d;
    z.GetSurfaceDesc(d);
    // The z-buffer may be larger than the target; only its top left width_ by height_ part is
    // exchanged.
    if (d.width < width_ || d.height < height_ || d.format.bits != 16) return false;
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (z.Lock(mem, pitch) != kDDOk) return false;
    out.resize(static_cast<size_t>(width_) * height_);
    for (int32_t y = 0; y < height_; ++y)
      std::memcpy(out.data() + static_cast<size_t>(height_ - 1 - y) * width_,
                  mem + static_cast<size_t>(y) * pitch, static_cast<size_t>(width_) * 2);
    z.Unlock();
    return true;
  }

  // Writes 32-bit GL depths (bottom row first) as their top 16 bits, and
  // keeps the z-buffer's bytes in raw.
  bool WriteDepth(DrawSurface& z, const std::vector<uint32_t>& in, std::vector<uint8_t>& raw) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    // As with colour, a failed lock discards the captured bytes so that the next draw uploads the
    // depths again.
    if (z.Lock(mem, pitch) != kDDOk) {
      raw.clear();
      return false;
    }
    const size_t rowBytes = DepthRowBytes();
    raw.resize(rowBytes * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y) {
      uint16_t* row = reinterpret_cast<uint16_t*>(mem + static_cast<size_t>(y) * pitch);
      const uint32_t* src = in.data() + static_cast<size_t>(height_ - 1 - y) * width_;
      // Keeps the top half of each depth: 0x80000000 is stored as 0x8000.
      for (int32_t x = 0; x < width_; ++x) row[x] = static_cast<uint16_t>(src[x] >> 16);
      std::memcpy(raw.data() + y * rowBytes, row, rowBytes);
    }
    z.Unlock();
    return true;
  }

  // DrawPixels sends its pixels through the same pipeline as drawn shapes, so the scissor,
  // blending, alpha test or texturing left by the last draw would alter the upload. SetState sets
  // up whatever the draw itself needs afterwards.
  void ResetForTransfer() {
    gl_->Viewport(0, 0, width_, height_);
    gl_->Disable(GL_SCISSOR_TEST);
    gl_->Disable(GL_BLEND);
    gl_->Disable(GL_ALPHA_TEST);
    gl_->Disable(GL_DITHER);
    gl_->Disable(GL_LIGHTING);
    gl_->Disable(GL_CULL_FACE);
    // Unit 0 comes last so that it is the active one afterwards.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
      gl_->ActiveTexture(unit);
      gl_->Disable(GL_TEXTURE_2D);
    }
    gl_->MatrixMode(GL_PROJECTION);
    gl_->LoadIdentity();
    gl_->MatrixMode(GL_MODELVIEW);
    gl_->LoadIdentity();
    // With both matrices at identity, (-1, -1) is the viewport's lower left corner, where the
    // bottom row of the staging data belongs.
    gl_->RasterPos2f(-1, -1);
    // Rows are packed without gaps. For 16-bit depths at width 5 a row is 10 bytes, and GL's
    // default alignment of 4 would look for the next one after 12.
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  // Whether the surface's rows still hold raw, as last captured.
  bool MatchesRaw(DrawSurface& s, const std::vector<uint8_t>& raw, size_t rowBytes) {
    // An empty copy or one of another size counts as changed, and so does a surface that cannot be
    // locked. The size test also keeps the comparison below inside the copy.
    if (raw.size() != rowBytes * static_cast<size_t>(height_)) return false;
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (s.Lock(mem, pitch) != kDDOk) return false;
    bool same = true;
    for (int32_t y = 0; same && y < height_; ++y)
      same = std::memcmp(mem + static_cast<size_t>(y) * pitch, raw.data() + y * rowBytes, rowBytes) == 0;
    s.Unlock();
    return same;
  }

  // Keeps the rows packed, without the padding the pitch may add, in the layout MatchesRaw
  // compares.
  void CaptureRaw(DrawSurface& s, std::vector<uint8_t>& raw, size_t rowBytes) {
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (s.Lock(mem, pitch) != kDDOk) {
      raw.clear();
      return;
    }
    raw.resize(rowBytes * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y)
      std::memcpy(raw.data() + y * rowBytes, mem + static_cast<size_t>(y) * pitch, rowBytes);
    s.Unlock();
  }

  // Has to agree with the row size WriteSurface uses, or the captured copy would never match and
  // every draw would upload the target again.
  size_t ColourRowBytes(DrawSurface& s) const {
    return static_cast<size_t>(width_) * static_cast<size_t>(s.BytesPerPixel());
  }
  size_t DepthRowBytes() const { return static_cast<size_t>(width_) * 2; }

  // A z-buffer the renderer can use: 16 bits, at least the target's size.
  DrawSurface* UsableDepth(DrawSurface* z) const {
    // A lost surface is treated like a missing one.
    if (z == nullptr || z->IsLost() != kDDOk) return nullptr;
    SurfaceDesc d;
    z->GetSurfaceDesc(d);
    return d.width >= width_ && d.height >= height_ && d.format.bits == 16 ? z : nullptr;
  }

  // Uploads what changed in the surfaces since the last write-back.
  bool SyncIn(DrawSurface& target, DrawSurface* z) {
    const bool colourChanged = !MatchesRaw(target, rawColour_, ColourRowBytes(target));
    const bool depthChanged = z != nullptr && !MatchesRaw(*z, rawDepth_, DepthRowBytes());
    if (!colourChanged && !depthChanged) return true;
    ResetForTransfer();
    if (colourChanged) {
      if (!ReadSurface(target, staging_)) return false;
      // With the depth test off, the upload cannot be rejected by old depths and GL leaves the
      // depth buffer alone.
      gl_->Disable(GL_DEPTH_TEST);
      gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      // This format and type read each 32-bit value as 0xAARRGGBB, the layout ReadSurface
      // produces.
      gl_->DrawPixels(width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, staging_.data());
      CaptureRaw(target, rawColour_, ColourRowBytes(target));
    }
    if (depthChanged && ReadDepth(*z, zstaging_)) {
      // GL writes no depth while the test is disabled, so it is switched on with a comparison that
      // passes everything. The colour mask keeps the picture from being overwritten meanwhile.
      gl_->Enable(GL_DEPTH_TEST);
      gl_->DepthFunc(GL_ALWAYS);
      gl_->DepthMask(GL_TRUE);
      gl_->ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      gl_->DrawPixels(width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, zstaging_.data());
      // Put back here because SetState does not touch the colour mask; left off, the draw would
      // produce no pixels.
      gl_->ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      CaptureRaw(*z, rawDepth_, DepthRowBytes());
    }
    return true;
  }

  void SyncOut(DrawSurface& target, DrawSurface* z) {
    // Set again because SyncIn skips ResetForTransfer when neither surface has changed.
    gl_->PixelStorei(GL_PACK_ALIGNMENT, 1);
    staging_.resize(static_cast<size_t>(width_) * height_);
    gl_->ReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, staging_.data());
    WriteSurface(target, staging_, rawColour_);
    // A draw that writes no depth leaves the z-buffer and its captured bytes in agreement, so the
    // costly read back is skipped.
    if (z != nullptr && depthWritten_) {
      // Read as 32 bits (Mesa's quicker path), kept to the top 16.
      zwide_.resize(static_cast<size_t>(width_) * height_);
      gl_->ReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, zwide_.data());
      WriteDepth(*z, zwide_, rawDepth_);
    }
  }

  // A state the program never set yields the caller's fallback, so the default of each state
  // stands at the call that reads it. TSS does the same for texture stages.
  static uint32_t RS(const Direct3DDevice& d, int32_t state, uint32_t fallback) {
    const auto it = d.renderStates.find(state);
    return it == d.renderStates.end() ? fallback : it->second;
  }
  static uint32_t TSS(const Direct3DDevice& d, int32_t stage, int32_t type, uint32_t fallback) {
    const auto it = d.stageStates.find({stage, type});
    return it == d.stageStates.end() ? fallback : it->second;
  }

  // A single opaque white texel, made on first use, stands in for a missing or unusable texture.
  // Modulating with it leaves the other colour as it was.
  GLuint WhiteTexture() {
    if (white_ == 0) {
      const uint32_t px = 0xFFFFFFFFu;
      gl_->GenTextures(1, &white_);
      gl_->BindTexture(GL_TEXTURE_2D, white_);
      gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &px);
    }
    return white_;
  }

  // The surface as a GL texture, uploaded again when its pixels or key
  // changed; colour-keyed texels get alpha 0.
  GLuint TextureOf(DrawSurface* s, bool colourKey) {
    if (s == nullptr || s->IsLost() != kDDOk) return WhiteTexture();
    SurfaceDesc d;
    s->GetSurfaceDesc(d);
    if (d.width <= 0 || d.height <= 0 || d.width > 4096 || d.height > 4096 ||
        (d.format.bits != 16 && d.format.bits != 32 && d.format.bits != 24))
      return WhiteTexture();
    uint8_t* mem = nullptr;
    int32_t pitch = 0;
    if (s->Lock(mem, pitch) != kDDOk) return WhiteTexture();
    const PixelCodec codec(d.format);
    uint32_t low = 0, high = 0;
    // The key counts only when the device has keying enabled and the surface has a source key.
    const bool keyed = colourKey && s->GetColorKey(kDDCKeySrcBlt, low, high) == kDDOk;
    const size_t rowBytes = static_cast<size_t>(d.width) * codec.bytes;
    // Creates an entry on first use; its name of 0 then forces an upload.
    TextureEntry& t = textures_[s];
    t.lastScene = scene_;
    // The size, format, key and copy length are compared first, and the rows only if all of those
    // agree, stopping at the first difference. Checking the length before the rows keeps the
    // comparison inside the copy.
    bool same = t.name != 0 && t.width == d.width && t.height == d.height && t.format == d.format &&
                t.keyed == keyed && (!keyed || (t.low == low && t.high == high)) &&
                t.raw.size() == rowBytes * d.height;
    for (int32_t y = 0; same && y < d.height; ++y)
      same = std::memcmp(t.raw.data() + y * rowBytes, mem + static_cast<size_t>(y) * pitch, rowBytes) == 0;
    if (same) {
      s->Unlock();
      return t.name;
    }
    t.raw.resize(rowBytes * d.height);
    texels_.resize(static_cast<size_t>(d.width) * d.height);
    for (int32_t y = 0; y < d.height; ++y) {
      const uint8_t* row = mem + static_cast<size_t>(y) * pitch;
      std::memcpy(t.raw.data() + y * rowBytes, row, rowBytes);
      for (int32_t x = 0; x < d.width; ++x) {
        uint32_t p = 0;
        std::memcpy(&p, row + static_cast<size_t>(x) * codec.bytes, codec.bytes);
        uint32_t c = codec.ToArgb(p);
        // The key range is inclusive and is tested on the raw pixel, before conversion. With both
        // ends 0xF81F in a 565 surface, that pixel becomes 0x00FF00FF: its colour stays and its
        // alpha is 0, which the alpha test in SetState can reject.
        if (keyed && p >= low && p <= high) c &= 0x00FFFFFFu;
        // Rows stay top first here, unlike in ReadSurface, so that texture coordinate 0 names the
        // surface's top row as Direct3D has it.
        texels_[static_cast<size_t>(y) * d.width + x] = c;
      }
    }
    s->Unlock();
    if (t.name == 0) gl_->GenTextures(1, &t.name);
    gl_->BindTexture(GL_TEXTURE_2D, t.name);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, d.width, d.height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, texels_.data());
    t.width = d.width, t.height = d.height, t.format = d.format;
    t.keyed = keyed, t.low = low, t.high = high;
    return t.name;
  }

  // One texture stage as GL_COMBINE; false when the stage is off.
  bool SetStage(const Direct3DDevice& dev, int32_t stage, bool colourKey) {
    const bool first = stage == 0;
    // By default the first stage multiplies its texture by the vertex colour and takes alpha from
    // the texture, while later stages are off.
    const uint32_t cop = TSS(dev, stage, kD3DTSSColorOp, first ? kD3DTOPModulate : kD3DTOPDisable);
    uint32_t aop = TSS(dev, stage, kD3DTSSAlphaOp, first ? kD3DTOPSelectArg1 : kD3DTOPDisable);
    // The texture calls below act on the unit selected here, so this has to come first.
    gl_->ActiveTexture(GL_TEXTURE0 + stage);
    if (cop == kD3DTOPDisable) {
      gl_->Disable(GL_TEXTURE_2D);
      return false;
    }
    // GL's combiner has no way to turn off alpha alone. Taking argument 2 passes the incoming
    // alpha on, as that argument defaults to the current colour.
    if (aop == kD3DTOPDisable) aop = kD3DTOPSelectArg2;
    const uint32_t carg1 = TSS(dev, stage, kD3DTSSColorArg1, kD3DTATexture);
    const uint32_t carg2 = TSS(dev, stage, kD3DTSSColorArg2, kD3DTACurrent);
    const uint32_t aarg1 = TSS(dev, stage, kD3DTSSAlphaArg1, kD3DTATexture);
    const uint32_t aarg2 = TSS(dev, stage, kD3DTSSAlphaArg2, kD3DTACurrent);
    // A stage that only passes the incoming colour on needs no texturing.
    auto passes = [&](uint32_t op, uint32_t a1, uint32_t a2) {
      // An operation other than the two selects is treated as if it used the texture, which makes
      // the answer no. In the first stage the diffuse colour is the incoming colour, so it counts
      // as passing too.
      const uint32_t a = op == kD3DTOPSelectArg1 ? a1 : op == kD3DTOPSelectArg2 ? a2 : kD3DTATexture;
      return (a & 0xF) == kD3DTACurrent || (first && (a & 0xF) == kD3DTADiffuse);
    };
    if (passes(cop, carg1, carg2) && passes(aop, aarg1, aarg2)) {
      gl_->Disable(GL_TEXTURE_2D);
      return false;
    }
    gl_->Enable(GL_TEXTURE_2D);
    gl_->BindTexture(GL_TEXTURE_2D, TextureOf(dev.TextureSurface(stage), colourKey));
    // Filter codes from linear upwards all become GL_LINEAR.
    const bool magLinear = TSS(dev, stage, kD3DTSSMagFilter, kD3DFilterPoint) >= kD3DFilterLinear;
    const bool minLinear = TSS(dev, stage, kD3DTSSMinFilter, kD3DFilterPoint) >= kD3DFilterLinear;
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    // Must be set for a new texture: GL's default minification filter expects mipmaps, and since
    // only level 0 is uploaded the texture would count as incomplete.
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minLinear ? GL_LINEAR : GL_NEAREST);
    gl_->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // One constant colour serves all stages, split from 0xAARRGGBB into floats of 0 to 1.
    const uint32_t factor = RS(dev, kD3DRSTextureFactor, 0xFFFFFFFFu);
    const GLfloat fc[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                           (factor & 0xFF) / 255.0f, (factor >> 24) / 255.0f};
    gl_->TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, fc);
    Combine(cop, SourceOf(carg1, first), SourceOf(carg2, first), false);
    Combine(aop, SourceOf(aarg1, first), SourceOf(aarg2, first), true);
    return true;
  }

  // Sets up the colour or the alpha half of the active unit's combiner. Combiner settings persist
  // between draws, so every source, operand and scale is written each time, even those the chosen
  // mode does not read.
  void Combine(uint32_t op, GLenum a1, GLenum a2, bool alpha) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
    const GLenum src1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
    const GLenum src2 = alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    if (!alpha) {
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
      // The third source is read only by GL_INTERPOLATE, where it is the blend weight. The blend
      // operations weight by an alpha value, so alpha is used here even for colour.
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    } else {
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
      gl_->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
    }
    GLenum mode = GL_MODULATE;
    float s = 1;
    GLenum third = GL_PRIMARY_COLOR;
    switch (op) {
      case kD3DTOPSelectArg1: mode = GL_REPLACE; break;
      // GL_REPLACE reads only source 0, so the second argument is moved there.
      case kD3DTOPSelectArg2: mode = GL_REPLACE, a1 = a2; break;
      case kD3DTOPModulate2X: s = 2; break;
      case kD3DTOPModulate4X: s = 4; break;
      case kD3DTOPAdd: mode = GL_ADD; break;
      case kD3DTOPAddSigned: mode = GL_ADD_SIGNED; break;
      case kD3DTOPAddSigned2X: mode = GL_ADD_SIGNED, s = 2; break;
      case kD3DTOPSubtract: mode = GL_SUBTRACT; break;
      // Interpolation gives a1 * w + a2 * (1 - w): with a1 = 1, a2 = 0 and a weight of 0.25 the
      // result is 0.25. The three blend cases differ only in where the weight comes from.
      case kD3DTOPBlendDiffuseAlpha: mode = GL_INTERPOLATE, third = GL_PRIMARY_COLOR; break;
      case kD3DTOPBlendTextureAlpha: mode = GL_INTERPOLATE, third = GL_TEXTURE; break;
      case kD3DTOPBlendFactorAlpha: mode = GL_INTERPOLATE, third = GL_CONSTANT; break;
      // Plain modulation and any operation not listed keep GL_MODULATE with scale 1.
      default: break;
    }
    gl_->TexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    gl_->TexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(a1));
    gl_->TexEnvi(GL_TEXTURE_ENV, src1, static_cast<GLint>(a2));
    gl_->TexEnvi(GL_TEXTURE_ENV, src2, static_cast<GLint>(third));
    gl_->TexEnvf(GL_TEXTURE_ENV, scale, s);
  }

  void SetLights(const Direct3DDevice& dev) {
    const D3DMATRIX view = dev.Transform(kD3DTransformView);
    gl_->MatrixMode(GL_MODELVIEW);
    // GL transforms a light's position by the modelview matrix in force when it is set, so the
    // view matrix alone is loaded here; SetState loads world times view afterwards. Direct3D's
    // row-vector matrices have the same memory layout as GL's column-vector ones, so no transpose
    // is needed.
    gl_->LoadMatrixf(&view._11);
    int n = 0;
    for (const auto& [index, on] : dev.lightEnables) {
      // GL promises at least eight lights, and enabled lights beyond that are skipped. The rest
      // are packed into consecutive slots: indices 2 and 5 become GL_LIGHT0 and GL_LIGHT1. An
      // enabled index with no light defined takes no slot.
      if (!on || n >= 8) continue;
      const auto it = dev.lights.find(index);
      if (it == dev.lights.end()) continue;
      const D3DLIGHT7& l = it->second;
      const GLenum gl = GL_LIGHT0 + n++;
      gl_->Enable(gl);
      ColourValue(gl, GL_DIFFUSE, l.dcvDiffuse);
      ColourValue(gl, GL_SPECULAR, l.dcvSpecular);
      ColourValue(gl, GL_AMBIENT, l.dcvAmbient);
      // A directional light. GL wants the vector towards the light, with a fourth component of 0,
      // so the direction of travel is negated.
      if (l.dltType == 3) {
        const GLfloat p[4] = {-l.dvDirection.x, -l.dvDirection.y, -l.dvDirection.z, 0};
        gl_->Lightfv(gl, GL_POSITION, p);
        // A cutoff of 180 means no cone. It is set explicitly, as are the attenuations, because
        // the slot may have held a spotlight or a fading light in an earlier draw.
        gl_->Lightf(gl, GL_SPOT_CUTOFF, 180);
        gl_->Lightf(gl, GL_CONSTANT_ATTENUATION, 1);
        gl_->Lightf(gl, GL_LINEAR_ATTENUATION, 0);
        gl_->Lightf(gl, GL_QUADRATIC_ATTENUATION, 0);
        continue;
      }
      const GLfloat p[4] = {l.dvPosition.x, l.dvPosition.y, l.dvPosition.z, 1};
      gl_->Lightfv(gl, GL_POSITION, p);
      // Three zero factors would make GL divide by zero; a constant factor of 1 leaves the light
      // at full strength at any distance.
      const bool none = l.dvAttenuation0 == 0 && l.dvAttenuation1 == 0 && l.dvAttenuation2 == 0;
      gl_->Lightf(gl, GL_CONSTANT_ATTENUATION, none ? 1 : l.dvAttenuation0);
      gl_->Lightf(gl, GL_LINEAR_ATTENUATION, l.dvAttenuation1);
      gl_->Lightf(gl, GL_QUADRATIC_ATTENUATION, l.dvAttenuation2);
      if (l.dltType == 2) {
        const GLfloat dir[3] = {l.dvDirection.x, l.dvDirection.y, l.dvDirection.z};
        gl_->Lightfv(gl, GL_SPOT_DIRECTION, dir);
        // Phi is the full cone angle in radians, while GL wants half of it in degrees: 1.5708
        // becomes 45. Apart from the special value 180, GL accepts only 0 to 90.
        const float cutoff = std::clamp(l.dvPhi * 0.5f * 57.29578f, 0.0f, 90.0f);
        gl_->Lightf(gl, GL_SPOT_CUTOFF, cutoff);
        gl_->Lightf(gl, GL_SPOT_EXPONENT, std::clamp(l.dvFalloff, 0.0f, 128.0f));
      } else {
        gl_->Lightf(gl, GL_SPOT_CUTOFF, 180);
      }
    }
    // Switches off the slots an earlier draw may have left on.
    for (; n < 8; ++n) gl_->Disable(GL_LIGHT0 + n);
    const D3DMATERIAL7& m = dev.material;
    const GLfloat d[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
    const GLfloat a[4] = {m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a};
    const GLfloat s[4] = {m.specular.r, m.specular.g, m.specular.b, m.specular.a};
    const GLfloat e[4] = {m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a};
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
    gl_->Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
    // GL accepts shininess only from 0 to 128.
    gl_->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
    const uint32_t amb = RS(dev, kD3DRSAmbient, 0);
    const GLfloat ga[4] = {((amb >> 16) & 0xFF) / 255.0f, ((amb >> 8) & 0xFF) / 255.0f,
                           (amb & 0xFF) / 255.0f, (amb >> 24) / 255.0f};
    gl_->LightModelfv(GL_LIGHT_MODEL_AMBIENT, ga);
  }

  // Translates the device's whole state for each draw. The branches that disable something matter
  // as much as the others, because both the previous draw and ResetForTransfer leave settings
  // behind in the context.
  void SetState(const Direct3DDevice& dev, int32_t vertexFormat, bool hasZ) {
    const D3DVIEWPORT7& vp = dev.viewport;
    // Limited before the cast so that a huge unsigned value cannot turn negative.
    const int32_t vx = static_cast<int32_t>(std::min<uint32_t>(vp.dwX, 32767));
    const int32_t vy = static_cast<int32_t>(std::min<uint32_t>(vp.dwY, 32767));
    const int32_t vw = static_cast<int32_t>(std::min<uint32_t>(vp.dwWidth, 32767));
    const int32_t vh = static_cast<int32_t>(std::min<uint32_t>(vp.dwHeight, 32767));
    // Direct3D measures y from the top and GL from the bottom: on a target 480 high, a viewport at
    // y 10 with height 100 starts at 480 - 10 - 100 = 370.
    gl_->Viewport(vx, height_ - vy - vh, vw, vh);
    gl_->Enable(GL_SCISSOR_TEST);
    // The viewport alone does not stop everything at its edge, as wide points and lines may spill
    // over; the scissor does.
    gl_->Scissor(vx, height_ - vy - vh, vw, vh);
    const bool tl = vertexFormat == kD3DFVFTLVertex;
    if (tl) {
      gl_->DepthRange(0, 1);
      gl_->MatrixMode(GL_PROJECTION);
      gl_->LoadIdentity();
      // Maps screen coordinates straight to pixels, with y growing downwards. The near and far
      // values 0 and -1 turn sz into 2 * sz - 1, so 0 and 1 reach the two ends of GL's range and
      // the stored depth equals sz.
      gl_->Ortho(vx, vx + vw, vy + vh, vy, 0, -1);
      gl_->MatrixMode(GL_MODELVIEW);
      gl_->LoadIdentity();
    } else {
      gl_->DepthRange(std::clamp(vp.dvMinZ, 0.0f, 1.0f), std::clamp(vp.dvMaxZ, 0.0f, 1.0f));
      // Direct3D's clip depth runs 0..w, GL's -w..w.
      D3DMATRIX zfix;
      IdentityMatrix(zfix);
      // Gives z' = 2z - w: a depth of 0 becomes -w and a depth of w stays w.
      zfix._33 = 2, zfix._43 = -1;
      D3DMATRIX proj;
      MatrixMultiply(proj, dev.Transform(kD3DTransformProjection), zfix);
      gl_->MatrixMode(GL_PROJECTION);
      gl_->LoadMatrixf(&proj._11);
    }
    // Vertices already in screen space arrive with their final colours, so lighting is off for
    // them whatever the state says.
    const bool lighting = !tl && RS(dev, kD3DRSLighting, 1) != 0;
    if (lighting) {
      gl_->Enable(GL_LIGHTING);
      // A world matrix that scales also changes the length of the normals, and GL's lighting
      // formula needs unit length.
      gl_->Enable(GL_NORMALIZE);
      SetLights(dev);
    } else {
      gl_->Disable(GL_LIGHTING);
    }
    // Has to follow SetLights, which loads the view matrix alone into the same modelview matrix.
    if (!tl) {
      D3DMATRIX wv;
      MatrixMultiply(wv, dev.Transform(kD3DTransformWorld), dev.Transform(kD3DTransformView));
      gl_->MatrixMode(GL_MODELVIEW);
      gl_->LoadMatrixf(&wv._11);
    }
    gl_->ShadeModel(RS(dev, kD3DRSShadeMode, kD3DShadeGouraud) == kD3DShadeFlat ? GL_FLAT : GL_SMOOTH);
    const uint32_t cull = RS(dev, kD3DRSCullMode, kD3DCullCCW);
    // Both name the turn as it looks on the screen: culling
    // counter-clockwise triangles culls GL's counter-clockwise ones.
    gl_->FrontFace(GL_CW);
    if (cull == kD3DCullCCW || cull == kD3DCullCW) {
      gl_->Enable(GL_CULL_FACE);
      // Clockwise triangles were just declared front faces, so counter-clockwise ones are the back
      // faces.
      gl_->CullFace(cull == kD3DCullCCW ? GL_BACK : GL_FRONT);
    } else {
      gl_->Disable(GL_CULL_FACE);
    }
    // Remembered for SyncOut, which reads depths back only after a draw that could change them. GL
    // writes no depth while the test is off, hence the first state is part of the condition.
    depthWritten_ = hasZ && RS(dev, kD3DRSZEnable, 1) != 0 && RS(dev, kD3DRSZWriteEnable, 1) != 0;
    if (hasZ && RS(dev, kD3DRSZEnable, 1) != 0) {
      gl_->Enable(GL_DEPTH_TEST);
      // The fallback 4 is less-or-equal.
      gl_->DepthFunc(CompareOf(RS(dev, kD3DRSZFunc, 4)));
      gl_->DepthMask(depthWritten_ ? GL_TRUE : GL_FALSE);
    } else {
      gl_->Disable(GL_DEPTH_TEST);
    }
    if (RS(dev, kD3DRSAlphaBlendEnable, 0) != 0) {
      gl_->Enable(GL_BLEND);
      gl_->BlendFunc(BlendOf(RS(dev, kD3DRSSrcBlend, kD3DBlendOne)),
                  BlendOf(RS(dev, kD3DRSDestBlend, kD3DBlendZero)));
    } else {
      gl_->Disable(GL_BLEND);
    }
    const bool colourKey = RS(dev, kD3DRSColorKeyEnable, 0) != 0;
    if (RS(dev, kD3DRSAlphaTestEnable, 0) != 0) {
      gl_->Enable(GL_ALPHA_TEST);
      gl_->AlphaFunc(CompareOf(RS(dev, kD3DRSAlphaFunc, 8)),
                  (RS(dev, kD3DRSAlphaRef, 0) & 0xFF) / 255.0f);
    } else if (colourKey) {
      gl_->Enable(GL_ALPHA_TEST);
      gl_->AlphaFunc(GL_GREATER, 0);
    } else {
      gl_->Disable(GL_ALPHA_TEST);
    }
    if (RS(dev, kD3DRSDitherEnable, 0) != 0) gl_->Enable(GL_DITHER);
    else gl_->Disable(GL_DITHER);
    // A disabled stage ends the chain; one that passes its input on does
    // not.
    texturing_ = SetStage(dev, 0, colourKey);
    if (TSS(dev, 0, kD3DTSSColorOp, kD3DTOPModulate) != kD3DTOPDisable) {
      // SetStage stands first in the expression so that it always runs; the other way round, a
      // textured first stage would leave the second unit with settings from an earlier draw.
      texturing_ = SetStage(dev, 1, colourKey) || texturing_;
    } else {
      gl_->ActiveTexture(GL_TEXTURE1);
      gl_->Disable(GL_TEXTURE_2D);
    }
  }

  static GLenum ModeOf(int32_t type) {
    switch (type) {
      case kD3DPTPointList: return GL_POINTS;
      case kD3DPTLineList: return GL_LINES;
      case kD3DPTLineStrip: return GL_LINE_STRIP;
      case kD3DPTTriangleList: return GL_TRIANGLES;
      case kD3DPTTriangleStrip: return GL_TRIANGLE_STRIP;
      default: return GL_TRIANGLE_FAN;
    }
  }

  // Both units get the same coordinate pair, since a vertex carries just one.
  void TexCoord(float tu, float tv) const {
    if (!texturing_) return;
    gl_->MultiTexCoord2f(GL_TEXTURE0, tu, tv);
    gl_->MultiTexCoord2f(GL_TEXTURE1, tu, tv);
  }

  // Sends the vertices one by one, in index order when there are indices and in array order
  // otherwise. The format selects the vertex structure, and any format other than the two named is
  // read as a screen-space vertex.
  void Submit(int32_t type, int32_t vertexFormat, const void* vertices, int32_t vertexCount,
              const int16_t* indices, int32_t indexCount) {
    const int32_t n = indices != nullptr ? indexCount : vertexCount;
    gl_->Begin(ModeOf(type));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = indices != nullptr ? indices[k] : k;
      if (vertexFormat == kD3DFVFVertex) {
        const D3DVERTEX& v = static_cast<const D3DVERTEX*>(vertices)[i];
        // This vertex type has no colour, so white is used when lighting is off. With lighting on,
        // GL takes its colours from the material.
        gl_->Color4ub(255, 255, 255, 255);
        gl_->Normal3f(v.nx, v.ny, v.nz);
        TexCoord(v.tu, v.tv);
        gl_->Vertex3f(v.x, v.y, v.z);
      } else if (vertexFormat == kD3DFVFLVertex) {
        const D3DLVERTEX& v = static_cast<const D3DLVERTEX*>(vertices)[i];
        Colour4(v.color);
        // There is no normal in this vertex type either; the zero vector replaces whichever one an
        // earlier vertex left in force.
        gl_->Normal3f(0, 0, 0);
        TexCoord(v.tu, v.tv);
        gl_->Vertex3f(v.x, v.y, v.z);
      } else {
        const D3DTLVERTEX& v = static_cast<const D3DTLVERTEX*>(vertices)[i];
        Colour4(v.color);
        TexCoord(v.tu, v.tv);
        // Recovers w so that GL interpolates textures in perspective. With rhw 0.5, w is 2 and sx
        // 100 is sent as 200, which GL's division by w brings back to 100. A zero, negative or
        // non-finite rhw counts as w = 1.
        const float w = v.rhw > 0 && std::isfinite(v.rhw) ? 1.0f / v.rhw : 1.0f;
        gl_->Vertex4f(v.sx * w, v.sy * w, v.sz * w, w);
      }
    }
    gl_->End();
  }

  const GLCalls* gl_ = nullptr;
  OSMesaContext ctx_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  // The colour memory GL draws into; resizing it requires MakeCurrent before the next GL call.
  std::vector<uint32_t> buffer_;
  // The surfaces' bytes as last uploaded or written back.
  std::vector<uint8_t> rawColour_, rawDepth_;
  // Scratch space, kept as members so that a draw can reuse the memory of the last one.
  std::vector<uint32_t> staging_, texels_;
  std::vector<uint16_t> zstaging_;
  std::vector<uint32_t> zwide_;
  bool texturing_ = false;
  bool depthWritten_ = false;
  // Keyed by address, without owning the surface. A new surface at an old address finds the old
  // entry, and the comparison in TextureOf decides whether its texels still match.
  std::map<const DrawSurface*, TextureEntry> textures_;
  GLuint white_ = 0;
  // Counts finished scenes and serves as the clock for texture age.
  uint64_t scene_ = 0;
};

}  // namespace

// Creating a renderer loads nothing; the library comes in with the first Ready or BeginScene that
// needs it.
std::unique_ptr<D3DRenderer> MakeGLRenderer() { return std::make_unique<GLRenderer>(); }

// Affects renderers that have not fetched their table yet. Those that have one keep it, and
// libraries loaded under earlier names stay loaded.
void SetGLLibraryName(std::string file) {
  GLLibraries& libs = Libraries();
  std::lock_guard<std::mutex> hold(libs.lock);
  libs.name = std::move(file);
}

}  // namespace tw::platform
