#!/usr/bin/env python3
"""Writes red.x's square again in the X format's other encodings, for the loader's tests:
red_bin.x (binary tokens), red_tzip.x (text, MSZIP-compressed), red_bzip.x (binary,
MSZIP-compressed). Run it in this folder."""
import struct
import zlib

NAME, STRING, INT_LIST, FLOAT_LIST, OBRACE, CBRACE, SEMICOLON = 1, 2, 6, 7, 10, 11, 20


def name(s):
    return struct.pack("<HI", NAME, len(s)) + s.encode()


def string(s):
    return struct.pack("<HI", STRING, len(s)) + s.encode() + struct.pack("<H", SEMICOLON)


def ints(*v):
    return struct.pack("<HI", INT_LIST, len(v)) + struct.pack("<%dI" % len(v), *v)


def floats(*v):
    return struct.pack("<HI", FLOAT_LIST, len(v)) + struct.pack("<%df" % len(v), *v)


def brace(open_):
    return struct.pack("<H", OBRACE if open_ else CBRACE)


def binary_body():
    b = name("Mesh") + name("red") + brace(True)
    b += ints(4) + floats(-6, -5, 0, -6, 5, 0, 6, 5, 0, 6, -5, 0)
    b += ints(2, 3, 0, 1, 2, 3, 0, 2, 3)
    b += name("MeshMaterialList") + brace(True) + ints(1, 2, 0, 0)
    b += name("Material") + brace(True)
    b += floats(1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0)
    b += name("TextureFilename") + brace(True) + string("packed\\Red.bmp") + brace(False)
    b += brace(False) + brace(False)
    b += name("MeshNormals") + brace(True) + ints(1) + floats(0, 0, -1)
    b += ints(2, 3, 0, 0, 0, 3, 0, 0, 0) + brace(False)
    b += brace(False)
    return b


def mszip(body):
    """One MSZIP block: total size, then block size, packed size, 'CK' and raw deflate."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = c.compress(body) + c.flush()
    return struct.pack("<IHH", len(body) + 16, len(body), len(data) + 2) + b"CK" + data


def main():
    text = open("red.x").read()
    body = text.split("\n", 1)[1].replace('0.0;0.0;0.0;;\n  }', '0.0;0.0;0.0;;\n   TextureFilename { "packed\\\\Red.bmp"; }\n  }')
    open("red_bin.x", "wb").write(b"xof 0302bin 0032" + binary_body())
    open("red_tzip.x", "wb").write(b"xof 0302tzip0032" + mszip(body.encode()))
    open("red_bzip.x", "wb").write(b"xof 0302bzip0032" + mszip(binary_body()))


if __name__ == "__main__":
    main()
