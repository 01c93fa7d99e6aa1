#!/usr/bin/env python3
"""Converts an X window dump (xwd -silent, ZPixmap, 24 or 32 bits per pixel) to PNG.

Used by the real-window tests to keep screenshots without pulling in an image toolkit.
Usage: xwd2png.py in.xwd out.png
"""
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, depth, width, height = fields[:6]
    byte_order = fields[7]
    bits_per_pixel = fields[11]
    bytes_per_line = fields[12]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"unsupported xwd: format {pixmap_format}, {bits_per_pixel} bpp, depth {depth}")
    offset = header_size + ncolors * 12
    bpp = bits_per_pixel // 8
    rows = []
    # Channel positions within a pixel: LSBFirst stores B G R (X), MSBFirst (X) R G B.
    if byte_order == 0:
        red, green, blue = 2, 1, 0
    else:
        red, green, blue = bpp - 3, bpp - 2, bpp - 1
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * bpp]
        out = bytearray(width * 3)
        out[0::3] = line[red::bpp]
        out[1::3] = line[green::bpp]
        out[2::3] = line[blue::bpp]
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    width, height, rows = read_xwd(data)
    write_png(sys.argv[2], width, height, rows)


if __name__ == "__main__":
    main()
