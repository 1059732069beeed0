/*
 * One function-local static, built on the first call and shared by all callers.
 */
#include "documents/EditingState.h"

namespace tw {

EditingState& Editing() {
  static EditingState state;
  return state;
}

}  // namespace tw
