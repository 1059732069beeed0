// Tintwick entry point. The main window comes with the shell; until then
// the program checks that the raster library binds and reports it.
#include <cstdio>

#include "util/error.h"
#include "util/tolvo_binding.h"

int main(int argc, char** argv) {
  try {
    const int level = tw::Tolvo().GetCpuID();
    std::printf("Tintwick: raster library bound, CPU level %d\n", level);
    if (argc > 1) std::printf("Image named on the command line: %s\n", argv[1]);
    std::printf("The editor window is not built yet.\n");
  } catch (const tw::Error& e) {
    std::fprintf(stderr, "Tintwick: %s\n", e.what());
    return 1;
  }
  return 0;
}
