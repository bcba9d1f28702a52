#!/usr/bin/env python3
"""Edits a BDF font the way a font editor's user would, for the interpreter test.

    edit_bdf.py IN OUT EDIT...

EDIT is one of
  invert-capitals  every pixel of the cells of A to Z flipped
  hollow-e         the glyph of 'e' a hollow box as large as its cell
  grow             the font grown to 256 characters: code c from 128 up is a
                   copy of the glyph of code stand_in(c), a printable ASCII
                   character, so that a typed c must look like a typed
                   stand_in(c)

The file is read as GLYMMER writes it: one BBX per glyph, rows of hex.
"""
import sys


def stand_in(code):
    """The printable character whose glyph code (128 to 255) is a copy of."""
    return 33 + (code - 128) % 94


def read_font(path):
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    head, glyphs, tail, glyph = [], [], [], None
    for line in lines:
        if line.startswith("STARTCHAR"):
            glyph = [line]
        elif glyph is not None:
            glyph.append(line)
            if line == "ENDCHAR":
                glyphs.append(glyph)
                glyph = None
        elif glyphs:
            tail.append(line)
        else:
            head.append(line)
    return head, glyphs, tail


def field(glyph, key):
    for line in glyph:
        if line.startswith(key + " "):
            return [int(v) for v in line.split()[1:]]
    raise SystemExit(f"edit_bdf: a glyph without {key}")


def set_bitmap(glyph, rows):
    """Replaces the rows of a glyph: rows are lists of 0/1 as wide as its BBX."""
    start = glyph.index("BITMAP") + 1
    width = field(glyph, "BBX")[0]
    digits = (width + 7) // 8 * 2
    hex_rows = []
    for row in rows:
        value = 0
        for bit in row + [0] * (digits * 4 - width):
            value = value * 2 + bit
        hex_rows.append(f"{value:0{digits}X}")
    glyph[start:-1] = hex_rows


def bitmap(glyph):
    start = glyph.index("BITMAP") + 1
    width = field(glyph, "BBX")[0]
    rows = []
    for text in glyph[start:-1]:
        value, bits = int(text, 16), len(text) * 4
        rows.append([(value >> (bits - 1 - x)) & 1 for x in range(width)])
    return rows


def invert_capitals(glyphs):
    for glyph in glyphs:
        if ord("A") <= field(glyph, "ENCODING")[0] <= ord("Z"):
            set_bitmap(glyph, [[1 - bit for bit in row] for row in bitmap(glyph)])


def hollow_e(glyphs):
    for glyph in glyphs:
        if field(glyph, "ENCODING")[0] == ord("e"):
            width, height = field(glyph, "BBX")[:2]
            set_bitmap(glyph, [[1 if y in (0, height - 1) or x in (0, width - 1) else 0
                                for x in range(width)] for y in range(height)])


def grow(glyphs):
    by_code = {field(g, "ENCODING")[0]: g for g in glyphs}
    if max(by_code) > 127:
        raise SystemExit("edit_bdf: grow wants a font of 128 characters")
    for code in range(128, 256):
        copy = list(by_code[stand_in(code)])
        copy[0] = f"STARTCHAR char{code}"
        copy[copy.index(next(l for l in copy if l.startswith("ENCODING ")))] = f"ENCODING {code}"
        glyphs.append(copy)


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    head, glyphs, tail = read_font(sys.argv[1])
    edits = {"invert-capitals": invert_capitals, "hollow-e": hollow_e, "grow": grow}
    for name in sys.argv[3:]:
        if name not in edits:
            raise SystemExit(f"edit_bdf: unknown edit {name}")
        edits[name](glyphs)
    head = [f"CHARS {len(glyphs)}" if l.startswith("CHARS ") else l for l in head]
    with open(sys.argv[2], "w", encoding="ascii") as f:
        f.write("\n".join(head + [l for g in glyphs for l in g] + tail) + "\n")


if __name__ == "__main__":
    main()
