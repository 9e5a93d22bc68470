#!/usr/bin/env python3
"""Prints the salted seed pair of the alignment self-test ("B_HEX;A_HEX") for the
build's two salts, computed with the b3sum command so that the stored vector comes
from an implementation apart from the miner's own.

Usage: salted_seed_vectors.py SALT_A_HEX SALT_B_HEX
Reference inputs: job key 32 x 0x11, A root 32 x 0xAA, B^T root 32 x 0xBB,
m = 192, n = 320.
"""
import os
import subprocess
import sys
import tempfile


def b3sum(data, key=None):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "data")
        with open(path, "wb") as f:
            f.write(data)
        args = ["b3sum", "--no-names"] + (["--keyed"] if key else []) + [path]
        out = subprocess.run(args, input=key, capture_output=True, check=True).stdout
    return bytes.fromhex(out.decode().strip())


def bound_root(root, dim, salt):
    return b3sum(root + dim.to_bytes(4, "little") + bytes(28), salt)


def main():
    salt_a, salt_b = (bytes.fromhex(h) for h in sys.argv[1:3])
    b_seed = b3sum(bytes([0x11]) * 32 + bound_root(bytes([0xBB]) * 32, 320, salt_b))
    a_seed = b3sum(b_seed + bound_root(bytes([0xAA]) * 32, 192, salt_a))
    print(b_seed.hex() + ";" + a_seed.hex(), end="")


if __name__ == "__main__":
    main()
