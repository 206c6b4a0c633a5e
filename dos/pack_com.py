#!/usr/bin/env python3
"""Packs a .COM image into a smaller .COM that unpacks itself.

The packed program (dos/unpack.S) checks that DOS gave it the memory the
unpacked program needs, moves its own file up to the end of the region the
unpacked image will fill, unpacks the image to offset 0x100 and jumps there:
the program then starts exactly as the unpacked .COM would, with the same
stack pointer and its start-up code zeroing BSS over what the unpacker left.

The packed stream is LZ77 with a repeated offset, coded in bits read most
significant first (eight a byte, a byte fetched when needed) mixed with
whole bytes read in order:
  literals   gamma(n) then n bytes
  after literals: bit 0 = a match at the last offset, gamma(length);
                  bit 1 = a match at a new offset
  after a match:  bit 0 = literals, bit 1 = a match at a new offset
  new offset: gamma(high + 1), one byte low (offset - 1 = high * 256 + low),
              gamma(length - 1); high 255 and low 255 end the stream
where gamma(v), v >= 1, is for each bit of v below its leading one a 0 and
that bit, then a 1. The packing is chosen by cost over the whole image
(bits, and lightly the instructions to unpack them: see STEP_COST).

usage: pack_com.py ELF IMAGE UNPACKER_OBJECT OBJCOPY NM OUT
  ELF             the linked program (for its __memory_needed)
  IMAGE           its .COM image, checked (dos/check_image.py)
  UNPACKER_OBJECT dos/unpack.S assembled (sections .mover and .unpacker)
"""
import os
import subprocess
import sys
import tempfile

LOAD = 0x100
END_MARK = 256
# What unpack.S says in its placeholders, replaced here.
PLACEHOLDERS = {
    "FILE_LAST": 0xF1A1,   # offset of the packed file's last 4 bytes
    "MOVED_LAST": 0xF2A2,  # where they go
    "FILE_SIZE": 0xF3A3,   # 4-byte pieces to move
    "STREAM": 0xF4A4,      # where the moved stream starts
    "UNPACKER": 0xF5A5,    # where the moved unpacker starts
    "MEMORY": 0xF6A6,      # the memory the unpacked program needs
    "IMAGE_SIZE": 0xF7A7,  # the unpacked image's size (DUMP_IMAGE only)
}


def gamma_bits(v):
    return 2 * (v.bit_length() - 1) + 1


def gamma_steps(v):
    """Instructions unpack.S spends on reading gamma(v), call included."""
    return 6 + 6 * (v.bit_length() - 1)


# The unpacking counts in the program's start-up time: a token costs its
# bits plus STEP_COST bits for each instruction unpack.S spends on it.
# 0.05 buys back about 3,000 of some 61,000 instructions for 9 bytes.
STEP_COST = 0.05


def put_gamma(bits, v):
    for i in range(v.bit_length() - 2, -1, -1):
        bits.append(0)
        bits.append((v >> i) & 1)
    bits.append(1)


def match_length(data, at, offset, limit):
    n = 0
    while at + n < limit and data[at + n] == data[at + n - offset]:
        n += 1
    return n


# Earlier places with the same two bytes looked at, nearest first, until
# one matches this far.
CHAIN_DEPTH = 1024
NICE_LENGTH = 64


def candidates(data):
    """For each position, (offset, longest length) of earlier matches."""
    chains = {}
    found = []
    for i in range(len(data)):
        here = []
        if i + 1 < len(data):
            key = data[i:i + 2]
            best = 0
            for j in reversed(chains.get(key, [])[-CHAIN_DEPTH:]):
                n = match_length(data, i, i - j, len(data))
                if n > best:
                    here.append((i - j, n))
                    best = n
                    if n >= NICE_LENGTH:
                        break
            chains.setdefault(key, []).append(i)
        found.append(here)
    return found


def lengths(least, most):
    """The match lengths worth trying: every short one, and the longest."""
    if most <= 64:
        return range(least, most + 1)
    return list(range(least, 65)) + [most]


def parse(data, keep=12):
    """Cheapest token sequence; states per position: (kind, offset)."""
    n = len(data)
    found = candidates(data)
    # states[i] maps (kind, offset) -> (cost, run, back); kind 'L' or 'M'.
    states = [dict() for _ in range(n + 1)]
    states[0][("S", 0)] = (0, 0, None)

    def offer(i, key, cost, run, back):
        old = states[i].get(key)
        if old is None or cost < old[0]:
            states[i][key] = (cost, run, back)

    for i in range(n):
        here = states[i]
        if len(here) > keep:
            best = sorted(here.items(), key=lambda kv: kv[1][0])[:keep]
            here = states[i] = dict(best)
        if not here:
            continue
        cheapest = min(v[0] for v in here.values())
        cheapest_key = min(here, key=lambda k: here[k][0])
        for (kind, offset), (cost, run, back) in here.items():
            if kind == "L":
                grow = 8 + gamma_bits(run + 1) - gamma_bits(run) + STEP_COST * (
                    gamma_steps(run + 1) - gamma_steps(run))
                offer(i + 1, ("L", offset), cost + grow, run + 1, ((kind, offset), i, "lit"))
                if offset:
                    most = match_length(data, i, offset, n)
                    for length in lengths(1, most):
                        offer(i + length, ("M", offset),
                              cost + 1 + gamma_bits(length) + STEP_COST * (
                                  gamma_steps(length) + 8), 0,
                              ((kind, offset), i, ("rep", length)))
            else:
                start = 0 if kind == "S" else 1
                offer(i + 1, ("L", offset),
                      cost + start + gamma_bits(1) + 8 + STEP_COST * (gamma_steps(1) + 4), 1,
                      ((kind, offset), i, "lit"))
        if cheapest_key[0] == "S":
            continue
        for offset, most in found[i]:
            high = ((offset - 1) >> 8) + 1
            head = gamma_bits(high) + 8 + STEP_COST * (gamma_steps(high) + 18)
            for length in lengths(2, most):
                offer(i + length, ("M", offset), cheapest + 1 + head + gamma_bits(length - 1)
                      + STEP_COST * gamma_steps(length - 1), 0,
                      (cheapest_key, i, ("new", offset, length)))
    end = min(states[n], key=lambda k: states[n][k][0])
    tokens = []
    key, i = end, n
    while True:
        cost, run, back = states[i][key]
        if back is None:
            break
        key, i, token = back
        tokens.append(token)
    tokens.reverse()
    # Literal tokens come one byte each: join the runs.
    joined = []
    for token in tokens:
        if token == "lit" and joined and joined[-1][0] == "lits":
            joined[-1][1] += 1
        elif token == "lit":
            joined.append(["lits", 1])
        else:
            joined.append(list(token))
    return joined


def encode(data, tokens):
    """The stream: bits in bytes interleaved with literal and offset bytes."""
    out = bytearray()
    state = {"byte": None, "count": 8}

    def bit(b):
        if state["count"] == 8:
            state["byte"] = len(out)
            out.append(0)
            state["count"] = 0
        if b:
            out[state["byte"]] |= 0x80 >> state["count"]
        state["count"] += 1

    def gamma(v):
        bits = []
        put_gamma(bits, v)
        for b in bits:
            bit(b)

    at = 0
    previous = None
    for token in tokens:
        if token[0] == "lits":
            if previous is not None:
                bit(0)
            gamma(token[1])
            out.extend(data[at:at + token[1]])
            at += token[1]
        elif token[0] == "rep":
            bit(0)
            gamma(token[1])
            at += token[1]
        else:
            bit(1)
            offset, length = token[1], token[2]
            gamma(((offset - 1) >> 8) + 1)
            out.append((offset - 1) & 0xFF)
            gamma(length - 1)
            at += length
        previous = token[0]
    bit(1)
    gamma(END_MARK)
    out.append(0xFF)
    assert at == len(data)
    return bytes(out)


def unpack(stream, memory, src, dst):
    """Decodes as unpack.S does, in place in memory (a bytearray) from src
    to dst; returns the end of the output and the least lead the unread
    stream kept over the output (the unpacker needs it to be >= 0)."""
    offset = 0
    bits = {"byte": 0, "count": 0}
    lead = 1 << 20

    def byte():
        nonlocal src
        value = memory[src]
        src += 1
        return value

    def bit():
        if bits["count"] == 0:
            bits["byte"] = byte()
            bits["count"] = 8
        bits["count"] -= 1
        return (bits["byte"] >> bits["count"]) & 1

    def gamma():
        v = 1
        while not bit():
            v = v * 2 + bit()
        return v

    def put(value):
        nonlocal dst, lead
        memory[dst] = value
        dst += 1
        lead = min(lead, src - dst)

    def copy_literals(count):
        for _ in range(count):
            put(byte())

    def copy_match(count):
        for _ in range(count):
            put(memory[dst - offset])

    copy_literals(gamma())
    new = bit()
    while True:
        if not new:
            copy_match(gamma())
        else:
            offset = ((gamma() - 1) << 8 | byte()) + 1
            if offset == 0x10000:
                break
            copy_match(gamma() + 1)
        if not bit():
            copy_literals(gamma())
            new = bit()
        else:
            new = 1
    return dst, lead


def lead_needed(stream, size):
    """How far ahead of the output the stream must start: decoded with the
    stream far away, the least lead it kept there."""
    memory = bytearray(0x20000)
    far = 0x10000
    memory[far:far + len(stream)] = stream
    end, lead = unpack(stream, memory, far, 0)
    assert end == size
    return far - lead


def placement(image, stream, mover_size, unpacker_size):
    """Where the mover puts the file: (its start, the stream's start). The
    file ends with the unpacker just above the unpacked image; the stream
    in front of it starts far enough ahead of the output that unpacking in
    place never writes over a byte not yet read."""
    size = mover_size + len(stream) + unpacker_size
    margin = max(0, lead_needed(stream, len(image)) - (len(image) - len(stream)))
    moved = LOAD + len(image) + margin + unpacker_size - size
    # Moved backwards, the file must go up and clear the running mover.
    assert moved >= LOAD + mover_size, "the image does not pack smaller"
    moved_stream = moved + mover_size
    memory = bytearray(0x10000)
    memory[moved_stream:moved_stream + len(stream)] = stream
    end, lead = unpack(stream, memory, moved_stream, LOAD)
    assert lead >= 0 and memory[LOAD:end] == image, "the stream does not unpack in place"
    return moved, moved_stream


def section(objcopy, obj, name):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "part.bin")
        subprocess.run([objcopy, "-O", "binary", "-j", name, obj, path], check=True)
        with open(path, "rb") as f:
            return bytearray(f.read())


def memory_needed_by(nm, elf):
    out = subprocess.run([nm, elf], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == "__memory_needed":
            return int(parts[0], 16)
    raise SystemExit(f"{elf}: no __memory_needed")


def patch(code, values):
    for name, value in values.items():
        magic = PLACEHOLDERS[name].to_bytes(2, "little")
        at = code.find(magic)
        if at < 0:
            continue
        assert code.find(magic, at + 1) < 0, name
        code[at:at + 2] = value.to_bytes(2, "little")
    return code


def main():
    elf, image_path, obj, objcopy, nm, out_path = sys.argv[1:7]
    memory_needed = memory_needed_by(nm, elf)
    with open(image_path, "rb") as f:
        image = f.read()
    # Offsets stay below 0xFF00, so no match looks like the end mark.
    assert 0 < len(image) <= 0x10000 - LOAD
    mover = section(objcopy, obj, ".mover")
    unpacker = section(objcopy, obj, ".unpacker")
    stream = encode(image, parse(image))
    size = len(mover) + len(stream) + len(unpacker)
    moved, moved_stream = placement(image, stream, len(mover), len(unpacker))
    pieces = (size + 3) // 4
    values = {
        "FILE_LAST": LOAD + 4 * pieces - 4,
        "MOVED_LAST": moved + 4 * pieces - 4,
        "FILE_SIZE": pieces,
        "STREAM": moved_stream,
        "UNPACKER": moved_stream + len(stream),
        "MEMORY": memory_needed,
        "IMAGE_SIZE": len(image),
    }
    assert moved + 4 * pieces <= memory_needed
    patch(mover, values)
    patch(unpacker, values)
    for name, magic in PLACEHOLDERS.items():
        assert magic.to_bytes(2, "little") not in mover + unpacker, name
    with open(out_path, "wb") as f:
        f.write(mover + stream + unpacker)
    print(f"{os.path.basename(out_path)}: {size} bytes packed from {len(image)} "
          f"(stream {len(stream)}, unpacker {len(mover) + len(unpacker)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
