#!/usr/bin/env python3
"""Writes the tool icons ButtonTools.img into a base folder.

Ten rows of ten cells of 32 x 32 pixels: the cell of tool n sits at
((n mod 10) * 32, (n div 10) * 32). Every named tool gets a simple glyph of
its own, kept inside the cell's inner 26 x 26 square (pixels 3..28), on an
opaque magenta key colour; the cells of numbers without a tool hold only
the key colour. The file is a raw .bbi like ButtonSize.img, written to a
temporary file in the same folder and renamed over the target when complete.

Usage: make_tool_icons.py BASE_FOLDER
"""
import math
import sys

sys.dont_write_bytecode = True  # no cache files beside the scripts
from make_brush_icons import KEY, run

CELL = 32
GRID = 10
INK = 0xFF000000       # outlines
FILL = 0xFF3060C0      # bodies
LIGHT = 0xFFF0F0F0     # highlights
LO, HI = 4, 27         # glyph area inside the cell


class Cell:
    def __init__(self):
        self.px = [[KEY] * CELL for _ in range(CELL)]

    def dot(self, x, y, c=INK):
        x, y = int(round(x)), int(round(y))
        if LO <= x <= HI and LO <= y <= HI:
            self.px[y][x] = c

    def line(self, x1, y1, x2, y2, c=INK, width=1):
        steps = max(abs(x2 - x1), abs(y2 - y1), 1)
        for k in range(int(steps) + 1):
            x = x1 + (x2 - x1) * k / steps
            y = y1 + (y2 - y1) * k / steps
            for w in range(width):
                for v in range(width):
                    self.dot(x + w - width // 2, y + v - width // 2, c)

    def rect(self, x1, y1, x2, y2, c=INK, dashed=False):
        for x in range(x1, x2 + 1):
            if not dashed or (x // 2) % 2 == 0:
                self.dot(x, y1, c)
                self.dot(x, y2, c)
        for y in range(y1, y2 + 1):
            if not dashed or (y // 2) % 2 == 0:
                self.dot(x1, y, c)
                self.dot(x2, y, c)

    def box(self, x1, y1, x2, y2, c=FILL):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.dot(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c=INK, filled=False):
        for y in range(LO, HI + 1):
            for x in range(LO, HI + 1):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if filled and d <= 1.0:
                    self.dot(x, y, c)
        if not filled:
            n = int(8 * max(rx, ry))
            for k in range(n):
                a = 2 * math.pi * k / n
                self.dot(cx + rx * math.cos(a), cy + ry * math.sin(a), c)


def read_only(g):
    g.ellipse(15.5, 15.5, 10, 10)
    g.line(8, 23, 23, 8, INK, 2)


def hand(g):
    g.box(9, 15, 22, 25)
    for k in range(4):
        g.box(9 + k * 4, 7 + (k % 2) * 2, 10 + k * 4, 14)
    g.rect(8, 14, 23, 26)


def select(g):
    g.rect(6, 6, 25, 25, INK, dashed=True)


def numeric_select(g):
    g.rect(6, 6, 25, 25, INK, dashed=True)
    for v in (13, 18):
        g.line(v, 10, v - 2, 21)
        g.line(9, v - 2, 22, v - 2)


def pen(g):
    g.line(7, 24, 24, 7, FILL, 3)


def pencil(g):
    g.line(8, 23, 23, 8)
    g.line(5, 26, 8, 23, FILL, 2)


def chopsticks(g):
    g.line(6, 20, 24, 6)
    g.line(10, 25, 25, 11)


def straight_line(g):
    g.line(7, 24, 24, 7)
    g.box(5, 22, 8, 25, INK)
    g.box(23, 6, 26, 9, INK)


def fill(g):
    g.box(6, 6, 25, 25)
    g.rect(6, 6, 25, 25)


def replace(g):
    g.rect(5, 5, 14, 14)
    g.box(17, 17, 26, 26)
    g.line(13, 20, 17, 20)
    g.line(20, 13, 20, 17)


def border_inner(g):
    g.rect(5, 5, 26, 26)
    g.rect(9, 9, 22, 22, FILL)
    g.rect(10, 10, 21, 21, FILL)


def border_outer(g):
    g.box(10, 10, 21, 21)
    g.rect(6, 6, 25, 25)
    g.rect(5, 5, 26, 26)


def fork(g):
    for x in (10, 15, 20):
        g.line(x, 5, x, 14)
    g.line(10, 14, 20, 14)
    g.line(15, 14, 15, 26, INK, 2)


def saturn(g):
    g.ellipse(15.5, 15.5, 6, 6, FILL, filled=True)
    g.ellipse(15.5, 15.5, 11, 4)


def sphere(g):
    g.ellipse(15.5, 15.5, 10, 10, FILL, filled=True)
    g.ellipse(12, 12, 3, 3, LIGHT, filled=True)


def ray(g):
    for k in range(5):
        a = math.pi / 2 * k / 4
        g.line(5, 26, 5 + 21 * math.cos(a), 26 - 21 * math.sin(a))


def cylinder(g):
    g.box(8, 9, 23, 22)
    g.ellipse(15.5, 22, 7.5, 3, FILL, filled=True)
    g.ellipse(15.5, 9, 7.5, 3, LIGHT, filled=True)
    g.ellipse(15.5, 9, 7.5, 3)
    g.line(8, 9, 8, 22)
    g.line(23, 9, 23, 22)


def flash(g):
    g.line(15, 4, 15, 27)
    g.line(4, 15, 27, 15)
    g.line(11, 11, 20, 20)
    g.line(11, 20, 20, 11)
    g.box(14, 14, 16, 16, FILL)


def beam(g):
    g.box(4, 12, 27, 19)
    g.line(4, 11, 27, 11)
    g.line(4, 20, 27, 20)


def pinch(g):
    for y in range(6, 26):
        half = 2 + abs(y - 15.5) * 0.9
        g.line(15.5 - half, y, 15.5 + half, y, FILL)


def corona(g):
    g.ellipse(15.5, 15.5, 6, 6)
    for k in range(8):
        a = 2 * math.pi * k / 8
        g.line(15.5 + 8 * math.cos(a), 15.5 + 8 * math.sin(a),
               15.5 + 11 * math.cos(a), 15.5 + 11 * math.sin(a))


def particles(g):
    for x, y in ((7, 8), (14, 6), (22, 9), (9, 16), (17, 14), (25, 17),
                 (6, 24), (13, 22), (20, 25), (24, 24)):
        g.box(x - 1, y - 1, x, y, FILL)


def bling(g):
    g.line(15, 5, 15, 26)
    g.line(5, 15, 26, 15)
    g.line(9, 9, 21, 21)
    g.line(9, 21, 21, 9)
    g.ellipse(15.5, 15.5, 3, 3, LIGHT, filled=True)


def moira(g):
    for r in (3, 6, 9, 11):
        g.ellipse(15.5, 15.5, r, r)


def letter_p(g):
    g.line(9, 6, 9, 25, INK, 2)
    g.line(9, 6, 19, 6, INK, 2)
    g.line(9, 15, 19, 15, INK, 2)
    g.line(20, 7, 20, 14, INK, 2)


def letter_w(g):
    g.line(5, 7, 10, 24, INK, 2)
    g.line(10, 24, 15, 12, INK, 2)
    g.line(15, 12, 20, 24, INK, 2)
    g.line(20, 24, 25, 7, INK, 2)


# Tool number -> glyph, one per named tool of the tool table.
GLYPHS = {
    0: read_only, 1: hand, 2: select, 3: numeric_select,
    10: pen, 11: pencil, 12: chopsticks, 13: straight_line,
    20: fill, 21: replace, 22: border_inner, 23: border_outer,
    30: fork, 31: saturn, 32: sphere, 33: ray,
    40: cylinder, 41: flash, 42: beam, 43: pinch,
    50: corona, 51: particles, 52: bling, 53: moira,
    60: letter_p, 61: letter_w,
}


def pixels():
    side = CELL * GRID
    rows = [[KEY] * side for _ in range(side)]
    for number, draw in GLYPHS.items():
        cell = Cell()
        draw(cell)
        ox, oy = (number % GRID) * CELL, (number // GRID) * CELL
        for y in range(CELL):
            rows[oy + y][ox:ox + CELL] = cell.px[y]
    return side, rows


def main(argv):
    return run(argv, __doc__, 'ButtonTools.img', pixels)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
