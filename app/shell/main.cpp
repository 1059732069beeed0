// Tintwick entry point: the toolkit and the platform services, then the
// main window, whose logic runs the program's whole life.
#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/forms/PopupDialogs.h"
#include "dialogs/forms/FilterDialogForms.h"
#include "documents/forms/frmAnimation.h"
#include "engine/ImageServices.h"
#include "platform/picture_loader.h"
#include "platform/process.h"
#include "platform/program_end.h"
#include "platform/qt/picture_loader_qt.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_glyphs.h"
#include "plugins/CollectionSusie.h"
#include "plugins/mdSPI.h"
#include "scene/SceneShared.h"
#include "shell/CloseSignals.h"
#include "shell/CommandLine.h"
#include "shell/EditCommands.h"
#include "shell/WorkDocumentFiles.h"
#include "shell/FilterLaunchers.h"
#include "shell/ItemWindows.h"
#include "shell/TheAppCore.h"
#include "shell/forms/TheAppForm.h"
#include "util/error.h"
#include "util/tolvo_binding.h"

namespace {

// Set while the main loop runs. A library that ends the process from
// inside the loop (the toolkit does when the display connection breaks)
// must not run the static objects' destructors under live callers: the
// exit handler, registered once everything has started, ends at once.
bool g_looping = false;
void EndWithoutTeardown() {
  if (g_looping) std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // The toolkit gets the program's name alone: every argument is ours.
  char fallbackName[] = "tintwick";
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
  QApplication app(toolkitArgc, toolkitArgv);
  // SIGTERM, SIGINT and SIGHUP close the main window as its close box does.
  tw::CloseSignals closeSignals;
  // A request that comes while a modal box or a pop-up menu runs its own
  // loop closes it as Escape would, one after another, until the main
  // loop takes the request.
  std::unique_ptr<QSocketNotifier> closeWatch;
  if (closeSignals.WaitFd() >= 0) {
    closeWatch = std::make_unique<QSocketNotifier>(closeSignals.WaitFd(), QSocketNotifier::Read);
    QObject::connect(closeWatch.get(), &QSocketNotifier::activated, [] { tw::platform::CancelFrontBox(); });
  }
  tw::platform::InstallQtPlatform();
  tw::spLibDraw::InstallImageServices();
  // The engine creates the scene kit's shared device and scene objects.
  tw::scene::InstallSceneFactories();
  tw::platform::QtPictureLoader pictures;
  tw::platform::SetPictureLoader(&pictures);
  tw::platform::QtInputFilter input;
  tw::platform::QtEventWait waiter;
  int status = 0;
  try {
    std::printf("Tintwick: raster library bound, CPU level %d\n", tw::Tolvo().GetCpuID());
    std::fflush(stdout);
    tw::TheAppForm form;
    tw::WorkDocumentFiles files;
    tw::TheAppCore core(form, files);
    form.Attach(&core);
    // The Edit and Moira menus, with the system clipboard.
    tw::platform::QtClipboard clipboard;
    tw::EditCommands edit(core, clipboard, core.hooks, tw::BBIFunction());
    edit.Install(core.EditMenu, core.MoiraMenu);
    const std::u16string command = tw::CommandFile(argc, argv);
    core.hooks.CommandLine = [command] { return command; };
    core.hooks.NewItemWindow = tw::NewBItemWindow;
    // Esc in the palette asks the main window to close, as its close box does.
    tw::AnimePaletteOwner palette(&form.Widget(), [&form] { form.Widget().close(); });
    core.hooks.OpenAnimePalette = [&palette] { palette.Open(); };
    core.hooks.AnimePaletteUnloadALT = [&palette] { return palette.UnloadALT(); };
    core.hooks.UnloadAnimePalette = [&palette] { palette.Unload(); };
    // The pop-ups and tool dialogs the bars, menus and tool choice open.
    tw::PopupDialogs dialogs(&form.Widget());
    dialogs.Version = tw::platform::CurrentProcess().Version();
    dialogs.AddModeJob = [&core] { core.Job().Add(core.Key(tw::kJobDisplayModes)); };
    core.hooks.ShowSettings = [&dialogs](int32_t x, int32_t y) { dialogs.ShowSettings(x, y); };
    core.hooks.ShowSizeDialog = [&dialogs](int32_t x, int32_t y) { dialogs.ShowSizeDialog(x, y); };
    core.hooks.ShowBrushSize = [&dialogs](int32_t x, int32_t y) { dialogs.ShowBrushSize(x, y); };
    core.hooks.ShowColorCode = [&dialogs](int32_t x, int32_t y) { dialogs.ShowColorCode(x, y); };
    core.hooks.ShowAbout = [&dialogs] { dialogs.ShowAbout(); };
    core.hooks.ClosePopups = [&dialogs] { dialogs.CloseAll(); };
    core.hooks.OpenNumericSelect = [&dialogs] { dialogs.OpenNumericSelect(); };
    core.hooks.CloseNumericSelect = [&dialogs] { dialogs.CloseNumericSelect(); };
    core.hooks.OpenLineTool = [&dialogs] { dialogs.OpenLineTool(); };
    core.hooks.CloseLineTool = [&dialogs] { dialogs.CloseLineTool(); };
    // Edit 40, 41, 46, 47: the filter dialogs, owned by the main window.
    tw::FilterLaunchers filters(
        core, tw::FilterDialogSeam{
                  [&form](tw::FilterDialogKind kind) {
                    return tw::LoadFilterDialog(kind, &form.Widget());
                  },
                  [&form] {
                    form.Widget().raise();
                    form.Widget().activateWindow();
                    QCoreApplication::processEvents();
                  }});
    filters.Install(core.hooks);
    // Image plug-ins: the log store lives in memory only.
    std::unique_ptr<tw::CollectionSusie> plugins;
    core.hooks.OpenPlugins = [&plugins] {
      tw::mdSPI::OpenSPISetting(u"");
      plugins = tw::mdSPI::CreateSusieCollection();
      return tw::mdSPI::GetSupportedExt(plugins.get());
    };
    core.hooks.PluginRead = [&plugins](std::unique_ptr<tw::CtwBBI>& image, std::u16string_view name) {
      return tw::mdSPI::ReadPicture(plugins.get(), image, name);
    };
    bool registered = false;
    core.hooks.ShowPopupMenu = [&form](int32_t label, bool paste, bool trim) {
      if (tw::MainBarsForm* bars = form.Bars()) bars->ShowPopup(label, paste, trim);
    };
    core.hooks.AfterPass = [&form, &core, &registered, &closeSignals] {
      if (!registered) registered = std::atexit(EndWithoutTeardown) == 0;
      if (closeSignals.TakeRequest()) {
        // Whatever the questions bring (a kill may follow), the changed
        // pictures are on disk first.
        core.BackUpChangedDocuments();
        form.Widget().close();
      }
      form.Refresh();
    };
    g_looping = true;
    core.Run();
    g_looping = false;
    plugins.reset();
    tw::mdSPI::CloseSPISetting();
    form.Attach(nullptr);
  } catch (const tw::Error& e) {
    std::fprintf(stderr, "Tintwick: %s\n", e.what());
    status = 1;
  } catch (const tw::platform::ProgramEndRequested& end) {
    status = end.exitCode;
  }
  g_looping = false;
  tw::platform::SetPictureLoader(nullptr);
  return status;
}
