#!/usr/bin/env python3
"""Writes the fuzz seeds whose compressed data unpacks to hundreds of times its size: a PNG
whose image data goes on long after its single row, one with compressed text ahead of its row,
and a GIF of one-colour frames whose LZW codes never clear the table. Mutated inputs stay small,
so without such seeds the decoders never face a long stream. The file formats are written by the
picture fixtures' own helpers."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ among the fixtures
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures", "pictures"))
import make_fixtures as fx  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")
# The picture-box fuzzer reads a box from the first four bytes: 97 x 97, stretched, animated.
BOX = b"\x60\x60\x03\x05"


def write(target, name, data):
    with open(os.path.join(CORPUS, target, name), "wb") as f:
        f.write(data)


def grey_png(chunks_before, idat):
    out = b"\x89PNG\r\n\x1a\n" + fx.png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    for kind, data in chunks_before:
        out += fx.png_chunk(kind, data)
    return out + fx.png_chunk(b"IDAT", idat) + fx.png_chunk(b"IEND", b"")


def never_clearing_gif(width, height, frames):
    """One-colour frames: runs of 1, 2, 3, ... pixels, each adding the code of the next longer
    run, until the table is full; then the longest run over and over. No clear code but the
    first."""
    min_code_size, max_code = 2, 4095
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    first = clear + 2
    codes, widths = [clear], [min_code_size + 1]
    width_bits, next_code, left, run = min_code_size + 1, first, width * height, 1
    while left > 0:
        length = min(run, max_code - first + 2, left)
        codes.append(0 if length == 1 else first + length - 2)
        widths.append(width_bits)
        left -= length
        run += 1
        if next_code <= max_code:
            if next_code == 1 << width_bits and width_bits < 12:
                width_bits += 1
            next_code += 1
    codes.append(end)
    widths.append(width_bits)
    data = fx.lzw_data(codes, widths, min_code_size)
    head = b"\x21\xF9\x04\x04\x0A\x00\x00\x00"  # 10 cs, no disposal
    head += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    return fx.gif(width, height, [fx.RED, fx.GREEN, fx.BLUE, fx.WHITE], [(head, data)] * frames)[0]


def main():
    long_stream = grey_png([], zlib.compress(bytes(16 << 20), 9))
    text = b"Comment\x00\x00" + zlib.compress(bytes(4 << 20), 9)
    compressed_text = grey_png([(b"zTXt", text), (b"zTXt", text)], zlib.compress(bytes(2), 9))
    gif = never_clearing_gif(256, 256, 4)
    write("png_fuzz", "long_stream.png", long_stream)
    write("png_fuzz", "compressed_text.png", compressed_text)
    write("gif_fuzz", "never_clearing.gif", gif)
    write("picture_box_fuzz", "long_stream.png", BOX + long_stream)
    write("picture_box_fuzz", "never_clearing.gif", BOX + gif)


if __name__ == "__main__":
    main()
