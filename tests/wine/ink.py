"""Prints "LEFT RIGHT": the columns of the leftmost and rightmost pixels
darker than mid-grey inside a rectangle of a binary PPM, or "none"; with
"rows" after the rectangle, "TOP BOTTOM", the rows of the highest and lowest.
    ink.py SHOT.ppm LEFT TOP RIGHT BOTTOM [rows]   (right and bottom exclusive)"""
import sys

from runs import read_ppm

width, height, pixels = read_ppm(sys.argv[1])
left, top, right, bottom = (int(v) for v in sys.argv[2:6])
by_rows = sys.argv[6:7] == ["rows"]
found = [
    y if by_rows else x for x in range(left, right) for y in range(top, bottom)
    if sum(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) < 3 * 128
]
print(f"{min(found)} {max(found)}" if found else "none")
