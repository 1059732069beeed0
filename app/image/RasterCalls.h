// The raster calls of the operations object. Each call goes to the
// library binding unless a replacement is installed for that export:
// tests install a recording table to see which export a member calls and
// with which arguments.
//
//   RasterHooks hooks;
//   hooks.BBIBlt = [](void* d, const void* s, int32_t dx, ...) { ... };
//   CtwBBIFunction f(&hooks);
#pragma once

#include <functional>

#include "util/tolvo_binding.h"

namespace tw {

// One optional replacement per export; an empty entry leaves the call to
// the library.
struct RasterHooks {
#define TW_RASTER_HOOK(ret, name, params) std::function<ret params> name;
  TOLVO_EXPORTS(TW_RASTER_HOOK)
#undef TW_RASTER_HOOK
};

class RasterCalls {
 public:
  explicit RasterCalls(const RasterHooks* hooks = nullptr) : hooks_(hooks) {}

#define TW_RASTER_CALL(ret, name, params)                             \
  template <typename... A>                                            \
  ret name(A... a) const {                                            \
    if (hooks_ != nullptr && hooks_->name) return hooks_->name(a...); \
    return Tolvo().name(a...);                                        \
  }
  TOLVO_EXPORTS(TW_RASTER_CALL)
#undef TW_RASTER_CALL

 private:
  const RasterHooks* hooks_;
};

}  // namespace tw
