#!/usr/bin/env python3
"""Writes the shipped decoration theme "slate" into data/decorations/slate.

Every image is drawn here from flat colours. Each look of each part has its
own key colour, which fills the look's centre pixel (the glyphs of the
title-bar buttons keep clear of it), so that screenshots of a themed frame
can be checked pixel by pixel; KEYS below lists them. Corners leave their
outer pixels transparent for shaped corners. Title-bar button files hold
two looks stacked: the upper half is the file's own state, the lower half
of an A file is the pressed look and that of an O file the hover look over
an inactive window.

Run from the repository root: scripts/make-decorations.py
"""
import os
import sys

THEME = "slate"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "decorations", THEME)

# Look names: A active, I inactive, O hover, P pressed, Q hover over inactive.
def key(part, look):
    """Key colour of a part's look: red codes the part, green the look."""
    looks = "AIOPQ"
    return "#%02x%02x%02x" % (0x30 + part * 8, 0x40 + looks.index(look) * 0x28, 0x90)

GLYPH_ACTIVE = "#f4f4f4"
GLYPH_INACTIVE = "#303030"
EDGE_LIGHT = "#e8e8e8"
EDGE_DARK = "#202020"


class Image:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def paste(self, other, dy):
        for y in range(other.h):
            for x in range(other.w):
                self.px[y + dy][x] = other.px[y][x]

    def xpm(self, name):
        colours = []
        for row in self.px:
            for c in row:
                if c not in colours:
                    colours.append(c)
        chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        assert len(colours) <= len(chars)
        code = {c: (" " if c is None else chars[i]) for i, c in enumerate(colours)}
        lines = ["/* XPM */", "static char *%s[] = {" % name.replace(".", "_"),
                 '"%d %d %d 1",' % (self.w, self.h, len(colours))]
        for c in colours:
            lines.append('"%s c %s",' % (code[c], "None" if c is None else c))
        for i, row in enumerate(self.px):
            end = "," if i + 1 < self.h else ""
            lines.append('"%s"%s' % ("".join(code[c] for c in row), end))
        lines.append("};")
        return "\n".join(lines) + "\n"


def write(rel, image):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(image.xpm(os.path.basename(rel)))


def border(part, look, w, h, light_side):
    im = Image(w, h, key(part, look))
    # A light outer line and a dark inner line give the border depth.
    if light_side == "left":
        im.rect(0, 0, 0, h - 1, EDGE_LIGHT)
        im.rect(w - 1, 0, w - 1, h - 1, EDGE_DARK)
    elif light_side == "right":
        im.rect(w - 1, 0, w - 1, h - 1, EDGE_DARK)
        im.rect(0, 0, 0, h - 1, EDGE_LIGHT)
    elif light_side == "top":
        im.rect(0, 0, w - 1, 0, EDGE_LIGHT)
        im.rect(0, h - 1, w - 1, h - 1, EDGE_DARK)
    else:
        im.rect(0, h - 1, w - 1, h - 1, EDGE_DARK)
        im.rect(0, 0, w - 1, 0, EDGE_LIGHT)
    return im


def corner(part, look, size, where):
    im = Image(size, size, key(part, look))
    # Three transparent pixels round the outer corner.
    pts = [(0, 0), (1, 0), (0, 1)]
    for x, y in pts:
        if where in ("tr", "br"):
            x = size - 1 - x
        if where in ("bl", "br"):
            y = size - 1 - y
        im.set(x, y, None)
    return im


def glyph(im, kind, colour, dy):
    """Draws a button glyph in the look starting at row dy, clear of the centre."""
    w, h = im.w, im.h // 2 if dy is not None else im.h
    oy = dy or 0
    if kind == "minimize":
        im.rect(4, oy + h - 5, w - 5, oy + h - 4, colour)
    elif kind == "maximize":
        im.box(3, oy + 3, w - 4, oy + h - 4, colour)
        im.rect(3, oy + 4, w - 4, oy + 4, colour)
    elif kind == "restore":
        im.box(6, oy + 3, w - 4, oy + h - 8, colour)
        im.box(3, oy + 7, w - 7, oy + h - 4, colour)
    elif kind == "close":
        for i in range(4):
            im.set(4 + i, oy + 4 + i, colour)
            im.set(w - 5 - i, oy + 4 + i, colour)
            im.set(4 + i, oy + h - 5 - i, colour)
            im.set(w - 5 - i, oy + h - 5 - i, colour)
    elif kind == "menuButton":
        for row in (h // 2 - 4, h // 2 + 3):
            im.rect(4, oy + row, w - 5, oy + row, colour)


def button(part, kind, file_look, lower_look, w, h):
    top = Image(w, h, key(part, file_look))
    glyph(top, kind, GLYPH_INACTIVE if file_look == "I" else GLYPH_ACTIVE, None)
    bottom = Image(w, h, key(part, lower_look))
    glyph(bottom, kind, GLYPH_ACTIVE, None)
    im = Image(w, 2 * h, None)
    im.paste(top, 0)
    im.paste(bottom, h)
    return im


def plain(part, look, w, h):
    im = Image(w, h, key(part, look))
    im.rect(0, 0, w - 1, 0, EDGE_LIGHT)
    im.rect(0, h - 1, w - 1, h - 1, EDGE_DARK)
    return im


DESCRIPTOR = """; The shipped decoration theme of dar-od: flat colours, one key colour per
; part and look (see scripts/make-decorations.py, which writes this folder).
[Zor Decor Theme]
ColorActiveTitleBarText = #ffffff
ColorNormalTitleBarText = rgb:d8/d8/d8
ShapedCorners = true
ColorActiveTaskBarAppText = #000000
ColorNormalTaskBarAppText = #202020
ColorClockText = #000000
LogoInStartButton = false
TitleInStartButton = false
InactiveOverInActiveOver = true
"""


def main():
    B = 4      # border thickness
    C = 16     # corner size
    T = 20     # title bar height
    BW = 18    # title-bar button size
    for look in "AI":
        write("frame%sL.xpm" % look, border(0, look, B, 16, "left"))
        write("frame%sR.xpm" % look, border(1, look, B, 16, "right"))
        write("frame%sT.xpm" % look, border(2, look, 16, B, "top"))
        write("frame%sB.xpm" % look, border(3, look, 16, B, "bottom"))
        for part, where in ((4, "tl"), (5, "tr"), (6, "bl"), (7, "br")):
            write("frame%s%s.xpm" % (look, where.upper()), corner(part, look, C, where))
        write("title%sT.xpm" % look, plain(8, look, 8, T))
    for part, kind in ((9, "minimize"), (10, "maximize"), (11, "restore"), (12, "close"),
                       (13, "menuButton")):
        write("%sA.xpm" % kind, button(part, kind, "A", "P", BW, BW))
        write("%sI.xpm" % kind, button(part, kind, "I", "I", BW, BW))
        write("%sO.xpm" % kind, button(part, kind, "O", "Q", BW, BW))
    write("taskbar/taskbarbg.xpm", plain(14, "A", 8, 40))
    write("taskbar/taskbuttonactive.xpm", plain(15, "A", 40, 36))
    write("taskbar/taskbuttonbg.xpm", plain(15, "I", 40, 36))
    write("taskbar/taskbuttonactiveO.xpm", plain(15, "O", 40, 36))
    write("taskbar/taskbuttonbgO.xpm", plain(15, "Q", 40, 36))
    write("taskbar/toolbuttonbgA.xpm", plain(16, "A", 36, 36))
    write("taskbar/toolbuttonbgO.xpm", plain(16, "O", 36, 36))
    write("taskbar/icewmbgA.xpm", plain(17, "A", 48, 36))
    write("taskbar/icewmbgI.xpm", plain(17, "I", 48, 36))
    write("taskbar/icewmbgO.xpm", plain(17, "Q", 48, 36))
    write("taskbar/traybarbg.xpm", plain(18, "A", 8, 36))
    with open(os.path.join(OUT, "default.theme"), "w") as f:
        f.write(DESCRIPTOR)
    return 0


if __name__ == "__main__":
    sys.exit(main())
