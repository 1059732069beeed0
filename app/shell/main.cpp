// Tintwick entry point: the toolkit and the platform services, then the
// main window, whose logic runs the program's whole life.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/ImageServices.h"
#include "platform/picture_loader.h"
#include "platform/program_end.h"
#include "platform/qt/picture_loader_qt.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_glyphs.h"
#include "shell/BasicDocumentFiles.h"
#include "shell/TheAppCore.h"
#include "shell/forms/TheAppForm.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/tolvo_binding.h"

namespace {

// The first argument as an absolute file-system name, "" for none.
std::u16string CommandFile(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '\0') return {};
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(argv[1], ec);
  return tw::FromNativePath(ec ? std::string(argv[1]) : p.lexically_normal().string());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tw::platform::InstallQtPlatform();
  tw::spLibDraw::InstallImageServices();
  tw::platform::QtPictureLoader pictures;
  tw::platform::SetPictureLoader(&pictures);
  tw::platform::QtInputFilter input;
  int status = 0;
  try {
    std::printf("Tintwick: raster library bound, CPU level %d\n", tw::Tolvo().GetCpuID());
    std::fflush(stdout);
    tw::TheAppForm form;
    tw::BasicDocumentFiles files;
    tw::TheAppCore core(form, files);
    form.Attach(&core);
    const std::u16string command = CommandFile(argc, argv);
    core.hooks.CommandLine = [command] { return command; };
    core.hooks.AfterPass = [&form] { form.Widget().RefreshIfChanged(); };
    core.Run();
    form.Attach(nullptr);
  } catch (const tw::Error& e) {
    std::fprintf(stderr, "Tintwick: %s\n", e.what());
    status = 1;
  } catch (const tw::platform::ProgramEndRequested& end) {
    status = end.exitCode;
  }
  tw::platform::SetPictureLoader(nullptr);
  return status;
}
