// Whole-buffer operations. PLACEHOLDER: being written; every export
// reports "nothing done" until then.
#include "frame_p.h"

extern "C" {
int32_t BBICompare(const void*, const void*, int32_t) { return 1; }
int32_t BBITrim(const void*, int32_t, uint32_t, uint32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return 1; }
int32_t BBIClear(void*, int32_t, int32_t, int32_t, int32_t) { return 1; }
int32_t BBIClearRGB(void*, int32_t, int32_t, int32_t) { return 1; }
int32_t BBIClearMask(void*, int32_t, int32_t, int32_t, int32_t, uint32_t) { return 1; }
int32_t BBIMirror(void*) { return 1; }
int32_t BBIVMirror(void*) { return 1; }
int32_t BBIRotation(void*, const void*, int32_t) { return 1; }
int32_t BBIFlipLineX(void*, int32_t, int32_t, int32_t, uint32_t) { return 1; }
int32_t BBIFlipLineY(void*, int32_t, int32_t, int32_t, uint32_t) { return 1; }
}
