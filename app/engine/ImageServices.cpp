/*
 * Lets the image objects reach the engine's surface functions through one installed port object.
 * Surface calls go straight on to the drawing module's functions of the same names, and the object
 * itself holds nothing but the picture reference.
 */
#include "engine/ImageServices.h"

#include "engine/spLibDraw.h"
#include "image/EnginePort.h"

namespace tw::spLibDraw {
namespace {

class Services : public EngineDrawPort {
 public:
  // The qualifier is needed here and in the methods below: a plain call would find the member
  // itself and recurse.
  bool IsDDSReady(const DDS& s) override { return spLibDraw::IsDDSReady(s); }
  DDSInfo GetDDSInfo(const DDS& s) override { return spLibDraw::GetDDSInfo(s); }
  RECT GetDDSRect(const DDS& s) override { return spLibDraw::GetDDSRect(s); }
  RECT MakeRect(int32_t Width, int32_t Height, int32_t Left, int32_t Top) override {
    return spLibDraw::MakeRect(Width, Height, Left, Top);
  }
  bool ClipRect(const RECT& Bounds, int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height,
                int32_t& OffsetX, int32_t& OffsetY) override {
    return spLibDraw::ClipRect(Bounds, X, Y, Width, Height, OffsetX, OffsetY);
  }
  bool ClipBltRects(const RECT& DestBounds, const RECT& SrcBounds, int32_t& DX, int32_t& DY,
                    int32_t& Width, int32_t& Height, int32_t& SX, int32_t& SY) override {
    return spLibDraw::ClipBltRects(DestBounds, SrcBounds, DX, DY, Width, Height, SX, SY);
  }
  int32_t CreateDDS(DDS& surface, int32_t Width, int32_t Height, bool ByTexture,
                    bool ByAlphaTexture, int32_t ByTextureStage, int32_t flags, int32_t Caps,
                    int32_t Caps2) override {
    return spLibDraw::CreateDDS(surface, Width, Height, ByTexture, ByAlphaTexture,
                                ByTextureStage, flags, Caps, Caps2);
  }
  DDS CreateDDS32(int32_t Width, int32_t Height) override {
    return spLibDraw::CreateDDS32(Width, Height);
  }
  // The hidden picture box's picture.
  platform::GdiBitmapRef& Picture() override { return picture_; }

 private:
  // Handed out by reference, so a caller can replace the picture and later callers see the new
  // one.
  platform::GdiBitmapRef picture_;
};

}  // namespace

void InstallImageServices() {
  // Static because its address is handed out and must stay valid after the return; a repeated call
  // passes the same object, picture included.
  static Services services;
  SetEnginePort(&services);
}

}  // namespace tw::spLibDraw
