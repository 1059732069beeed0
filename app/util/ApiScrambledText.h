// Utility object family: the scrambled text form.
#pragma once

namespace tw {

class ApiScrambledText {
 public:
};

}  // namespace tw
