// Normals of the lit shapes: flat face normals of strips and lists, the
// smoothing passes of strip rows and centred sheets, and the face-normal
// accumulators of the lathes and terrains. A step that names a vertex
// outside the array is left out; a zero normal sum stays zero.
#include <cmath>
#include <initializer_list>

#include "platform/d3d_math.h"
#include "scene/CIMArkPrimitive.h"

namespace tw {

using namespace platform;

namespace {

// The index is 64-bit so that callers can pass sums such as i + 2 without wrapping. A negative k
// is refused before the cast, which would turn it into a huge unsigned number.
bool Has(std::span<D3DVERTEX> v, int64_t k) {
  return k >= 0 && static_cast<uint64_t>(k) < v.size();
}
// No range check happens here; callers settle the range with Has first.
D3DVERTEX& At(std::span<D3DVERTEX> v, int64_t k) { return v[static_cast<size_t>(k)]; }

D3DVECTOR Pos(const D3DVERTEX& v) { return {v.x, v.y, v.z}; }
D3DVECTOR NormalOf(const D3DVERTEX& v) { return {v.nx, v.ny, v.nz}; }
void SetNormal(D3DVERTEX& v, const D3DVECTOR& n) {
  v.nx = n.x;
  v.ny = n.y;
  v.nz = n.z;
}
void CopyNormal(D3DVERTEX& dst, const D3DVERTEX& src) { SetNormal(dst, NormalOf(src)); }

// (b - a) x (c - a), not normalised.
D3DVECTOR Cross(const D3DVERTEX& a, const D3DVERTEX& b, const D3DVERTEX& c) {
  D3DVECTOR u, w, n;
  VectorSubtract(u, Pos(b), Pos(a));
  VectorSubtract(w, Pos(c), Pos(a));
  // The length is twice the triangle's area, so sums of these vectors give larger faces more
  // weight. For a = (0,0,0), b = (2,0,0), c = (0,3,0) the result is (0,0,6).
  VectorCrossProduct(n, u, w);
  return n;
}

D3DVECTOR FaceNormal(const D3DVERTEX& a, const D3DVERTEX& b, const D3DVERTEX& c) {
  D3DVECTOR n = Cross(a, b, c);
  VectorNormalize(n);
  return n;
}

// The normalised mean of two normals.
D3DVECTOR MeanNormal(const D3DVERTEX& a, const D3DVERTEX& b) {
  // The halving only scales the sum, and the normalising removes that scale again. Two opposite
  // normals cancel to zero here.
  D3DVECTOR n{(a.nx + b.nx) * 0.5f, (a.ny + b.ny) * 0.5f, (a.nz + b.nz) * 0.5f};
  VectorNormalize(n);
  return n;
}

// CreateVertexMage of the slots `from`, written to every slot of `to`.
void Merge(std::span<D3DVERTEX> v, std::initializer_list<int32_t> from,
           std::initializer_list<int32_t> to) {
  // Every slot is checked before anything is written, so one bad index leaves the whole array as
  // it was. CreateVertexMage would skip a bad slot but still count it in its divisor.
  for (int32_t k : from)
    if (!Has(v, k)) return;
  for (int32_t k : to)
    if (!Has(v, k)) return;
  // The mean is finished before the first write, so `to` may overlap `from`. Positions and texture
  // coordinates are averaged and written along with the normal.
  const D3DVERTEX m =
      CIMArkPrimitive::CreateVertexMage(v, std::span<const int32_t>(from.begin(), from.size()));
  for (int32_t k : to) At(v, k) = m;
}

}  // namespace

// Each triangle writes its normal to its first vertex only, so `count` triangles set `count`
// vertices and the strip's last two keep theirs. With first = 6 and count = 4, slots 6 to 9 are
// written and slots up to 11 are read.
void CIMArkPrimitive::SetStripFaceNormals(std::span<D3DVERTEX> v, int32_t first, int32_t count) {
  for (int64_t i = first; i < static_cast<int64_t>(first) + count; ++i) {
    if (!Has(v, i) || !Has(v, i + 2)) continue;
    const D3DVERTEX &a = At(v, i), &b = At(v, i + 1), &c = At(v, i + 2);
    // Every other triangle of a strip turns the other way.
    const D3DVECTOR n = (i - first) % 2 == 0 ? FaceNormal(a, b, c) : FaceNormal(b, a, c);
    SetNormal(At(v, i), n);
  }
}

void CIMArkPrimitive::SetListFaceNormals(std::span<D3DVERTEX> v) {
  // One or two vertices left over at the end are not touched: with seven, slot 6 keeps its normal.
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const D3DVECTOR n = FaceNormal(v[i], v[i + 1], v[i + 2]);
    for (size_t k = i; k < i + 3; ++k) SetNormal(v[k], n);
  }
}

// Works in three passes that must stay in this order: face normals in each strip row, smoothing
// along each row, then smoothing across neighbouring rows. Each row takes 2W slots, lower and
// upper points alternating, so with W = 3 lower(1, 2) is slot 10.
void CIMArkPrimitive::SmoothStripRowNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H) {
  if (W < 2 || H < 2) return;
  const int64_t w = W;
  auto lower = [&](int64_t r, int64_t k) { return 2 * w * r + 2 * k; };
  auto upper = [&](int64_t r, int64_t k) { return 2 * w * r + 2 * k + 1; };
  auto copy = [&](int64_t dst, int64_t src) {
    if (Has(v, dst) && Has(v, src)) CopyNormal(At(v, dst), At(v, src));
  };
  for (int64_t r = 0; r + 1 < H; ++r) {
    SetStripFaceNormals(v, static_cast<int32_t>(lower(r, 0)), 2 * W - 2);
    // The row's 2W - 2 triangles give no normal to the last column's pair, so it takes column 0's,
    // which also makes the two ends of the row match.
    copy(lower(r, W - 1), lower(r, 0));
    copy(upper(r, W - 1), upper(r, 0));
  }
  for (int64_t r = 0; r + 1 < H; ++r) {
    for (int64_t k = 0; k < W; ++k) {
      const int64_t t = k < W - 1 ? k + 1 : 0;
      // Only lower slots are written in this loop. The upper slots must still hold their face
      // normals, as each is read for two columns; they are overwritten once the loop is done.
      if (Has(v, lower(r, t)) && Has(v, upper(r, t)) && Has(v, upper(r, k)))
        SetNormal(At(v, lower(r, t)), MeanNormal(At(v, upper(r, t)), At(v, upper(r, k))));
    }
    copy(lower(r, W - 1), lower(r, 0));
    for (int64_t k = 0; k < W; ++k) copy(upper(r, k), lower(r, k));
  }
  for (int64_t r = 0; r + 2 < H; ++r)
    for (int64_t k = 0; k < W; ++k) {
      // The top edge of one strip row and the bottom edge of the next receive the same normal. H =
      // 3 has two strip rows and so one such join.
      const int64_t a = upper(r, k), b = lower(r + 1, k);
      if (!Has(v, a) || !Has(v, b)) continue;
      const D3DVECTOR n = MeanNormal(At(v, a), At(v, b));
      SetNormal(At(v, a), n);
      SetNormal(At(v, b), n);
    }
}

// A cell is four triangles of corner, centre, corner, which puts each corner in two slots: 0 and
// 11, 2 and 3, 5 and 6, 8 and 9. The centre sits in slots 1, 4, 7 and 10.
void CIMArkPrimitive::MergeCellCorners(std::span<D3DVERTEX> v, int32_t base) {
  const int32_t b = base;
  Merge(v, {b, b + 11}, {b, b + 11});
  Merge(v, {b + 2, b + 3}, {b + 2, b + 3});
  Merge(v, {b + 5, b + 6}, {b + 5, b + 6});
  Merge(v, {b + 8, b + 9}, {b + 8, b + 9});
}

void CIMArkPrimitive::MergeCellCentre(std::span<D3DVERTEX> v, int32_t base) {
  const int32_t b = base;
  Merge(v, {b + 1, b + 4, b + 7, b + 10}, {b + 1, b + 4, b + 7, b + 10});
}

void CIMArkPrimitive::MergeNeighbourCorners(std::span<D3DVERTEX> v, int32_t c, int32_t n, int32_t m,
                                            int32_t d) {
  // One slot per cell is enough as input because MergeCellCorners has already made both copies of
  // a corner equal. The result goes to both copies in each cell, so they stay equal.
  Merge(v, {c + 2, n}, {c + 2, c + 3, n, n + 11});
  Merge(v, {c + 8, m}, {c + 8, c + 9, m, m + 11});
  Merge(v, {n + 5, d + 2}, {n + 5, n + 6, d + 2, d + 3});
  Merge(v, {m + 5, d + 8}, {m + 5, m + 6, d + 8, d + 9});
  // The point where all four cells meet: corner 5 of c, 8 of n, 2 of m and 0 of d, eight slots in
  // all.
  Merge(v, {c + 5, n + 8, m + 2, d}, {c + 5, c + 6, n + 8, n + 9, m + 2, m + 3, d, d + 11});
}

void CIMArkPrimitive::SmoothCentredNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H) {
  if (W < 2 || H < 2) return;
  const int64_t cells = static_cast<int64_t>(W - 1) * (H - 1);
  // A short array is refused outright instead of being partly smoothed. A 3 x 3 grid has 4 cells
  // and needs 48 vertices.
  if (12 * cells > static_cast<int64_t>(v.size())) return;
  auto base = [&](int32_t r, int32_t k) { return 12 * (r * (W - 1) + k); };
  for (int64_t c = 0; c < cells; ++c) MergeCellCorners(v, static_cast<int32_t>(12 * c));
  // Each step needs a block of two by two cells, so a sheet with a single row or column of cells
  // gets only the corner and centre merges.
  for (int32_t r = 0; r + 2 < H; ++r)
    for (int32_t k = 0; k + 2 < W; ++k)
      MergeNeighbourCorners(v, base(r, k), base(r, k + 1), base(r + 1, k), base(r + 1, k + 1));
  for (int64_t c = 0; c < cells; ++c) MergeCellCentre(v, static_cast<int32_t>(12 * c));
}

// Adds to p alone, so a face must be added once for each corner it should affect. The sum starts
// from the normal already stored in p and needs NormalizeNormal at the end.
void CIMArkPrimitive::AddFaceNormal(std::span<D3DVERTEX> v, int32_t p, int32_t q, int32_t r) {
  if (!Has(v, p) || !Has(v, q) || !Has(v, r)) return;
  D3DVERTEX& P = At(v, p);
  const D3DVECTOR n = Cross(P, At(v, q), At(v, r));
  P.nx += n.x;
  P.ny += n.y;
  P.nz += n.z;
}

void CIMArkPrimitive::NormalizeNormal(std::span<D3DVERTEX> v, int32_t p) {
  if (!Has(v, p)) return;
  D3DVECTOR n = NormalOf(At(v, p));
  VectorNormalize(n);
  SetNormal(At(v, p), n);
}

// Unlike AddFaceNormal, this adds a unit normal and normalises at once, so area has no weight but
// order does. From (1,0,0), blending (0,1,0) twice gives (0.71,0.71,0), then (0.38,0.92,0).
void CIMArkPrimitive::BlendFaceNormal(std::span<D3DVERTEX> v, int32_t p, int32_t q, int32_t r) {
  if (!Has(v, p) || !Has(v, q) || !Has(v, r)) return;
  D3DVERTEX& P = At(v, p);
  const D3DVECTOR f = FaceNormal(P, At(v, q), At(v, r));
  auto below = [](float x) { return !(x >= -1000.0f); };  // NaN counts as below
  auto above = [](float x) { return x > 1000.0f; };
  // A face is dropped only when all three components fail the same test, as when all are NaN.
  if ((below(f.x) && below(f.y) && below(f.z)) || (above(f.x) && above(f.y) && above(f.z))) return;
  D3DVECTOR n{P.nx + f.x, P.ny + f.y, P.nz + f.z};
  VectorNormalize(n);
  SetNormal(P, n);
}

// Each step of two indices handles two triangles, and each triangle is blended into its three
// corners by rotating the arguments, which keeps the winding. Five indices give three triangles. A
// negative index drops its whole triangle, since all three calls name it.
void CIMArkPrimitive::SmoothStripNormals(std::span<D3DVERTEX> v, std::span<const int16_t> Indices) {
  const size_t n = Indices.size();
  for (size_t i = 0; i + 3 <= n; i += 2) {
    const int32_t A = Indices[i], B = Indices[i + 1], C = Indices[i + 2];
    BlendFaceNormal(v, A, B, C);
    BlendFaceNormal(v, B, C, A);
    BlendFaceNormal(v, C, A, B);
    if (i + 4 <= n) {
      // The strip's next triangle, taken so that it faces the same way.
      const int32_t X = Indices[i + 1], Y = Indices[i + 3], Z = Indices[i + 2];
      BlendFaceNormal(v, X, Y, Z);
      BlendFaceNormal(v, Z, X, Y);
      BlendFaceNormal(v, Y, Z, X);
    }
  }
}

void CIMArkPrimitive::SmoothListNormals(std::span<D3DVERTEX> v, std::span<const int16_t> Indices) {
  for (size_t i = 0; i + 3 <= Indices.size(); i += 3) {
    const int32_t A = Indices[i], B = Indices[i + 1], C = Indices[i + 2];
    BlendFaceNormal(v, A, B, C);
    BlendFaceNormal(v, B, C, A);
    BlendFaceNormal(v, C, A, B);
  }
}

void CIMArkPrimitive::TerrainPointNormals(std::span<D3DVERTEX> v, int32_t W, int32_t H,
                                          int32_t colStep, int32_t rowStep, bool fourFaces) {
  for (int32_t b = 0; b < H; ++b)
    for (int32_t l = 0; l < W; ++l) {
      // The steps let the grid points lie apart in a larger array. With colStep 2 and rowStep 10,
      // point l = 1, b = 1 is slot 12 and its neighbours are 10, 14, 2 and 22.
      const int32_t p = b * rowStep + l * colStep;
      const int32_t left = p - colStep, right = p + colStep, up = p - rowStep, down = p + rowStep;
      // Has cannot replace these edge tests: left of column 0 is often a valid slot that belongs
      // to the row before.
      const bool L = l > 0, R = l<W - 1, U = b> 0, D = b < H - 1;
      if (L && R && U && D) {
        // The neighbour pairs run round p in one direction, so the added normals face the same
        // side. Inner points take two opposite faces unless fourFaces is set; an edge point takes
        // two faces and a corner one.
        AddFaceNormal(v, p, left, up);
        AddFaceNormal(v, p, right, down);
        if (fourFaces) {
          AddFaceNormal(v, p, up, right);
          AddFaceNormal(v, p, down, left);
        }
      } else {
        if (L && U) AddFaceNormal(v, p, left, up);
        if (U && R) AddFaceNormal(v, p, up, right);
        if (D && L) AddFaceNormal(v, p, down, left);
        if (R && D) AddFaceNormal(v, p, right, down);
      }
      NormalizeNormal(v, p);
    }
}

}  // namespace tw
