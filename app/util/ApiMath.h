// Utility object family: maths and geometry, ring buffer, inc and dec.
#pragma once

namespace tw {

class ApiMath {
 public:
};

}  // namespace tw
