// Numbered errors raised where a member is said to raise one.
#pragma once

#include <stdexcept>
#include <string>

namespace tw {

class Error : public std::runtime_error {
 public:
  Error(int number, std::u16string description);

  int Number() const { return number_; }
  const std::u16string& Description() const { return description_; }

 private:
  int number_;
  std::u16string description_;
};

// Common error numbers of the runtime.
constexpr int kErrOverflow = 6;
constexpr int kErrOutOfMemory = 7;
constexpr int kErrSubscript = 9;
constexpr int kErrDivisionByZero = 11;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrFileNotFound = 53;
constexpr int kErrEntryPoint = 453;
constexpr int kErrDllNotFound = 48;
constexpr int kErrInvalidCall = 5;
constexpr int kErrBadFileNumber = 52;
constexpr int kErrFileAlreadyOpen = 55;
constexpr int kErrPermissionDenied = 70;
constexpr int kErrPathFileAccess = 75;

// Throws tw::Error `number` with the runtime's description of it. The
// common errors above are raised here, not built at each call site.
[[noreturn]] void RaiseError(int number);

}  // namespace tw
