#!/usr/bin/env python3
"""Prints the public-data commitment of a zero-knowledge proof: the BLAKE3 digest of
TAG || header || public bytes || the six stage bytes, computed with the b3sum
command, read as a little-endian number, reduced once by p^4 and written in base
p (least significant digit first), one decimal digit per line. It comes from
tools apart from the prover's own, so the prover's commitment can be checked
against it.

Usage: public_data_commitment.py TAG HEADER_HEX PUBLIC_HEX STAGE_HEX
"""
import subprocess
import sys

P = 2**64 - 2**32 + 1


def b3sum(data):
    out = subprocess.run(["b3sum", "--no-names"], input=data, capture_output=True, check=True).stdout
    return bytes.fromhex(out.decode().strip())


def base_p_digits(digest):
    h = int.from_bytes(digest, "little")
    if h >= P**4:
        h -= P**4
    digits = []
    for _ in range(4):
        digits.append(h % P)
        h //= P
    assert h == 0
    return digits


def main():
    tag, header, public, stages = sys.argv[1].encode(), *(bytes.fromhex(a) for a in sys.argv[2:5])
    assert len(header) == 76 and len(stages) == 6
    for digit in base_p_digits(b3sum(tag + header + public + stages)):
        print(digit)


if __name__ == "__main__":
    main()
