// The lit (D3DVERTEX) cell-script shapes, terrains, spheres and cube.
#include <algorithm>
#include <cmath>

#include "platform/d3d_math.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMArkPrimitiveGrid.h"

namespace tw {

using namespace platform;
using namespace primitive_detail;

namespace {

constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;
// A lit lathe never touches its axis.
constexpr float kMinLitRadius = 0.000001f;

}  // namespace

void CIMArkPrimitive::ExpandVertexGridToList(std::vector<D3DVERTEX>& out,
                                             std::span<const D3DVERTEX> grid, int32_t W,
                                             int32_t H) {
  ExpandList(out, grid, W, H);
}

void CIMArkPrimitive::ExpandVertexGridToCentredList(std::vector<D3DVERTEX>& out,
                                                    std::span<const D3DVERTEX> grid, int32_t W,
                                                    int32_t H) {
  // The averaging constructor supplies each cell's centre; a grid below 2 x 2 leaves out as it
  // was.
  ExpandCentredList(out, grid, W, H, &CreateVertexMage);
}

void CIMArkPrimitive::GetD3DVERTEX_Revolution2_Script(std::vector<D3DVERTEX>& DstRect,
                                                      std::u16string_view Script) {
  const CellTable t = ReadCellScript(Script, CellShape::Lathe);
  const int32_t W = t.W, H = t.H;
  // The small floor keeps a row from collapsing to one point, where triangles with two corners in
  // that row would have no area and so no face normal.
  const std::vector<float> radii = CellLatheRadii(t, kMinLitRadius);
  std::vector<D3DVERTEX> grid(static_cast<size_t>(W) * H);
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t a = 0; a < H; ++a) {
    const float e = static_cast<float>(a) / hd;
    const size_t row = static_cast<size_t>(a) * W;
    for (int32_t k = 0; k < W; ++k) {
      // Column 0 lies on +z and the turn goes towards -x: with W = 5, k = 1 gives a quarter turn,
      // x close to -rho and z close to 0.
      const float theta = static_cast<float>(k) * 6.283f / wd;
      const float rho = radii[row + k];
      CreateVertex(grid[row + k], -std::sin(theta) * rho, e - 0.5f, rho * std::cos(theta), 0, 0, 0,
                   static_cast<float>(k) / wd, 1.0f - e);
    }
    // The last column takes the first one's position, dropping the point computed from its own
    // angle and radius, but gets tu = 1 so that the texture ends there instead of jumping back to
    // 0.
    const D3DVERTEX& first = grid[row];
    CreateVertex(grid[row + W - 1], first.x, first.y, first.z, 0, 0, 0, 1.0f, 1.0f - e);
  }
  // Smoothing needs the expanded layout, in which an inner row is stored twice, once per adjoining
  // band. With W = 5 and H = 3, row 1, column 0 is at both 1 and 10.
  ExpandGridToStripRows(DstRect, grid, W, H);
  SmoothStripRowNormals(DstRect, W, H);
}

void CIMArkPrimitive::GetD3DVERTEX_MageSheet2_Script(std::vector<D3DVERTEX>& DstRect,
                                                     std::u16string_view Script, bool Gouraud) {
  const CellTable t = ReadCellScript(Script, CellShape::Sheet);
  const int32_t W = t.W, H = t.H;
  std::vector<D3DVERTEX> grid(static_cast<size_t>(W) * H);
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t l = 0; l < W; ++l) {
      const float d = CellNumber(t.Cell(r, l));
      // The sheet spans -0.5 to 0.5 in x and y, with row 0 at the bottom. Positive cells come out
      // towards -z: 48 gives z = -0.5.
      CreateVertex(grid[static_cast<size_t>(r) * W + l], (static_cast<float>(l) - wd / 2.0f) / wd,
                   (static_cast<float>(r) - hd / 2.0f) / hd, d / -96.0f, 0, 0, 0,
                   static_cast<float>(l) / wd, 1.0f - static_cast<float>(r) / hd);
    }
  // Four triangles round a centre point mean that a bent cell does not depend on which diagonal
  // splits it. A cell takes 12 vertices of its own, so a 3 x 3 grid gives 48.
  ExpandVertexGridToCentredList(DstRect, grid, W, H);
  SetListFaceNormals(DstRect);
  // Runs on top of the face normals just set; without it the facets stay visible.
  if (Gouraud) SmoothCentredNormals(DstRect, W, H);
}

namespace {

// The coarse points of a cell-script terrain, point (b, l) at b * rowStep
// + l * colStep, with zero normals.
template <typename Table, typename Number>
void PlaceTerrainPoints(std::vector<D3DVERTEX>& v, const Table& t, Number number, int32_t colStep,
                        int32_t rowStep) {
  // W and H must be at least 2, or these divisors are zero; v must already be sized for the steps
  // given.
  const float wd = static_cast<float>(t.W - 1), hd = static_cast<float>(t.H - 1);
  for (int32_t b = 0; b < t.H; ++b)
    for (int32_t l = 0; l < t.W; ++l) {
      // A cell past the end of a short row is empty and reads as 0, which puts the point at the
      // floor, y = -0.5. A cell of 40 gives y = 0 and 80 gives 0.5.
      const float height = number(t.Cell(b, l));
      const float s = static_cast<float>(l) / wd, tb = static_cast<float>(b) / hd;
      v[static_cast<size_t>(b) * rowStep + static_cast<size_t>(l) * colStep] =
          D3DVERTEX{s - 0.5f, height / 80.0f - 0.5f, 0.5f - tb, 0, 0, 0, s, tb};
    }
}

}  // namespace

void CIMArkPrimitive::GetD3DVERTEX_Land2(std::vector<D3DVERTEX>& vRect,
                                         std::vector<int16_t>& Indices,
                                         std::u16string_view Script) {
  const CellTable t = ReadCellScript(Script, CellShape::Terrain);
  const int32_t W = t.W, H = t.H, A = 2 * W - 1;
  vRect.assign(static_cast<size_t>(A) * (2 * H - 1), D3DVERTEX{});
  PlaceTerrainPoints(vRect, t, &CellNumber, 2, 2 * A);
  // The coarse normals have to be finished before RefineTerrain, which averages them into the
  // midpoints.
  TerrainPointNormals(vRect, W, H, 2, 2 * A, false);
  RefineTerrain(vRect, Indices, W, H, &CreateVertexMage);
}

void CIMArkPrimitive::GetD3DVERTEX_Land2Dense(std::vector<D3DVERTEX>& vRect,
                                              std::vector<int16_t>& Indices,
                                              std::u16string_view Script) {
  const CellTable t = ReadCellScript(Script, CellShape::TerrainDense);
  // A cell owns six slots: its top-left corner, four inner points and the centre. The closing
  // corner of a row adds one, so s = 6 * (W - 1) + 1. With W = H = 3, s is 13 and the last corner
  // is slot 38 of 55; no index reaches the slots after it.
  const int32_t W = t.W, H = t.H, s = 6 * W - 5;
  vRect.assign(static_cast<size_t>(6) * W * H + 1, D3DVERTEX{});
  PlaceTerrainPoints(vRect, t, &CellNumber, 6, s);
  TerrainPointNormals(vRect, W, H, 6, s, true);
  Indices.assign(static_cast<size_t>(36) * (W - 1) * (H - 1), 0);
  const std::span<const D3DVERTEX> src(vRect);
  size_t o = 0;
  for (int32_t b = 0; b + 1 < H; ++b)
    for (int32_t l = 0; l + 1 < W; ++l) {
      // C is set first because the other four points average it in. Each of those is the centroid
      // of one quarter triangle, not an edge midpoint, so the cell's outer edges stay undivided
      // and match the neighbour's.
      const int32_t a = s * b + 6 * l, TL = a, TR = a + 6, BL = a + s, BR = a + s + 6, C = a + 3;
      auto set = [&](int32_t dst, std::initializer_list<int32_t> from) {
        vRect[static_cast<size_t>(dst)] =
            CreateVertexMage(src, std::span<const int32_t>(from.begin(), from.size()));
      };
      set(C, {TL, TR, BL, BR});
      set(a + 1, {TL, TR, C});
      set(a + 2, {TL, BL, C});
      set(a + 4, {TR, BR, C});
      set(a + 5, {BL, BR, C});
      // Each quarter triangle is split in three round its centroid, 12 triangles or 36 indices a
      // cell. The top quarter's third triangle comes last.
      for (int32_t x :
           {TL, TR, a + 1, TR, C, a + 1, C, TR, a + 4, TR, BR, a + 4, BR, C, a + 4, C, BR, a + 5,
            BR, BL, a + 5, BL, C, a + 5, C, BL, a + 2, BL, TL, a + 2, TL, C, a + 2, C, TL, a + 1})
        Indices[o++] = static_cast<int16_t>(x);
    }
}

void CIMArkPrimitive::GetD3DVERTEX_shpere2(std::vector<D3DVERTEX>& vRect,
                                           std::vector<int16_t>& Indices, int32_t d, float Size) {
  // The limits follow from the layout: d = 3 would leave no ring between the poles, while 257
  // gives 257 * 127 + 2 = 32641 vertices, which still fit signed 16-bit indices; 258 would not.
  d = std::clamp(d, kMinDivisions, kMaxDivisions);
  const float r = Size / 2.0f;
  const int32_t n = d / 2 + 1, e = d * (n - 2);
  vRect.assign(static_cast<size_t>(e) + 2, D3DVERTEX{});
  CreateVertex(vRect[0], 0, -r, 0, 0, -1, 0, 0.5f, 0.5f + r);
  // half is the whole-number half of d, equal to n - 1, so the rings are evenly spaced between the
  // poles for odd d too.
  const float df = static_cast<float>(d), half = static_cast<float>(d / 2);
  for (int32_t i = 1; i <= n - 2; ++i) {
    const float phi = static_cast<float>(i) * kPi / half - kHalfPi;
    const float cp = std::cos(phi), sp = std::sin(phi);
    const float tv = 1.0f - static_cast<float>(i) / static_cast<float>(n);
    D3DVERTEX* ring = &vRect[static_cast<size_t>(1 + (i - 1) * d)];
    for (int32_t j = 0; j < d; ++j) {
      // The quarter-turn offset puts j = 0 on the +x axis.
      const float lambda = static_cast<float>(j) / df * kPi * 2.0f + kHalfPi;
      const float nx = std::sin(lambda) * cp, ny = sp, nz = std::cos(lambda) * cp;
      // tu runs from 1 down to 0 half way round and back up, so the texture is mirrored and the
      // ring needs no duplicate closing point. With d = 8, j = 0, 4 and 6 give 1, 0 and 0.5.
      CreateVertex(ring[j], r * nx, r * ny, r * nz, nx, ny, nz,
                   std::fabs(1.0f - static_cast<float>(2 * j) / df), tv);
    }
  }
  CreateVertex(vRect[static_cast<size_t>(e) + 1], 0, r, 0, 0, 1, 0, 0.5f, 0.5f - r);
  // Relies on the order used above: bottom pole, rings upwards, top pole.
  SphereIndices(Indices, d, n);
}

void CIMArkPrimitive::GetD3DVERTEX_AirShpere(std::vector<D3DVERTEX>& vRect,
                                             std::vector<int16_t>& Indices, int32_t d,
                                             int32_t TextureLoop, float Size) {
  d = std::clamp(d, kMinDivisions, kMaxDivisions);
  const float r = Size / 2.0f;
  // Rings hold d + 1 points here. At d = 257, m is 127 and top is 127 * 258 + 1 = 32767, the
  // largest index int16_t can hold, so neither the clamp nor the ring size has room to grow.
  const int32_t n = d / 2, m = n - 1, top = m * (d + 1) + 1;
  vRect.assign(static_cast<size_t>(top) + 1, D3DVERTEX{});
  CreateVertex(vRect[0], 0, -r, 0, 0, -1, 0, 0.5f, 0.5f + r);
  const float df = static_cast<float>(d), loop = static_cast<float>(TextureLoop);
  for (int32_t i = 1; i <= m; ++i) {
    const float phi = static_cast<float>(i) / static_cast<float>(n) * kPi - kHalfPi;
    const float cp = std::cos(phi), sp = std::sin(phi);
    const float tv = (1.0f - sp) / 2.0f;
    D3DVERTEX* ring = &vRect[static_cast<size_t>(1 + (i - 1) * (d + 1))];
    // The extra point at j = d repeats the position of j = 0, to within rounding, with tu = 0
    // instead of loop; one shared point could not hold both values.
    for (int32_t j = 0; j <= d; ++j) {
      const float lambda = static_cast<float>(j) / df * kPi * 2.0f + kHalfPi;
      const float nx = std::sin(lambda) * cp, ny = sp, nz = std::cos(lambda) * cp;
      // Ring normals are negated to face the centre, where the viewer is.
      CreateVertex(ring[j], r * nx, r * ny, r * nz, -nx, -ny, -nz,
                   (1.0f - static_cast<float>(j) / df) * loop, tv);
    }
  }
  CreateVertex(vRect[static_cast<size_t>(top)], 0, r, 0, 0, 1, 0, 0.5f, 0.5f - r);
  Indices.assign(static_cast<size_t>(6) * d * m, 0);
  auto R = [d](int32_t i, int32_t c) { return 1 + (i - 1) * (d + 1) + c; };
  size_t o = 0;
  auto tri = [&](int32_t a, int32_t b, int32_t c) {
    Indices[o++] = static_cast<int16_t>(a);
    Indices[o++] = static_cast<int16_t>(b);
    Indices[o++] = static_cast<int16_t>(c);
  };
  // The winding is the reverse of SphereIndices, so the triangles face inwards. Column j + 1 needs
  // no wrap because of the closing point. With d = 4 there is one ring, the inner loop is skipped
  // and the two caps meet.
  for (int32_t j = 0; j < d; ++j) {
    tri(0, R(1, j), R(1, j + 1));
    for (int32_t i = 1; i <= m - 1; ++i) {
      tri(R(i, j), R(i + 1, j), R(i, j + 1));
      tri(R(i, j + 1), R(i + 1, j), R(i + 1, j + 1));
    }
    tri(top, R(m, j + 1), R(m, j));
  }
}

void CIMArkPrimitive::GetD3DVERTEX_solid36(std::vector<D3DVERTEX>& vRect, float Size) {
  const float h = Size / 2.0f;
  // Vertices are not shared between faces, since each face needs its own normal and texture
  // corners. Face f fills slots 6f to 6f + 5: slot 15 is face 2, k = 3, corner c3.
  vRect.assign(36, D3DVERTEX{});
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 6; ++k) {
      const CubeFace& face = kCube[f];
      const CubeCorner& c = face.c[kCubeOrder[k]];
      CreateD3DVertex(c.x * h, c.y * h, c.z * h, face.nx, face.ny, face.nz, c.tu, c.tv,
                      vRect[static_cast<size_t>(6 * f + k)]);
    }
}

}  // namespace tw
