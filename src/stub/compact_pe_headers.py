#!/usr/bin/env python3
"""Packs a linked Windows stub's headers into fewer bytes: drops the DOS program that the
linker puts between the DOS header and the PE headers, so that the PE headers follow the
DOS header at 0x40 and, where they then fit, take one file alignment unit (512 bytes) less.
Every Windows stub gets the same layout, the 64-bit one too (its headers are 0x210 bytes
either way), so that the stub run by the 64-bit end-to-end tests is laid out as the product.

The system's loader reads only the DOS header's signature and its pointer to the PE headers;
the DOS program runs only under DOS. Every section moves down by the bytes saved, and no
other part of the image holds a file position: the script refuses an image with a symbol
table, a certificate table or a debug directory, and one whose headers leave anything
between their end and the first section. The image's checksum, if set, is cleared (the
linker leaves it zero).

Usage: compact_pe_headers.py IMAGE  (rewritten in place; an image already packed is left)
"""
import struct
import sys

DOS_HEADER_SIZE = 0x40
SECTION_HEADER_SIZE = 40
CERTIFICATE_DIRECTORY = 4
DEBUG_DIRECTORY = 6


def fail(path, why):
    sys.exit(f"compact_pe_headers: {path}: {why}")


def align_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def compact(path):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    if image[:2] != b"MZ":
        fail(path, "not a Windows program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        fail(path, "no PE headers")
    if pe == DOS_HEADER_SIZE:
        return  # packed already
    sections, symbols, optional_size = (struct.unpack_from("<H", image, pe + 6)[0],
                                        struct.unpack_from("<I", image, pe + 12)[0],
                                        struct.unpack_from("<H", image, pe + 20)[0])
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    file_alignment, size_of_headers = struct.unpack_from("<II", image, optional + 36)[0], \
        struct.unpack_from("<I", image, optional + 60)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    directory_count = struct.unpack_from("<I", image, directories - 4)[0]
    if symbols != 0:
        fail(path, "it has a symbol table")
    for index in (CERTIFICATE_DIRECTORY, DEBUG_DIRECTORY):
        if index < directory_count and struct.unpack_from("<II", image, directories + 8 * index) != (0, 0):
            fail(path, f"its data directory {index} holds a file position")

    headers_end = optional + optional_size + sections * SECTION_HEADER_SIZE
    if any(image[headers_end:size_of_headers]):
        fail(path, "something lies between its headers and its first section")
    new_end = headers_end - (pe - DOS_HEADER_SIZE)
    new_size_of_headers = align_up(new_end, file_alignment)
    shift = size_of_headers - new_size_of_headers
    if shift < 0:
        fail(path, "its headers would grow")

    headers = image[pe:headers_end]
    struct.pack_into("<I", headers, optional - pe + 60, new_size_of_headers)
    struct.pack_into("<I", headers, optional - pe + 64, 0)  # checksum
    table = optional_size + 24
    for i in range(sections):
        field = table + i * SECTION_HEADER_SIZE + 20
        raw = struct.unpack_from("<I", headers, field)[0]
        if raw != 0:
            if raw < size_of_headers:
                fail(path, "a section begins inside its headers")
            struct.pack_into("<I", headers, field, raw - shift)
    dos = image[:DOS_HEADER_SIZE]
    struct.pack_into("<I", dos, 0x3C, DOS_HEADER_SIZE)
    packed = dos + headers + bytes(new_size_of_headers - new_end) + image[size_of_headers:]
    with open(path, "wb") as f:
        f.write(packed)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    compact(sys.argv[1])
