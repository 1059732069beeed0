/*
 * Vector and 4x4 matrix helpers for a left-handed, row-vector convention, in which translation
 * sits in the fourth row and a product a*b applies a first. The rotation builders start from the
 * identity and overwrite four cells, and the view builder combines the vector helpers, a Z
 * rotation and the matrix product.
 */
#include "platform/d3d_math.h"

#include <cmath>

namespace tw::platform {

void VectorSubtract(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) {
  dest = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void VectorCrossProduct(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) {
  // The right side is fully computed before the assignment, so dest may alias a or b.
  dest = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float VectorDotProduct(const D3DVECTOR& a, const D3DVECTOR& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

void VectorNormalize(D3DVECTOR& v) {
  // Doubles keep the squares in range: a component of 1e20 squares to 1e40, which overflows a
  // float.
  const double len = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                               static_cast<double>(v.z) * v.z);
  // The negated test also catches NaN; zero-length or non-finite input gives the zero vector.
  if (!(len > 0) || !std::isfinite(len)) {
    v = {};
    return;
  }
  v = {static_cast<float>(v.x / len), static_cast<float>(v.y / len), static_cast<float>(v.z / len)};
}

void VectorScale(D3DVECTOR& dest, const D3DVECTOR& v, float s) { dest = {v.x * s, v.y * s, v.z * s}; }

void IdentityMatrix(D3DMATRIX& m) {
  m = {};
  m._11 = m._22 = m._33 = m._44 = 1;
}

void RotateXMatrix(D3DMATRIX& m, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  IdentityMatrix(m);
  m._22 = c, m._23 = s, m._32 = -s, m._33 = c;
}

void RotateYMatrix(D3DMATRIX& m, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  IdentityMatrix(m);
  m._11 = c, m._13 = -s, m._31 = s, m._33 = c;
}

void RotateZMatrix(D3DMATRIX& m, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  IdentityMatrix(m);
  m._11 = c, m._12 = s, m._21 = -s, m._22 = c;
}

namespace {
float Length(const D3DVECTOR& v) { return std::sqrt(VectorDotProduct(v, v)); }
}  // namespace

// On failure m is left unwritten.
int32_t ViewMatrix(D3DMATRIX& m, const D3DVECTOR& from, const D3DVECTOR& to, const D3DVECTOR& up,
                   float roll) {
  D3DVECTOR z;
  VectorSubtract(z, to, from);
  const float zl = Length(z);
  if (!(zl > 0) || !std::isfinite(zl)) return kD3DErrInvalidParams;
  z = {z.x / zl, z.y / zl, z.z / zl};
  D3DVECTOR x;
  VectorCrossProduct(x, up, z);
  const float xl = Length(x), ul = Length(up);
  // xl equals ul times the sine of the angle between up and z, so scaling by ul makes this a test
  // of near-parallel directions whatever the length of up. A zero up fails too.
  if (!(xl > 1e-6f * ul) || !std::isfinite(xl)) return kD3DErrInvalidParams;
  x = {x.x / xl, x.y / xl, x.z / xl};
  D3DVECTOR y;
  // z and x are perpendicular unit vectors, so y needs no normalizing.
  VectorCrossProduct(y, z, x);
  D3DMATRIX look;
  look._11 = x.x, look._12 = y.x, look._13 = z.x;
  look._21 = x.y, look._22 = y.y, look._23 = z.y;
  look._31 = x.z, look._32 = y.z, look._33 = z.z;
  // These dot products move from to the origin of view space.
  look._41 = -VectorDotProduct(x, from);
  look._42 = -VectorDotProduct(y, from);
  look._43 = -VectorDotProduct(z, from);
  look._44 = 1;
  D3DMATRIX r;
  RotateZMatrix(r, roll);
  // Roll comes second, turning the view about its own z axis.
  MatrixMultiply(m, look, r);
  return kD3DOk;
}

void MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b) {
  // The local result lets dest be a or b.
  D3DMATRIX out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.at(r, c) = a.at(r, 0) * b.at(0, c) + a.at(r, 1) * b.at(1, c) + a.at(r, 2) * b.at(2, c) +
                     a.at(r, 3) * b.at(3, c);
  dest = out;
}

void CreateD3DVertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv,
                     D3DVERTEX& out) {
  out = {x, y, z, nx, ny, nz, tu, tv};
}

}  // namespace tw::platform
