// The shape generator's grid steps shared by its pre-lit (D3DLVERTEX) and
// lit (D3DVERTEX) builders: expanding a W x H grid into strip rows or
// triangle lists, and refining a terrain grid with midpoints. Mage is the
// record's averaging constructor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tw::primitive_detail {

// True when the grid holds W x H records.
template <typename V>
bool GridFits(std::span<const V> grid, int32_t W, int32_t H) {
  return W > 0 && H > 0 && static_cast<int64_t>(W) * H <= static_cast<int64_t>(grid.size());
}

// Band r after band r, each column k as (r, k), (r + 1, k).
template <typename V>
void ExpandStripRows(std::vector<V>& out, std::span<const V> grid, int32_t W, int32_t H) {
  if (W <= 3 || H <= 1 || !GridFits(grid, W, H)) return;
  out.assign(static_cast<size_t>(2) * W * (H - 1), V{});
  size_t o = 0;
  for (int32_t r = 0; r + 1 < H; ++r)
    for (int32_t k = 0; k < W; ++k) {
      out[o++] = grid[static_cast<size_t>(r * W + k)];
      out[o++] = grid[static_cast<size_t>((r + 1) * W + k)];
    }
}

// Two triangles a cell: b, t, b + 1, b + 1, t, t + 1.
template <typename V>
void ExpandList(std::vector<V>& out, std::span<const V> grid, int32_t W, int32_t H) {
  if (W < 2 || H < 2 || !GridFits(grid, W, H)) return;
  out.assign(static_cast<size_t>(6 * W - 6) * (H - 1), V{});
  size_t o = 0;
  for (int32_t r = 0; r + 1 < H; ++r)
    for (int32_t k = 0; k + 1 < W; ++k) {
      const int32_t b = r * W + k, t = b + W;
      for (int32_t s : {b, t, b + 1, b + 1, t, t + 1}) out[o++] = grid[static_cast<size_t>(s)];
    }
}

// Four triangles a cell meeting at its centre: p0, C, p1, p1, C, p3, p3,
// C, p2, p2, C, p0.
template <typename V, typename Mage>
void ExpandCentredList(std::vector<V>& out, std::span<const V> grid, int32_t W, int32_t H,
                       Mage mage) {
  if (W < 2 || H < 2 || !GridFits(grid, W, H)) return;
  out.assign(static_cast<size_t>(12 * W - 12) * (H - 1), V{});
  size_t o = 0;
  for (int32_t r = 0; r + 1 < H; ++r)
    for (int32_t k = 0; k + 1 < W; ++k) {
      const int32_t p0 = r * W + k, p1 = p0 + 1, p2 = (r + 1) * W + k, p3 = p2 + 1;
      const int32_t corners[] = {p0, p1, p2, p3};
      const V c = mage(grid, std::span<const int32_t>(corners));
      auto g = [&](int32_t p) { return grid[static_cast<size_t>(p)]; };
      for (const V& x : {g(p0), c, g(p1), g(p1), c, g(p3), g(p3), c, g(p2), g(p2), c, g(p0)})
        out[o++] = x;
    }
}

// Terrain of (2H - 1) rows of A = 2W - 1 points whose grid points (2j, 2k)
// are placed: fills every quad's centre and edge midpoints, and gives eight
// triangles a quad.
template <typename V, typename Mage>
void RefineTerrain(std::vector<V>& v, std::vector<int16_t>& Indices, int32_t W, int32_t H,
                   Mage mage) {
  const int32_t A = 2 * W - 1;
  Indices.assign(static_cast<size_t>(24) * (W - 1) * (H - 1), 0);
  std::span<const V> src(v);
  for (int32_t j = 0; j + 1 < H; ++j)
    for (int32_t k = 0; k + 1 < W; ++k) {
      const int32_t TL = 2 * (k + A * j), TR = TL + 2, BL = TL + 2 * A, BR = BL + 2;
      const int32_t TM = TL + 1, ML = TL + A, C = ML + 1, MR = ML + 2, BM = BL + 1;
      auto set = [&](int32_t dst, std::initializer_list<int32_t> from) {
        v[static_cast<size_t>(dst)] =
            mage(src, std::span<const int32_t>(from.begin(), from.size()));
      };
      set(C, {TL, TR, BL, BR});
      set(TM, {TL, TR});
      set(ML, {TL, BL});
      set(MR, {TR, BR});
      set(BM, {BL, BR});
      size_t o = static_cast<size_t>(24) * (k + (W - 1) * j);
      for (int32_t x : {TL, TM, ML, ML, TM, C, C, TM, MR, MR, TM, TR,
                        BL, ML, BM, BM, ML, C, C, MR, BM, BM, MR, BR})
        Indices[o++] = static_cast<int16_t>(x);
    }
}

// The UV sphere's triangles, meridian i after meridian: the bottom cap,
// two a band, the top cap. Ring m (1 to R - 2) holds d points from
// 1 + (m - 1) * d; the top pole follows the last ring.
inline void SphereIndices(std::vector<int16_t>& Indices, int32_t d, int32_t R) {
  const int32_t top = d * (R - 2) + 1;
  Indices.assign(static_cast<size_t>(6) * d * (R - 2), 0);
  auto ring = [d](int32_t m, int32_t j) { return 1 + (m - 1) * d + j; };
  size_t o = 0;
  auto tri = [&](int32_t a, int32_t b, int32_t c) {
    Indices[o++] = static_cast<int16_t>(a);
    Indices[o++] = static_cast<int16_t>(b);
    Indices[o++] = static_cast<int16_t>(c);
  };
  for (int32_t i = 0; i < d; ++i) {
    const int32_t i2 = (i + 1) % d;
    tri(0, ring(1, i2), ring(1, i));
    for (int32_t m = 1; m <= R - 3; ++m) {
      tri(ring(m, i), ring(m, i2), ring(m + 1, i));
      tri(ring(m, i2), ring(m + 1, i2), ring(m + 1, i));
    }
    tri(top, ring(R - 2, i), ring(R - 2, i2));
  }
}

// The cube's six faces, four corners each in units of the half size, with
// the face normal; a face is stored as c0, c1, c2, c3, c2, c1.
struct CubeCorner {
  float x, y, z, tu, tv;
};
struct CubeFace {
  float nx, ny, nz;
  CubeCorner c[4];
};
inline constexpr CubeFace kCube[6] = {
    {0, 0, 1, {{1, 1, 1, 0, 0}, {-1, 1, 1, 1, 0}, {1, -1, 1, 0, 1}, {-1, -1, 1, 1, 1}}},
    {0, 0, -1, {{-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0}, {-1, -1, -1, 0, 1}, {1, -1, -1, 1, 1}}},
    {0, 1, 0, {{1, 1, 1, 0, 0}, {1, 1, -1, 1, 0}, {-1, 1, 1, 0, 1}, {-1, 1, -1, 1, 1}}},
    {0, -1, 0, {{1, -1, -1, 0, 0}, {1, -1, 1, 1, 0}, {-1, -1, -1, 0, 1}, {-1, -1, 1, 1, 1}}},
    {1, 0, 0, {{1, 1, 1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, -1, 0, 1}, {1, -1, -1, 1, 1}}},
    {-1, 0, 0, {{-1, -1, 1, 0, 0}, {-1, 1, 1, 1, 0}, {-1, -1, -1, 0, 1}, {-1, 1, -1, 1, 1}}},
};
inline constexpr int kCubeOrder[6] = {0, 1, 2, 3, 2, 1};

}  // namespace tw::primitive_detail
