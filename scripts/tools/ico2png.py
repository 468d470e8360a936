#!/usr/bin/env python3
"""Converts the program's icon (the first image of an .ico with a 4- or 8-bit
palette, or 32-bit colour) into a PNG with transparency: ico2png.py IN OUT."""
import struct
import sys
import zlib


def read_ico(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count < 1:
        sys.exit("ico2png: not an icon file")
    size, offset = struct.unpack_from("<II", data, 6 + 8)
    image = data[offset:offset + size]
    header_size, width, height2, _, bpp = struct.unpack_from("<IiiHH", image, 0)
    height = height2 // 2
    colours = struct.unpack_from("<I", image, 32)[0] or (1 << bpp if bpp <= 8 else 0)
    palette_at = header_size
    palette = [struct.unpack_from("<BBBB", image, palette_at + 4 * i)[:3] for i in range(colours)]
    pixels_at = palette_at + 4 * colours
    row_bytes = ((width * bpp + 31) // 32) * 4
    mask_at = pixels_at + row_bytes * height
    mask_row = ((width + 31) // 32) * 4
    rows = []
    for y in range(height):
        src = height - 1 - y  # rows are stored bottom-up
        row = []
        for x in range(width):
            if bpp == 32:
                b, g, r, a = struct.unpack_from("<BBBB", image, pixels_at + src * row_bytes + 4 * x)
            else:
                bit = x * bpp
                byte = image[pixels_at + src * row_bytes + bit // 8]
                index = (byte >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1)
                b, g, r = palette[index]
                masked = image[mask_at + src * mask_row + x // 8] >> (7 - x % 8) & 1
                a = 0 if masked else 255
            row.append((r, g, b, a))
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(tag, payload):
        return struct.pack(">I", len(payload)) + tag + payload + struct.pack(">I", zlib.crc32(tag + payload))
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        write_png(sys.argv[2], *read_ico(f.read()))
