// Utility object family: raster library probe, random numbers and shifts.
#pragma once

namespace tw {

class ApiLibrary {
 public:
};

}  // namespace tw
