// The scene kit's drawable image: a 32-bit image that draws onto the back
// buffer through a device-context copy, as a DirectDraw blit of its plain
// surface, or as a textured Direct3D quad, and serves as a texture of the
// texture list. The surface or texture mirrors the image on demand, is
// halved while textures are limited in size or video memory runs out, and
// is let go and rebuilt on the engine's drawing events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/CtwBBI.h"
#include "image/CtwBBIString.h"
#include "platform/d3d_types.h"
#include "scene/SceneShared.h"
#include "util/CRect.h"

namespace tw {

class CGraphics {
 public:
  CGraphics();
  ~CGraphics();
  CGraphics(const CGraphics&) = delete;
  CGraphics& operator=(const CGraphics&) = delete;

  // ---- Image and colours ----
  // The image, made (1 x 1) on first use.
  CtwBBI& bbi();
  // Corner 0 on reading; all four corners on writing.
  int32_t color() const { return CornerColors[0]; }
  void color(int32_t value);
  // 0 and no change for an index outside 0..3.
  int32_t ColorIndex(int32_t index) const;
  void ColorIndex(int32_t index, int32_t value);
  int32_t Width();
  int32_t Height();

  int32_t CornerColors[4];

  // ---- Image members ----
  void Add(int32_t width, int32_t height, bool AlwaysDataClear);
  // 0 loaded, 1 not; an empty ErrorText shows no message.
  int32_t Load(std::u16string_view FileName, std::u16string_view ErrorText);
  void LoadText(std::u16string_view Text, int32_t width, int32_t height, int32_t FontSize,
                std::u16string_view FontName, int32_t FontBlur, bool FontAntiAreas,
                int32_t SpaceX, int32_t SpaceY, int32_t AlignX, int32_t AlignY, bool Wait);
  bool LoadTextNext();
  // Glyphs laid out by the last LoadText and the next one pending (1-based,
  // 0 none).
  const std::vector<TextBoxItem>& TextLayout() const { return textLayout_; }
  int32_t TextNext() const { return textNext_; }
  void ChooseCA(int32_t RGB, int32_t Alpha);
  void ChooseColor(std::optional<int32_t> R = {}, std::optional<int32_t> G = {},
                   std::optional<int32_t> B = {}, std::optional<int32_t> A = {});
  void ChooseScale(int32_t AddLength, int32_t DivLength);
  void ChooseColorKey();
  void ChooseColorKeyAntiAreas();
  void ChooseColorKeyAntiAreas2();
  void Blt(const CtwBBI& Src, int32_t x, int32_t y, int32_t width, int32_t height, int32_t SrcX,
           int32_t SrcY, int32_t BltMode, float BltReality);
  void BltRgn(const CtwBBI& Src, const CRect& Rgn, int32_t DstX, int32_t DstY, int32_t SrcX,
              int32_t SrcY, int32_t BltMode, float BltAlpha);

  // ---- Children: a stack of saved images ----
  int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
  // nullptr outside 0..count - 1; a missing element is made first.
  CGraphics* Child(int32_t index);
  void ChildRedim(int32_t size);
  void ChildRedimPreserve(int32_t size);
  void ChildPush();
  void ChildPop();

  // ---- Render mode ----
  int32_t GetRender() const { return RenderMode; }
  void SetRender(int32_t mode) { RenderMode = mode; }
  void SetRender_Texture(bool AlphaTexture, bool AddColor);
  int32_t RenderMode = 16;

  // ---- The mirror ----
  void Refresh();
  void Release();
  bool ExistDDS(bool WithBBIData);
  bool ExistDDSTexture(bool WithBBIData, bool WithAlphaCannel);
  void LoadDDSTex(const DDS& srcDDS, int32_t width, int32_t height);
  // The engine's events.
  void xLib_TerminateDraw() { Release(); }
  void xLib_VideoMemoryRelease() { Release(); }
  void xLib_VideoMemoryCash() { ExistDDSTexture(true, true); }

  const DDS& Surface() const { return dds_; }
  bool IsTexture() const { return isTexture_; }
  bool SurfaceExists() const { return surfaceExists_; }
  bool SurfaceFresh() const { return surfaceFresh_; }
  bool SurfaceOnlyPixels() const { return surfaceOnlyPixels_; }
  int32_t HalfCount() const { return halfCount_; }
  int32_t HalfWidth() const { return halfWidth_; }
  int32_t HalfHeight() const { return halfHeight_; }
  const CtwBBI* HalfBBI() const { return halfBBI_.get(); }
  float tu() const { return tu_; }
  float tv() const { return tv_; }
  float tw() const { return static_cast<float>(surfaceWidth_); }
  float th() const { return static_cast<float>(surfaceHeight_); }

  // ---- Drawing onto the back buffer ----
  void DrawGDI(int32_t DstX, int32_t DstY, int32_t width, int32_t height, int32_t SrcX,
               int32_t SrcY, bool center);
  void DrawGDIRgn(const CRect& Rgn, int32_t DstX, int32_t DstY, bool center);
  void DrawGDIStretch(int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                      int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                      bool center);
  void DrawDDraw(int32_t DstX, int32_t DstY, int32_t width, int32_t height, int32_t SrcX,
                 int32_t SrcY, bool center, bool colorkey);
  void DrawDDrawRgn(const CRect& Rgn, int32_t DstX, int32_t DstY, bool center, bool colorkey);
  void DrawDDrawStretch(int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, int32_t SrcX,
                        int32_t SrcY, int32_t SrcW, int32_t SrcH, bool center, bool colorkey);
  void DrawD3DDraw(float DstX, float DstY, float width, float height, float SrcX, float SrcY,
                   bool center, bool colorkey);
  void DrawD3DDrawRgn(const CRect& Rgn, float DstX, float DstY, float SrcX, float SrcY,
                      bool center, bool colorkey);
  void DrawD3DDrawStretch(float DstX, float DstY, float DstW, float DstH, float SrcX, float SrcY,
                          float SrcW, float SrcH, bool center, bool colorkey);
  void DrawD3D(float x, float y, float width, float height, float CenterX, float CenterY,
               float Angle, float Zoom);
  void DrawD3DBillBoard(const platform::D3DTLVERTEX& CenterVertex, float CenterX, float CenterY,
                        float Zoom);
  void DrawD3DPolygon(float x1, float y1, float x2, float y2, float x3, float y3, float tu1,
                      float tv1, float tu2, float tv2, float tu3, float tv3);

 private:
  int32_t SourceWidth();
  int32_t SourceHeight();
  void HalveOnce();
  // 0 made, 1 failed, 2 retry.
  int32_t CreateTexture(int32_t w, int32_t h, bool alpha);
  void SetTextureCoords();
  void DropSurface();
  // Binds the texture, applies the mode and draws a strip of vertices.
  void DrawStrip(platform::D3DTLVERTEX* v, int32_t count, int32_t mode);
  void Quad(float x, float y, float w, float h, float cx, float cy, float u0, float v0, float u1,
            float v1, float angle, float zoom, int32_t mode);

  std::unique_ptr<CtwBBI> bbi_;
  DDS dds_;
  bool isTexture_ = false;
  bool surfaceExists_ = false;
  bool surfaceFresh_ = false;
  bool surfaceOnlyPixels_ = false;
  int32_t halfCount_ = 0;
  std::unique_ptr<CtwBBI> halfBBI_;
  int32_t halfWidth_ = 0;
  int32_t halfHeight_ = 0;
  float tu_ = 0.0f;
  float tv_ = 0.0f;
  int32_t surfaceWidth_ = 0;
  int32_t surfaceHeight_ = 0;

  std::vector<std::unique_ptr<CGraphics>> children_;

  std::vector<TextBoxItem> textLayout_;
  int32_t textNext_ = 0;
  int32_t fontSize_ = 0;
  std::u16string fontName_;
  int32_t fontBlur_ = 0;
  bool fontAntiAreas_ = false;

  uint64_t listenerId_ = 0;
};

namespace scene {
// The engine's shared text object, made on first use.
CtwBBIString& TextObject();
// Hooks every graphic object to the current engine object's drawing
// events when it is not hooked yet (graphic objects made before the engine
// object hear its events from then on).
void ListenToEngine();
}  // namespace scene

}  // namespace tw
