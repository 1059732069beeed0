// The program's by-name binding of the raster library. Each function is
// looked up in libtolvo.so at its first call; a failed lookup raises
// tw::Error at that call and is tried again at the next one.
//
//   tw::Tolvo().BBIClear(block, r, g, b, a);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tolvo.h"

namespace tw {

// Folders searched for libtolvo.so, in order: the program's folder (where
// the build puts the library too) and its lib/ subfolder, absolute, with a
// trailing '/'. Nothing else: no other subfolder, no current folder.
std::vector<std::string> TolvoFolders(const std::string& programFolder);
// The library opened from the first folder that holds it, or nullptr.
void* OpenTolvoFrom(const std::vector<std::string>& folders);

// Address of an exported function, or throws tw::Error (library not
// found: 48, name not found: 453).
void* ResolveTolvo(const char* name);

template <typename Sig>
class TolvoFn;

template <typename R, typename... A>
class TolvoFn<R(A...)> {
 public:
  explicit constexpr TolvoFn(const char* name) : name_(name) {}
  R operator()(A... args) const {
    if (fn_ == nullptr) fn_ = reinterpret_cast<R (*)(A...)>(ResolveTolvo(name_));
    return fn_(args...);
  }

 private:
  const char* name_;
  mutable R (*fn_)(A...) = nullptr;
};

struct TolvoApi {
#define TW_TOLVO_MEMBER(ret, name, params) TolvoFn<ret params> name{#name};
  TOLVO_EXPORTS(TW_TOLVO_MEMBER)
#undef TW_TOLVO_MEMBER
};

// The process-wide binding table.
TolvoApi& Tolvo();

}  // namespace tw
