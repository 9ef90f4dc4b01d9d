#!/usr/bin/env python3
"""Writes the page-number emblems data/images/1.xpm ... 9.xpm: a 16 x 16
dark disc with a white digit, transparent around it. The quick-launch
buttons that go to a page draw the page's emblem into their icon's corner;
the icon look-up falls back to the system tree's images folder when the
icon theme has no emblem of that name."""
import os
import sys

# 5 x 7 digits.
DIGITS = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
}


def emblem(digit):
    rows = []
    for y in range(16):
        row = ""
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            d2 = dx * dx + dy * dy
            if d2 > 7.6 * 7.6:
                row += "."
            elif d2 > 6.2 * 6.2:
                row += "w"  # a light rim keeps the disc apart from dark icons
            else:
                row += "b"
        rows.append(list(row))
    glyph = DIGITS[digit]
    for gy, line in enumerate(glyph):
        for gx, c in enumerate(line):
            if c == "#":
                rows[4 + gy][6 + gx] = "w"
    return ["".join(r) for r in rows]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "data", "images")
    for digit in DIGITS:
        rows = emblem(digit)
        lines = ["/* XPM */", "static const char* emblem_%s[] = {" % digit,
                 '"16 16 3 1",', '". c None",', '"b c #303848",', '"w c #f0f0f0",']
        lines += ['"%s"%s' % (r, "," if i < 15 else "") for i, r in enumerate(rows)]
        lines.append("};")
        with open(os.path.join(out, digit + ".xpm"), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
