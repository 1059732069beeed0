// Device lights with change tracking, light and material records with the
// kit's defaults, and the lit-cube demonstration frame.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/spLibDraw.h"
#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMDevice.h"

namespace tw {

using namespace platform;

namespace {

// Alpha is fixed at 0, so a colour that needs another alpha is written out in full, as the ambient
// colour of the demonstration material is.
D3DCOLORVALUE Colour(float r, float g, float b) { return {r, g, b, 0}; }

// A point light with the shared attenuation.
D3DLIGHT7 Positioned(int32_t type, const D3DVECTOR& position, float r, float g, float b,
                     float range) {
  D3DLIGHT7 l;
  l.dltType = type;
  l.dcvDiffuse = Colour(r, g, b);
  l.dvPosition = position;
  l.dvRange = range;
  // Direct3D divides the light by a0 + a1 * d + a2 * d * d. At distance 10 the three terms are
  // 0.75 each, so the divisor is 2.25 and about 44% of the light arrives; beyond dvRange none
  // does.
  l.dvAttenuation0 = 0.75f;
  l.dvAttenuation1 = 0.075f;
  l.dvAttenuation2 = 0.0075f;
  return l;
}

}  // namespace

void CIMArk::SetLight(const D3DLIGHT7& Light, int32_t index, bool Enable) {
  if (auto* d = scene::Device()) {
    d->SetLight(index, Light);
    d->LightEnable(index, Enable);
  }
  // The flag is raised even when there is no device, and without comparing the new light with the
  // old one.
  Changed_Light = true;
}

void CIMArk::SetLightEnable(int32_t index, bool Enable) {
  auto* d = scene::Device();
  if (d == nullptr) return;
  bool current = false;
  // A failed query or a light already in the wanted state ends here, so Changed_Light is raised
  // only when the enable state is really switched.
  if (d->GetLightEnable(index, current) != kD3DOk || current == Enable) return;
  d->LightEnable(index, Enable);
  Changed_Light = true;
}

// The arguments run diffuse, emissive, ambient, which is not the order of the assignments below.
// Specular and power are not set and keep what the record starts with.
D3DMATERIAL7 CIMArk::Get_Material(float difRed, float difGreen, float difBlue, float emsRed,
                                  float emsGreen, float emsBlue, float ambRed, float ambGreen,
                                  float ambBlue) {
  D3DMATERIAL7 m;
  m.diffuse = Colour(difRed, difGreen, difBlue);
  m.ambient = Colour(ambRed, ambGreen, ambBlue);
  m.emissive = Colour(emsRed, emsGreen, emsBlue);
  return m;
}

D3DLIGHT7 CIMArk::Get_Light_BrimLight(const D3DVECTOR& position, float power, float r, float g,
                                      float b, float range) {
  // Power scales the colour and not the range: power 2 with r 0.5 gives a diffuse red of 1.
  return Positioned(1, position, power * r, power * g, power * b, range);
}

D3DLIGHT7 CIMArk::Get_Light_PointLight(const D3DVECTOR& position, float r, float g, float b) {
  return Positioned(1, position, r, g, b, 100);
}

D3DLIGHT7 CIMArk::Get_Light_SpotLight(const D3DVECTOR& position, const D3DVECTOR& direction,
                                      float r, float g, float b) {
  D3DLIGHT7 l = Positioned(2, position, r, g, b, 100);
  l.dvDirection = direction;
  l.dvFalloff = 1;
  // Both cone angles are full angles in radians: full brightness inside pi/16 (11.25 degrees),
  // nothing outside pi/4 (45 degrees). A falloff of 1 makes the change between them even.
  l.dvTheta = 0.1963495f;
  l.dvPhi = 0.785398f;
  return l;
}

D3DLIGHT7 CIMArk::Get_Light_DirectionalLight(float x, float y, float z, float r, float g,
                                             float b) {
  D3DLIGHT7 l;
  l.dltType = 3;
  l.dcvDiffuse = Colour(r, g, b);
  l.dvDirection = {x, y, z};
  return l;
}

void CIMArk::SampleDrawD3DSolid36() {
  if (!spLibDraw::IsDDSReady(Shared().DG)) return;
  CIMDevice* dev = scene::IMDevice();
  // Every early return comes before the scene has begun; past this point the code must run through
  // to SceneEnd.
  if (dev == nullptr || !dev->SceneBegin()) return;

  const D3DVECTOR from{0, 10, -30};
  vFrom(from);
  vTo(Get_vTo(from, 0, 3.141592f * 0.1f));
  vUp({0, 1, 0});
  Roll(0);
  SettingProperty();

  auto* d = scene::Device();
  if (d != nullptr) {
    d->SetRenderState(kD3DRSLighting, 1);
    d->SetRenderState(kD3DRSAmbient, 0xFF808080u);
    D3DLIGHT7 light;
    light.dltType = 3;
    light.dcvDiffuse = Colour(1, 1, 1);
    light.dcvSpecular = Colour(1, 1, 1);
    light.dvDirection = {0, -0.1f, 0};
    d->SetLight(0, light);
    d->LightEnable(0, true);
    D3DMATERIAL7 m;
    m.diffuse = Colour(1, 0.75f, 1);
    m.ambient = {0.5f, 0.25f, 0.5f, 1};
    m.specular = Colour(1, 0.5f, 1);
    m.emissive = Colour(0.1f, 0.1f, 0.1f);
    m.power = 10;
    d->SetMaterial(m);
  }

  std::vector<D3DVERTEX> cube;
  Primitive().GetD3DVERTEX_solid36(cube, 1.5f);

  // The steps are added per call and not per unit of time, so the speed of the motion follows the
  // frame rate.
  sampleTurn_ += 0.4f;
  sampleWave_ += 0.0002f;
  const float s = sampleTurn_, w = sampleWave_;
  for (int32_t i = 11; i >= 0; --i) {
    // 0.5235 is about pi/6, which spreads twelve cubes evenly over a circle of radius 7. With s at
    // 0, cube 3 has k = 1.5705 and stands near x = 7, z = 0.
    const float k = static_cast<float>(i) * 0.5235f;
    const float a = std::sin(k + s / 20), b = std::cos(k + w), c = std::cos(k + s / 20);
    InstantTransform(Get_Transform(7 * a, 2 * b, 7 * c, s / 10, -1.5f * s / 10, s / 10, 1, 1, 1));
    DrawD3DVertex(kD3DPTTriangleList, cube, 0, 36);
  }

  if (d != nullptr) d->LightEnable(0, false);
  dev->SceneEnd();
}

}  // namespace tw
