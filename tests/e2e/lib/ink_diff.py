#!/usr/bin/env python3
"""Compares the ink of a text proof with the ink of an interpreter's screen.

    ink_diff.py PROOF SCREEN X Y WIDTH HEIGHT
        PROOF and SCREEN are binary PPM files (`convert ... ppm:`); the
        proof's WIDTH x HEIGHT pixels from its top left corner must have ink
        (black, 0 0 0) exactly where the screen's pixels from X, Y have it.
        Status 0 when they agree; otherwise says how many pixels differ,
        where, and in which of the proof's lines of LINE_HEIGHT (the
        environment's LINE_HEIGHT, 0 for none).

No threshold: a pixel is ink or it is not.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_diff import read_ppm  # noqa: E402


def is_ink(pixels, width, x, y):
    i = (y * width + x) * 3
    return pixels[i:i + 3] == b"\0\0\0"


def main():
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    pw, ph, proof = read_ppm(sys.argv[1])
    sw, sh, screen = read_ppm(sys.argv[2])
    x0, y0, width, height = (int(v) for v in sys.argv[3:7])
    if width > pw or height > ph or x0 + width > sw or y0 + height > sh:
        raise SystemExit(f"ink_diff: the region does not fit: proof {pw}x{ph}, screen {sw}x{sh}")
    line_height = int(os.environ.get("LINE_HEIGHT", "0"))
    wrong, lines, ink = 0, set(), 0
    for y in range(height):
        for x in range(width):
            ours = is_ink(proof, pw, x, y)
            ink += ours
            if ours != is_ink(screen, sw, x0 + x, y0 + y):
                wrong += 1
                if line_height:
                    lines.add(y // line_height + 1)
    if wrong:
        where = f" in lines {sorted(lines)}" if lines else ""
        print(f"{wrong} of {width * height} pixels differ in ink{where}")
        sys.exit(1)
    if not ink:
        print("the proof has no ink to compare")
        sys.exit(1)
    print(f"{ink} pixels of ink, each where the interpreter put it")


if __name__ == "__main__":
    main()
