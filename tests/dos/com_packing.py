"""The packing of a .COM (dos/pack_com.py), without DOSBox: each image of
the table packs into a stream that, placed where the mover puts it,
unpacks in place to the image without ever writing over an unread byte.
(The DOSBox cases run the packed TOLLSPOT.COM itself.)"""
import os
import random
import sys
import unittest

from case_runner import add_cases

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "dos"))
import pack_com  # noqa: E402

MOVER, UNPACKER = 64, 100   # about unpack.S's sizes


def code_like(length, seed):
    """Short instruction-like pieces repeated near and far."""
    rng = random.Random(seed)
    pieces = [bytes(rng.randrange(256) for _ in range(rng.randrange(2, 9))) for _ in range(40)]
    out = bytearray()
    while len(out) < length:
        out += rng.choice(pieces) if rng.randrange(3) else bytes([rng.randrange(256)])
    return bytes(out[:length])


def far_repeats():
    """A block seen again 300 bytes and 20 KB later: offsets whose high
    part is 1 and over 70."""
    rng = random.Random(3)
    block = bytes(rng.randrange(256) for _ in range(200))
    filler = bytes(rng.randrange(256) for _ in range(20000))
    return block + code_like(100, 5) + block + filler + block


IMAGES = {
    "one_byte": b"\x90",
    "zeros": bytes(3000),
    "text": (b"RING detected from modem; exiting with errorlevel 1!\n" * 20
             + b"Nothing detected; exiting with errorlevel 0.\n" * 7),
    "code_like": code_like(6000, 1),
    "far_repeats": far_repeats(),
    "long_runs": bytes([0x66]) * 3000 + bytes(400) + code_like(500, 6),
}


class ComPacking(unittest.TestCase):
    pass


def check(image):
    stream = pack_com.encode(image, pack_com.parse(image))
    if MOVER + len(stream) + UNPACKER >= len(image):
        return  # not worth packing
    moved, moved_stream = pack_com.placement(image, stream, MOVER, UNPACKER)
    memory = bytearray(0x10000)
    memory[moved_stream:moved_stream + len(stream)] = stream
    unpacker_at = moved_stream + len(stream)
    end, lead = pack_com.unpack(stream, memory, moved_stream, pack_com.LOAD)
    assert memory[pack_com.LOAD:end] == image
    assert lead >= 0, "the output overtook the stream"
    assert end <= unpacker_at, "the output reaches the unpacker"
    assert moved >= pack_com.LOAD + MOVER


add_cases(ComPacking, IMAGES, check)
