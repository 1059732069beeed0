#!/usr/bin/env python3
"""Writes the brush-size icons ButtonSize.img into a base folder.

One row of 20 cells of 32 x 32 pixels: the cell of size s (1..20) holds a
black disc (packed value 0) of diameter s centred on pixel (15, 15), on an
opaque magenta key colour. The file is a raw .bbi: magic, byte count and
the pixel block. It is written to a temporary file in the same folder and
renamed over the target only when complete.

Usage: make_brush_icons.py BASE_FOLDER
"""
import os
import struct
import sys
import tempfile

CELL = 32
SIZES = 20
CENTRE = 15
KEY = 0xFFFF00FF          # 0xAARRGGBB
INK = 0x00000000
BBI_MAGIC = 0x9C91E689


def in_disc(x, y, size):
    # Pixel centres within size / 2 of the centre pixel's centre.
    dx, dy = x - CENTRE, y - CENTRE
    return 4 * (dx * dx + dy * dy) <= size * size


def pixels():
    width = CELL * SIZES
    rows = []
    for y in range(CELL):
        row = []
        for x in range(width):
            size = x // CELL + 1
            row.append(INK if in_disc(x % CELL, y, size) else KEY)
        rows.append(row)
    return width, rows


def bbi_block(width, rows):
    height = len(rows)
    header = struct.pack('<10h', 4, 24, width, height, width * 4, 32, 0, 0, 0, 12851)
    header += struct.pack('<2h', 26978, 29556)
    body = b''.join(struct.pack('<%dI' % width, *row) for row in rows)
    return header + body


def bbi_file(width, rows):
    """The bytes of a raw .bbi file: magic, byte count and the block."""
    block = bbi_block(width, rows)
    return struct.pack('<II', BBI_MAGIC, len(block)) + block


def write_replacing(folder, name, data):
    """Writes data to a temporary file in folder, then renames it to name."""
    target = os.path.join(folder, name)
    fd, temp = tempfile.mkstemp(prefix='.' + name + '.', dir=folder)
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temp, 0o644)
        os.replace(temp, target)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def run(argv, usage, name, make_pixels):
    """Writes the picture make_pixels() gives as `name` in the folder argv[1]."""
    if len(argv) != 2:
        sys.stderr.write(usage)
        return 2
    folder = argv[1]
    if not os.path.isdir(folder):
        sys.stderr.write('not a folder: %s\n' % folder)
        return 1
    write_replacing(folder, name, bbi_file(*make_pixels()))
    return 0


def main(argv):
    return run(argv, __doc__, 'ButtonSize.img', pixels)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
