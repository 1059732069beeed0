// A recording fake of the library table for the operations object: every
// call is logged with its arguments (integers as 32-bit words, floats as
// they were passed, addresses as addresses) and then passed on to the
// library, so a test can check both the call and its pixels.
//
//   RasterRecorder rec;
//   CtwBBIFunction f(&rec.hooks);
//   rec.Clear();
//   f.BBIBlt(dst, src);
//   EXPECT_EQ(rec.Names(), (std::vector<std::string>{"BBIBlt"}));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "image/RasterCalls.h"

namespace tw::test {

using Arg = std::variant<int32_t, float, const void*>;

template <typename T>
Arg ToArg(T v) {
  if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    return reinterpret_cast<const void*>(v);
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<const void*>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<float>(v);
  } else {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
}

// The expected arguments of a call, converted as the recorder converts.
template <typename... T>
std::vector<Arg> Args(T... v) {
  return {ToArg(v)...};
}

struct RasterCall {
  std::string name;
  std::vector<Arg> args;
};

inline void PrintTo(const Arg& a, std::ostream* os) {
  if (const auto* i = std::get_if<int32_t>(&a)) {
    *os << *i;
  } else if (const auto* f = std::get_if<float>(&a)) {
    *os << "float " << std::hexfloat << *f << std::defaultfloat;
  } else {
    *os << "address " << std::get<const void*>(a);
  }
}

class RasterRecorder {
 public:
  RasterRecorder() {
#define TW_RECORD_HOOK(ret, name, params) Install(hooks.name, #name, Tolvo().name);
    TOLVO_EXPORTS(TW_RECORD_HOOK)
#undef TW_RECORD_HOOK
  }
  RasterRecorder(const RasterRecorder&) = delete;
  RasterRecorder& operator=(const RasterRecorder&) = delete;

  RasterHooks hooks;
  std::vector<RasterCall> calls;
  // When false, calls are only logged and return 0.
  bool forward = true;

  void Clear() { calls.clear(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const RasterCall& c : calls) out.push_back(c.name);
    return out;
  }
  // The only call, checked to be the one named.
  const RasterCall& Only(const std::string& name) const {
    static const RasterCall none;
    EXPECT_EQ(calls.size(), 1u);
    if (calls.size() != 1) return none;
    EXPECT_EQ(calls[0].name, name);
    return calls[0];
  }

 private:
  template <typename R, typename... A>
  void Install(std::function<R(A...)>& slot, const char* name, TolvoFn<R(A...)>& real) {
    slot = [this, name, &real](A... a) -> R {
      calls.push_back({name, {ToArg(a)...}});
      if (forward) return real(a...);
      return R{};
    };
  }
};

}  // namespace tw::test
