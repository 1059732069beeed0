/*
 * Holds an image in ordinary memory and mirrors it on one DirectDraw surface or texture that is
 * made only when a draw needs it. Refresh marks the mirror stale; ExistDDS and ExistDDSTexture
 * then create the surface if it is missing and upload the pixels if they are stale, so both run
 * before dds_ is used. The mirror is either a plain surface or a texture, and changing from one
 * kind to the other drops it. The device-context draws bypass the mirror and copy the image
 * straight to the shared target DG. A registry of living objects passes the engine's video-memory
 * events to each of them.
 */
#include "scene/CGraphics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/spLib.h"
#include "engine/spLibDraw.h"
#include "engine/spLibShared.h"
#include "image/CtwBBIFunction.h"
#include "scene/CIMDevice.h"
#include "util/numbers.h"

namespace tw {
namespace {

// Every living graphic object by a serial number in order of creation, and
// the hook on the engine object whose events reach them.
struct GraphicsRegistry {
  std::map<uint64_t, CGraphics*> objects;
  // The last serial given out. Serials start at 1 and are not reused, so an id noted in Dispatch
  // cannot come to mean a later object.
  uint64_t next = 0;
  // The engine object that the listeners were last attached to, kept only for comparison and not
  // owned.
  spLib* lib = nullptr;
  // Held by the engine's listeners: it expires with the engine object.
  std::weak_ptr<int> hooked;

  // Calls member on each object living when the event began and still
  // living when its turn comes, so handlers may make or drop objects.
  void Dispatch(void (CGraphics::*member)()) {
    // The ids are copied first because a handler that makes or drops objects changes the map
    // during the walk. With objects 1, 2 and 3, if the handler of 1 destroys 2, the lookup of 2
    // fails and 3 still gets its turn; an object 4 made meanwhile is not called.
    std::vector<uint64_t> ids;
    ids.reserve(objects.size());
    for (const auto& [id, g] : objects) ids.push_back(id);
    for (uint64_t id : ids) {
      auto it = objects.find(id);
      if (it != objects.end()) (it->second->*member)();
    }
  }
};

// Never destroyed: objects held by other statics may outlive it.
GraphicsRegistry& Registry() {
  static auto* r = new GraphicsRegistry;
  return *r;
}

bool DGReady() { return spLibDraw::IsDDSReady(Shared().DG); }
// Decides where surfaces are made: when this is false, surfaces and textures are asked for in
// system memory.
bool DGInVideo() { return spLibDraw::Globals().DGInfo.Memory != 0; }
int32_t DGWidth() { return spLibDraw::Globals().DGInfo.Width; }
int32_t DGHeight() { return spLibDraw::Globals().DGInfo.Height; }

// Sums and differences of positions held to 32 bits.
int32_t Add32(int32_t a, int32_t b) { return ClampToInt(int64_t{a} + b); }
// One operand is widened to 64 bits first, so the subtraction cannot overflow before the clamp.
int32_t Sub32(int32_t a, int32_t b) { return ClampToInt(int64_t{a} - b); }

// Computed in double, which holds each 32-bit integer exactly; a float product would already round
// v from 16777217 on.
int32_t Scaled(float scale, int32_t v) { return NearestInt(static_cast<double>(scale) * v); }

}  // namespace

namespace scene {
// One text renderer shared by all graphics objects and made on first use. Its font settings are
// shared too, so a caller sets them again before each use.
CtwBBIString& TextObject() {
  auto& s = Shared().BBIString;
  if (!s) s = std::make_unique<CtwBBIString>();
  return *s;
}

// Attaches the registry to the engine once per engine object. The constructor calls it, and so do
// ExistDDS and ExistDDSTexture, because the engine may not exist yet, or may have been replaced,
// since the object was made.
void ListenToEngine() {
  GraphicsRegistry& r = Registry();
  spLib* lib = spLibSharedIfAny();
  if (lib == nullptr) return;
  // Both tests are needed: a new engine object can get the address of a destroyed one, and then
  // only the expired token tells that the listeners are gone.
  if (lib == r.lib && !r.hooked.expired()) return;
  // After this function returns, only the listener lambdas keep the token alive, which is what
  // lets its expiry stand for their removal.
  auto token = std::make_shared<int>(0);
  r.lib = lib;
  r.hooked = token;
  lib->OnTerminateDraw.Listen(
      [token] { Registry().Dispatch(&CGraphics::xLib_TerminateDraw); });
  lib->OnVideoMemoryRelease.Listen(
      [token] { Registry().Dispatch(&CGraphics::xLib_VideoMemoryRelease); });
  lib->OnVideoMemoryCash.Listen(
      [token] { Registry().Dispatch(&CGraphics::xLib_VideoMemoryCash); });
}
}  // namespace scene

// Registers the object for engine events and starts with all four corners at full alpha, red,
// green and blue, and with RenderMode 16.
CGraphics::CGraphics() {
  GraphicsRegistry& r = Registry();
  listenerId_ = ++r.next;
  r.objects[listenerId_] = this;
  scene::ListenToEngine();
  color(static_cast<int32_t>(0xFFFFFFFFu));
  SetRender_Texture(false, false);
}

CGraphics::~CGraphics() {
  // Leaves the registry before the members go, so no later event reaches an object being
  // destroyed.
  Registry().objects.erase(listenerId_);
  dds_.reset();
}

// ---- Image and colours ----

CtwBBI& CGraphics::bbi() {
  // The image is made on first access, so Width and Height also work on an object that never
  // loaded anything.
  if (!bbi_) bbi_ = std::make_unique<CtwBBI>();
  return *bbi_;
}

void CGraphics::color(int32_t value) { std::fill(std::begin(CornerColors), std::end(CornerColors), value); }

// The corners run 0 top left, 1 top right, 2 bottom left, 3 bottom right, as the vertex loop in
// DrawD3DBillBoard shows. An index outside 0 to 3 reads as 0, and writing to one is ignored.
int32_t CGraphics::ColorIndex(int32_t index) const {
  return index >= 0 && index < 4 ? CornerColors[index] : 0;
}

void CGraphics::ColorIndex(int32_t index, int32_t value) {
  if (index >= 0 && index < 4) CornerColors[index] = value;
}

int32_t CGraphics::Width() { return bbi().Width(); }
int32_t CGraphics::Height() { return bbi().Height(); }

void CGraphics::Add(int32_t width, int32_t height, bool AlwaysDataClear) {
  // A size the image cannot hold keeps the old image.
  if (int64_t{width} > kBBIMaxColumns || int64_t{height} > kBBIMaxRows) return;
  CtwBBI& b = bbi();
  // The clear depends on a non-zero result from CreateBBI; the mirror is marked stale in either
  // case.
  if (b.CreateBBI(width, height, 0) != 0 && AlwaysDataClear) b.ChooseColor(0, 0, 0, 0);
  Refresh();
}

// Reduces the loader's result to 0 or 1. The mirror is marked stale even after a failed load, so
// the next draw shows whatever the image then holds.
int32_t CGraphics::Load(std::u16string_view FileName, std::u16string_view ErrorText) {
  const int32_t r = bbi().CreateBBIfromFile(FileName, ErrorText);
  Refresh();
  return r == 0 ? 0 : 1;
}

// Lays out the whole text at once, then either draws all the glyphs here or, with Wait, leaves
// them to LoadTextNext, one per call. The font settings are kept in the object for those later
// calls.
void CGraphics::LoadText(std::u16string_view Text, int32_t width, int32_t height, int32_t FontSize,
                         std::u16string_view FontName, int32_t FontBlur, bool FontAntiAreas,
                         int32_t SpaceX, int32_t SpaceY, int32_t AlignX, int32_t AlignY,
                         bool Wait) {
  Add(width, height, true);
  // Ends any text still pending from an earlier call. textNext_ is the one-based number of the
  // next item, and 0 means nothing is pending.
  textNext_ = 0;
  fontSize_ = FontSize;
  fontName_ = std::u16string(FontName);
  fontBlur_ = FontBlur;
  fontAntiAreas_ = FontAntiAreas;
  CtwBBIString& t = scene::TextObject();
  t.FontSize(FontSize);
  t.FontName(FontName);
  t.FontBlur(FontBlur);
  t.FontAntiAreas(FontAntiAreas);
  CRect box;
  box.Create(0, 0, width, height);
  int32_t cx = 0, cy = 0;
  textLayout_ = t.MathTextBox(Text, box, SpaceX, SpaceY, AlignX, AlignY, cx, cy);
  if (Wait) {
    textNext_ = 1;
    return;
  }
  for (const TextBoxItem& item : textLayout_) {
    std::shared_ptr<CtwBBI> glyph;
    t.LoadFont(glyph, item.caption);
    if (glyph) BBIFunction().BBIBltAdd(bbi(), *glyph, item.rect.Left, item.rect.Top, 0, 0, 0, 0);
  }
  Refresh();
}

// Draws one pending item and returns true, or false when there is none left. With three items laid
// out, textNext_ goes 1, 2, 3, 4: three calls return true, and the fourth finds 4 > 3, resets it
// to 0 and returns false.
bool CGraphics::LoadTextNext() {
  if (textNext_ <= 0) return false;
  if (textNext_ > static_cast<int32_t>(textLayout_.size())) {
    textNext_ = 0;
    return false;
  }
  // Other objects may have used the shared renderer since LoadText, so this object's font is set
  // again before the glyph is fetched.
  CtwBBIString& t = scene::TextObject();
  t.FontSize(fontSize_);
  t.FontName(fontName_);
  t.FontBlur(fontBlur_);
  t.FontAntiAreas(fontAntiAreas_);
  const TextBoxItem& item = textLayout_[static_cast<size_t>(textNext_ - 1)];
  std::shared_ptr<CtwBBI> glyph;
  t.LoadFont(glyph, item.caption);
  // An item that yields no glyph draws nothing but still counts as a step, so the sequence cannot
  // stall on it.
  if (glyph) BBIFunction().BBIBltAdd(bbi(), *glyph, item.rect.Left, item.rect.Top, 0, 0, 0, 0);
  ++textNext_;
  Refresh();
  return true;
}

void CGraphics::ChooseCA(int32_t RGB, int32_t Alpha) {
  CtwBBI& b = bbi();
  BBIFunction().BBIChooseCA(b, b, RGB, Alpha);
  Refresh();
}

// Fills the image with the given components; an absent one is passed on as a mask bit group
// instead of a value. With all four, or with just alpha absent, a direct clear is used.
void CGraphics::ChooseColor(std::optional<int32_t> R, std::optional<int32_t> G,
                            std::optional<int32_t> B, std::optional<int32_t> A) {
  CtwBBI& b = bbi();
  CtwBBIFunction& f = BBIFunction();
  if (R && G && B && A) {
    f.BBIClear(b, *R, *G, *B, *A);
  } else if (R && G && B) {
    f.BBIClearRGB(b, *R, *G, *B);
  } else {
    // The mask marks the absent components. With only R given it becomes 0xFF00FFFF: alpha, green
    // and blue are marked and red is not.
    int32_t mask = 0;
    if (!A) mask |= static_cast<int32_t>(0xFF000000u);
    if (!R) mask |= 0x00FF0000;
    if (!G) mask |= 0x0000FF00;
    if (!B) mask |= 0x000000FF;
    f.BBIClearMask(b, R.value_or(0), G.value_or(0), B.value_or(0), A.value_or(0), mask);
  }
  Refresh();
}

void CGraphics::ChooseScale(int32_t AddLength, int32_t DivLength) {
  BBIFunction().EfectScale(bbi(), AddLength, DivLength);
  Refresh();
}

void CGraphics::ChooseColorKey() {
  CtwBBI& b = bbi();
  // The key colour is whatever the top-left pixel holds, so that pixel must belong to the
  // background.
  BBIFunction().BBIKeying(b, b.dwGetPixel(0, 0));
}

void CGraphics::ChooseColorKeyAntiAreas() {
  CtwBBI& b = bbi();
  BBIFunction().BBIKeyingAntiAreas(b, b.dwGetPixel(0, 0), true, true, 63);
}

void CGraphics::ChooseColorKeyAntiAreas2() {
  ChooseColorKeyAntiAreas();
  BBIFunction().BBIKeyingFilter(bbi());
}

void CGraphics::Blt(const CtwBBI& Src, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t SrcX, int32_t SrcY, int32_t BltMode, float BltReality) {
  BBIFunction().BBIBltFX(bbi(), Src, x, y, width, height, SrcX, SrcY, BltMode, BltReality);
  Refresh();
}

// The region's corner is added to both the source and the destination position. A region at Left
// 10 with DstX 100 and SrcX 5 is read from column 15 and written to column 110.
void CGraphics::BltRgn(const CtwBBI& Src, const CRect& Rgn, int32_t DstX, int32_t DstY,
                       int32_t SrcX, int32_t SrcY, int32_t BltMode, float BltAlpha) {
  if (Rgn.IsZero()) return;
  Blt(Src, Add32(DstX, Rgn.Left), Add32(DstY, Rgn.Top), Rgn.Width, Rgn.Height,
      Add32(SrcX, Rgn.Left), Add32(SrcY, Rgn.Top), BltMode, BltAlpha);
}

// ---- Children ----

CGraphics* CGraphics::Child(int32_t index) {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  auto& slot = children_[static_cast<size_t>(index)];
  // Slots stay null until first asked for. The parent owns the child; the pointer survives growth
  // of the list, but not ChildRedim, or a shrink or ChildPop that removes its slot.
  if (!slot) slot = std::make_unique<CGraphics>();
  return slot.get();
}

// Drops every child before resizing, so all slots come back empty even when the size is unchanged.
void CGraphics::ChildRedim(int32_t size) {
  children_.clear();
  if (size > 0) children_.resize(static_cast<size_t>(size));
}

void CGraphics::ChildRedimPreserve(int32_t size) {
  if (size <= 0) {
    children_.clear();
    return;
  }
  // Shrinking destroys the children at the end; growing adds null slots that Child fills on
  // demand.
  children_.resize(static_cast<size_t>(size));
}

// Saves a copy of the current image as the last child, for ChildPop to restore. Only the image is
// copied, not the corner colours or the render mode.
void CGraphics::ChildPush() {
  auto child = std::make_unique<CGraphics>();
  child->bbi().CreateBBICopy(bbi());
  child->Refresh();
  children_.push_back(std::move(child));
}

void CGraphics::ChildPop() {
  if (children_.empty()) return;
  // A slot that was never used holds no image, so popping it leaves this object with an empty one.
  if (children_.back()) bbi().CreateBBICopy(children_.back()->bbi());
  else bbi().CreateBBICopy(CtwBBI());
  children_.pop_back();
  Refresh();
}

// ---- Render mode ----

void CGraphics::SetRender_Texture(bool AlphaTexture, bool AddColor) {
  // The flags combine by OR: both true gives 16 | 513 | 4 = 533. Bit 8 is not set here because
  // DrawD3DDrawStretch adds it per call for the colour key.
  RenderMode = 16 | (AlphaTexture ? 513 : 0) | (AddColor ? 4 : 0);
}

// ---- The mirror ----

void CGraphics::Refresh() {
  // The surface itself is kept and only its contents count as old, so the next draw uploads again
  // without a new allocation. Clearing halfCount_ makes any reduced copy be rebuilt from the
  // changed image.
  surfaceFresh_ = false;
  halfCount_ = 0;
}

void CGraphics::Release() {
  // After LoadDDSTex the picture is on the surface and not in the image, so it is copied back
  // before the surface goes; otherwise a later upload would lose it.
  if (surfaceOnlyPixels_ && spLibDraw::IsDDSReady(dds_)) {
    // Only what lies inside both the surface and the image.
    const spLibDraw::RECT r = spLibDraw::GetDDSRect(dds_);
    const int32_t w = std::min(r.Right, Width()), h = std::min(r.Bottom, Height());
    if (w > 0 && h > 0) bbi().BltToBBIGetDDS(dds_, 0, 0, w, h, 0, 0);
  }
  dds_.reset();
  surfaceExists_ = false;
  halfCount_ = 0;
}

// Drops the surface without saving its pixels. Unlike Release it keeps halfCount_, because
// ExistDDSTexture calls it after halving and then creates the texture at the reduced size.
void CGraphics::DropSurface() {
  dds_.reset();
  surfaceExists_ = false;
  surfaceFresh_ = false;
}

// The size of what is uploaded: the reduced copy once there has been a halving, else the image
// itself.
int32_t CGraphics::SourceWidth() { return halfCount_ > 0 ? halfWidth_ : Width(); }
int32_t CGraphics::SourceHeight() { return halfCount_ > 0 ? halfHeight_ : Height(); }

// Sets tu_ and tv_ to the share of the surface that the picture fills. A picture 100 wide on a
// texture 128 wide gives tu_ = 0.78125. An empty surface rectangle leaves the old values and
// avoids a division by zero.
void CGraphics::SetTextureCoords() {
  const spLibDraw::RECT r = spLibDraw::GetDDSRect(dds_);
  surfaceWidth_ = r.Right;
  surfaceHeight_ = r.Bottom;
  if (r.Right > 0) tu_ = static_cast<float>(SourceWidth()) / static_cast<float>(r.Right);
  if (r.Bottom > 0) tv_ = static_cast<float>(SourceHeight()) / static_cast<float>(r.Bottom);
}

namespace {

// The top-left outW x outH of dst become src's top-left srcW x srcH reduced
// by half with 2 x 2 averages; a side of one pixel averages along the other
// side only, so nothing is read outside src. dst may be src.
void HalfInto(CtwBBI& dst, const CtwBBI& src, int32_t srcW, int32_t srcH, int32_t outW,
              int32_t outH) {
  if (srcW >= 2 && srcH >= 2) {
    BBIFunction().BBIBltHalfSize(dst, src, 0, 0, outW, outH, 0, 0);
    return;
  }
  // Row by row, left to right: each output pixel reads only pixels at or
  // after its own place, so working in place is safe.
  for (int32_t y = 0; y < outH; ++y) {
    for (int32_t x = 0; x < outW; ++x) {
      // The clamp repeats the last column or row. In a source 1 wide, x1 is 0, so each pixel
      // counts twice and the result is the plain average of the two rows.
      const int32_t x1 = std::min(2 * x + 1, srcW - 1), y1 = std::min(2 * y + 1, srcH - 1);
      const uint32_t p[4] = {static_cast<uint32_t>(src.dwGetPixel(2 * x, 2 * y)),
                             static_cast<uint32_t>(src.dwGetPixel(x1, 2 * y)),
                             static_cast<uint32_t>(src.dwGetPixel(2 * x, y1)),
                             static_cast<uint32_t>(src.dwGetPixel(x1, y1))};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (uint32_t v : p) sum += (v >> shift) & 0xFF;
        // Adding 2 rounds to nearest: 10, 10, 13, 13 sum to 46, and 48 / 4 = 12. Four values of
        // 255 give 1022 / 4 = 255, so no channel carries into the next.
        out |= ((sum + 2) / 4) << shift;
      }
      dst.dwSetPixel(x, y, static_cast<int32_t>(out));
    }
  }
}

}  // namespace

// The first halving reads the full image into halfBBI_; later ones work in place. halfBBI_ keeps
// its first size, and only its top-left halfWidth_ x halfHeight_ part is valid. A 300 x 5 image
// goes to 150 x 2, 75 x 1, 37 x 1.
void CGraphics::HalveOnce() {
  // Each side halves but never below one pixel.
  if (halfCount_ == 0) {
    halfWidth_ = std::max(Width() / 2, 1);
    halfHeight_ = std::max(Height() / 2, 1);
    if (!halfBBI_) halfBBI_ = std::make_unique<CtwBBI>();
    halfBBI_->CreateBBI(halfWidth_, halfHeight_, 0);
    HalfInto(*halfBBI_, bbi(), Width(), Height(), halfWidth_, halfHeight_);
  } else {
    const int32_t w = halfWidth_, h = halfHeight_;
    halfWidth_ = std::max(w / 2, 1);
    halfHeight_ = std::max(h / 2, 1);
    HalfInto(*halfBBI_, *halfBBI_, w, h, halfWidth_, halfHeight_);
  }
  ++halfCount_;
}

// Returns 0 when the texture is made, 1 when it failed for good, and 2 when the size limit has
// just dropped and the caller should halve and try again. dds_ changes only on success.
int32_t CGraphics::CreateTexture(int32_t w, int32_t h, bool alpha) {
  const int32_t limit = spLibDraw::GetTextureLimit();
  DDS made;
  // A limit of 1 is not a size here: it sends creation to the second path below, which does not
  // ask for video memory explicitly.
  if (DGInVideo() && limit != 1) {
    const int32_t err = spLibDraw::CreateDDS(made, w, h, true, alpha, 0, 0,
                                             platform::kDDSCapsVideoMemory |
                                                 platform::kDDSCapsLocalVidMem,
                                             0);
    if (err != 0) {
      spLibDraw::TextureMemoryExhausted();
      const int32_t now = spLibDraw::GetTextureLimit();
      // A retry that cannot end with a smaller limit would spin.
      const bool dropped = limit == 0 ? now != 0 : (now < limit && now >= 1);
      return dropped ? 2 : 1;
    }
    dds_ = std::move(made);
    SetTextureCoords();
    // The upload writes only the picture's part, so when the texture came out larger its margin is
    // cleared first instead of keeping undefined pixels.
    if (tu_ != 1.0f || tv_ != 1.0f) spLibDraw::FillDDS(dds_, 0, 0, 0, 0, 0, false);
    return 0;
  }
  constexpr int32_t kTextureManage = 0x10;
  const int32_t caps = DGInVideo() ? 0 : platform::kDDSCapsSystemMemory;
  const int32_t caps2 = DGInVideo() ? kTextureManage : 0;
  if (spLibDraw::CreateDDS(made, w, h, true, alpha, 0, 0, caps, caps2) != 0) return 1;
  dds_ = std::move(made);
  return 0;
}

// Makes sure a plain surface exists and, with WithBBIData, that it holds the current image.
// Returns false when the target is not ready or no surface can be made.
bool CGraphics::ExistDDS(bool WithBBIData) {
  scene::ListenToEngine();
  // The existing mirror is a texture, possibly of reduced size, so it cannot serve as the plain
  // surface and is dropped.
  if (isTexture_) {
    isTexture_ = false;
    surfaceExists_ = false;
    dds_.reset();
  }
  if (!surfaceExists_) {
    if (!DGReady()) return false;
    dds_ = spLibDraw::CreateOffscreenDDS(Width(), Height(), !DGInVideo(), 0);
    if (!dds_) return false;
    // A plain surface has the full image size, so any earlier reduction must be forgotten before
    // the coordinates are computed.
    halfCount_ = 0;
    SetTextureCoords();
    surfaceExists_ = true;
    surfaceFresh_ = false;
  }
  if (WithBBIData && !surfaceFresh_) {
    if (!DGReady()) return false;
    bbi().BltToDDS(dds_, 0, 0, 0, 0, 0, 0);
    spLibDraw::SetDDSColorKey(dds_, false, 0);
    surfaceFresh_ = true;
  }
  return dds_ != nullptr;
}

// Makes sure a texture exists, reduced to fit the limits, and uploads stale pixels when
// WithBBIData is set. WithAlphaCannel counts only when a texture is created; one that already
// exists is kept as it is.
bool CGraphics::ExistDDSTexture(bool WithBBIData, bool WithAlphaCannel) {
  scene::ListenToEngine();
  bool result = false;
  for (;;) {
    if (!isTexture_) {
      isTexture_ = true;
      DropSurface();
      halfCount_ = 0;
    }
    const int32_t limit = spLibDraw::GetTextureLimit();
    // Values below 32 are not taken as sizes. With a limit of 1024, a 3000 x 500 image is halved
    // to 1500 x 250 and then to 750 x 125.
    if (limit >= 32) {
      while (SourceWidth() > limit || SourceHeight() > limit) HalveOnce();
    }
    const int32_t half = static_cast<int32_t>(spLibDraw::GetHalfSizeTextureSize());
    // This second threshold causes at most one halving, and none when the limit above has already
    // reduced the image.
    if (half >= 32 && halfCount_ == 0 && (SourceWidth() > half || SourceHeight() > half))
      HalveOnce();
    // A texture too small for the current picture is replaced; a larger one is reused, with the
    // upload kept within its bounds.
    if (dds_ && (surfaceWidth_ < SourceWidth() || surfaceHeight_ < SourceHeight())) DropSurface();
    if (!surfaceExists_) {
      if (!DGReady()) return false;
      const int32_t outcome = CreateTexture(SourceWidth(), SourceHeight(), WithAlphaCannel);
      // The limit has fallen, so the next round halves further before it creates again.
      if (outcome == 2) continue;
      if (outcome == 1) return false;
      result = false;
      SetTextureCoords();
      surfaceExists_ = true;
      surfaceFresh_ = false;
    }
    break;
  }
  if (WithBBIData && !surfaceFresh_) {
    if (!DGReady()) return result;
    const CtwBBI& src = halfCount_ > 0 ? *halfBBI_ : bbi();
    const_cast<CtwBBI&>(src).BltToDDS(dds_, 0, 0, std::min(SourceWidth(), surfaceWidth_),
                                      std::min(SourceHeight(), surfaceHeight_), 0, 0);
    spLibDraw::SetDDSColorKey(dds_, true, 0);
    surfaceFresh_ = true;
  }
  return dds_ != nullptr ? true : result;
}

void CGraphics::LoadDDSTex(const DDS& srcDDS, int32_t width, int32_t height) {
  Add(width, height, false);
  if (!spLibDraw::IsDDSReady(srcDDS)) return;
  // No upload is asked for, because the copy below supplies the pixels.
  if (!ExistDDSTexture(false, false)) return;
  const spLibDraw::RECT s = spLibDraw::GetDDSRect(srcDDS);
  const spLibDraw::RECT t = spLibDraw::GetDDSRect(dds_);
  // The target stays inside the texture.
  spLibDraw::RECT d = spLibDraw::MakeRect(std::min(Width(), t.Right), std::min(Height(), t.Bottom), 0, 0);
  if (s.Right <= 0 || s.Bottom <= 0 || d.Right <= 0 || d.Bottom <= 0) return;
  const platform::BltRect dr = spLibDraw::ToBltRect(d), sr = spLibDraw::ToBltRect(s);
  // A direct blit is used only between surfaces with equal bytes per pixel; it also stretches when
  // the two rectangles differ in size.
  if (srcDDS->BytesPerPixel() == dds_->BytesPerPixel()) {
    dds_->Blt(&dr, srcDDS.get(), &sr, 0);
  } else {
    // Different depths: through an image of the target's size.
    CtwBBI tmp;
    tmp.CreateBBI(s.Right, s.Bottom, 0);
    tmp.BltToBBIGetDDS(srcDDS, 0, 0, 0, 0, 0, 0);
    CtwBBI scaled;
    scaled.CreateBBI(d.Right, d.Bottom, 0);
    BBIFunction().BBIExpandBlt(scaled, tmp, 0, 0, d.Right, d.Bottom, 0, 0, s.Right, s.Bottom, 1.0f);
    scaled.BltToDDS(dds_, 0, 0, 0, 0, 0, 0);
  }
  // Marked fresh so that the next draw does not upload the image over the copied pixels; the flag
  // set after it tells Release to save them.
  surfaceFresh_ = true;
  surfaceOnlyPixels_ = true;
}

// ---- Device-context family ----

void CGraphics::DrawGDI(int32_t DstX, int32_t DstY, int32_t width, int32_t height, int32_t SrcX,
                        int32_t SrcY, bool center) {
  if (width == 0) width = Width();
  if (height == 0) height = Height();
  if (center) {
    DstX = Sub32(DstX, width / 2);
    DstY = Sub32(DstY, height / 2);
  }
  if (spLibDraw::GetDrawScale() != 1.0f) {
    // The unscaled values go on, since DrawGDIStretch applies the scale itself. The centre shift
    // is already made, so center is false; passing it on would shift twice.
    DrawGDIStretch(DstX, DstY, width, height, SrcX, SrcY, width, height, false);
    return;
  }
  if (!DGReady()) return;
  bbi().BltToDDS(Shared().DG, DstX, DstY, width, height, SrcX, SrcY);
}

void CGraphics::DrawGDIRgn(const CRect& Rgn, int32_t DstX, int32_t DstY, bool center) {
  if (Rgn.IsZero()) return;
  DrawGDI(Add32(DstX, Rgn.Left), Add32(DstY, Rgn.Top), Rgn.Width, Rgn.Height, Rgn.Left, Rgn.Top, center);
}

void CGraphics::DrawGDIStretch(int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                               int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                               bool center) {
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1.0f) {
    DstX = Scaled(scale, DstX);
    DstY = Scaled(scale, DstY);
    DstWidth = Scaled(scale, DstWidth);
    DstHeight = Scaled(scale, DstHeight);
  }
  // Zero means the full target. It is filled in after scaling, so the target's own size is not
  // scaled; source values are image pixels and are not scaled either.
  if (DstWidth == 0) DstWidth = DGWidth();
  if (DstHeight == 0) DstHeight = DGHeight();
  if (SrcWidth == 0) SrcWidth = Width();
  if (SrcHeight == 0) SrcHeight = Height();
  if (center) {
    DstX = Sub32(DstX, DstWidth / 2);
    DstY = Sub32(DstY, DstHeight / 2);
  }
  if (!DGReady()) return;
  bbi().BltToDDSStretch(Shared().DG, DstX, DstY, DstWidth, DstHeight, SrcX, SrcY, SrcWidth,
                        SrcHeight);
}

// ---- DirectDraw family ----

void CGraphics::DrawDDraw(int32_t DstX, int32_t DstY, int32_t width, int32_t height, int32_t SrcX,
                          int32_t SrcY, bool center, bool colorkey) {
  // Zero must become the image size here, because DrawDDrawStretch reads a zero destination size
  // as the whole target.
  if (width == 0) width = Width();
  if (height == 0) height = Height();
  DrawDDrawStretch(DstX, DstY, width, height, SrcX, SrcY, width, height, center, colorkey);
}

void CGraphics::DrawDDrawRgn(const CRect& Rgn, int32_t DstX, int32_t DstY, bool center,
                             bool colorkey) {
  if (Rgn.IsZero()) return;
  DrawDDrawStretch(Add32(DstX, Rgn.Left), Add32(DstY, Rgn.Top), Rgn.Width, Rgn.Height, Rgn.Left, Rgn.Top,
                   Rgn.Width, Rgn.Height, center, colorkey);
}

void CGraphics::DrawDDrawStretch(int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH,
                                 int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH,
                                 bool center, bool colorkey) {
  // The surface must exist before the source is checked, since the bounds come from dds_.
  if (!ExistDDS(true)) return;
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1.0f) {
    DstX = Scaled(scale, DstX);
    DstY = Scaled(scale, DstY);
    DstW = Scaled(scale, DstW);
    DstH = Scaled(scale, DstH);
  }
  if (DstW == 0) DstW = DGWidth();
  if (DstH == 0) DstH = DGHeight();
  if (SrcW == 0) SrcW = Width();
  if (SrcH == 0) SrcH = Height();
  if (center) {
    DstX = Sub32(DstX, DstW / 2);
    DstY = Sub32(DstY, DstH / 2);
  }
  spLibDraw::RECT dst = spLibDraw::MakeRect(DstW, DstH, DstX, DstY);
  spLibDraw::RECT src = spLibDraw::MakeRect(SrcW, SrcH, SrcX, SrcY);
  // The source must lie inside the image.
  const spLibDraw::RECT image = spLibDraw::GetDDSRect(dds_);
  // A source that reaches outside the image cancels the whole draw and is not trimmed: on a
  // surface 64 wide, SrcX 40 with SrcW 30 ends at 70 and draws nothing. A destination past the
  // target's edge is clipped instead.
  if (src.Left < 0 || src.Top < 0 || src.Right > image.Right || src.Bottom > image.Bottom ||
      src.Right <= src.Left || src.Bottom <= src.Top)
    return;
  if (spLibDraw::ClipStretchRects(spLibDraw::MakeRect(DGWidth(), DGHeight(), 0, 0), dst, src))
    return;
  // Clipping can leave the source with no width or height, so it is tested again before the blit.
  if (src.Right <= src.Left || src.Bottom <= src.Top) return;
  const platform::BltRect dr = spLibDraw::ToBltRect(dst), sr = spLibDraw::ToBltRect(src);
  const DDS& dg = Shared().DG;
  if (!spLibDraw::IsDDSReady(dg)) return;
  dg->Blt(&dr, dds_.get(), &sr, platform::kDDBltWait | (colorkey ? platform::kDDBltKeySrc : 0));
}

// ---- Direct3D family ----

void CGraphics::DrawStrip(platform::D3DTLVERTEX* v, int32_t count, int32_t mode) {
  // The callers have already done this to learn tu_ and tv_; repeating it costs little while the
  // texture is fresh.
  ExistDDSTexture(true, true);
  if (CIMDevice* dev = scene::IMDevice()) {
    dev->SetTexture(dds_);
    dev->SetRenderModeLE(mode);
  }
  // In a strip, four vertices give the triangles 0-1-2 and 1-2-3, and three give one. Without a
  // device nothing is drawn.
  if (auto* d = scene::Device())
    d->DrawPrimitive(platform::kD3DPTTriangleStrip, platform::kD3DFVFTLVertex, v, count, 0);
}

// Draws one textured rectangle. The u and v arguments are fractions of the image, turned into
// texture coordinates through tu_ and tv_, so callers need not know the texture's real size.
void CGraphics::Quad(float x, float y, float w, float h, float cx, float cy, float u0, float v0,
                     float u1, float v1, float angle, float zoom, int32_t mode) {
  platform::D3DTLVERTEX v[4] = {};
  // The texture is made first so that tu and tv are known.
  ExistDDSTexture(true, true);
  // Direct3D places pixel centres at whole coordinates for such screen-space vertices, so the
  // half-pixel shift lines texels up with pixels.
  CIMDevice::GetD3DTLVERTEX_Box(v, x - 0.5f, y - 0.5f, w, h, cx, cy, u0 * tu_, v0 * tv_, u1 * tu_,
                                v1 * tv_, angle, zoom, CornerColors);
  DrawStrip(v, 4, mode);
}

void CGraphics::DrawD3DDraw(float DstX, float DstY, float width, float height, float SrcX,
                            float SrcY, bool center, bool colorkey) {
  if (width == 0) width = static_cast<float>(Width());
  if (height == 0) height = static_cast<float>(Height());
  DrawD3DDrawStretch(DstX, DstY, width, height, SrcX, SrcY, width, height, center, colorkey);
}

void CGraphics::DrawD3DDrawRgn(const CRect& Rgn, float DstX, float DstY, float SrcX, float SrcY,
                               bool center, bool colorkey) {
  if (Rgn.IsZero()) return;
  const float w = static_cast<float>(Rgn.Width), h = static_cast<float>(Rgn.Height);
  DrawD3DDrawStretch(DstX + Rgn.Left, DstY + Rgn.Top, w, h, SrcX + Rgn.Left, SrcY + Rgn.Top, w, h,
                     center, colorkey);
}

void CGraphics::DrawD3DDrawStretch(float DstX, float DstY, float DstW, float DstH, float SrcX,
                                   float SrcY, float SrcW, float SrcH, bool center,
                                   bool colorkey) {
  // The colour key bit is added for this call only; RenderMode itself stays unchanged.
  const int32_t mode = RenderMode | (colorkey ? 8 : 0);
  if (DstW == 0) DstW = static_cast<float>(DGWidth());
  if (DstH == 0) DstH = static_cast<float>(DGHeight());
  if (SrcW == 0) SrcW = static_cast<float>(Width());
  if (SrcH == 0) SrcH = static_cast<float>(Height());
  if (center) {
    // The half size is rounded to a whole number so that whole positions stay whole before
    // scaling. In the default mode ties go to even: a width of 5 shifts by 2, a width of 7 by 4.
    DstX -= std::nearbyint(DstW / 2);
    DstY -= std::nearbyint(DstH / 2);
  }
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1.0f) {
    DstX *= scale;
    DstY *= scale;
    DstW *= scale;
    DstH *= scale;
  }
  // Divides by the full image size even when the texture was halved, since the fractions are the
  // same: 16 of 64 and 8 of 32 are both 0.25.
  const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
  Quad(DstX, DstY, DstW, DstH, 0, 0, SrcX / w, SrcY / h, (SrcX + SrcW) / w, (SrcY + SrcH) / h, 0,
       1, mode);
}

void CGraphics::DrawD3D(float x, float y, float width, float height, float CenterX,
                        float CenterY, float Angle, float Zoom) {
  if (width == 0) width = static_cast<float>(Width());
  if (height == 0) height = static_cast<float>(Height());
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1.0f) {
    x *= scale;
    y *= scale;
    width *= scale;
    height *= scale;
  }
  Quad(x, y, width, height, CenterX, CenterY, 0, 0, 1, 1, Angle, Zoom, RenderMode);
}

// Draws the image upright around a point already in screen space, taking depth and rhw from that
// vertex. The draw scale affects the size but not the position.
void CGraphics::DrawD3DBillBoard(const platform::D3DTLVERTEX& CenterVertex, float CenterX,
                                 float CenterY, float Zoom) {
  // Needed before the vertices are built, because tu_ and tv_ are known only once the texture
  // exists.
  ExistDDSTexture(true, true);
  const float scale = spLibDraw::GetDrawScale();
  const float qw = static_cast<float>(Width()) * scale * Zoom;
  const float qh = static_cast<float>(Height()) * scale * Zoom;
  const float left = std::floor(CenterVertex.sx) - 0.5f;
  const float top = std::floor(CenterVertex.sy) - 0.5f;
  platform::D3DTLVERTEX v[4] = {};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      const int i = c + 2 * r;
      // CenterX and CenterY are fractions of the drawn size: with qw 64 and CenterX 0.5, the two
      // columns lie 32 to the left and 32 to the right of the anchor.
      CIMDevice::TLVertex(left + (static_cast<float>(c) - CenterX) * qw,
                          top + (static_cast<float>(r) - CenterY) * qh, CenterVertex.sz,
                          CenterVertex.rhw, CornerColors[i], c == 0 ? 0.0f : tu_,
                          r == 0 ? 0.0f : tv_, v[i]);
    }
  }
  DrawStrip(v, 4, RenderMode);
}

// Draws one triangle with texture positions given as fractions of the image. It uses the first
// three corner colours and a constant rhw of 1, so there is no perspective.
void CGraphics::DrawD3DPolygon(float x1, float y1, float x2, float y2, float x3, float y3,
                               float tu1, float tv1, float tu2, float tv2, float tu3, float tv3) {
  ExistDDSTexture(true, true);
  const float scale = spLibDraw::GetDrawScale();
  if (scale != 1.0f) {
    x1 *= scale, y1 *= scale, x2 *= scale, y2 *= scale, x3 *= scale, y3 *= scale;
  }
  platform::D3DTLVERTEX v[3] = {};
  CIMDevice::TLVertex(x1, y1, 0, 1, CornerColors[0], tu1 * tu_, tv1 * tv_, v[0]);
  CIMDevice::TLVertex(x2, y2, 0, 1, CornerColors[1], tu2 * tu_, tv2 * tv_, v[1]);
  CIMDevice::TLVertex(x3, y3, 0, 1, CornerColors[2], tu3 * tu_, tv3 * tv_, v[2]);
  DrawStrip(v, 3, RenderMode);
}

}  // namespace tw
