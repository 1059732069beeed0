// Segment and line tests against triangle lists and strips, and picking
// of texture coordinates through the screen-space vertices.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/d3d_math.h"
#include "scene/CIMArk.h"
#include "util/ApiStrings.h"

namespace tw {

using namespace platform;

namespace {

// Lower bound on the determinant in LineTest, which for a unit direction seen head on equals twice
// the triangle's area. A right triangle with legs of 0.005 gives 0.000025 and is missed from every
// direction; legs of 0.1 give 0.01 and pass unless the line runs almost within the plane. The area
// is measured in the space of the test: model units for HitTestWorld, screen units for the
// pre-transformed vertices.
constexpr float kMinDet = 0.0001f;

inline D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const D3DVECTOR& a, const D3DVECTOR& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Zero is a class of its own, so an end lying on the plane differs from an end on either side and
// SegmentTest counts it as a crossing. Two ends on the plane compare equal and miss.
inline int Sign(float x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// The two-sided line test on the edges e1, e2 from v0.
[[gnu::always_inline]] inline bool LineTest(const D3DVECTOR& start, const D3DVECTOR& dir,
                                            const D3DVECTOR& v0, const D3DVECTOR& e1,
                                            const D3DVECTOR& e2, float& T, float& U, float& V) {
  // Möller-Trumbore test. With start (0.25, 0.25, -1), dir (0, 0, 1), v0 at the origin, e1 (1, 0,
  // 0) and e2 (0, 1, 0), p is (-1, 0, 0) and det0 is -1, so side is -1 and det is 1. Then u =
  // 0.25, q = (0, 1, 0.25), v = 0.25 and T = 1, the distance from z = -1 to the plane z = 0.
  const D3DVECTOR p = Cross(dir, e2);
  // A det not above 0 turns the side round: s := v0 - start, det := -det
  // (exact sign flips, without a branch).
  const float det0 = Dot(e1, p);
  const float side = det0 > 0 ? 1.0f : -1.0f;
  const float det = det0 * side;
  const D3DVECTOR d0 = Sub(start, v0);
  const D3DVECTOR s{d0.x * side, d0.y * side, d0.z * side};
  // Must come before the division below: a line parallel to the plane, or a triangle without area,
  // has a det of about 0.
  if (!(det >= kMinDet)) return false;  // NaN misses too
  const float u = Dot(s, p);
  // u and v are still scaled by det here, so the bounds are 0 and det instead of 0 and 1; the
  // division is left to actual hits. Comparisons with < and > let the edges count.
  if (u < 0 || u > det) return false;
  const D3DVECTOR q = Cross(s, e1);
  const float v = Dot(dir, q);
  if (v < 0 || u + v > det) return false;
  const float f = 1 / det;
  // T is measured in lengths of dir and is not checked for sign, so a triangle behind start hits
  // too, with a negative T. The three results are written on a hit only.
  T = Dot(e2, q) * f;
  U = u * f;
  V = v * f;
  return true;
}

// The line test first: most triangles fail it cheaply, and a hit counts
// only when the segment's ends lie on two sides of the plane (or one on
// it), which gives the same answer as testing the sides first.
[[gnu::always_inline]] inline bool SegmentTest(const D3DVECTOR& start, const D3DVECTOR& end,
                                               const D3DVECTOR& dir, const D3DVECTOR& v0,
                                               const D3DVECTOR& v1, const D3DVECTOR& v2, float& T,
                                               float& U, float& V) {
  const D3DVECTOR e1 = Sub(v1, v0), e2 = Sub(v2, v0);
  // Locals hold the line's result until the side test has passed, so a segment that stops short of
  // the plane leaves the caller's T, U and V as they were.
  float t, u, v;
  if (!LineTest(start, dir, v0, e1, e2, t, u, v)) return false;
  const D3DVECTOR n = Cross(e1, e2);
  // For a triangle in the plane z = 0 and a start at z = -1, an end at z = -0.5 has the same sign
  // as the start and misses, an end at z = 0 has sign 0 and hits, and so does an end at z = 2.
  if (Sign(Dot(Sub(start, v0), n)) == Sign(Dot(Sub(end, v0), n))) return false;
  T = t, U = u, V = v;
  return true;
}

// Chooses between the endless line and the segment. In the straight case b plays no part: dir
// alone gives the line, and hits beyond b or behind a count.
[[gnu::always_inline]] inline bool TriangleTest(bool straight, const D3DVECTOR& a,
                                                const D3DVECTOR& b, const D3DVECTOR& dir,
                                                const D3DVECTOR& v0, const D3DVECTOR& v1,
                                                const D3DVECTOR& v2, float& T, float& U, float& V) {
  if (straight) return LineTest(a, dir, v0, Sub(v1, v0), Sub(v2, v0), T, U, V);
  return SegmentTest(a, b, dir, v0, v1, v2, T, U, V);
}

// The triangles of a walk: positions m of the list or strip and their
// three corners, Start being vertex 0 for the indices. Calls
// f(m, c0, c1, c2) for every triangle whose corners lie inside the array;
// stops when f answers true.
template <typename V, typename F>
[[gnu::always_inline]] inline bool WalkTriangles(int32_t d3dpt, std::span<const V> vertices,
                                                 int32_t Start, int32_t Count, bool UseIndices,
                                                 std::span<const int16_t> Indices,
                                                 int32_t IndicesCount, F&& f) {
  if (d3dpt != kD3DPTTriangleList && d3dpt != kD3DPTTriangleStrip) return false;
  // A Start equal to the array size passes; limit is then 0 and no triangle is visited, so base,
  // one past the end, is never read.
  if (Start < 0 || Count < 0 || static_cast<size_t>(Start) > vertices.size()) return false;
  // Vertices Start .. Start + limit - 1 exist.
  const auto limit = static_cast<uint32_t>(
      std::min<int64_t>(Count, static_cast<int64_t>(vertices.size()) - Start));
  const V* base = vertices.data() + Start;
  // A list moves on by three corners, a strip by one. Strip corners are passed in stored order
  // without swapping every second triangle, which is enough because LineTest accepts both sides.
  const int32_t step = d3dpt == kD3DPTTriangleList ? 3 : 1;
  if (UseIndices) {
    // A count larger than the index array refuses the whole walk, whereas a single bad index
    // further down drops only its own triangle.
    if (IndicesCount < 0 || static_cast<size_t>(IndicesCount) > Indices.size()) return false;
    const int32_t n = IndicesCount;
    if (n < 3 || (step == 3 && n % 3 != 0)) return false;
    const int16_t* idx = Indices.data();
    for (int32_t m = 0; m <= n - 3; m += step) {
      // A negative index becomes a large unsigned one.
      const auto a = static_cast<uint32_t>(idx[m]), b = static_cast<uint32_t>(idx[m + 1]),
                 c = static_cast<uint32_t>(idx[m + 2]);
      // limit never exceeds the largest int32_t, so one comparison covers both ends of the range:
      // index -1 turns into 4294967295 and fails it. The indices are relative to Start, so with
      // Start 10 and Count 4 only 0 to 3 are accepted, meaning elements 10 to 13.
      if (a >= limit || b >= limit || c >= limit) continue;
      if (f(m, base[a], base[b], base[c])) return true;
    }
    return false;
  }
  const int32_t n = Count;
  if (n < 3 || (step == 3 && n % 3 != 0)) return false;
  // The divisibility check above uses the requested Count, while the end of the walk uses what the
  // array holds. For a list with Count 9 and 7 vertices present, last is 4, so m takes 0 and 3 and
  // the incomplete third triangle is left out. With fewer than three vertices last is negative and
  // the loop does not start, which is why it is signed.
  const int64_t last = std::min<int64_t>(n, limit) - 3;
  for (int32_t m = 0; m <= last; m += step)
    if (f(m, base[m], base[m + 1], base[m + 2])) return true;
  return false;
}

// Positions of the three records: their first three floats.
inline D3DVECTOR Pos(const D3DVERTEX& v) { return {v.x, v.y, v.z}; }
inline D3DVECTOR Pos(const D3DLVERTEX& v) { return {v.x, v.y, v.z}; }
inline D3DVECTOR Pos(const D3DTLVERTEX& v) { return {v.sx, v.sy, v.sz}; }

// The walker over the positions of a vertex array.
template <typename V>
bool HitTestTriangles(const D3DVECTOR& LineStart, const D3DVECTOR& LineEnd, const D3DVECTOR& Dir,
                      int32_t d3dpt, std::span<const V> pos, int32_t Start, int32_t Count,
                      bool UseIndices, std::span<const int16_t> Indices, int32_t IndicesCount,
                      bool StraightLine) {
  const D3DVECTOR a = LineStart, b = LineEnd, dir = Dir;
  // Needed only as targets for TriangleTest. The walk ends at the first hit found, which need not
  // be the nearest, so these values are not handed on.
  float T, U, W;
  if (StraightLine)
    return WalkTriangles(d3dpt, pos, Start, Count, UseIndices, Indices, IndicesCount,
                         [&](int32_t, const V& p0, const V& p1, const V& p2)
                             __attribute__((always_inline)) {
                           return TriangleTest(true, a, b, dir, Pos(p0), Pos(p1), Pos(p2), T, U, W);
                         });
  return WalkTriangles(d3dpt, pos, Start, Count, UseIndices, Indices, IndicesCount,
                       [&](int32_t, const V& p0, const V& p1, const V& p2)
                           __attribute__((always_inline)) {
                         return TriangleTest(false, a, b, dir, Pos(p0), Pos(p1), Pos(p2), T, U, W);
                       });
}

// Relies on MatrixInverse leaving its destination unwritten when it refuses, so the initial
// contents of inv are what the caller gets for a matrix that cannot be inverted.
D3DMATRIX InverseOrZero(const D3DMATRIX& m) {
  D3DMATRIX inv;  // all zeros when the inverse is refused
  CIMArk::MatrixInverse(inv, m);
  return inv;
}

D3DVECTOR Transformed(const D3DMATRIX& m, const D3DVECTOR& p) {
  D3DVECTOR r;
  CIMArk::VectorTransform(m, p.x, p.y, p.z, r);
  return r;
}

// Unit direction from a toward b. The unit length is what makes T a distance and gives kMinDet the
// same meaning for near and far end points.
D3DVECTOR Direction(const D3DVECTOR& a, const D3DVECTOR& b) {
  D3DVECTOR d;
  VectorSubtract(d, b, a);
  VectorNormalize(d);
  return d;
}

template <typename V>
bool HitTestWorld(float ax, float ay, float az, float bx, float by, float bz, int32_t d3dpt,
                  std::span<const V> v, int32_t Start, int32_t Count, bool UseIndices,
                  std::span<const int16_t> Indices, int32_t IndicesCount,
                  const D3DMATRIX& WorldMatrix, bool StraightLine) {
  // The line is carried back into model space instead of carrying every vertex forward, so the
  // cost is one inverse and two point transforms however long the array is.
  const D3DMATRIX inv = InverseOrZero(WorldMatrix);
  const D3DVECTOR a = Transformed(inv, {ax, ay, az}), b = Transformed(inv, {bx, by, bz});
  // Taken from the transformed points, not from the world-space ones: a world matrix that rotates
  // or scales changes both the direction and its length.
  const D3DVECTOR dir = Direction(a, b);
  return HitTestTriangles(a, b, dir, d3dpt, v, Start, Count, UseIndices, Indices, IndicesCount,
                          StraightLine);
}

}  // namespace

// ---- Triangle tests ----

bool CIMArk::HitTestLineAndTriangle(const D3DVECTOR& LineStart, const D3DVECTOR& LineEnd,
                                    const D3DVECTOR& Dir, const D3DVECTOR& v0, const D3DVECTOR& v1,
                                    const D3DVECTOR& v2, float& ResultT, float& ResultU,
                                    float& ResultV) {
  // Dir has to run along LineEnd - LineStart. The intersection is computed from LineStart and Dir,
  // but the side test looks at the two ends, so a Dir that disagrees with them would mix two
  // different lines.
  return SegmentTest(LineStart, LineEnd, Dir, v0, v1, v2, ResultT, ResultU, ResultV);
}

bool CIMArk::HitTestStraightLineAndTriangle(const D3DVECTOR& LineStart, const D3DVECTOR& Dir,
                                            const D3DVECTOR& v0, const D3DVECTOR& v1,
                                            const D3DVECTOR& v2, float& ResultT, float& ResultU,
                                            float& ResultV) {
  // Dir is used as given, without normalizing, so ResultT counts in lengths of Dir: a plane 1 unit
  // ahead gives 0.5 for a Dir of (0, 0, 2). A short Dir also shrinks det toward kMinDet.
  return LineTest(LineStart, Dir, v0, Sub(v1, v0), Sub(v2, v0), ResultT, ResultU, ResultV);
}

bool CIMArk::HitTestStraightLineAndTriangleSub(float ax, float ay, float az, float bx, float by,
                                               float bz, float Tri1x, float Tri1y, float Tri1z,
                                               float Tri2x, float Tri2y, float Tri2z, float Tri3x,
                                               float Tri3y, float Tri3z, float& ResultT,
                                               float& ResultU, float& ResultV) {
  const D3DVECTOR a{ax, ay, az};
  // The second point only sets the direction. It is normalized, so ResultT is a distance from a,
  // and triangles past b are hit as well.
  return HitTestStraightLineAndTriangle(a, Direction(a, {bx, by, bz}), {Tri1x, Tri1y, Tri1z},
                                        {Tri2x, Tri2y, Tri2z}, {Tri3x, Tri3y, Tri3z}, ResultT,
                                        ResultU, ResultV);
}

// ---- Hit tests ----

void CIMArk::HitTestVertex(float ax, float ay, float az, float bx, float by, float bz,
                           int32_t d3dpt, std::span<const D3DVERTEX> Vertex, int32_t Start,
                           int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                           int32_t IndicesCount, const D3DMATRIX& WorldMatrix, bool StraightLine,
                           bool& ResultHit) const {
  ResultHit = HitTestWorld(ax, ay, az, bx, by, bz, d3dpt, Vertex, Start, Count, UseIndices, Indices,
                           IndicesCount, WorldMatrix, StraightLine);
}

void CIMArk::HitTestLVertex(float ax, float ay, float az, float bx, float by, float bz,
                            int32_t d3dpt, std::span<const D3DLVERTEX> LVertex, int32_t Start,
                            int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                            int32_t IndicesCount, const D3DMATRIX& WorldMatrix, bool StraightLine,
                            bool& ResultHit) const {
  ResultHit = HitTestWorld(ax, ay, az, bx, by, bz, d3dpt, LVertex, Start, Count, UseIndices,
                           Indices, IndicesCount, WorldMatrix, StraightLine);
}

void CIMArk::HitTestTLVertex(float ax, float ay, float az, float bx, float by, float bz,
                             int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex, int32_t Start,
                             int32_t Count, bool UseIndices, std::span<const int16_t> Indices,
                             int32_t IndicesCount, bool StraightLine, bool& ResultHit) const {
  D3DTLVERTEX pa, pb;
  // These vertices are already in screen space, so the line's ends are projected to meet them
  // there, and no world matrix is involved. The answer therefore depends on the camera and
  // viewport in force at the call.
  ProjectVertex(ax, ay, az, pa);
  ProjectVertex(bx, by, bz, pb);
  const D3DVECTOR a{pa.sx, pa.sy, pa.sz}, b{pb.sx, pb.sy, pb.sz};
  ResultHit = HitTestTriangles(a, b, Direction(a, b), d3dpt, TLVertex, Start, Count, UseIndices,
                               Indices, IndicesCount, StraightLine);
}

void CIMArk::HitTestVertexLines(std::span<const D3DVECTOR> v, const D3DVECTOR& vTo,
                                std::vector<bool>& ResultHits, int32_t d3dpt,
                                std::span<const D3DVERTEX> Vertex, int32_t Start, int32_t Count,
                                bool UseIndices, std::span<const int16_t> Indices,
                                int32_t IndicesCount, const D3DMATRIX& WorldMatrix,
                                bool StraightLine) const {
  const D3DMATRIX inv = InverseOrZero(WorldMatrix);
  // vTo is an offset added to each point, not a shared target. One direction serves all points:
  // for an affine world matrix the translation cancels in the difference. With a translation of
  // (5, 0, 0), the origin goes to (-5, 0, 0) and a vTo of (0, 0, 10) to (-5, 0, 10), leaving (0,
  // 0, 10) before normalizing.
  const D3DVECTOR dir = Direction(Transformed(inv, {0, 0, 0}), Transformed(inv, vTo));
  // Points without a result entry, and entries without a point, are left alone.
  const size_t n = std::min(v.size(), ResultHits.size());
  for (size_t i = 0; i < n; ++i) {
    // A point already marked stays marked, so calls for several meshes can share one ResultHits
    // and gather hits from any of them. The caller has to reset the entries before starting a new
    // round.
    if (ResultHits[i]) continue;
    const D3DVECTOR a = Transformed(inv, v[i]);
    const D3DVECTOR b = Transformed(inv, {v[i].x + vTo.x, v[i].y + vTo.y, v[i].z + vTo.z});
    ResultHits[i] = HitTestTriangles(a, b, dir, d3dpt, Vertex, Start, Count, UseIndices, Indices,
                                     IndicesCount, StraightLine);
  }
}

// ---- Picking ----

void CIMArk::Get_TexturePoint(const D3DVECTOR& vstart, const D3DVECTOR& vend, const D3DVECTOR& Dir,
                              const D3DTLVERTEX& Vertex1, const D3DTLVERTEX& Vertex2,
                              const D3DTLVERTEX& Vertex3, bool StraightLine, bool& ResultHitTest,
                              float& t, float& u, float& v) {
  const D3DVECTOR p1{Vertex1.sx, Vertex1.sy, Vertex1.sz};
  const D3DVECTOR p2{Vertex2.sx, Vertex2.sy, Vertex2.sz};
  const D3DVECTOR p3{Vertex3.sx, Vertex3.sy, Vertex3.sz};
  float T = 0, U = 0, V = 0;
  ResultHitTest = TriangleTest(StraightLine, vstart, vend, Dir, p1, p2, p3, T, U, V);
  // On a miss t, u and v keep their former values.
  if (!ResultHitTest) return;
  t = T;
  // U is the weight of Vertex2, V that of Vertex3, and the rest, 1 - U - V, that of Vertex1. With
  // tu values of 0, 0.5 and 1, U = 0.25 and V = 0.5, the result is 0.125 + 0.5 = 0.625.
  u = Vertex1.tu + (Vertex2.tu - Vertex1.tu) * U + (Vertex3.tu - Vertex1.tu) * V;
  v = Vertex1.tv + (Vertex2.tv - Vertex1.tv) * U + (Vertex3.tv - Vertex1.tv) * V;
}

void CIMArk::Get_TexturePoint_TLVERTEX(float ax, float ay, float az, float bx, float by, float bz,
                                       int32_t d3dpt, std::span<const D3DTLVERTEX> TLVertex,
                                       int32_t Start, int32_t Count, bool UseIndices,
                                       std::span<const int16_t> Indices, int32_t IndicesCount,
                                       bool StraightLine, int32_t SortIndex, bool& ResultHitTest,
                                       int32_t& ResultHitIndex, float& t, float& u, float& v) {
  ResultHitTest = false;
  D3DTLVERTEX pa, pb;
  ProjectVertex(ax, ay, az, pa);
  ProjectVertex(bx, by, bz, pb);
  const D3DVECTOR a{pa.sx, pa.sy, pa.sz}, b{pb.sx, pb.sy, pb.sz};
  const D3DVECTOR dir = Direction(a, b);
  // The hit list is a member that keeps its contents between calls. Without this reset, hits of
  // the previous pick would be ranked along with the new ones. It is also why the picking methods
  // are not const, unlike the hit tests.
  ClearHits();
  WalkTriangles(d3dpt, TLVertex, Start, Count, UseIndices, Indices, IndicesCount,
                [&](int32_t m, const D3DTLVERTEX& c0, const D3DTLVERTEX& c1,
                    const D3DTLVERTEX& c2) {
                  bool hit = false;
                  // t, u and v serve as scratch during the walk and hold the last hit found until
                  // SelectSortedHit replaces them. The caller may use them only when ResultHitTest
                  // comes back true.
                  Get_TexturePoint(a, b, dir, c0, c1, c2, StraightLine, hit, t, u, v);
                  if (hit) {
                    // The reported position has two meanings: the place in Indices where the
                    // triangle begins, or, without indices, its first vertex counted from the
                    // start of the array. For Start 6 and m 3 that is 3 with indices and 9
                    // without.
                    AddHit(UseIndices ? m : Start + m, t, u, v);
                    ResultHitTest = true;
                  }
                  // Answering false keeps the walk going, since a later triangle may be nearer and
                  // the rank can be chosen only once all hits are known.
                  return false;
                });
  if (!ResultHitTest) return;
  // A negative rank answers a single hit only.
  if (SortIndex < hitCount_ && (SortIndex >= 0 || hitCount_ == 1))
    SelectSortedHit(SortIndex, ResultHitIndex, t, u, v);
  else
    ResultHitTest = false;
}

void CIMArk::Get_TexturePoint_VERTEX(float ax, float ay, float az, float bx, float by, float bz,
                                     int32_t d3dpt, std::span<const D3DVERTEX> Vertex,
                                     int32_t Start, int32_t Count, bool UseIndices,
                                     std::span<const int16_t> Indices, int32_t IndicesCount,
                                     const D3DMATRIX& WorldMatrix, bool StraightLine,
                                     int32_t SortIndex, bool& ResultHitTest,
                                     int32_t& ResultHitIndex, float& t, float& u, float& v) {
  // Sized like the whole source array, not just Count, so Start and the indices mean the same in
  // the copy. Only the range from Start is projected, and the walk reads no vertex outside that
  // range.
  std::vector<D3DTLVERTEX> tl(Vertex.size());
  ProjectVerticesFromVertex(WorldMatrix, tl, Vertex, Start, Count);
  // Here the vertices go forward to the screen, the opposite of HitTestWorld, because the pick
  // works on screen-space records. The resulting t is thus a screen-space distance, not a world
  // one.
  Get_TexturePoint_TLVERTEX(ax, ay, az, bx, by, bz, d3dpt, tl, Start, Count, UseIndices, Indices,
                            IndicesCount, StraightLine, SortIndex, ResultHitTest, ResultHitIndex, t,
                            u, v);
}

void CIMArk::Get_TexturePoint_LVERTEX(float ax, float ay, float az, float bx, float by, float bz,
                                      int32_t d3dpt, std::span<const D3DLVERTEX> LVertex,
                                      int32_t Start, int32_t Count, bool UseIndices,
                                      std::span<const int16_t> Indices, int32_t IndicesCount,
                                      const D3DMATRIX& WorldMatrix, bool StraightLine,
                                      int32_t SortIndex, bool& ResultHitTest,
                                      int32_t& ResultHitIndex, float& t, float& u, float& v) {
  // Same scheme as for D3DVERTEX: a full-size copy keeps Start and the indices valid.
  std::vector<D3DTLVERTEX> tl(LVertex.size());
  ProjectVerticesFromLVertex(WorldMatrix, tl, LVertex, Start, Count);
  Get_TexturePoint_TLVERTEX(ax, ay, az, bx, by, bz, d3dpt, tl, Start, Count, UseIndices, Indices,
                            IndicesCount, StraightLine, SortIndex, ResultHitTest, ResultHitIndex, t,
                            u, v);
}

// ---- Hit list ----

void CIMArk::AddHit(int32_t position, float t, float u, float v) {
  // The size of hitT_ stands for the room in all five arrays, so they must be resized together.
  // Capacity runs 0, 2, 6, 14 and so on; the + 2 gets it going from an empty list. ClearHits
  // resets only the count, so later picks reuse the storage.
  if (hitCount_ >= static_cast<int32_t>(hitT_.size())) {
    const size_t cap = 2 * static_cast<size_t>(hitCount_) + 2;
    hitOrder_.resize(cap);
    hitPosition_.resize(cap);
    hitT_.resize(cap);
    hitU_.resize(cap);
    hitV_.resize(cap);
  }
  const auto k = static_cast<size_t>(hitCount_);
  // Each entry holds its own number, giving SelectSortedHit an unsorted ranking to copy.
  hitOrder_[k] = hitCount_;
  hitPosition_[k] = position;
  hitT_[k] = t;
  hitU_[k] = u;
  hitV_[k] = v;
  ++hitCount_;
}

void CIMArk::SelectSortedHit(int32_t SortIndex, int32_t& position, float& t, float& u, float& v) {
  size_t k = 0;
  // A single hit is returned whatever SortIndex says, which is how a negative rank gets its
  // answer. With several hits, or none, a rank outside the list leaves the outputs untouched.
  if (hitCount_ != 1) {
    if (SortIndex < 0 || SortIndex >= hitCount_) return;
    // The copy has exactly hitCount_ entries, while hitT_ may be longer and hold values from
    // earlier picks past that point; ranking through the copy keeps those out. The hit arrays
    // themselves stay in the order found.
    hitRank_.assign(hitOrder_.begin(), hitOrder_.begin() + hitCount_);
    ApiStrings::SortIndex(hitT_, hitRank_, false);
    // Turns a rank into an entry number. For hits with t of 7, 3 and 5 the ranking is 1, 2, 0, so
    // rank 0 picks entry 1 with t = 3, and position, u and v are read from that same entry.
    k = static_cast<size_t>(hitRank_[static_cast<size_t>(SortIndex)]);
  }
  position = hitPosition_[k];
  t = hitT_[k];
  u = hitU_[k];
  v = hitV_[k];
}

}  // namespace tw
