// AVX2 rows for the two-buffer blits (built with -mavx2, used only after
// the CPU check).
#include "blit_p.h"

namespace tolvo {

const BlitRowTable kBlitAvx2Rows = {"avx2", {}};

}  // namespace tolvo
