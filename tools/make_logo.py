#!/usr/bin/env python3
"""Writes the program's logo pictures and the About box's animation frames.

resources/pictures/logo.txt   BITMAP 2 (343 x 182, 16 colours): the logo
                              BITMAP 1 (61 x 18): the small plate shown while
                              the figure flies in
resources/rcdata/1-about-frames.txt   RCDATA 1: 41 frames of the figure

The figure: a six-pointed star (12 corners), a light-grey rhombus that opens
its middle, and two small diamonds beside it, all settling inside
(59, 3)-(155, 109). Run from the repository's root after changing the design.
"""
import math

W, H = 343, 182
CX, CY = 107, 56

COLOURS = {
    '.': 'C0C0C0',   # light grey background
    'w': 'FFFFFF',
    'd': '808080',
    'k': '000000',
    'm': 'C100C1',   # the figure: line shade of colour row 2
    'g': 'D4D4D4',   # the rhombus
    'b': '0000C0',   # the name
    'n': '000080',   # the name's shadow
    'p': 'E8E8F8',   # the plate
}


def star():
    pts = []
    for i in range(12):
        r = 50 if i % 2 == 0 else 25
        a = math.pi / 2 + i * math.pi / 6
        pts.append((CX + r * math.cos(a), CY - r * math.sin(a)))
    return pts


def rhombus():
    return [(CX, CY - 15), (CX + 11, CY), (CX, CY + 15), (CX - 11, CY)]


def diamond(x, y):
    return [(x, y - 7), (x + 5, y), (x, y + 7), (x - 5, y)]


# Frame 40, the settled figure: 0..11 star, 12..15 rhombus, 16..19 and 20..23 diamonds.
SETTLED = [star(), rhombus(), diamond(66, 98), diamond(148, 98)]
# Where each polygon comes from, and how far it turns on its way.
START = [(957, -980), (-760, 420), (-420, 700), (780, 640)]
TURN = [2.5, -3.0, 4.0, -3.5]


def frame(n):
    t = n / 40.0
    ease = 1 - (1 - t) ** 3
    out = []
    for poly, (dx, dy), turn in zip(SETTLED, START, TURN):
        cx = sum(p[0] for p in poly) / len(poly)
        cy = sum(p[1] for p in poly) / len(poly)
        a = (1 - ease) * turn
        ox, oy = (1 - ease) * dx, (1 - ease) * dy
        for (x, y) in poly:
            rx = cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a)
            ry = cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a)
            out.append((int(round(rx + ox)), int(round(ry + oy))))
    return out


def inside(poly, x, y):
    c = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


# A 5 x 7 face for the name.
GLYPHS = {
    'V': ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    'i': ["..X..", ".....", ".XX..", "..X..", "..X..", "..X..", ".XXX."],
    's': [".....", ".....", ".XXXX", "X....", ".XXX.", "....X", "XXXX."],
    't': [".X...", ".X...", "XXXX.", ".X...", ".X...", ".X..X", "..XX."],
    'r': [".....", ".....", "X.XX.", "XX..X", "X....", "X....", "X...."],
    'e': [".....", ".....", ".XXX.", "X...X", "XXXXX", "X....", ".XXX."],
    'l': [".XX..", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
}


def draw_text(grid, text, x0, y0, scale, colour, shadow):
    x = x0
    for ch in text:
        g = GLYPHS[ch]
        for gy, row in enumerate(g):
            for gx, c in enumerate(row):
                if c != 'X':
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px, py = x + gx * scale + sx, y0 + gy * scale + sy
                        if 0 <= px + 1 < W and 0 <= py + 1 < H and grid[py + 1][px + 1] == '.':
                            grid[py + 1][px + 1] = shadow
                        if 0 <= px < W and 0 <= py < H:
                            grid[py][px] = colour
        x += 6 * scale


def logo():
    grid = [['.'] * W for _ in range(H)]
    # A raised border.
    for x in range(W):
        grid[0][x] = 'w'
        grid[H - 1][x] = 'k'
        grid[H - 2][x] = 'd'
    for y in range(H):
        grid[y][0] = 'w'
        grid[y][W - 1] = 'k'
        grid[y][W - 2] = 'd'
    polys = [[(round(x), round(y)) for (x, y) in p] for p in SETTLED]
    for y in range(H):
        for x in range(W):
            for i, p in enumerate(polys):
                if inside(p, x + 0.5, y + 0.5):
                    grid[y][x] = 'g' if i == 1 else 'm'
    draw_text(grid, "Vistrel", 204, 16, 3, 'b', 'n')
    # The sunken strip where the credits scroll.
    for x in range(11, 329):
        grid[150][x] = 'd'
        grid[179][x] = 'w'
    for y in range(150, 180):
        grid[y][11] = 'd'
        grid[y][328] = 'w'
    return grid


def plate():
    w, h = 61, 18
    grid = [['p'] * w for _ in range(h)]
    for x in range(w):
        grid[0][x] = 'd'
        grid[h - 1][x] = 'd'
    for y in range(h):
        grid[y][0] = 'd'
        grid[y][w - 1] = 'd'
    # A ruler: ticks every 5 pixels, longer every 10.
    for x in range(5, w - 4, 5):
        for y in range(h - 2, h - 2 - (7 if x % 10 == 5 else 4), -1):
            grid[y][x] = 'k'
    for x in range(3, w - 3):
        grid[h - 2][x] = 'k'
    return grid


def write_picture(out, ident, grid, comment):
    out.write("# %s\n" % comment)
    out.write("bitmap %d %d %d\n" % (ident, len(grid[0]), len(grid)))
    used = sorted({c for row in grid for c in row})
    for c in used:
        out.write("colour %s %s\n" % (c, COLOURS[c]))
    for row in grid:
        out.write("".join(row) + "\n")


def main():
    with open("resources/pictures/logo.txt", "w") as out:
        out.write("# The logo of the program and the plate of the About box, written by\n"
                  "# tools/make_logo.py.\n\n")
        write_picture(out, 2, logo(), "the logo: the start-up window and the About box")
        out.write("\n")
        write_picture(out, 1, plate(), "the plate shown while the figure flies in")
    with open("resources/rcdata/1-about-frames.txt", "w") as out:
        out.write("# The About box's animation, written by tools/make_logo.py: 41 frames of\n"
                  "# 24 points (x, y as int16): a 12-cornered polygon, the light-grey\n"
                  "# quadrilateral, two quadrilaterals; frame 40 is the settled figure.\n")
        out.write("rcdata 1\n")
        for n in range(41):
            pts = frame(n)
            out.write("# frame %d\n" % n)
            for i in range(0, 24, 6):
                out.write("i16 " + " ".join("%d %d" % p for p in pts[i:i + 6]) + "\n")
        out.write("size 4096\n")


if __name__ == "__main__":
    main()
