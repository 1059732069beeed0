// A 4096 x 4096 PPM picture read through the PPM test plug-in: "Helper"
// runs GetPicture in the plug-in helper process and copies both blocks
// back into this process's local memory; "InProcess" (the peer) calls the
// same plug-in's GetPicture in this process. Both touch every page of the
// bits, as a reader of the picture does, and free the blocks.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/LocalMemory.h"
#include "plugins/SpiHostProcess.h"
#include "plugins/susiectl.h"
#include "util/fs_path.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSide = 4096;

struct Fixture {
  fs::path file;
  std::u16string module;
  Fixture() {
    char tmpl[] = "/tmp/tw_plugin_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    file = fs::path(tmpl) / "big.ppm";
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << kSide << " " << kSide << "\n255\n";
    std::string row(static_cast<size_t>(kSide) * 3, '\0');
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        row[3 * x] = static_cast<char>(x);
        row[3 * x + 1] = static_cast<char>(y);
        row[3 * x + 2] = static_cast<char>(x ^ y);
      }
      out << row;
    }
    module = tw::FromNativePath((fs::path(TW_BENCH_SPI_DIR) / "ppm24.spi").string());
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(file.parent_path(), ec);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void Read(benchmark::State& state, tw::spi::Loader& loader) {
  loader.SetAdmittedFolders({TW_BENCH_SPI_DIR});
  const uint32_t m = loader.SPILoadLibrary(F().module);
  if (m == 0) {
    state.SkipWithError("the PPM plug-in did not load");
    return;
  }
  tw::spi::Source src;
  src.file = F().file.string();
  for (auto _ : state) {
    SpiHandle a = 0, b = 0;
    const int32_t r = loader.GetPicture(m, false, src, 0, a, b, nullptr);
    if (r != 0 || a == 0 || b == 0) state.SkipWithError("GetPicture failed");
    // The caller reads the bits: one byte of every page.
    const uint8_t* bits = static_cast<const uint8_t*>(tw::local::Lock(b));
    uint32_t sum = 0;
    for (size_t i = 0; i < tw::local::Size(b); i += 4096) sum += bits[i];
    benchmark::DoNotOptimize(sum);
    tw::local::Unlock(b);
    tw::local::Free(a);
    tw::local::Free(b);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_PluginRead_Helper(benchmark::State& state) {
  tw::spi::IsolatedLoader loader(TW_SPI_HOST);
  Read(state, loader);
}
void BM_PluginRead_InProcess(benchmark::State& state) {
  tw::spi::DirectLoader loader;
  Read(state, loader);
}

BENCHMARK(BM_PluginRead_Helper)->Name("PluginRead/4096/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginRead_InProcess)->Name("PluginRead/4096/peer:InProcess")->Unit(benchmark::kMillisecond);

}  // namespace
