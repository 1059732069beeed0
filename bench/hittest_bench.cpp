// The scene manager's segment test against a lit sphere of 257 divisions
// (65,278 indexed triangles) for a segment that misses it, against a plain
// Moller-Trumbore loop over the same positions prepared once, triangle by
// triangle. Ours copies the positions, inverts the world matrix and reads
// the indices on every call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/CIMArk.h"
#include "scene/CIMArkPrimitive.h"

namespace {

using tw::CIMArk;
using tw::platform::D3DMATRIX;
using tw::platform::D3DVECTOR;
using tw::platform::D3DVERTEX;

struct Sphere {
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  std::vector<D3DVECTOR> corners;  // three per triangle, object space
};

const Sphere& TheSphere() {
  static const Sphere s = [] {
    Sphere out;
    tw::CIMArkPrimitive p;
    p.GetD3DVERTEX_shpere2(out.v, out.idx, 257, 1.0f);
    for (int16_t i : out.idx) {
      const D3DVERTEX& q = out.v[static_cast<size_t>(i)];
      out.corners.push_back({q.x, q.y, q.z});
    }
    return out;
  }();
  return s;
}

const D3DMATRIX kWorld = CIMArk::Get_Transform(0.25f, -0.5f, 1, 0, 0, 0, 1, 1, 1);
// World segment beside the sphere (its centre at the world's translation).
constexpr float kA[3] = {0.25f + 0.55f, -0.5f, -4}, kB[3] = {0.25f + 0.55f, -0.5f, 6};
constexpr float kHitA[3] = {0.25f, -0.5f, -4}, kHitB[3] = {0.25f, -0.5f, 6};

bool OursHit(const float* a, const float* b) {
  static CIMArk ark;
  const Sphere& s = TheSphere();
  bool hit = false;
  ark.HitTestVertex(a[0], a[1], a[2], b[0], b[1], b[2], 4, s.v, 0, static_cast<int32_t>(s.v.size()),
                    true, s.idx, static_cast<int32_t>(s.idx.size()), kWorld, false, hit);
  return hit;
}

// Two-sided Moller-Trumbore on a segment of length len along dir.
bool PlainHit(const std::vector<D3DVECTOR>& c, const D3DVECTOR& o, const D3DVECTOR& d, float len) {
  const size_t n = c.size();
  for (size_t k = 0; k + 2 < n; k += 3) {
    const D3DVECTOR& v0 = c[k];
    const D3DVECTOR e1{c[k + 1].x - v0.x, c[k + 1].y - v0.y, c[k + 1].z - v0.z};
    const D3DVECTOR e2{c[k + 2].x - v0.x, c[k + 2].y - v0.y, c[k + 2].z - v0.z};
    const D3DVECTOR p{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const float det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
    if (std::fabs(det) < 0.0001f) continue;
    const float inv = 1 / det;
    const D3DVECTOR s{o.x - v0.x, o.y - v0.y, o.z - v0.z};
    const float u = (s.x * p.x + s.y * p.y + s.z * p.z) * inv;
    if (u < 0 || u > 1) continue;
    const D3DVECTOR q{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
    const float v = (d.x * q.x + d.y * q.y + d.z * q.z) * inv;
    if (v < 0 || u + v > 1) continue;
    const float t = (e2.x * q.x + e2.y * q.y + e2.z * q.z) * inv;
    if (t >= 0 && t <= len) return true;
  }
  return false;
}

// The segment in object space: the world matrix is a translation.
bool PlainHitWorld(const float* a, const float* b) {
  const D3DVECTOR o{a[0] - kWorld._41, a[1] - kWorld._42, a[2] - kWorld._43};
  D3DVECTOR d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  d = {d.x / len, d.y / len, d.z / len};
  return PlainHit(TheSphere().corners, o, d, len);
}

void Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OursHit(kA, kB));
}

void Plain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlainHitWorld(kA, kB));
}

const bool registered = [] {
  if (OursHit(kA, kB) || PlainHitWorld(kA, kB) || !OursHit(kHitA, kHitB) ||
      !PlainHitWorld(kHitA, kHitB))
    std::fprintf(stderr, "hittest_bench: the two tests disagree\n");
  if (TheSphere().idx.size() != 3u * 65278u)
    std::fprintf(stderr, "hittest_bench: the sphere has %zu indices\n", TheSphere().idx.size());
  benchmark::RegisterBenchmark("HitTestMiss/65278/ours", Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("HitTestMiss/65278/peer:plain-loop", Plain)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
