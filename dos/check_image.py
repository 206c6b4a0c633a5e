#!/usr/bin/env python3
"""Checks a linked .COM image before anything runs it.

Fails (and deletes the .COM, so that the next build tries again) when the
code holds an instruction that a 386 with a 387, as DOSBox 0.74 emulates
it, does not have, when the receive handler uses what its interrupt entry
(isr_entry.S) does not set up for it (a string instruction, ES, FS or GS),
or when image, BSS, the least heap and the stack do not fit the program's
64 KB segment.

usage: check_image.py ELF COM NM OBJDUMP
"""
import os
import re
import subprocess
import sys

# Instructions of later processors (486, Pentium, P6 and on), by mnemonic
# prefix as objdump spells them.
FORBIDDEN = re.compile(
    r"^(cmov|fcmov|fcomi|fucomi|bswap|cmpxchg|xadd|invd|wbinvd|invlpg|rdtsc|rdmsr|"
    r"wrmsr|rdpmc|cpuid|rsm|sysenter|sysexit|syscall|sysret|ud2|ud0|ud1|fisttp|movbe|"
    r"popcnt|lzcnt|tzcnt|prefetch|endbr|nopw|nopl|ffreep|crc32|clflush|[lms]fence|"
    r"emms|femms)")
VECTOR_REGISTER = re.compile(r"%[xy]?mm\d|%[xy]mm")
PREFIXES = {"data16", "data32", "addr16", "addr32", "rep", "repz", "repnz", "repe", "repne",
            "lock", "cs", "ds", "es", "fs", "gs", "ss"}
SEGMENT_END = 0x10000
RECEIVE_HANDLER = "_Z10serial_isrv"
STRING_INSTRUCTION = re.compile(r"^(rep\w*\s+)?(movs|stos|lods|scas|cmps|ins|outs)[bwl]?\b")


def symbols(nm, elf):
    out = subprocess.run([nm, elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def bad_instructions(objdump, com, code_end):
    out = subprocess.run(
        [objdump, "-D", "-b", "binary", "-mi386", "-Maddr16,data16", "--adjust-vma=0x100",
         "--start-address=0x100", f"--stop-address={code_end:#x}", com],
        check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) < 3 or not fields[0].strip().endswith(":"):
            continue
        text = fields[2].strip()
        words = text.split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if not words:
            continue
        if FORBIDDEN.match(words[0]) or VECTOR_REGISTER.search(text) or words[0] == "(bad)":
            found.append(f"{fields[0].strip()} {text}")
    return found


def handler_needs(objdump, elf):
    """What the receive handler's code uses that its entry does not give it."""
    out = subprocess.run([objdump, "-d", "-Mi8086", "--no-show-raw-insn",
                          f"--disassemble={RECEIVE_HANDLER}", elf],
                         check=True, capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) < 2 or not fields[0].strip().endswith(":"):
            continue
        text = fields[1].strip()
        if STRING_INSTRUCTION.match(text) or re.search(r"%[efg]s\b", text):
            found.append(f"{fields[0].strip()} {text}")
    return found


def main():
    elf, com, nm, objdump = sys.argv[1:5]
    name = os.path.basename(com)
    table = symbols(nm, elf)
    problems = []
    found = bad_instructions(objdump, com, table["__text_end"])
    if found:
        problems.append(f"{name}: instructions a 386 does not have:\n  " + "\n  ".join(found))
    if RECEIVE_HANDLER in table:
        found = handler_needs(objdump, elf)
        if found:
            problems.append(f"{name}: the receive handler needs what its entry does not set up "
                            "(see dos/isr_entry.S):\n  " + "\n  ".join(found))
    image = os.path.getsize(com)
    if image != table["__image_end"] - 0x100:
        problems.append(f"{name}: image is {image} bytes, the link says "
                        f"{table['__image_end'] - 0x100}")
    if table["__memory_needed"] > SEGMENT_END:
        problems.append(f"{name}: needs {table['__memory_needed'] - 0x100} bytes, "
                        f"the segment holds {SEGMENT_END - 0x100}")
    if problems:
        os.remove(com)
        print("\n".join(problems), file=sys.stderr)
        return 1
    print(f"{name}: {image} bytes; image and BSS end at {table['__bss_end']:#06x}, "
          f"{SEGMENT_END - table['__memory_needed']} bytes spare above heap minimum and stack")
    return 0


if __name__ == "__main__":
    sys.exit(main())
