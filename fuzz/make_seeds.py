#!/usr/bin/env python3
"""Writes the small seeds in fuzz/corpus from the window description the normal build lays out.

Usage: fuzz/make_seeds.py build/src/window_description/window_description.bin fuzz/corpus

The real stream (about 480 KB) is copied into the fuzz tree's working corpus when fuzzing
starts; the seeds kept here are a few KB each: cut copies of it, and whole streams in its
layout whose frames are tiny hand-made greyscale JPEGs.
"""
import struct
import sys
from pathlib import Path

HEADER = 93  # signature, count, identifiers, zero bytes, body length


def blocks(stream):
    """(start, length, name, record offset or None, link offset) for the window's, the drawing
    area's and the 28 holders' blocks; each block's link code follows directly."""
    out, pos = [], HEADER
    for _ in range(2 + 28):
        length, _control, name_length = struct.unpack_from("<IBH", stream, pos)
        name = stream[pos + 7 : pos + 7 + name_length].decode()
        kind = stream[pos + 8 + name_length]
        record = pos + 10 + name_length if kind == 24 else None
        out.append((pos, length, name, record, pos + length))
        pos += length + 1
    return out


def grey_jpeg(width, height):
    """A baseline greyscale JPEG of one flat grey: one 1-bit Huffman code per table, so every
    8 x 8 block costs 2 bits (DC difference 0, end of block)."""
    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    one_code = bytes([1] + [0] * 15) + b"\x00"
    blocks_count = -(-width // 8) * -(-height // 8)
    bits = 2 * blocks_count
    data = bytearray(-(-bits // 8))
    if bits % 8:
        data[-1] = (1 << (8 - bits % 8)) - 1  # pad the last byte with 1 bits
    return (
        b"\xFF\xD8"
        + segment(0xDB, b"\x00" + b"\x01" * 64)
        + segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
        + segment(0xC4, b"\x00" + one_code)
        + segment(0xC4, b"\x10" + one_code)
        + segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
        + bytes(data)
        + b"\xFF\xD9"
    )


def with_frames(stream, jpeg_for):
    """The stream with each holder's JPEG replaced by jpeg_for(name); L, R, D and the body
    length follow."""
    out = bytearray(stream[:HEADER])
    pos = HEADER
    for start, length, name, record, link in blocks(stream):
        out += stream[pos:start]
        if record is None:
            out += stream[start : link + 1]
        else:
            data_length = struct.unpack_from("<I", stream, record + 8)[0]
            jpeg = jpeg_for(name)
            head = bytearray(stream[start:record])
            struct.pack_into("<I", head, 0, length - data_length + len(jpeg))
            out += head + struct.pack("<I4sI", len(jpeg) + 8, b"lt\x00\x00", len(jpeg)) + jpeg
            out += stream[record + 12 + data_length : link + 1]
        pos = link + 1
    out += stream[pos:]
    struct.pack_into("<I", out, HEADER - 4, len(out) - (HEADER - 4))
    return bytes(out)


def main():
    stream = Path(sys.argv[1]).read_bytes()
    corpus = Path(sys.argv[2])
    corpus.mkdir(parents=True, exist_ok=True)
    found = blocks(stream)
    picture1 = found[1]
    first_holder = found[2]

    tiny = grey_jpeg(8, 8)
    full = grey_jpeg(640, 480)
    seeds = {
        # Header, the window's and the drawing area's blocks and their link codes.
        "cut_after_the_drawing_area": stream[: picture1[4] + 1],
        # ... and the first holder cut inside its JPEG, after the JPEG header.
        "cut_inside_the_first_frame": stream[: first_holder[3] + 12 + 1000],
        # Whole streams: frame 0 decodes, frame 1 is 8 x 8 and refused by its size.
        "grey_frame0_then_tiny_frames": with_frames(
            stream, lambda name: full if name == "Image1" else tiny
        ),
        # Every frame 8 x 8.
        "tiny_frames": with_frames(stream, lambda name: tiny),
    }
    for name, data in seeds.items():
        (corpus / name).write_bytes(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
