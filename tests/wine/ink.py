"""Prints "LEFT RIGHT": the columns of the leftmost and rightmost pixels
darker than mid-grey inside a rectangle of a binary PPM, or "none".
    ink.py SHOT.ppm LEFT TOP RIGHT BOTTOM   (right and bottom exclusive)"""
import sys

from runs import read_ppm

width, height, pixels = read_ppm(sys.argv[1])
left, top, right, bottom = (int(v) for v in sys.argv[2:6])
columns = [
    x for x in range(left, right) for y in range(top, bottom)
    if sum(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) < 3 * 128
]
print(f"{min(columns)} {max(columns)}" if columns else "none")
