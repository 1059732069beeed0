// The Direct3D 7 records with their published layouts, and the numbers of
// the states, formats and results the device takes and gives.
#pragma once

#include <cstdint>

namespace tw::platform {

// Comparison goes member by member with float ==, so -0 equals 0 and a vector holding a NaN
// differs even from itself. The same holds for the other records here that default operator==.
struct D3DVECTOR {
  float x = 0, y = 0, z = 0;
  bool operator==(const D3DVECTOR&) const = default;
};

// Row-vector convention: (x, y, z, 1) x M, translation in _41.._43.
struct D3DMATRIX {
  // A default matrix is all zeros, not the identity; code that wants the identity has to set the
  // diagonal itself.
  float _11 = 0, _12 = 0, _13 = 0, _14 = 0;
  float _21 = 0, _22 = 0, _23 = 0, _24 = 0;
  float _31 = 0, _32 = 0, _33 = 0, _34 = 0;
  float _41 = 0, _42 = 0, _43 = 0, _44 = 0;
  // Row and column count from 0 while the member names count from 1: at(3, 0) is index 3 * 4 + 0 =
  // 12, which is _41. Both arguments must lie in 0 to 3.
  float& at(int r, int c) { return (&_11)[r * 4 + c]; }
  float at(int r, int c) const { return (&_11)[r * 4 + c]; }
  bool operator==(const D3DMATRIX&) const = default;
};

// Position, normal, one texture coordinate pair (format 274).
struct D3DVERTEX {
  // There is no colour here; the normal is what lighting works from, together with the material
  // and the lights.
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float tu = 0, tv = 0;
};

// Position, reserved, colour, specular, one pair (format 482).
struct D3DLVERTEX {
  float x = 0, y = 0, z = 0;
  // Fills bytes 12 to 15, so that color starts at byte 16; dropping it would shift every later
  // field and break the 32-byte size.
  uint32_t dwReserved = 0;
  uint32_t color = 0;
  uint32_t specular = 0;
  float tu = 0, tv = 0;
};

// Screen position with rhw, colour, specular, one pair (format 452).
struct D3DTLVERTEX {
  // rhw is the reciprocal of the homogeneous w. These vertices are already in screen space, so the
  // world, view and projection matrices do not apply to them.
  float sx = 0, sy = 0, sz = 0, rhw = 0;
  uint32_t color = 0;
  uint32_t specular = 0;
  float tu = 0, tv = 0;
};

// Float channels in the order r, g, b, a, unlike the packed 0xAARRGGBB colours of the vertices and
// of Clear.
struct D3DCOLORVALUE {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const D3DCOLORVALUE&) const = default;
};

struct D3DMATERIAL7 {
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE ambient;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE emissive;
  float power = 0;
  bool operator==(const D3DMATERIAL7&) const = default;
};

// Light types: 1 point, 2 spot, 3 directional.
struct D3DLIGHT7 {
  // The default 0 is no valid type, and SetLight refuses it, so a light must be given a type
  // before it is set.
  int32_t dltType = 0;
  D3DCOLORVALUE dcvDiffuse;
  D3DCOLORVALUE dcvSpecular;
  D3DCOLORVALUE dcvAmbient;
  D3DVECTOR dvPosition;
  D3DVECTOR dvDirection;
  float dvRange = 0;
  float dvFalloff = 0;
  // The three factors weight distance d as 1 / (a0 + a1 * d + a2 * d * d): 1, 0, 0 gives no
  // fading, while the all-zero default would divide by zero.
  float dvAttenuation0 = 0;
  float dvAttenuation1 = 0;
  float dvAttenuation2 = 0;
  // Spot lights only, in radians: theta is the full angle of the bright inner cone, phi that of
  // the outer cone where the light ends.
  float dvTheta = 0;
  float dvPhi = 0;
  bool operator==(const D3DLIGHT7&) const = default;
};

struct D3DVIEWPORT7 {
  uint32_t dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
  // The default depth range is empty; the device's constructor sets 0 to 1 for a real target.
  float dvMinZ = 0, dvMaxZ = 0;
  bool operator==(const D3DVIEWPORT7&) const = default;
};

struct D3DRECT {
  // x2 and y2 lie just outside the rectangle, so {0, 0, 2, 1} covers two pixels.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const D3DRECT&) const = default;
};

// Vertex arrays are read and logged as raw bytes using these sizes, so a changed field or added
// padding must stop the build here.
static_assert(sizeof(D3DVECTOR) == 12);
static_assert(sizeof(D3DMATRIX) == 64);
static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DLVERTEX) == 32 && sizeof(D3DTLVERTEX) == 32);
static_assert(sizeof(D3DCOLORVALUE) == 16);
static_assert(sizeof(D3DMATERIAL7) == 68);
// One type (4), three colours (48), two vectors (24) and seven floats (28) make 104.
static_assert(sizeof(D3DLIGHT7) == 104);
static_assert(sizeof(D3DVIEWPORT7) == 24);
static_assert(sizeof(D3DRECT) == 16);

// Results.
inline constexpr int32_t kD3DOk = 0;
// The unsigned literal does not fit in int32_t, hence the cast; the set top bit makes each error
// negative, here -2147467259.
inline constexpr int32_t kD3DErrGeneric = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kD3DErrInvalidParams = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kD3DErrSurfaceLost = static_cast<int32_t>(0x887601C2u);
inline constexpr int32_t kD3DErrSceneInScene = static_cast<int32_t>(0x887602DAu);
inline constexpr int32_t kD3DErrSceneNotInScene = static_cast<int32_t>(0x887602DBu);
inline constexpr int32_t kD3DErrInvalidPrimitiveType = static_cast<int32_t>(0x887602F1u);
inline constexpr int32_t kD3DErrInvalidVertexType = static_cast<int32_t>(0x887602F2u);

// Clear flags.
inline constexpr int32_t kD3DClearTarget = 1;
// The flags are bits and combine: 1 | 2 = 3 clears colour and depth in one call.
inline constexpr int32_t kD3DClearZBuffer = 2;

// Transform types.
inline constexpr int32_t kD3DTransformWorld = 1;
inline constexpr int32_t kD3DTransformView = 2;
// SetTransform and GetTransform accept exactly the range 1 to 3, so a further type would need
// their checks widened.
inline constexpr int32_t kD3DTransformProjection = 3;

// Render states.
inline constexpr int32_t kD3DRSAntialias = 2;
// State numbers are sparse and serve as map keys in the device, not as array indices.
inline constexpr int32_t kD3DRSZEnable = 7;
inline constexpr int32_t kD3DRSShadeMode = 9;
inline constexpr int32_t kD3DRSZWriteEnable = 14;
inline constexpr int32_t kD3DRSAlphaTestEnable = 15;
inline constexpr int32_t kD3DRSSrcBlend = 19;
inline constexpr int32_t kD3DRSDestBlend = 20;
inline constexpr int32_t kD3DRSCullMode = 22;
inline constexpr int32_t kD3DRSZFunc = 23;
inline constexpr int32_t kD3DRSAlphaRef = 24;
inline constexpr int32_t kD3DRSAlphaFunc = 25;
inline constexpr int32_t kD3DRSDitherEnable = 26;
inline constexpr int32_t kD3DRSAlphaBlendEnable = 27;
inline constexpr int32_t kD3DRSSpecularEnable = 29;
inline constexpr int32_t kD3DRSColorKeyEnable = 41;
inline constexpr int32_t kD3DRSTextureFactor = 60;
inline constexpr int32_t kD3DRSLighting = 137;
inline constexpr int32_t kD3DRSAmbient = 139;

// Texture-stage states.
inline constexpr int32_t kD3DTSSColorOp = 1;
// These are kept per stage: the device's key is the pair of stage and state number.
inline constexpr int32_t kD3DTSSColorArg1 = 2;
inline constexpr int32_t kD3DTSSColorArg2 = 3;
inline constexpr int32_t kD3DTSSAlphaOp = 4;
inline constexpr int32_t kD3DTSSAlphaArg1 = 5;
inline constexpr int32_t kD3DTSSAlphaArg2 = 6;
inline constexpr int32_t kD3DTSSMagFilter = 16;
inline constexpr int32_t kD3DTSSMinFilter = 17;

// Texture operations.
inline constexpr uint32_t kD3DTOPDisable = 1;
inline constexpr uint32_t kD3DTOPSelectArg1 = 2;
inline constexpr uint32_t kD3DTOPSelectArg2 = 3;
inline constexpr uint32_t kD3DTOPModulate = 4;
// Multiplies the two arguments and doubles the product, so a mid-grey of 0.5 leaves the other
// argument unchanged.
inline constexpr uint32_t kD3DTOPModulate2X = 5;
inline constexpr uint32_t kD3DTOPModulate4X = 6;
inline constexpr uint32_t kD3DTOPAdd = 7;
// Adds the arguments and subtracts 0.5, so values below 0.5 darken and values above it brighten.
inline constexpr uint32_t kD3DTOPAddSigned = 8;
inline constexpr uint32_t kD3DTOPAddSigned2X = 9;
inline constexpr uint32_t kD3DTOPSubtract = 10;
inline constexpr uint32_t kD3DTOPBlendDiffuseAlpha = 12;
inline constexpr uint32_t kD3DTOPBlendTextureAlpha = 13;
inline constexpr uint32_t kD3DTOPBlendFactorAlpha = 14;

// Texture arguments.
inline constexpr uint32_t kD3DTADiffuse = 0;
// The result of the stage before; in stage 0 it is the diffuse colour.
inline constexpr uint32_t kD3DTACurrent = 1;
inline constexpr uint32_t kD3DTATexture = 2;
// Reads the colour held in the render state kD3DRSTextureFactor.
inline constexpr uint32_t kD3DTATFactor = 3;
inline constexpr uint32_t kD3DTASpecular = 4;

// Blend factors.
inline constexpr uint32_t kD3DBlendZero = 1;
inline constexpr uint32_t kD3DBlendOne = 2;
inline constexpr uint32_t kD3DBlendSrcAlpha = 5;
// One minus the source alpha; paired with kD3DBlendSrcAlpha it gives ordinary transparency.
inline constexpr uint32_t kD3DBlendInvSrcAlpha = 6;

// Culling, shading, comparison, filters.
inline constexpr uint32_t kD3DCullNone = 1;
// Names the winding that is discarded, not the one that is kept.
inline constexpr uint32_t kD3DCullCW = 2;
inline constexpr uint32_t kD3DCullCCW = 3;
inline constexpr uint32_t kD3DShadeFlat = 1;
inline constexpr uint32_t kD3DShadeGouraud = 2;
inline constexpr uint32_t kD3DCmpGreaterEqual = 7;
inline constexpr uint32_t kD3DFilterPoint = 1;
inline constexpr uint32_t kD3DFilterLinear = 2;

// Primitive types and vertex formats.
inline constexpr int32_t kD3DPTPointList = 1;
inline constexpr int32_t kD3DPTLineList = 2;
inline constexpr int32_t kD3DPTLineStrip = 3;
inline constexpr int32_t kD3DPTTriangleList = 4;
inline constexpr int32_t kD3DPTTriangleStrip = 5;
// Draw checks the type as a range from kD3DPTPointList to this value, so it must stay the highest.
inline constexpr int32_t kD3DPTTriangleFan = 6;
// The format is a sum of flags: position 2, normal 16 and one texture pair 256 make 274.
inline constexpr int32_t kD3DFVFVertex = 274;
inline constexpr int32_t kD3DFVFLVertex = 482;
// Position with rhw 4, diffuse 64, specular 128 and one texture pair 256 make 452.
inline constexpr int32_t kD3DFVFTLVertex = 452;

}  // namespace tw::platform
