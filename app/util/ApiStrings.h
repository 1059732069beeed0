// Utility object family: arrays, sorting, strings and numbers as text.
#pragma once

namespace tw {

class ApiStrings {
 public:
};

}  // namespace tw
