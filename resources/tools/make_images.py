#!/usr/bin/env python3
"""Draws the add-in's pictures and writes them as image files.

    python3 resources/tools/make_images.py        (from the repository root)

Writes, overwriting what is there:
  resources/bitmaps/IMG<NAME>.bmp, MSK<NAME>.bmp  the nine toolbar button faces and their
      masks, 16 x 16, 24 bits per pixel (NEWBOOK: 32 bits). In a mask, white marks the
      pixels where the button background shows through, black the pixels of the face.
  resources/images/IMGSHEET*.png  the eight sheet-menu images of the Ribbon, 32 x 32 RGBA.
  addin/ribbon/images/img*.png  the images that the Ribbon definition and the command
      table name: the nine faces again as 16 x 16 RGBA, and two 32 x 32 pictures for the
      large Ribbon buttons.

Every picture is drawn here from simple shapes, so the output is the same on every run
(no time stamps or other varying bytes); run the script after changing a drawing and
commit its output together with the change.
"""

import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Colours (r, g, b). None is a transparent pixel.
OUTLINE = (48, 48, 48)
WHITE = (255, 255, 255)
PAPER = (250, 250, 246)
GRID = (170, 170, 170)
HEADER = (214, 214, 214)
GREEN = (24, 150, 48)
DARK_GREEN = (10, 100, 30)
BLUE = (40, 96, 200)
DARK_BLUE = (20, 50, 130)
LIGHT_BLUE = (160, 200, 245)
YELLOW = (250, 206, 40)
RED = (200, 40, 40)
PINK = (240, 140, 160)
BROWN = (140, 86, 40)
GREY = (120, 120, 120)

# Where a face bitmap is transparent it is painted in the host's button colour; the mask
# decides what shows.
FACE_BACKGROUND = (192, 192, 192)


class Canvas:
    """A square picture of colour cells, transparent at the start."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, fill, outline=None):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                colour = outline if (edge and outline is not None) else fill
                if colour is not None:
                    self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disk(self, cx, cy, r, fill, outline=None):
        """A disk around the pixel centre (cx, cy); cx and cy may be halves."""
        for y in range(self.size):
            for x in range(self.size):
                d2 = (x - cx) ** 2 + (y - cy) ** 2
                if d2 <= r * r:
                    inner = d2 <= (r - 1) * (r - 1)
                    self.set(x, y, fill if (inner or outline is None) else outline)

    def polygon(self, points, colour):
        """Fills the pixels whose centres lie inside the polygon (even-odd rule)."""
        for y in range(self.size):
            for x in range(self.size):
                px, py = x + 0.5, y + 0.5
                inside = False
                j = len(points) - 1
                for i in range(len(points)):
                    xi, yi = points[i]
                    xj, yj = points[j]
                    if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.set(x, y, colour)

    def glyph(self, x0, y0, rows, colour):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    self.set(x0 + dx, y0 + dy, colour)

    def scaled(self, factor):
        big = Canvas(self.size * factor)
        for y in range(self.size):
            for x in range(self.size):
                for yy in range(factor):
                    for xx in range(factor):
                        big.pixels[y * factor + yy][x * factor + xx] = self.pixels[y][x]
        return big


# ---------------------------------------------------------------------------------------
# The nine button faces, 16 x 16.

def plus(c, x0, y0, colour=GREEN):
    """A plus sign of 6 x 6 pixels with its top-left corner at (x0, y0)."""
    c.rect(x0 + 2, y0, x0 + 3, y0 + 5, colour)
    c.rect(x0, y0 + 2, x0 + 5, y0 + 3, colour)


def table(c, columns, rows, highlight_column=None, highlight_row=None):
    """A small table of cells: `columns` and `rows` are the grid line positions."""
    left, right, top, bottom = columns[0], columns[-1], rows[0], rows[-1]
    c.rect(left, top, right, bottom, PAPER)
    c.rect(left, rows[0], right, rows[1], HEADER)
    if highlight_column is not None:
        c.rect(columns[highlight_column], top, columns[highlight_column + 1], bottom, LIGHT_BLUE)
    if highlight_row is not None:
        c.rect(left, rows[highlight_row], right, rows[highlight_row + 1], LIGHT_BLUE)
    for x in columns:
        c.line(x, top, x, bottom, OUTLINE)
    for y in rows:
        c.line(left, y, right, y, OUTLINE)


def face_addrow():
    c = Canvas(16)
    table(c, [0, 5, 13], [1, 4, 7, 10, 13], highlight_row=3)
    for y in range(10, 16):
        for x in range(10, 16):
            c.pixels[y][x] = None
    plus(c, 10, 10)
    return c


def face_addcolumn():
    c = Canvas(16)
    table(c, [0, 4, 8, 13], [1, 4, 7, 10, 13], highlight_column=2)
    for y in range(10, 16):
        for x in range(10, 16):
            c.pixels[y][x] = None
    plus(c, 10, 10)
    return c


def face_breakdown():
    c = Canvas(16)
    c.rect(0, 0, 10, 13, PAPER, OUTLINE)
    for y in (3, 5, 7, 9, 11):
        c.line(2, y, 8, y, GRID)
    c.disk(9.5, 8.5, 4.5, LIGHT_BLUE, DARK_BLUE)
    c.line(12, 12, 15, 15, BROWN)
    c.line(13, 12, 15, 14, BROWN)
    c.line(12, 13, 14, 15, BROWN)
    return c


def face_clear():
    c = Canvas(16)
    # An eraser lying across the picture: red sleeve, pink rubber.
    c.polygon([(1, 10), (8, 3), (14, 9), (7, 16)], PINK)
    c.polygon([(5, 6), (8, 3), (14, 9), (11, 12)], RED)
    c.line(1, 10, 8, 3, OUTLINE)
    c.line(8, 3, 14, 9, OUTLINE)
    c.line(14, 9, 7, 15, OUTLINE)
    c.line(7, 15, 1, 10, OUTLINE)
    c.line(5, 6, 11, 12, OUTLINE)
    return c


def face_loadbs():
    c = Canvas(16)
    c.rect(0, 0, 9, 15, PAPER, OUTLINE)
    for y in (3, 6, 9, 12):
        c.line(2, y, 7, y, GRID)
        c.set(7, y, BLUE)
    # A green arrow pointing down, into the statement.
    c.rect(11, 2, 13, 9, GREEN)
    c.polygon([(9, 9), (16, 9), (12.5, 14)], GREEN)
    return c


def face_newbook():
    c = Canvas(16)
    c.rect(3, 2, 13, 15, BLUE, DARK_BLUE)
    c.rect(12, 3, 13, 14, WHITE)
    c.line(13, 3, 13, 14, GREY)
    c.rect(3, 2, 4, 15, DARK_BLUE)
    c.rect(6, 5, 10, 7, LIGHT_BLUE)
    # A spark in the corner: the book is new.
    for d in range(-2, 3):
        c.set(2 + d, 2, YELLOW)
        c.set(2, 2 + d, YELLOW)
    return c


def face_pen():
    c = Canvas(16)
    # A pencil from the top right to the bottom left.
    c.polygon([(4, 9), (12, 1), (15, 4), (7, 12)], YELLOW)
    c.polygon([(11, 2), (12, 1), (15, 4), (14, 5)], PINK)
    c.polygon([(4, 9), (7, 12), (1, 15)], (235, 200, 150))
    c.polygon([(2, 12), (3, 13), (1, 15)], OUTLINE)
    c.line(4, 9, 12, 1, OUTLINE)
    c.line(7, 12, 15, 4, OUTLINE)
    c.line(12, 1, 15, 4, OUTLINE)
    c.line(4, 9, 1, 15, OUTLINE)
    c.line(7, 12, 1, 15, OUTLINE)
    return c


QUESTION_MARK = [
    ".###.",
    "#...#",
    "....#",
    "...#.",
    "..#..",
    "..#..",
    ".....",
    "..#..",
]


def face_question():
    c = Canvas(16)
    c.disk(7.5, 7.5, 7.3, BLUE, DARK_BLUE)
    c.glyph(5, 3, QUESTION_MARK, WHITE)
    c.glyph(6, 3, QUESTION_MARK, WHITE)
    return c


def face_saveback():
    c = Canvas(16)
    # A disk ...
    c.rect(4, 5, 15, 15, BLUE, DARK_BLUE)
    c.rect(6, 5, 12, 8, WHITE, DARK_BLUE)
    c.rect(10, 6, 11, 7, GREY)
    c.rect(6, 11, 13, 15, PAPER, DARK_BLUE)
    # ... and a green arrow going back to the left, above it.
    c.rect(3, 1, 11, 2, GREEN)
    c.polygon([(0, 2), (4, -0.5), (4, 4.5)], GREEN)
    return c


FACES = {
    "ADDCOLUMN": face_addcolumn,
    "ADDROW": face_addrow,
    "BREAKDOWN": face_breakdown,
    "CLEAR": face_clear,
    "LOADBS": face_loadbs,
    "NEWBOOK": face_newbook,
    "PEN": face_pen,
    "QUESTION": face_question,
    "SAVEBACK": face_saveback,
}

# The 32-bit faces; the others are 24-bit.
FACES_32_BIT = {"NEWBOOK"}

# Name of each face in the Ribbon definition and the command table.
RIBBON_NAMES = {
    "ADDCOLUMN": "imgAddColumn",
    "ADDROW": "imgAddRow",
    "BREAKDOWN": "imgBreakdown",
    "CLEAR": "imgClear",
    "LOADBS": "imgLoadBS",
    "NEWBOOK": "imgNewBook",
    "PEN": "imgPen",
    "QUESTION": "imgQuestion",
    "SAVEBACK": "imgSaveBack",
}


# ---------------------------------------------------------------------------------------
# The sheet-menu images, 32 x 32: a sheet, and a badge naming its kind.

LETTERS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
}

SHEETS = {
    "IMGSHEET": ("", GREY),
    "IMGSHEETA": ("A", GREEN),
    "IMGSHEETAD": ("AD", (220, 120, 20)),
    "IMGSHEETB": ("B", (120, 60, 170)),
    "IMGSHEETBD": ("BD", (0, 130, 140)),
    "IMGSHEETBS": ("BS", BLUE),
    "IMGSHEETD": ("D", DARK_GREEN),
    "IMGSHEETIS": ("IS", RED),
}


def sheet_image(badge, colour):
    c = Canvas(32)
    c.rect(3, 1, 26, 30, PAPER, OUTLINE)
    c.rect(4, 2, 25, 6, colour)
    for y in range(11, 30, 4):
        c.line(4, y, 25, y, GRID)
    for x in (10, 18):
        c.line(x, 7, x, 29, GRID)
    if badge:
        width = sum(len(LETTERS[ch][0]) for ch in badge) + (len(badge) - 1) + 4
        height = 7 + 4
        x0, y0 = 31 - width, 31 - height
        c.rect(x0, y0, 31, 31, colour, OUTLINE)
        x = x0 + 2
        for ch in badge:
            c.glyph(x, y0 + 2, LETTERS[ch], WHITE)
            x += len(LETTERS[ch][0]) + 1
    return c


def book_image():
    """The picture of the Ribbon's book menu, 32 x 32."""
    c = Canvas(32)
    c.rect(5, 2, 27, 30, BLUE, DARK_BLUE)
    c.rect(25, 4, 27, 28, WHITE)
    c.line(27, 4, 27, 28, GREY)
    c.rect(5, 2, 8, 30, DARK_BLUE)
    c.rect(12, 8, 22, 12, LIGHT_BLUE)
    c.line(12, 16, 22, 16, LIGHT_BLUE)
    c.line(12, 19, 22, 19, LIGHT_BLUE)
    return c


# ---------------------------------------------------------------------------------------
# File formats.

def bmp(canvas, bits, mask=False):
    """A bottom-up BI_RGB bitmap of 24 or 32 bits per pixel."""
    n = canvas.size
    rows = []
    for y in reversed(range(n)):
        row = bytearray()
        for x in range(n):
            colour = canvas.pixels[y][x]
            if mask:
                r, g, b = (255, 255, 255) if colour is None else (0, 0, 0)
                alpha = 255
            else:
                r, g, b = FACE_BACKGROUND if colour is None else colour
                alpha = 0 if colour is None else 255
            row += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, alpha))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, n, n, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def png(canvas):
    """An 8-bit RGBA PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    n = canvas.size
    raw = bytearray()
    for y in range(n):
        raw.append(0)  # no filter
        for x in range(n):
            colour = canvas.pixels[y][x]
            raw += bytes((0, 0, 0, 0)) if colour is None else bytes(colour + (255,))
    ihdr = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def write(relative_path, data):
    path = os.path.join(ROOT, relative_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(relative_path)


def main():
    for name, draw in sorted(FACES.items()):
        face = draw()
        bits = 32 if name in FACES_32_BIT else 24
        write(f"resources/bitmaps/IMG{name}.bmp", bmp(face, bits))
        write(f"resources/bitmaps/MSK{name}.bmp", bmp(face, bits, mask=True))
        write(f"addin/ribbon/images/{RIBBON_NAMES[name]}.png", png(face))
    write("addin/ribbon/images/imgNewBookLarge.png", png(face_newbook().scaled(2)))
    write("addin/ribbon/images/imgBook.png", png(book_image()))
    for name, (badge, colour) in sorted(SHEETS.items()):
        write(f"resources/images/{name}.png", png(sheet_image(badge, colour)))


if __name__ == "__main__":
    main()
