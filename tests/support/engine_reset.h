// The drawing engine as a freshly started program has it, for the tests
// that run the shell or its dialogs.
#pragma once

#include "engine/ImageServices.h"
#include "engine/spLib.h"
#include "engine/spLibInput.h"
#include "engine/spLibShared.h"

namespace tw::test {

// Shared state reopened, two processors reported, no input held, the image
// services installed.
inline void ResetEngine() {
  ReopenSpLibShared();
  spLib::SetCpuProbe([] { return 2; });
  spLibInput::ResetState();
  spLibDraw::InstallImageServices();
}

}  // namespace tw::test
