// The utility object: one process-wide instance whose members fall into
// families. Each family is a class of its own (its own file pair) and keeps
// its own state; CApi gathers them.
#pragma once

#include "util/ApiDialogs.h"
#include "util/ApiLibrary.h"
#include "util/ApiMath.h"
#include "util/ApiPakWrite.h"
#include "util/ApiScrambledText.h"
#include "util/ApiStrings.h"
#include "util/ApiTime.h"

namespace tw {

class CApi : public ApiPakWrite,
             public ApiLibrary,
             public ApiStrings,
             public ApiMath,
             public ApiScrambledText,
             public ApiTime,
             public ApiDialogs {
 public:
  CApi() = default;
  CApi(const CApi&) = delete;
  CApi& operator=(const CApi&) = delete;
};

// The process-wide instance.
CApi& Api();

}  // namespace tw
