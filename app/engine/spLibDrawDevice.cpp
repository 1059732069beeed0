// The back buffers DG and DFG, their z-buffers and the Direct3D device
// with its report (texture bounds and formats, filtering, antialiasing,
// blending, the support lists), the texture size limit, and the copies
// between DG and DFG.
#include <string>

#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"

namespace tw::spLibDraw {
namespace {

constexpr int32_t kDescZBuffer = platform::kDDSDCaps | platform::kDDSDHeight |
                                 platform::kDDSDWidth | platform::kDDSDPixelFormat;  // 4103

// True only when all the given bits are set, not just some of them.
bool Has(uint32_t caps, uint32_t bits) { return (caps & bits) == bits; }

// Clears what an earlier device reported, so that a set-up without Direct3D, or one that fails
// halfway, does not show old results. DGInfo, the stored pixel formats and TextureLimit are not
// touched here.
void ResetReport(DrawGlobals& g) {
  g.D3DDeviceType = 0;
  g.NoZBuffer = g.NoDoubleZBuffer = g.TextureSquareOnly = false;
  g.TextureMinWidth = g.TextureMaxWidth = g.TextureMinHeight = g.TextureMaxHeight = 0;
  g.TextureNonLocalKB = 0;
  g.CapsDither = g.CapsAlphaCmp = false;
  g.FilterLevel = g.AntiAreasLevel = 0;
  g.CapsTextureOperate = g.CapsMultiTextureBlend = g.CapsGeometryProcessing = false;
  g.SupportList.clear();
  g.NonSupportList.clear();
  g.TextureFormatDG = g.TextureFormat8888 = g.TextureFormat4444 = g.TextureFormat1555 = false;
  g.ZBufferFormatFound = false;
}

// Device limits are unsigned; a value such as 0xFFFFFFFF is held at the largest int32_t instead of
// turning negative.
int32_t Bound(uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(v); }

}  // namespace

// Builds everything in order of dependence: DG, its description, the Direct3D object, the
// z-buffers, the capability report, the device, and then the texture formats. The settings come
// from DisplaySettings, which must be filled in before the call. Failures are recorded in
// Globals() and do not stop the sequence.
void CreateDG(bool SystemMemory) {
  EngineShared& s = Shared();
  DrawGlobals& g = Globals();
  const DisplaySettingsRec& d = g.DisplaySettings;
  const int32_t w = d.HalfSize ? NearestInt(d.Width * 0.5) : d.Width;
  const int32_t h = d.HalfSize ? NearestInt(d.Height * 0.5) : d.Height;
  // The depth is asked for only while it is still unknown, so a later call does not replace it
  // with the depth of a mode set since.
  if (g.DesktopBits == 0 && s.DDraw != nullptr) {
    platform::DisplayMode mode;
    if (s.DDraw->GetDisplayMode(mode) == platform::kDDOk) g.DesktopBits = mode.bits;
  }
  // Without HALGraphics system memory is forced, whatever the caller asked for.
  s.DG = CreateOffscreenDDS(w, h, d.HALGraphics ? SystemMemory : true,
                            d.Direct3DDevice ? platform::kDDSCaps3DDevice : 0);
  g.DGInfo = GetDDSInfo(s.DG);
  // This must come before FindZBufferFormat, which only ever sets ZBufferFormatFound and would
  // otherwise leave an earlier success standing.
  ResetReport(g);

  if (d.Direct3DDevice) {
    s.D3D.reset();
    if (s.DDraw != nullptr) s.DDraw->GetDirect3D(s.D3D);
    // The choice follows where DG really ended up, not what was requested, because
    // CreateOffscreenDDS may have fallen back to system memory. The hardware device is used with
    // video memory, the software one with system memory.
    const bool video = g.DGInfo.Memory != 0;
    const std::string& device = video ? kHALDevice : kRGBDevice;
    g.D3DDeviceType = video ? 2 : 1;
    if (d.AttachZBuffer) {
      FindZBufferFormat(device);
      s.DGZBuffer = CreateZBuffer(device, g.DGInfo);
      if (s.DGZBuffer == nullptr) {
        g.NoZBuffer = true;
      } else if (s.DG != nullptr) {
        // The z-buffer is attached before CreateDevice below, because the device takes its depth
        // buffer from the surface it is created on.
        s.DG->AddAttachedSurface(s.DGZBuffer);
      }
      if (d.DFGDoubleZBuffer) {
        s.DFGZBuffer = CreateZBuffer(device, g.DGInfo);
        if (s.DFGZBuffer == nullptr) {
          g.NoDoubleZBuffer = true;
        } else {
          s.DFG = CreateOffscreenDDS(w, h, !video, 0);
          // A DFG in another memory kind than DG (or none at all) cannot
          // share the z-buffer copies.
          if (s.DFG == nullptr || GetDDSInfo(s.DFG).Memory != g.DGInfo.Memory) {
            s.DFG.reset();
            s.DFGZBuffer.reset();
            g.NoDoubleZBuffer = true;
          }
        }
      }
    }
    // The report comes after the z-buffers because its support lines read NoZBuffer and
    // NoDoubleZBuffer. It needs only the Direct3D object, not the device.
    ReportDeviceCaps(device);
    s.D3DDevice.reset();
    if (s.D3D == nullptr || s.D3D->CreateDevice(device, s.DG, s.D3DDevice) != platform::kDDOk ||
        s.D3DDevice == nullptr) {
      // A device type of 0 marks that there is no device; DG stays usable for plain DirectDraw
      // blits.
      s.D3DDevice.reset();
      g.D3DDeviceType = 0;
    }
    // The formats are listed by the device itself, so this has to follow CreateDevice. The two
    // conditions after it withdraw 8888 again and must stay behind it; CreateDDS then turns to
    // 4444 or 1555 for alpha textures.
    FindTextureFormats();
    if (g.DesktopBits == 24 && g.DGInfo.PixelBits == 16 && !HasDisplayMode(w, h, 32))
      g.TextureFormat8888 = false;
    if (d.Disable32BitTexture) g.TextureFormat8888 = false;
  }

  if (s.DG != nullptr)
    s.DG->BltColorFill(nullptr, static_cast<uint32_t>(ToPixelColor(g.DGInfo.Format, g.BackColor)));
  // 0 stands for no limit. A device maximum of 1024 or more leaves it at 0, and so does a set-up
  // without Direct3D, where the maxima are themselves 0.
  g.TextureLimit = 0;
  if (g.TextureMaxWidth < 1024) g.TextureLimit = g.TextureMaxWidth;
  if (g.TextureMaxHeight < 1024) g.TextureLimit = g.TextureMaxHeight;
  // Counts every call, even one in which a creation failed, so that state kept from an earlier
  // set-up, such as ClientBorderState, can be recognised as old.
  ++g.InitCount;
}

DDS CreateZBuffer(const std::string& /*Device*/, const DDSInfo& Info) {
  const DrawGlobals& g = Globals();
  const auto& dd = Shared().DDraw;
  // No format was found when the device offers no suitable one or the query failed; the null
  // result is what makes CreateDG set NoZBuffer or NoDoubleZBuffer.
  if (!g.ZBufferFormatFound || dd == nullptr) return nullptr;
  platform::SurfaceDesc req;
  req.flags = kDescZBuffer;
  req.width = Info.Width;
  req.height = Info.Height;
  req.format = g.ZBufferFormat;
  // The z-buffer goes into the same kind of memory as the surface described by Info, and has its
  // size.
  req.caps = platform::kDDSCapsZBuffer |
             (Info.Memory != 0 ? platform::kDDSCapsVideoMemory : platform::kDDSCapsSystemMemory);
  DDS z;
  if (dd->CreateSurface(req, z) != platform::kDDOk) return nullptr;
  return z;
}

void FindZBufferFormat(const std::string& Device) {
  DrawGlobals& g = Globals();
  const auto& d3d = Shared().D3D;
  std::vector<platform::PixelFormat> formats;
  if (d3d == nullptr || d3d->EnumZBufferFormats(Device, formats) != platform::kDDOk) return;
  for (const platform::PixelFormat& f : formats) {
    // Comparing the flags for equality accepts only formats with nothing but depth, so one that
    // also carries stencil bits is passed over. The first 16-bit match wins.
    if (f.flags == platform::kDDPFZBuffer && f.bits == 16) {
      g.ZBufferFormat = f;
      g.ZBufferFormatFound = true;
      return;
    }
  }
}

void FindTextureFormats() {
  DrawGlobals& g = Globals();
  EngineShared& s = Shared();
  platform::SurfaceDesc desc;
  // DG's format is stored even when there is no device, since CreateDDS uses it as the default
  // format of textures.
  if (s.DG != nullptr && s.DG->GetSurfaceDesc(desc) == platform::kDDOk) g.DGPixelFormat = desc.format;
  std::vector<platform::PixelFormat> formats;
  if (s.D3DDevice == nullptr || s.D3DDevice->EnumTextureFormats(formats) != platform::kDDOk) return;
  const platform::PixelFormat& dg = g.DGPixelFormat;
  for (const platform::PixelFormat& f : formats) {
    // Entries without alpha only need DG's depth and colour masks. The alpha layouts below must
    // match exactly, because CreateDDS requests them with these same masks.
    if (f.flags == 64 && f.bits == dg.bits && f.red == dg.red && f.green == dg.green &&
        f.blue == dg.blue)
      g.TextureFormatDG = true;
    if (f.flags != 65) continue;
    if (f.bits == 32 && f.alpha == 0xFF000000u && f.red == 0xFF0000 && f.green == 0xFF00 &&
        f.blue == 0xFF)
      g.TextureFormat8888 = true;
    if (f.bits == 16 && f.alpha == 0xF000 && f.red == 0xF00 && f.green == 0xF0 && f.blue == 0xF)
      g.TextureFormat4444 = true;
    if (f.bits == 16 && f.alpha == 0x8000 && f.red == 0x7C00 && f.green == 0x3E0 && f.blue == 0x1F)
      g.TextureFormat1555 = true;
  }
}

void ReportDeviceCaps(const std::string& Device) {
  DrawGlobals& g = Globals();
  // These defaults stay in force when the devices cannot be listed or none has the wanted id; the
  // error text in both lists then stays too.
  g.TextureMinWidth = g.TextureMinHeight = 32;
  g.TextureMaxWidth = g.TextureMaxHeight = 1024;
  g.TextureSquareOnly = false;
  g.SupportList = g.NonSupportList = u"GetDevicesEnum Error";
  g.FilterLevel = g.AntiAreasLevel = 0;

  const auto& d3d = Shared().D3D;
  std::vector<platform::D3DDeviceDesc> devices;
  if (d3d == nullptr || d3d->EnumDevices(devices) != platform::kDDOk) return;
  std::u16string support, nonSupport;
  for (const platform::D3DDeviceDesc& d : devices) {
    if (d.deviceId != Device) continue;
    const platform::D3DPrimCaps& t = d.triCaps;
    g.TextureMinWidth = Bound(d.minTextureWidth);
    g.TextureMaxWidth = Bound(d.maxTextureWidth);
    g.TextureMinHeight = Bound(d.minTextureHeight);
    g.TextureMaxHeight = Bound(d.maxTextureHeight);
    // A device that limits the aspect ratio to between 1 and 511 is treated as square-only, so a
    // limit of 8 counts and 0, meaning none given, does not.
    g.TextureSquareOnly = Has(t.textureCaps, 0x20) ||
                          (d.maxTextureAspectRatio > 0 && d.maxTextureAspectRatio < 512);
    if (Has(d.devCaps, platform::kD3DDevCapsTextureNonLocalVidMem))
      g.TextureNonLocalKB = GetTotalVideoMemoryKB(platform::kDDSCapsNonLocalVidMem);
    g.CapsDither = Has(t.rasterCaps, 0x1);
    g.CapsAlphaCmp = Has(t.alphaCmpCaps, 0x40);
    const bool manyLights = d.maxActiveLights > 3;  // the top bit: no limit
    g.CapsGeometryProcessing = manyLights && d.maxTextureWidth >= 256 &&
                               d.maxTextureHeight >= 256 && Has(t.textureCaps, 0x1) &&
                               Has(t.miscCaps, 0x10 | 0x20 | 0x40) &&
                               Has(d.vertexProcessingCaps, 0x8 | 0x10);
    constexpr uint32_t kBlends = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | 0x200;
    constexpr uint32_t kOps = 0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x800 | 0x1000 | 0x2000;
    g.CapsTextureOperate = Has(t.srcBlendCaps, kBlends) && Has(t.destBlendCaps, kBlends) &&
                           Has(d.textureOpCaps, kOps);
    g.CapsMultiTextureBlend = d.maxTextureBlendStages >= 3 && d.maxTextureBlendStages <= 8 &&
                              d.maxSimultaneousTextures >= 2 && d.maxSimultaneousTextures <= 8 &&
                              !Has(d.devCaps, platform::kD3DDevCapsSeparateTextureMemories);
    // Level 2 needs both bits; the second one without the first leaves the level at 0.
    if (Has(t.textureFilterCaps, 0x2)) g.FilterLevel = Has(t.textureFilterCaps, 0x20) ? 2 : 1;
    if (Has(t.rasterCaps, 0x800)) g.AntiAreasLevel = 2;
    else if (Has(t.rasterCaps, 0x400)) g.AntiAreasLevel = 1;

    // Each line goes to exactly one of the two lists, depending on whether the feature holds.
    auto line = [&](const char16_t* text, bool holds) {
      (holds ? support : nonSupport).append(text).append(u"\r\n");
    };
    line(u"D3D Rasterization", Has(d.devCaps, platform::kD3DDevCapsHWRasterization));
    line(u"D3D GeometryProcessing", g.CapsGeometryProcessing);
    line(u"D3D TextureOperate", g.CapsTextureOperate);
    line(u"D3D MultiTextureBlend", g.CapsMultiTextureBlend);
    line(g.FilterLevel == 1   ? u"D3D Bi-LinearFilter"
         : g.FilterLevel == 2 ? u"D3D Tri-LinearFilter"
                              : u"D3D TextureFilter",
         g.FilterLevel > 0);
    // Only level 2 is listed as supported; a device with level 1 appears in the other list.
    line(u"D3D AntiAreas", g.AntiAreasLevel == 2);
    if (g.DisplaySettings.AttachZBuffer) line(u"ZBuffer", !g.NoZBuffer);
    if (g.DisplaySettings.DFGDoubleZBuffer) line(u"DoubleZBuffer", !g.NoDoubleZBuffer);
  }
  // The lists are replaced only if a matching device wrote at least one line.
  if (!support.empty() || !nonSupport.empty()) {
    g.SupportList = support;
    g.NonSupportList = nonSupport;
  }
}

// Asks the engine, if there is one, to release video memory, and then lowers the limit for later
// textures. Repeated calls take it from 0 to 512, 256, 128, 64, 32 and then 1, where it stays.
// With uncompressed textures and non-local memory reported, it goes to 1 at once.
void TextureMemoryExhausted() {
  if (spLib* lib = spLibSharedIfAny()) lib->DirectDrawVideoMemoryRelease();
  DrawGlobals& g = Globals();
  if (!g.DisplaySettings.TextureCompress && g.TextureNonLocalKB != 0) {
    g.TextureLimit = 1;
    return;
  }
  if (g.TextureLimit == 0) g.TextureLimit = 512;
  else if (g.TextureLimit <= 32) g.TextureLimit = 1;
  else g.TextureLimit /= 2;
}

int32_t GetTextureLimit() { return Globals().TextureLimit; }

// Matches the halving of DG's size in CreateDG, where a 640 x 480 setting gives a buffer of 320 x
// 240.
float GetDrawScale() { return Globals().DisplaySettings.HalfSize ? 0.5f : 1.0f; }

float GetHalfSizeTextureSize() { return Globals().DisplaySettings.HalfSize ? 32.0f : 0.0f; }

void EnsureDFG() {
  EngineShared& s = Shared();
  // A lost DFG is replaced as well as a missing one. The new one has DG's size and is asked for in
  // DG's kind of memory; it may still be null if creation fails.
  if (IsDDSReady(s.DFG)) return;
  const DrawGlobals& g = Globals();
  s.DFG = CreateOffscreenDDS(g.DGInfo.Width, g.DGInfo.Height, GetDDSInfo(s.DG).Memory == 0, 0);
}

DDS CopyDGDFG(int32_t& Mode) {
  EnsureDFG();
  EngineShared& s = Shared();
  auto copy = [](const DDS& to, const DDS& from) {
    // A pair with a missing or lost surface is skipped, so modes 3 and 4 still copy the picture
    // when there is no second z-buffer.
    if (IsDDSReady(to) && IsDDSReady(from)) BltDDS(to, from, 0, 0, 0, 0, 0, 0, false, false);
  };
  switch (Mode) {
    case 1: copy(s.DG, s.DFG); break;
    case 2: copy(s.DFG, s.DG); break;
    case 3:
      copy(s.DG, s.DFG);
      copy(s.DGZBuffer, s.DFGZBuffer);
      break;
    case 4:
      copy(s.DFG, s.DG);
      copy(s.DFGZBuffer, s.DGZBuffer);
      break;
    // Any other mode copies nothing, but DFG has been created by then and is still returned.
    default: break;
  }
  return s.DFG;
}

}  // namespace tw::spLibDraw
