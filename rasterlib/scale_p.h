// Scaled blits: the master scaled blit as library code calls it.
#pragma once

#include <cstdint>

#include "frame_p.h"

namespace tolvo {

// Options of the master scaled blit, in the export's order.
struct ChooseOptions {
  float reality = 1.0f;
  float vivit = 1.0f;
  uint32_t black = 0;
  uint32_t white = 0xFFFFFFu;
  uint32_t dst_mask = 0;
  uint32_t src_mask = 0xFFFFFFFFu;
  uint32_t color = 0;
  uint32_t exclusive = 0;
  bool src_alpha = false;
  bool color_add = false;
  bool alpha_add = false;
  bool dst_as_src = false;
};

// The body of BBIExpandChooseBlt. Returns its status.
int32_t ExpandChooseBlt(void* Dst, const void* Src, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ChooseOptions& o);

}  // namespace tolvo
