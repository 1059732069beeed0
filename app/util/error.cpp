#include "util/error.h"

#include "util/text_codec.h"

namespace tw {

Error::Error(int number, std::u16string description)
    : std::runtime_error(std::to_string(number) + ": " + ToUtf8(description)),
      number_(number),
      description_(std::move(description)) {}

}  // namespace tw
