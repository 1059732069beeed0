// Span and row primitives: the process-wide pair of alpha weight tables
// and the byte rules the rows and spans share.
#pragma once

#include <cstdint>
#include <cstring>

namespace tolvo {

// Entry a of the source (first) or destination (second) weight table:
// one weight byte per pixel byte B, G, R, A. Both tables are zero until
// ExpandAlphaMMXCluc builds them.
uint32_t SpanSourceWeights(int a);
uint32_t SpanDestWeights(int a);

inline uint32_t SpanLoad(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void SpanStore(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace tolvo
