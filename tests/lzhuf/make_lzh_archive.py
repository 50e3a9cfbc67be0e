# Usage: make_lzh_archive.py LZSFX OUT.lzh LEVEL FILE...
# Writes an LZH archive (level-0 headers, method -lh1-) of the files, each compressed by
# `lzsfx compress --level LEVEL`, so that an outside LZH reader can check our streams.
import os
import struct
import subprocess
import sys


def crc16(data):
    """CRC-16 as LZH headers carry it (polynomial 0xA001, reflected, initial 0)."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def main():
    lzsfx, out, level = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(out, "wb") as archive:
        for path in sys.argv[4:]:
            data = open(path, "rb").read()
            stream = subprocess.run([lzsfx, "compress", "--level", level, "-i", path],
                                    capture_output=True, check=True).stdout
            name = os.path.basename(path).encode()
            # method, sizes, MS-DOS time and date, attribute, header level 0, the name
            body = b"-lh1-" + struct.pack("<IIHHBBB", len(stream), len(data), 0, 0x5021, 0x20, 0, len(name))
            body += name + struct.pack("<H", crc16(data))
            archive.write(bytes([len(body), sum(body) & 0xFF]) + body + stream)
        archive.write(b"\0")  # the end of the archive


main()
