// The DirectX 7 root object's vector and matrix operations. Matrices are
// row-vector matrices; A x B applies A first. Outputs may alias inputs.
#pragma once

#include <cstdint>

#include "platform/d3d_types.h"

namespace tw::platform {

// dest = a - b.
void VectorSubtract(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b);
// dest = a x b.
void VectorCrossProduct(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b);
float VectorDotProduct(const D3DVECTOR& a, const D3DVECTOR& b);
// In place; a zero (or non-finite) vector becomes the zero vector.
void VectorNormalize(D3DVECTOR& v);
// dest = v * s.
void VectorScale(D3DVECTOR& dest, const D3DVECTOR& v, float s);

void IdentityMatrix(D3DMATRIX& m);
// Rotations in radians: X _22 cos, _23 sin, _32 -sin, _33 cos; Y _11 cos,
// _13 -sin, _31 sin, _33 cos; Z _11 cos, _12 sin, _21 -sin, _22 cos.
void RotateXMatrix(D3DMATRIX& m, float radians);
void RotateYMatrix(D3DMATRIX& m, float radians);
void RotateZMatrix(D3DMATRIX& m, float radians);
// The left-handed look-at from `from` towards `to`, then RotateZMatrix
// (roll). Fails (kD3DErrInvalidParams, m unwritten) when from = to or up
// lies on the line of sight.
int32_t ViewMatrix(D3DMATRIX& m, const D3DVECTOR& from, const D3DVECTOR& to, const D3DVECTOR& up,
                   float roll);
// dest = a x b (row vectors: a applies first).
void MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b);
void CreateD3DVertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv,
                     D3DVERTEX& out);

}  // namespace tw::platform
