// The shape generator with its internal steps opened for tests, and small
// vector helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/CIMArkPrimitive.h"

namespace tw::test {

// Using-declarations make inherited members public, so tests can call single steps such as parsing
// or smoothing. The class adds no state and replaces nothing, so a test runs the same code as the
// real generator. A member renamed in the base class must be renamed here too, or the tests stop
// compiling.
class PrimitiveProbe : public CIMArkPrimitive {
 public:
  using CIMArkPrimitive::AddFaceNormal;
  using CIMArkPrimitive::BlendFaceNormal;
  using CIMArkPrimitive::BuildListIndices;
  using CIMArkPrimitive::BuildStripIndices;
  using CIMArkPrimitive::Cell2Colour;
  using CIMArkPrimitive::Cell2Digits;
  using CIMArkPrimitive::CellLatheRadii;
  using CIMArkPrimitive::CellNumber;
  using CIMArkPrimitive::CellShape;
  using CIMArkPrimitive::CellTable;
  using CIMArkPrimitive::CellVertexCount;
  using CIMArkPrimitive::ExpandGridToCentredList;
  using CIMArkPrimitive::ExpandGridToList;
  using CIMArkPrimitive::ExpandGridToStripRows;
  using CIMArkPrimitive::ExpandVertexGridToCentredList;
  using CIMArkPrimitive::ExpandVertexGridToList;
  using CIMArkPrimitive::GetD3DVERTEX_Land2Dense;
  using CIMArkPrimitive::MergeCellCentre;
  using CIMArkPrimitive::MergeCellCorners;
  using CIMArkPrimitive::MergeNeighbourCorners;
  using CIMArkPrimitive::NormalizeNormal;
  using CIMArkPrimitive::ParseGridScript;
  using CIMArkPrimitive::ParseOffsetScript;
  using CIMArkPrimitive::ReadCellScript;
  using CIMArkPrimitive::ReadCellScript2;
  using CIMArkPrimitive::SetListFaceNormals;
  using CIMArkPrimitive::SetStripFaceNormals;
  using CIMArkPrimitive::SmoothCentredNormals;
  using CIMArkPrimitive::SmoothListNormals;
  using CIMArkPrimitive::SmoothStripNormals;
  using CIMArkPrimitive::SmoothStripRowNormals;
  using CIMArkPrimitive::SquareProfilePoint;
  using CIMArkPrimitive::TerrainPointNormals;
};

// The first count values of a list.
template <typename L>
auto Values(const L& list) {
  // Slots from count on can hold values of an earlier parse, so only the first count are copied.
  // The count must not exceed the size of the array.
  return std::vector<typename decltype(list.value)::value_type>(list.value.begin(),
                                                                list.value.begin() + list.count);
}

inline float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
inline float NormalLength(const platform::D3DVERTEX& v) { return Length(v.nx, v.ny, v.nz); }

// A tolerance of 0 asks for exact equality; the default leaves room for rounding in square roots
// and sums.
inline void ExpectNormal(const platform::D3DVERTEX& v, float nx, float ny, float nz,
                         float tol = 1e-5f) {
  EXPECT_NEAR(v.nx, nx, tol);
  EXPECT_NEAR(v.ny, ny, tol);
  EXPECT_NEAR(v.nz, nz, tol);
}

// Every index names a vertex.
inline void ExpectIndicesIn(const std::vector<int16_t>& Indices, size_t vertices) {
  for (size_t k = 0; k < Indices.size(); ++k) {
    // A failed ASSERT leaves only this helper, at the first bad index; the calling test goes on.
    // The sign is tested before the cast, which would turn a negative index into a huge number.
    ASSERT_GE(Indices[k], 0) << k;
    ASSERT_LT(static_cast<size_t>(Indices[k]), vertices) << k;
  }
}

}  // namespace tw::test
