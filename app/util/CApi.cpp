#include "util/CApi.h"

namespace tw {

CApi& Api() {
  static CApi api;
  return api;
}

}  // namespace tw
