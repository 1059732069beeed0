// Five screen-tone patterns of black dots (two with white strokes) drawn
// straight into an image. They only write (0 black, -1 white) and never
// read the image; the random draws come from the general generator.
#pragma once

#include "image/CtwBBI.h"
#include "image/CtwBBIFunction.h"
#include "platform/random_source.h"

namespace tw::mdMiraTone {

// Dots on a checkerboard of 13-pixel cells, radii 1..8 stepping along
// each row.
void DrawTone1(CtwBBI& image, CtwBBIFunction& f);
// Dots of random radius 0..7 on 14-pixel cells, centres jittered by 6.
void DrawTone2(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd);
// Tone 2's dots on 7-pixel cells, each with eleven white strokes.
void DrawTone3(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd);
// Curling strokes of 13 shrinking dots, one per 20000 pixels plus one.
void DrawTone4(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd);
// Curling strokes of 20 rings, one per 50000 pixels plus one.
void DrawTone5(CtwBBI& image, CtwBBIFunction& f, RandomSource& rnd);

}  // namespace tw::mdMiraTone
