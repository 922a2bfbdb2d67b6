#!/usr/bin/env python3
"""Draws NOTEFLIP.EXE's pictures: the banner (bitmap 113) and the icon group
"MAIN". Python 3 standard library only; the same bytes on every run.

    python3 res/make_pictures.py OUTPUT_FOLDER

writes banner.bmp (256 x 48, 4-bit, uncompressed) and noteflip.ico (two 32 x 32
images, 16 and 256 colours) into OUTPUT_FOLDER.
"""
import os
import struct
import sys

# The standard 16-colour palette, the one every 4-bit display mode shows alike.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, DARK_GREY, RED, WHITE = 0, 7, 8, 9, 15

# Capitals 7 wide and 13 high, '#' inked. Strokes are two pixels wide so the
# title reads at a glance on the small window.
GLYPHS = {
    "N": ["##...##", "###..##", "###..##", "####.##", "##.####", "##.####", "##..###",
          "##..###", "##...##", "##...##", "##...##", "##...##", "##...##"],
    "O": [".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
          "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."],
    "T": ["#######", "#######", "..##...", "..##...", "..##...", "..##...", "..##...",
          "..##...", "..##...", "..##...", "..##...", "..##...", "..##..."],
    "E": ["#######", "#######", "##.....", "##.....", "##.....", "######.", "######.",
          "##.....", "##.....", "##.....", "##.....", "#######", "#######"],
    "F": ["#######", "#######", "##.....", "##.....", "##.....", "######.", "######.",
          "##.....", "##.....", "##.....", "##.....", "##.....", "##....."],
    "L": ["##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "##.....",
          "##.....", "##.....", "##.....", "##.....", "#######", "#######"],
    "I": ["######.", "######.", "..##...", "..##...", "..##...", "..##...", "..##...",
          "..##...", "..##...", "..##...", "..##...", "######.", "######."],
    "P": ["######.", "##...##", "##...##", "##...##", "##...##", "######.", "#####..",
          "##.....", "##.....", "##.....", "##.....", "##.....", "##....."],
}

BANNER_WIDTH, BANNER_HEIGHT = 256, 48
TITLE_LEFT, TITLE_TOP = 6, 5  # the title's top-left corner in the banner
LETTER_ADVANCE = 9  # glyph width and two pixels of space


def banner_pixels():
    pixels = [[GREY] * BANNER_WIDTH for _ in range(BANNER_HEIGHT)]
    x = TITLE_LEFT
    for letter in "NOTEFLIP":
        for dy, row in enumerate(GLYPHS[letter]):
            for dx, mark in enumerate(row):
                if mark == "#":
                    pixels[TITLE_TOP + dy][x + dx] = BLACK
        x += LETTER_ADVANCE
    # A thin rule under the title, in the window's own dark grey.
    for x in range(TITLE_LEFT, TITLE_LEFT + 8 * LETTER_ADVANCE - 2):
        pixels[TITLE_TOP + 13 + 3][x] = DARK_GREY
    return pixels


def palette_bytes(colours):
    return b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in colours)


def info_header(width, height, bits, colours, image_size):
    # BITMAPINFOHEADER, uncompressed (BI_RGB = 0).
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size,
                       2835, 2835, colours, 0)


def pack_rows(pixels, bits):
    """Bottom-up rows, each padded to four bytes, as Windows bitmaps store them."""
    out = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        if bits == 4:
            for i in range(0, len(row), 2):
                line.append((row[i] << 4) | row[i + 1])
        elif bits == 8:
            line.extend(row)
        else:  # 1-bit mask
            for i in range(0, len(row), 8):
                byte = 0
                for bit in range(8):
                    byte = (byte << 1) | (row[i + bit] & 1)
                line.append(byte)
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def banner_bmp():
    pixels = pack_rows(banner_pixels(), 4)
    offset = 14 + 40 + 16 * 4
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info_header(BANNER_WIDTH, BANNER_HEIGHT, 4, 16, len(pixels)) + \
        palette_bytes(VGA) + pixels


def icon_picture():
    """The icon's drawing as (index into VGA) pixels: a white page, an upright
    eighth note in black and its upside-down twin in red."""
    size = 32
    p = [[WHITE] * size for _ in range(size)]
    for i in range(size):
        p[0][i] = p[size - 1][i] = p[i][0] = p[i][size - 1] = DARK_GREY

    def head(cx, cy, colour):
        for y in range(cy - 2, cy + 3):
            for x in range(cx - 3, cx + 4):
                if ((x - cx) / 3.5) ** 2 + ((y - cy) / 2.5) ** 2 <= 1.0:
                    p[y][x] = colour

    # Upright note at the left: head low, stem up on its right, flag to the right.
    head(8, 22, BLACK)
    for y in range(6, 22):
        p[y][11] = BLACK
    for i in range(5):
        p[6 + i][12 + i // 2] = BLACK
    # Its mirror at the right: head high, stem down on its left, flag down-left.
    head(23, 9, RED)
    for y in range(10, 26):
        p[y][20] = RED
    for i in range(5):
        p[25 - i][19 - i // 2] = RED
    # The mirror line between them.
    for y in range(3, 29, 2):
        p[y][15] = p[y][16] = DARK_GREY
    return p


def icon_image(bits):
    pixels = icon_picture()
    if bits == 4:
        colours = VGA
    else:
        # 256 colours: the standard 16 first, then a ramp of greys for the page.
        colours = VGA + [(v, v, v) for v in range(16, 256)]
        for y, row in enumerate(pixels):
            for x, c in enumerate(row):
                if c == WHITE:
                    row[x] = 16 + 224 + y % 16  # a faint shading down the page
    xor = pack_rows(pixels, bits)
    mask = pack_rows([[0] * 32 for _ in range(32)], 1)  # every pixel opaque
    # In an icon the height counts the colour image and the mask together.
    head = info_header(32, 64, bits, len(colours), len(xor) + len(mask))
    return head + palette_bytes(colours) + xor + mask


def icon_file():
    images = [(icon_image(4), 16, 4), (icon_image(8), 0, 8)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for data, colour_count, bits in images:
        out += struct.pack("<BBBBHHII", 32, 32, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for data, _, _ in images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("banner.bmp", banner_bmp()), ("noteflip.ico", icon_file())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
