/*
 * Draws the pointer images from 16 x 16 character art held in constant tables. A drawing pairs its
 * art with the offset that brings its acting point to the centre of the 32 x 32 image.
 * PointerImage picks the drawing by index and turns its characters into pixels of a new bitmap, so
 * calls share nothing but the constant tables.
 */
#include "shell/PointerImages.h"

#include <array>
#include <string_view>

namespace tw {
namespace {

using Art = std::array<std::string_view, 16>;

// '#' black, '.' white, ' ' transparent.
constexpr Art kHand{
    "      ##        ", "   ## #..###    ", "  #..##..#..#   ", "  #..##..#..# # ",
    "   #..#..#..##.#", "   #..#..#..#..#", " ## #..........#", "#..##.........# ",
    "#...#.........# ", " #............# ", "  #...........# ", "  #..........#  ",
    "   #.........#  ", "    #.......#   ", "     #......#   ", "     #......#   ",
};
// The tip is the lone '#' at column 0 of row 15; the offset (16, 1) carries it to (16, 16).
constexpr Art kDropper{
    "            ### ", "           #####", "          ######", "        ########",
    "         #####  ", "        #..###  ", "       #...#  # ", "      #...#     ",
    "     #...#      ", "    #...#       ", "   #...#        ", "  #...#         ",
    " #...#          ", " #..#           ", "#.##            ", "#               ",
};
// The lines meet at column 8 of row 7, which the offset (8, 9) carries to (16, 16). Each art row
// must stay 16 characters long, since the drawing loop reads 16 without checking the length.
constexpr Art kCross{
    "       ...      ", "       .#.      ", "       .#.      ", "       .#.      ",
    "       .#.      ", "       .#.      ", "........#.......", ".#######.######.",
    "........#.......", "       .#.      ", "       .#.      ", "       .#.      ",
    "       .#.      ", "       .#.      ", "       ...      ", "                ",
};
constexpr Art kMove{
    "       ..       ", "      .##.      ", "     .####.     ", "      .##.      ",
    "   .. .##. ..   ", "  .#...##...#.  ", " .############. ", ".##############.",
    " .############. ", "  .#...##...#.  ", "   .. .##. ..   ", "      .##.      ",
    "     .####.     ", "      .##.      ", "       ..       ", "                ",
};
constexpr Art kBox{
    "       .#.      ", "       .#.      ", "       .#.      ", "       .#.      ",
    "       .#.      ", "       .#.      ", "........#.......", "########.#######",
    "........#.......", "       .#......#", "       .#.    .#", "       .#.    .#",
    "       .#.    .#", "       .#.    .#", "       .#......#", "       .########",
};

struct Drawing {
  const Art* art;
  int32_t left, top;  // where the art's top-left lands in the 32 x 32 image
};

// Each drawing's acting point on the image's centre.
constexpr std::array<Drawing, kPointerImages> kDrawings{{
    {&kHand, 8, 8},
    {&kDropper, 16, 1},
    {&kCross, 8, 9},
    {&kMove, 8, 9},
    {&kBox, 8, 9},
}};

}  // namespace

platform::GdiBitmapRef PointerImage(int32_t index) {
  if (index < 0 || index >= kPointerImages) return nullptr;
  platform::GdiBitmapRef image = platform::CreateBitmap(kPointerSide, kPointerSide);
  if (!image) return nullptr;
  const Drawing& d = kDrawings[static_cast<size_t>(index)];
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const char c = (*d.art)[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Blank cells are left as CreateBitmap made them, which keeps the surroundings transparent.
      if (c == ' ') continue;
      const int32_t px = d.left + x, py = d.top + y;
      // The present offsets all fit, the dropper reaching exactly column 31; the test keeps a
      // larger offset from writing outside the bitmap.
      if (px < 0 || py < 0 || px >= kPointerSide || py >= kPointerSide) continue;
      image->pixels[static_cast<size_t>(py) * kPointerSide + px] = c == '#' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  return image;
}

}  // namespace tw
