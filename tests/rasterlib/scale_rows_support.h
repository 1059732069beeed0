// The scale family's row tables for tests: every table this CPU can run,
// and a scope that forces one of them.
#pragma once

#include <vector>

#include "scale_p.h"

inline std::vector<const tolvo::ScaleRowTable*> ScaleTables() {
  std::vector<const tolvo::ScaleRowTable*> t{&tolvo::kScaleScalarRows};
#if TOLVO_X86_64
  t.push_back(&tolvo::kScaleSse2Rows);
  if (tolvo::ScaleAvx2Rows() != nullptr) t.push_back(tolvo::ScaleAvx2Rows());
#endif
  return t;
}

class ScaleRowsScope {
 public:
  explicit ScaleRowsScope(const tolvo::ScaleRowTable* t) { tolvo::SetActiveScaleRows(t); }
  ~ScaleRowsScope() { tolvo::SetActiveScaleRows(nullptr); }
  ScaleRowsScope(const ScaleRowsScope&) = delete;
  ScaleRowsScope& operator=(const ScaleRowsScope&) = delete;
};
