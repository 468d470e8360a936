"""Prints WIDTHxHEIGHT: the run of the colour at (x, y) in a binary PPM along
its row and its column, as the program's span measurement counts it for a
point on the screen."""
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
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maxval != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    return width, height, data[pos + 1:]


def run(get, at, limit):
    start = get(at)
    first = at
    while first > 0 and get(first - 1) == start:
        first -= 1
    last = at
    while last + 1 < limit and get(last + 1) == start:
        last += 1
    return last - first + 1


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    x, y = int(sys.argv[2]), int(sys.argv[3])

    def pixel(px, py):
        i = (py * width + px) * 3
        return pixels[i:i + 3]

    w = run(lambda px: pixel(px, y), x, width)
    h = run(lambda py: pixel(x, py), y, height)
    print(f"{w}x{h}")


if __name__ == "__main__":
    main()
