#!/usr/bin/env python3
"""Compares two screenshots (binary PPM, as `import -depth 8` writes them) exactly.

    screen_diff.py same GAME OURS
        status 0 when every pixel is the same; otherwise says how many differ
        and where
    screen_diff.py only GAME OURS X0,Y0,X1,Y1
        status 0 when some pixels differ and every one of them lies inside
        the rectangle (corners included); otherwise says what is wrong

No threshold: a pixel differs when any channel does.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"screen_diff: {path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise SystemExit(f"screen_diff: {path}: cut short")
    return width, height, pixels


def differing(a, b):
    """The differing pixels' count and bounding box (x0, y0, x1, y1)."""
    wa, ha, pa = a
    wb, hb, pb = b
    if (wa, ha) != (wb, hb):
        raise SystemExit(f"the screens differ in size: {wa}x{ha} and {wb}x{hb}")
    count, box = 0, None
    for y in range(ha):
        row = y * wa * 3
        if pa[row:row + wa * 3] == pb[row:row + wa * 3]:
            continue
        for x in range(wa):
            i = row + x * 3
            if pa[i:i + 3] != pb[i:i + 3]:
                count += 1
                box = (x, y, x, y) if box is None else (
                    min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return count, box, wa * ha


def where(box):
    return f"x {box[0]}..{box[2]}, y {box[1]}..{box[3]}"


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("same", "only"):
        raise SystemExit(__doc__)
    count, box, total = differing(read_ppm(sys.argv[2]), read_ppm(sys.argv[3]))
    if sys.argv[1] == "same":
        if count:
            print(f"{count} of {total} pixels differ, at {where(box)}")
            sys.exit(1)
        return
    x0, y0, x1, y1 = (int(v) for v in sys.argv[4].split(","))
    if not count:
        print("no pixel differs")
        sys.exit(1)
    if box[0] < x0 or box[1] < y0 or box[2] > x1 or box[3] > y1:
        print(f"{count} pixels differ, at {where(box)}, not all inside {where((x0, y0, x1, y1))}")
        sys.exit(1)
    print(f"{count} pixels differ, at {where(box)}")


if __name__ == "__main__":
    main()
