// Tintwick entry point. The main window comes with the shell; until then
// the program checks that the raster library binds and reports it.
#include <cstdio>

#include "engine/ImageServices.h"
#include "platform/picture_loader.h"
#include "platform/program_end.h"
#include "platform/qt/picture_loader_qt.h"
#include "util/error.h"
#include "util/tolvo_binding.h"

int main(int argc, char** argv) {
  tw::spLibDraw::InstallImageServices();
  tw::platform::QtPictureLoader pictures;
  tw::platform::SetPictureLoader(&pictures);
  try {
    const int level = tw::Tolvo().GetCpuID();
    std::printf("Tintwick: raster library bound, CPU level %d\n", level);
    if (argc > 1) std::printf("Image named on the command line: %s\n", argv[1]);
    std::printf("The editor window is not built yet.\n");
  } catch (const tw::Error& e) {
    std::fprintf(stderr, "Tintwick: %s\n", e.what());
    tw::platform::SetPictureLoader(nullptr);
    return 1;
  } catch (const tw::platform::ProgramEndRequested& end) {
    // The user ended the program from a message box.
    tw::platform::SetPictureLoader(nullptr);
    return end.exitCode;
  }
  tw::platform::SetPictureLoader(nullptr);
  return 0;
}
