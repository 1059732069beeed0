// The shape generator's lit UV sphere of 257 divisions (32,641 vertices
// with their normals, 195,834 indices) against the same arrays written by
// a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scene/CIMArkPrimitive.h"

namespace {

using tw::platform::D3DVERTEX;

// 257 is the largest count whose indices fit int16_t. It gives 127 rings of 257 vertices and two
// poles, 32,641 vertices in all, so the highest index is 32,640. With 258 there are 128 rings, and
// 33,024 ring vertices already exceed 32,767.
constexpr int32_t kDivisions = 257;

// The plain loop: rings of unit vectors scaled by the radius, the poles,
// then three indices a triangle, meridian after meridian.
void PlainSphere(std::vector<D3DVERTEX>& v, std::vector<int16_t>& idx, int32_t d, float size) {
  const float r = size / 2.0f;
  // n counts the latitude rows with both poles, so n - 2 rings lie between them and e is the
  // number of ring vertices. For d = 257, n is 129 and e is 32,639.
  const int32_t n = d / 2 + 1, e = d * (n - 2);
  v.assign(static_cast<size_t>(e) + 2, D3DVERTEX{});
  v[0] = {0, -r, 0, 0, -1, 0, 0.5f, 0.5f + r};
  for (int32_t i = 1; i <= n - 2; ++i) {
    const float phi = static_cast<float>(i) * 3.141592f / static_cast<float>(d / 2) - 1.570796f;
    const float cp = std::cos(phi), sp = std::sin(phi);
    for (int32_t j = 0; j < d; ++j) {
      const float lambda =
          static_cast<float>(j) / static_cast<float>(d) * 3.141592f * 2.0f + 1.570796f;
      const float nx = std::sin(lambda) * cp, nz = std::cos(lambda) * cp;
      // The first texture coordinate runs from 1 at j = 0 down to 1/257 at j = 128 and then climbs
      // again. This mirroring lets the ring close on its first column without a duplicate seam
      // vertex.
      v[static_cast<size_t>(1 + (i - 1) * d + j)] = {
          r * nx,
          r * sp,
          r * nz,
          nx,
          sp,
          nz,
          std::fabs(1.0f - static_cast<float>(2 * j) / static_cast<float>(d)),
          1.0f - static_cast<float>(i) / static_cast<float>(n)};
    }
  }
  v[static_cast<size_t>(e) + 1] = {0, r, 0, 0, 1, 0, 0.5f, 0.5f - r};
  // Each meridian writes one triangle at either pole and two in each of the n - 3 bands, which is
  // 6(n - 2) indices. Over d meridians that makes 6e, so o stops exactly at the end of the array.
  idx.assign(static_cast<size_t>(6) * e, 0);
  int16_t* o = idx.data();
  for (int32_t j = 0; j < d; ++j) {
    // The last column joins the first: for d = 257, j = 256 gives j2 = 0.
    const int32_t j2 = (j + 1) % d;
    auto ring = [d](int32_t m, int32_t c) { return static_cast<int16_t>(1 + (m - 1) * d + c); };
    *o++ = 0, *o++ = ring(1, j2), *o++ = ring(1, j);
    for (int32_t m = 1; m <= n - 3; ++m) {
      *o++ = ring(m, j), *o++ = ring(m, j2), *o++ = ring(m + 1, j);
      *o++ = ring(m, j2), *o++ = ring(m + 1, j2), *o++ = ring(m + 1, j);
    }
    *o++ = static_cast<int16_t>(e + 1), *o++ = ring(n - 2, j), *o++ = ring(n - 2, j2);
  }
}

void Ours(benchmark::State& s) {
  tw::CIMArkPrimitive p;
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  for (auto _ : s) {
    p.GetD3DVERTEX_shpere2(v, idx, kDivisions, 1.0f);
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(idx.data());
  }
}

void Plain(benchmark::State& s) {
  std::vector<D3DVERTEX> v;
  std::vector<int16_t> idx;
  for (auto _ : s) {
    PlainSphere(v, idx, kDivisions, 1.0f);
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(idx.data());
  }
}

// Both sides must build the same arrays, or the ratio means nothing.
bool SameWork() {
  tw::CIMArkPrimitive p;
  std::vector<D3DVERTEX> a, b;
  std::vector<int16_t> ia, ib;
  p.GetD3DVERTEX_shpere2(a, ia, kDivisions, 1.0f);
  PlainSphere(b, ib, kDivisions, 1.0f);
  // The sizes are compared first, so memcmp cannot read past the end of b. The vertices must match
  // bit for bit, so even a last-digit rounding difference counts.
  return a.size() == b.size() && ia == ib &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(D3DVERTEX)) == 0;
}

// The initialiser runs before main, so both benchmarks are registered by the time the library
// looks for them. A mismatch only prints a warning and the timings still run.
const bool registered = [] {
  if (!SameWork()) std::fprintf(stderr, "primitive_bench: the plain loop differs from ours\n");
  benchmark::RegisterBenchmark("LitSphere/257/ours", Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("LitSphere/257/peer:plain-loop", Plain)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
