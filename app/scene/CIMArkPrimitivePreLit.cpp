// The vertex constructors, the pre-lit (D3DLVERTEX) cell-script shapes and
// solids, and the grid expanders.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/d3d_math.h"
#include "scene/CIMArkPrimitive.h"
#include "scene/CIMArkPrimitiveGrid.h"

namespace tw {

using namespace platform;
using namespace primitive_detail;

namespace {

bool InArray(size_t size, int32_t k) { return k >= 0 && static_cast<size_t>(k) < size; }

// The 6.283 of the cell-script lathes' angle step (not 2 pi).
constexpr float kLatheTurn = 6.283f;

}  // namespace

// ---- Constructors ----

void CIMArkPrimitive::CreateLVertex(D3DLVERTEX& v, float x, float y, float z, int32_t color,
                                    float tu, float tv) {
  v.x = x;
  v.y = y;
  v.z = z;
  // A colour with its top bit set is negative as int32_t; the cast keeps its bits.
  v.color = static_cast<uint32_t>(color);
  v.tu = tu;
  v.tv = tv;
}

// Averages position, texture coordinates and colour over the listed slots. A slot outside Src adds
// nothing but still counts in the divisor, and an empty list returns a default vertex before any
// division by zero.
D3DLVERTEX CIMArkPrimitive::CreateLVertexMage(std::span<const D3DLVERTEX> Src,
                                              std::span<const int32_t> Index) {
  D3DLVERTEX out;
  if (Index.empty()) return out;
  float x = 0, y = 0, z = 0, tu = 0, tv = 0;
  uint64_t ch[4] = {0, 0, 0, 0};
  for (int32_t k : Index) {
    if (!InArray(Src.size(), k)) continue;
    const D3DLVERTEX& s = Src[static_cast<size_t>(k)];
    x += s.x, y += s.y, z += s.z, tu += s.tu, tv += s.tv;
    // Each colour byte is summed on its own so that no carry spills into its neighbour. The later
    // integer division rounds down: 0xFF and 0x00 average to 0x7F.
    for (int c = 0; c < 4; ++c) ch[c] += (s.color >> (24 - 8 * c)) & 0xFFu;
  }
  const float n = static_cast<float>(Index.size());
  out.x = x / n, out.y = y / n, out.z = z / n, out.tu = tu / n, out.tv = tv / n;
  uint32_t color = 0;
  for (int c = 0; c < 4; ++c) color |= static_cast<uint32_t>(ch[c] / Index.size()) << (24 - 8 * c);
  out.color = color;
  return out;
}

void CIMArkPrimitive::CreateVertex(D3DVERTEX& v, float x, float y, float z, float nx, float ny,
                                   float nz, float tu, float tv) {
  v = {x, y, z, nx, ny, nz, tu, tv};
}

// Position and texture coordinates are divided by the length of Index, skipped slots included. The
// normal is only summed and normalised, so skipped slots do not shorten it: (1,0,0) and (0,1,0)
// give (0.71,0.71,0).
D3DVERTEX CIMArkPrimitive::CreateVertexMage(std::span<const D3DVERTEX> Src,
                                            std::span<const int32_t> Index) {
  D3DVERTEX out;
  if (Index.empty()) return out;
  float x = 0, y = 0, z = 0, tu = 0, tv = 0;
  D3DVECTOR n;
  for (int32_t k : Index) {
    if (!InArray(Src.size(), k)) continue;
    const D3DVERTEX& s = Src[static_cast<size_t>(k)];
    x += s.x, y += s.y, z += s.z, tu += s.tu, tv += s.tv;
    n.x += s.nx, n.y += s.ny, n.z += s.nz;
  }
  VectorNormalize(n);
  const float c = static_cast<float>(Index.size());
  return {x / c, y / c, z / c, n.x, n.y, n.z, tu / c, tv / c};
}

// The sum is complete before either vertex is written, and both then share one normal. Unlike a
// merge through CreateVertexMage, positions and texture coordinates stay apart.
void CIMArkPrimitive::Math_D3DVERTEX_NormalMage(D3DVERTEX& v1, D3DVERTEX& v2) {
  D3DVECTOR s{v1.nx + v2.nx, v1.ny + v2.ny, v1.nz + v2.nz};
  VectorNormalize(s);
  v1.nx = v2.nx = s.x;
  v1.ny = v2.ny = s.y;
  v1.nz = v2.nz = s.z;
}

// ---- Expanders ----

void CIMArkPrimitive::ExpandGridToStripRows(std::vector<D3DLVERTEX>& out,
                                            std::span<const D3DLVERTEX> grid, int32_t W,
                                            int32_t H) {
  ExpandStripRows(out, grid, W, H);
}

void CIMArkPrimitive::ExpandGridToStripRows(std::vector<D3DVERTEX>& out,
                                            std::span<const D3DVERTEX> grid, int32_t W, int32_t H) {
  ExpandStripRows(out, grid, W, H);
}

void CIMArkPrimitive::ExpandGridToList(std::vector<D3DLVERTEX>& out,
                                       std::span<const D3DLVERTEX> grid, int32_t W, int32_t H) {
  ExpandList(out, grid, W, H);
}

void CIMArkPrimitive::ExpandGridToCentredList(std::vector<D3DLVERTEX>& out,
                                              std::span<const D3DLVERTEX> grid, int32_t W,
                                              int32_t H) {
  ExpandCentredList(out, grid, W, H, &CreateLVertexMage);
}

// ---- Cell-script shapes ----

void CIMArkPrimitive::GetD3DLVERTEX_Revolution2_Script(std::vector<D3DLVERTEX>& DstRect,
                                                       std::u16string_view Script, int32_t color) {
  // The script gives a table of W columns round the axis and H rows along it. Each cell becomes a
  // grid point, the seam column is closed, and the grid is then expanded to strip rows.
  const CellTable t = ReadCellScript(Script, CellShape::Lathe);
  const int32_t W = t.W, H = t.H;
  const std::vector<float> radii = CellLatheRadii(t, std::numeric_limits<float>::lowest());
  std::vector<D3DLVERTEX> grid(static_cast<size_t>(W) * H);
  // Both are divisors below, so the table must have at least two columns and two rows.
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t a = 0; a < H; ++a) {
    const float e = static_cast<float>(a) / hd;
    const size_t row = static_cast<size_t>(a) * W;
    for (int32_t k = 0; k < W; ++k) {
      const float theta = static_cast<float>(k) * kLatheTurn / wd;
      const float rho = radii[row + k];
      // The axis is y, running from -0.5 in the first row to 0.5 in the last, while tv falls from
      // 1 to 0. With W = 5 and radius 1, column 1 has theta 1.57 and lies at about x = -1, z = 0.
      CreateLVertex(grid[row + k], -std::sin(theta) * rho, e - 0.5f, rho * std::cos(theta), color,
                    static_cast<float>(k) / wd, 1.0f - e);
    }
    D3DLVERTEX& last = grid[row + W - 1];
    // The last column is replaced by a copy of the first, because 6.283 stops just short of a full
    // turn and its own radius could differ. Only tu is changed, to 1, so the texture runs on to
    // its far edge instead of jumping back to 0.
    CreateLVertex(last, grid[row].x, grid[row].y, grid[row].z,
                  static_cast<int32_t>(grid[row].color), 1.0f, 1.0f - e);
  }
  ExpandGridToStripRows(DstRect, grid, W, H);
}

void CIMArkPrimitive::GetD3DLVERTEX_Revolution2_Script2(std::vector<D3DLVERTEX>& DstRect,
                                                        std::u16string_view Script2) {
  const CellTable t = ReadCellScript2(Script2, CellShape::Lathe);
  const int32_t W = t.W, H = t.H;
  std::vector<D3DLVERTEX> grid(static_cast<size_t>(W) * H);
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t a = 0; a < H; ++a) {
    const float e = static_cast<float>(a) / hd;
    const size_t row = static_cast<size_t>(a) * W;
    const auto& cells = t.rows[static_cast<size_t>(a)];
    // The loop follows the row's own length, which must not exceed W or it would write into the
    // next row. Points a short row does not reach keep their default values, apart from the last
    // column, which is set below.
    for (int32_t m = 0; m < static_cast<int32_t>(cells.size()); ++m) {
      const auto digits = Cell2Digits(cells[static_cast<size_t>(m)]);
      // The added 1 keeps a zero digit off the axis: 0 gives a radius of 1/32, and 15 gives 1/2.
      const float rho = static_cast<float>(digits[0] + 1) / 32.0f;
      const float theta = static_cast<float>(m) * kLatheTurn / wd;
      CreateLVertex(grid[row + m], -std::sin(theta) * rho, e - 0.5f, rho * std::cos(theta),
                    Cell2Colour(digits), static_cast<float>(m) / wd, 1.0f - e);
    }
    D3DLVERTEX& last = grid[row + W - 1];
    // The seam copy takes column 0's colour as well, since here colour varies from cell to cell.
    CreateLVertex(last, grid[row].x, grid[row].y, grid[row].z,
                  static_cast<int32_t>(grid[row].color), 1.0f, 1.0f - e);
  }
  ExpandGridToStripRows(DstRect, grid, W, H);
}

void CIMArkPrimitive::GetD3DLVERTEX_MageSheet2_Script(std::vector<D3DLVERTEX>& DstRect,
                                                      std::u16string_view Script, int32_t color) {
  const CellTable t = ReadCellScript(Script, CellShape::Sheet);
  const int32_t W = t.W, H = t.H;
  std::vector<D3DLVERTEX> grid(static_cast<size_t>(W) * H);
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t l = 0; l < W; ++l) {
      const float d = CellNumber(t.Cell(r, l));
      // The sheet is centred on the origin and one unit wide and high: with W = 3 the columns lie
      // at x = -0.5, 0 and 0.5. Depth goes towards negative z, so a cell of 48 gives -0.5. Row 0
      // is at the bottom, with tv = 1.
      CreateLVertex(grid[static_cast<size_t>(r) * W + l], (static_cast<float>(l) - wd / 2.0f) / wd,
                    (static_cast<float>(r) - hd / 2.0f) / hd, d / -96.0f, color,
                    static_cast<float>(l) / wd, 1.0f - static_cast<float>(r) / hd);
    }
  ExpandGridToCentredList(DstRect, grid, W, H);
}

void CIMArkPrimitive::GetD3DLVERTEX_MageSheet2_Script2(std::vector<D3DLVERTEX>& DstRect,
                                                       std::u16string_view Script2) {
  const CellTable t = ReadCellScript2(Script2, CellShape::Sheet);
  const int32_t W = t.W, H = t.H;
  std::vector<D3DLVERTEX> grid(static_cast<size_t>(W) * H);
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t r = 0; r < H; ++r) {
    const auto& cells = t.rows[static_cast<size_t>(r)];
    for (int32_t m = 0; m < static_cast<int32_t>(cells.size()); ++m) {
      const auto digits = Cell2Digits(cells[static_cast<size_t>(m)]);
      // The first digit sets the depth, 15 giving z = -1, and the same digits give the vertex its
      // colour. Points past the end of a short row keep their default values.
      CreateLVertex(grid[static_cast<size_t>(r) * W + m], (static_cast<float>(m) - wd / 2.0f) / wd,
                    (static_cast<float>(r) - hd / 2.0f) / hd,
                    static_cast<float>(digits[0]) / -15.0f, Cell2Colour(digits),
                    static_cast<float>(m) / wd, 1.0f - static_cast<float>(r) / hd);
    }
  }
  ExpandGridToCentredList(DstRect, grid, W, H);
}

void CIMArkPrimitive::GetD3DLVERTEX_Land2(std::vector<D3DLVERTEX>& vRect,
                                          std::vector<int16_t>& Indices, std::u16string_view Script,
                                          int32_t color) {
  const CellTable t = ReadCellScript(Script, CellShape::Terrain);
  // A is the row length of the refined grid, which has one extra point between each two script
  // columns. The array has 2H - 1 such rows for the same reason.
  const int32_t W = t.W, H = t.H, A = 2 * W - 1;
  vRect.assign(static_cast<size_t>(A) * (2 * H - 1), D3DLVERTEX{});
  const float wd = static_cast<float>(W - 1), hd = static_cast<float>(H - 1);
  for (int32_t b = 0; b < H; ++b)
    for (int32_t l = 0; l < W; ++l) {
      const float d = CellNumber(t.Cell(b, l));
      const float s = static_cast<float>(l) / wd, tb = static_cast<float>(b) / hd;
      // Script points go to even columns of even rows. With W = 3, A is 5, and l = 1, b = 1 lands
      // in slot 12, which is row 2, column 2. The slots between are still default vertices when
      // RefineTerrain is called. A cell of 40 gives height 0.
      CreateLVertex(vRect[static_cast<size_t>(2 * (l + A * b))], s - 0.5f, d / 80.0f - 0.5f,
                    0.5f - tb, color, s, tb);
    }
  RefineTerrain(vRect, Indices, W, H, &CreateLVertexMage);
}

// ---- Solids ----

void CIMArkPrimitive::GetD3DLVERTEX_shpere2(std::vector<D3DLVERTEX>& vRect,
                                            std::vector<int16_t>& Indices, int32_t d, float Size,
                                            int32_t color) {
  // Must come first, because the ring count, the array size and the indices all follow from d.
  d = std::clamp(d, kMinDivisions, kMaxDivisions);
  const float r = Size / 2.0f;
  // R counts the levels from pole to pole, both included, and e the vertices on the rings between
  // them. With d = 8, R is 5 and e is 24, so the array holds 26: the bottom pole in slot 0, the
  // rings in 1 to 24, the top pole in 25.
  const int32_t R = d / 2 + 1, e = d * (R - 2);
  vRect.assign(static_cast<size_t>(e) + 2, D3DLVERTEX{});
  CreateLVertex(vRect[0], 0, -r, 0, color, 0.5f, 0.5f + r);
  const float df = static_cast<float>(d);
  for (int32_t i = 1; i <= R - 2; ++i) {
    // Latitude in radians, with the poles left out: for R = 5 the three rings lie at about -45, 0
    // and 45 degrees.
    const float phi = static_cast<float>(i) / static_cast<float>(R - 1) * 3.141592f - 1.570796f;
    const float cp = std::cos(phi), sp = std::sin(phi);
    for (int32_t j = 0; j < d; ++j) {
      const float lambda = static_cast<float>(j) / df * 3.141592f * 2.0f + 1.570796f;
      // tu runs from 1 down to 0 and back up, so the ring closes without a second vertex at the
      // seam. With d = 8, j = 0 gives 1, j = 4 gives 0 and j = 6 gives 0.5.
      CreateLVertex(vRect[static_cast<size_t>(1 + (i - 1) * d + j)], r * std::sin(lambda) * cp,
                    r * sp, r * std::cos(lambda) * cp, color,
                    std::fabs(1.0f - static_cast<float>(2 * j) / df),
                    1.0f - static_cast<float>(i) / static_cast<float>(R));
    }
  }
  CreateLVertex(vRect[static_cast<size_t>(e) + 1], 0, r, 0, color, 0.5f, 0.5f - r);
  // The indices must be built from the same d and R as the vertices, or they would not match this
  // layout.
  SphereIndices(Indices, d, R);
}

void CIMArkPrimitive::GetD3DLVERTEX_solid36(std::vector<D3DLVERTEX>& vRect, float Size,
                                            int32_t color) {
  const float h = Size / 2.0f;
  vRect.assign(36, D3DLVERTEX{});
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 6; ++k) {
      // Each face writes its own six vertices through kCubeOrder, with no index list and nothing
      // shared between faces, so each keeps its own texture coordinates. Face 2, k = 3 goes to
      // slot 15.
      const CubeCorner& c = kCube[f].c[kCubeOrder[k]];
      CreateLVertex(vRect[static_cast<size_t>(6 * f + k)], c.x * h, c.y * h, c.z * h, color, c.tu,
                    c.tv);
    }
}

}  // namespace tw
