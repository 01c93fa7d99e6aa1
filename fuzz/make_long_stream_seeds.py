#!/usr/bin/env python3
"""Writes the fuzz seeds whose compressed data unpacks to about a thousand times its size: a PNG
whose image data goes on long after its single row, one with compressed text ahead of its row,
and a GIF of large one-colour frames whose LZW codes never clear the table. Mutated inputs stay
small, so without such seeds the decoders never face a long stream."""
import os
import struct
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
# The picture-box fuzzer reads a box from the first four bytes: 97 x 97, stretched, animated.
BOX = b"\x60\x60\x03\x05"


def write(target, name, data):
    with open(os.path.join(CORPUS, target, name), "wb") as f:
        f.write(data)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def grey_png(chunks_before, idat):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    for kind, data in chunks_before:
        out += png_chunk(kind, data)
    return out + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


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
    bits, nbits, data = 0, 0, bytearray()
    for code, w in zip(codes, widths):
        bits |= code << nbits
        nbits += w
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    frame = b"\x21\xF9\x04\x04\x0A\x00\x00\x00"
    frame += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([min_code_size])
    for i in range(0, len(data), 255):
        frame += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    frame += b"\x00"
    head = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0)
    head += bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    return head + frame * frames + b"\x3B"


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
