#!/usr/bin/env python3
"""Draws the program's icon: a 32x32, 16-colour .ico of a ruler under a crosshair."""
import struct
import sys

# The 16-colour palette, as (B, G, R).
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
    (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
    (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
BLACK, NAVY, YELLOW, WHITE, RED = 0, 4, 11, 15, 9

def picture():
    px = [[None] * 32 for _ in range(32)]  # None: transparent
    for y in range(2, 30):
        for x in range(2, 30):
            px[y][x] = NAVY
    for y in range(18, 27):            # the ruler
        for x in range(3, 29):
            px[y][x] = YELLOW
    for x in range(4, 28, 3):          # its ticks
        for y in range(18, 21 if (x - 4) % 6 else 23):
            px[y][x] = BLACK
    for i in range(4, 16):             # the crosshair
        px[i][16] = WHITE
        px[10][i + 6] = WHITE
    px[10][16] = RED
    return px

def ico(px):
    xor = bytearray()
    for row in reversed(px):           # bottom-up rows, 4 bits a pixel
        for x in range(0, 32, 2):
            a, b = (row[x] or 0), (row[x + 1] or 0)
            xor.append((a << 4) | b)
    mask = bytearray()
    for row in reversed(px):           # 1 bit a pixel, set where transparent
        bits = 0
        for x in range(32):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for b, g, r in PALETTE)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22)
    return directory + image

if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(ico(picture()))
