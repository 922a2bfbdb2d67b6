#!/usr/bin/env python3
"""Draws the Windows programs' pictures: NOTEFLIP.EXE's banner (bitmap 113)
and the icon group "MAIN" of NOTEFLIP.EXE and of notemap.exe. Python 3
standard library only; the same bytes on every run.

    python3 res/make_pictures.py OUTPUT_FOLDER

writes banner.bmp (256 x 48, 4-bit, uncompressed), noteflip.ico and
notemap.ico into OUTPUT_FOLDER. Each icon holds the two 32 x 32 images of 16
and 256 colours that every Windows shows, and 16, 32, 48 and 256-pixel images
in true colour for today's screens (Explorer's 32 x 32 among them), the 256-pixel one PNG-compressed as Windows
Vista and later take it.

    python3 res/make_pictures.py --hicolor ICONS_FOLDER

writes NOTEFLIP.EXE's icon as PNGs for the Linux desktop entry, one for
each size of the icon theme: ICONS_FOLDER/NxN/apps/noteflip.png.
"""
import os
import struct
import sys
import zlib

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


# The icon's drawing in a 32-unit square, for any size: the same page, notes
# and mirror line as icon_picture, each shape a test of a point (u, v).
def drawing_colour(u, v, accent):
    if u < 1 or u >= 31 or v < 1 or v >= 31:
        return VGA[DARK_GREY]

    def in_head(cx, cy):
        return ((u - cx) / 3.5) ** 2 + ((v - cy) / 2.5) ** 2 <= 1.0

    upright = (in_head(8.5, 22.5) or (11 <= u < 12 and 6 <= v < 22) or
               (6 <= v < 11 and 12 + (v - 6) / 2 <= u < 13 + (v - 6) / 2))
    if upright:
        return VGA[BLACK]
    mirrored = (in_head(23.5, 9.5) or (20 <= u < 21 and 10 <= v < 26) or
                (21 <= v < 26 and 19 - (25.5 - v) / 2 <= u < 20 - (25.5 - v) / 2))
    if mirrored:
        return accent
    if 15 <= u < 17 and 3 <= v < 29 and int(v) % 2 == 1:
        return VGA[DARK_GREY]
    return VGA[WHITE]


def true_colour_pixels(size, accent):
    """size x size (r, g, b) rows, each pixel the mean of n x n samples, so
    that the strokes stay smooth at any size (the large image needs fewer)."""
    scale = 32.0 / size
    n = 4 if size < 64 else 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = drawing_colour((x + (sx + 0.5) / n) * scale, (y + (sy + 0.5) / n) * scale,
                                       accent)
                    for i in range(3):
                        total[i] += c[i]
            row.append(tuple((t + n * n // 2) // (n * n) for t in total))
        rows.append(row)
    return rows


def bgra_icon_image(size, accent):
    """A 32-bit icon image: BGRA rows bottom-up (every pixel opaque) and the
    1-bit mask that older Windows still read."""
    xor = bytearray()
    for row in reversed(true_colour_pixels(size, accent)):
        for r, g, b in row:
            xor += bytes((b, g, r, 255))
    mask = pack_rows([[0] * size for _ in range(size)], 1)
    return info_header(size, 2 * size, 32, 0, len(xor) + len(mask)) + bytes(xor) + mask


def png_image(size, accent):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel + (255,))
                   for row in true_colour_pixels(size, accent))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The second note's colour: red for NOTEFLIP.EXE, blue for notemap.exe.
ACCENTS = {"noteflip.ico": VGA[RED], "notemap.ico": VGA[12]}


def icon_file(accent):
    # (bytes, size, colour count, bits). The 4 and 8-bit images are drawn in
    # the palette, so notemap's keeps the red there and differs in true colour.
    images = [(icon_image(4), 32, 16, 4), (icon_image(8), 32, 0, 8),
              (bgra_icon_image(16, accent), 16, 0, 32), (bgra_icon_image(32, accent), 32, 0, 32),
              (bgra_icon_image(48, accent), 48, 0, 32),
              (png_image(256, accent), 256, 0, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for data, size, colour_count, bits in images:
        # A size of 256 is written as 0 in the directory's byte.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colour_count, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(image[0] for image in images)


# The sizes of the desktop's icon theme (hicolor) that the Linux desktop
# entry's icon comes in.
HICOLOR_SIZES = (16, 32, 48, 64, 128, 256)


def write_hicolor(folder):
    """FOLDER/NxN/apps/noteflip.png, the picture of NOTEFLIP.EXE's icon."""
    for size in HICOLOR_SIZES:
        apps = os.path.join(folder, "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "noteflip.png"), "wb") as f:
            f.write(png_image(size, ACCENTS["noteflip.ico"]))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--hicolor":
        write_hicolor(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTPUT_FOLDER | --hicolor ICONS_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = [("banner.bmp", banner_bmp())]
    pictures += [(name, icon_file(accent)) for name, accent in sorted(ACCENTS.items())]
    for name, data in pictures:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
