// The grid-script shapes: lathes (round and square profile) drawn as an
// indexed strip, and terrains refined with midpoints drawn as an indexed
// list, each as lit and as pre-lit vertices.
#include <algorithm>
#include <cmath>

#include "scene/CIMArkPrimitive.h"
#include "scene/CIMArkPrimitiveGrid.h"

namespace tw {

using namespace primitive_detail;

namespace {

using Lists = CIMArkPrimitive::ScriptLists;

// The lathe's grid points from the parsed lists: m = min(a, e, r) gives
// the radius 0.5 m (profile null) or the square of side m; put(vertex,
// x, y, z, tu, tv, colour) writes one. Rows whose w list runs from exactly
// 0 to exactly 1 close their seam.
template <typename V, typename Profile, typename Put>
void LatheGrid(std::vector<V>& v, const Lists& L, Profile profile, Put put) {
  // L must hold a finished parse with W of at least 1, since the seam test below reads w[W - 1],
  // and N must cover W * H.
  const int32_t W = L.W, H = L.H;
  v.assign(static_cast<size_t>(L.N), V{});
  for (int32_t j = 0; j < H; ++j)
    for (int32_t k = 0; k < W; ++k) {
      const int32_t n = j * W + k;
      // Three limits meet here, a per point, e per row and r per column, and the smallest wins: a
      // = 0.8, e = 0.5, r = 1 give m = 0.5, a round radius of 0.25.
      const float m = std::min({L.a[n], L.e[j], L.r[k]});
      float x = 0, z = 0;
      if (profile) {
        profile(x, z, m, L.w[k]);
      } else {
        // The factor is a touch below a full turn, so w = 1 lands just short of w = 0; the seam
        // step after the loop makes the two meet.
        const float radius = 0.5f * m, theta = L.w[k] * 6.283184f;
        x = std::cos(theta) * radius;
        z = std::sin(theta) * radius;
      }
      put(v[static_cast<size_t>(n)], x, L.h[j] - 0.5f, z, L.gridU[n], L.gridV[n], L.c[n]);
    }
  // Position alone is copied, so the last column keeps its own texture coordinates and the texture
  // can run right round. The copy also overrides a last column whose m differs from the first
  // one's.
  if (L.w[0] == 0.0f && L.w[W - 1] == 1.0f)
    for (int32_t j = 0; j < H; ++j) {
      const V& first = v[static_cast<size_t>(j) * W];
      V& last = v[static_cast<size_t>(j) * W + W - 1];
      last.x = first.x, last.y = first.y, last.z = first.z;
    }
}

// The terrain's grid points at (2j, 2k) of the refined grid: height =
// max(a, e, r), x from w, z from h, tv = 1 - v.
template <typename V, typename Put>
void TerrainGrid(std::vector<V>& v, const Lists& L, Put put) {
  // Between two neighbouring grid points one slot stays free for a midpoint, hence A = 2W - 1
  // points a row. With W = H = 3, A is 5 and grid point j = 1, k = 2 lands in slot 2 * (2 + 5) =
  // 14. The slots between stay zero until RefineTerrain fills them.
  const int32_t W = L.W, H = L.H, A = 2 * W - 1;
  v.assign(static_cast<size_t>(A) * (2 * H - 1), V{});
  for (int32_t j = 0; j < H; ++j)
    for (int32_t k = 0; k < W; ++k) {
      const int32_t n = j * W + k;
      const float height = std::max({L.a[n], L.e[j], L.r[k]});
      put(v[static_cast<size_t>(2 * (k + A * j))], L.w[k] - 0.5f, height, 0.5f - L.h[j], L.gridU[n],
          1.0f - L.gridV[n], L.c[n]);
    }
}

using ProfileFn = void (*)(float&, float&, float, float);

// Drops the colour, which a lit vertex has no field for; the zero normal is a placeholder for the
// normal passes that run after placement.
void PutLit(D3DVERTEX& v, float x, float y, float z, float tu, float tv, int32_t) {
  CIMArkPrimitive::CreateVertex(v, x, y, z, 0, 0, 0, tu, tv);
}
void PutPreLit(D3DLVERTEX& v, float x, float y, float z, float tu, float tv, int32_t c) {
  CIMArkPrimitive::CreateLVertex(v, x, y, z, c, tu, tv);
}

}  // namespace

// The bands form one strip without restart. On a closed lathe the joins have no area: with W = 4,
// band 0 ends 3, 7 and band 1 starts 4, 8, and vertices 7 and 4 share a position. A band has an
// even number of indices, so the next one keeps the same winding.
void CIMArkPrimitive::BuildStripIndices(int32_t W, int32_t H, std::vector<int16_t>& Indices,
                                        int32_t& count) {
  count = std::max(0, 2 * W * (H - 1));
  Indices.assign(static_cast<size_t>(count), 0);
  size_t o = 0;
  for (int32_t j = 0; j + 1 < H; ++j)
    for (int32_t k = 0; k < W; ++k) {
      Indices[o++] = static_cast<int16_t>(j * W + k);
      Indices[o++] = static_cast<int16_t>((j + 1) * W + k);
    }
}

void CIMArkPrimitive::BuildListIndices(int32_t W, int32_t H, std::vector<int16_t>& Indices,
                                       int32_t& count) {
  // The guard matters for an empty grid: W = 0 and H = 0 would give -6 * -1 = 6 indices that the
  // loop does not write.
  count = W < 2 || H < 2 ? 0 : (6 * W - 6) * (H - 1);
  Indices.assign(static_cast<size_t>(count), 0);
  size_t o = 0;
  for (int32_t j = 0; j + 1 < H; ++j)
    for (int32_t k = 0; k + 1 < W; ++k) {
      const int32_t t = j * W + k, b = (j + 1) * W + k;
      for (int32_t x : {t, b, t + 1, b, b + 1, t + 1}) Indices[o++] = static_cast<int16_t>(x);
    }
}

// Walks the square's outline from corner (+, +) as s goes from 0 to 1, a quarter per side, in the
// same turning direction as the round profile. With m = 1, s = 0.125 gives (0, 0.5), the middle of
// the first side. Columns are joined by straight edges, so a corner is sharp where the w list has
// a column at that quarter.
void CIMArkPrimitive::SquareProfilePoint(float& px, float& pz, float m, float s) {
  const float half = m / 2.0f;
  if (s <= 0.0f || s >= 1.0f) {
    px = half, pz = half;
  } else if (s == 0.25f) {
    px = -half, pz = half;
  } else if (s == 0.5f) {
    px = -half, pz = -half;
  } else if (s == 0.75f) {
    px = half, pz = -half;
  } else if (s < 0.25f) {
    px = (0.5f - s / 0.25f) * m, pz = half;
  } else if (s < 0.5f) {
    px = -half, pz = (0.5f - (s - 0.25f) / 0.25f) * m;
  } else if (s < 0.75f) {
    px = ((s - 0.5f) / 0.25f - 0.5f) * m, pz = -half;
  } else {
    px = half, pz = ((s - 0.75f) / 0.25f - 0.5f) * m;
  }
}

namespace {

// The lit lathe's normals: smoothed over the strip, then each row's first
// and last vertex share theirs.
template <typename Smooth, typename Mage>
void LatheNormals(std::vector<D3DVERTEX>& v, const std::vector<int16_t>& Indices, int32_t W,
                  int32_t H, Smooth smooth, Mage mage) {
  // The smoother comes in as a parameter because it is a protected member, which this free
  // function cannot name. It works by index and so treats the two seam vertices as separate
  // points; merging their normals afterwards hides the seam in the lighting.
  smooth(std::span<D3DVERTEX>(v), std::span<const int16_t>(Indices));
  for (int32_t j = 0; j < H; ++j)
    mage(v[static_cast<size_t>(j) * W + W - 1], v[static_cast<size_t>(j) * W]);
}

}  // namespace

void CIMArkPrimitive::GetD3DVERTEX_Revolution(std::vector<D3DVERTEX>& v,
                                              std::vector<int16_t>& Indices,
                                              std::u16string_view Script) {
  // Parsing comes first: it sets the W, H and lists that the index and vertex builders both read,
  // replacing those of the previous script.
  ParseGridScript(Script, 1.0f, 0);
  int32_t count = 0;
  BuildStripIndices(lists_.W, lists_.H, Indices, count);
  LatheGrid(v, lists_, ProfileFn{}, PutLit);
  LatheNormals(v, Indices, lists_.W, lists_.H, &SmoothStripNormals, &Math_D3DVERTEX_NormalMage);
}

void CIMArkPrimitive::GetD3DLVERTEX_Revolution(std::vector<D3DLVERTEX>& v,
                                               std::vector<int16_t>& Indices,
                                               std::u16string_view Script, int32_t color) {
  ParseGridScript(Script, 1.0f, color);
  int32_t count = 0;
  BuildStripIndices(lists_.W, lists_.H, Indices, count);
  LatheGrid(v, lists_, ProfileFn{}, PutPreLit);
}

void CIMArkPrimitive::GetD3DVERTEX_Tetra(std::vector<D3DVERTEX>& v, std::vector<int16_t>& Indices,
                                         std::u16string_view Script) {
  ParseGridScript(Script, 1.0f, 0);
  int32_t count = 0;
  BuildStripIndices(lists_.W, lists_.H, Indices, count);
  // The profile pointer is what makes the lathe square; a null one selects the circle.
  LatheGrid(v, lists_, ProfileFn{&SquareProfilePoint}, PutLit);
  LatheNormals(v, Indices, lists_.W, lists_.H, &SmoothStripNormals, &Math_D3DVERTEX_NormalMage);
}

void CIMArkPrimitive::GetD3DLVERTEX_Tetra(std::vector<D3DLVERTEX>& v, std::vector<int16_t>& Indices,
                                          std::u16string_view Script, int32_t color) {
  ParseGridScript(Script, 1.0f, color);
  int32_t count = 0;
  BuildStripIndices(lists_.W, lists_.H, Indices, count);
  LatheGrid(v, lists_, ProfileFn{&SquareProfilePoint}, PutPreLit);
}

void CIMArkPrimitive::GetD3DVERTEX_Land(std::vector<D3DVERTEX>& vRect,
                                        std::vector<int16_t>& Indices, std::u16string_view Script) {
  // The fill is 0 here and 1 for the lathes: heights take the maximum of three lists and radii the
  // minimum, so a filled slot neither lifts a height above 0 nor cuts a radius of up to 1.
  ParseGridScript(Script, 0, 0);
  TerrainGrid(vRect, lists_, PutLit);
  const int32_t A = 2 * lists_.W - 1;
  // Must run between placement and refinement, because each midpoint's normal is averaged from the
  // grid points' finished normals. The steps 2 and 2 * A address the grid points inside the
  // refined layout.
  TerrainPointNormals(vRect, lists_.W, lists_.H, 2, 2 * A, false);
  RefineTerrain(vRect, Indices, lists_.W, lists_.H, &CreateVertexMage);
}

void CIMArkPrimitive::GetD3DLVERTEX_Land(std::vector<D3DLVERTEX>& vRect,
                                         std::vector<int16_t>& Indices, std::u16string_view Script,
                                         int32_t color) {
  ParseGridScript(Script, 0, color);
  TerrainGrid(vRect, lists_, PutPreLit);
  RefineTerrain(vRect, Indices, lists_.W, lists_.H, &CreateLVertexMage);
}

}  // namespace tw
