#include "util/ApiLibrary.h"

#include "util/error.h"
#include "util/numbers.h"
#include "util/tolvo_binding.h"

namespace tw {

int32_t ApiLibrary::CpuID() {
  try {
    return Tolvo().GetCpuID();
  } catch (const Error&) {
    return -1;
  }
}

int32_t ApiLibrary::Rnd(int32_t Min, int32_t Max) {
  try {
    const uint32_t bound = static_cast<uint32_t>(WrapAdd(WrapSub(Max, Min), 1));
    return WrapAdd(Min, static_cast<int32_t>(Tolvo().GetRandom(bound)));
  } catch (const Error&) {
    return 0;
  }
}

int32_t ApiLibrary::SHR(const int32_t& value, int32_t shiftRight) {
  return static_cast<int32_t>(Tolvo().SHR(static_cast<uint32_t>(value), shiftRight));
}

int32_t ApiLibrary::SHL(const int32_t& value, int32_t shiftLeft) {
  return static_cast<int32_t>(Tolvo().SHL(static_cast<uint32_t>(value), shiftLeft));
}

}  // namespace tw
