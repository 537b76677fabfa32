#!/usr/bin/env python3
"""Writes the setup's picture (bitmap 107 of its resources): a parcel on a
blue ground, 24 bits a pixel, bottom-up.

    make_logo.py OUT.bmp
"""
import struct
import sys

W, H = 240, 120


def pixel(x, y):
    """The colour (r, g, b) at x, y (y downwards)."""
    # The ground: from deep blue at the top to a lighter blue below.
    r, g, b = 10 + y // 4, 40 + y // 2, 120 + y
    # The parcel: a brown box with a lighter lid and a band across.
    left, right, top, bottom = 80, 160, 30, 100
    if left <= x < right and top <= y < bottom:
        r, g, b = (200, 150, 90) if y < top + 14 else (170, 120, 60)
        if abs(x - (left + right) // 2) < 5:
            r, g, b = 240, 220, 170
    return r, g, b


def main():
    stride = (W * 3 + 3) // 4 * 4
    rows = []
    for y in range(H - 1, -1, -1):
        row = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(sys.argv[1], "wb") as f:
        f.write(head + info + pixels)


if __name__ == "__main__":
    main()
