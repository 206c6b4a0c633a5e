#!/usr/bin/env python3
"""The files for DOS users: the text file with CR LF line ends, and a .ZIP
holding it and the program. @MEMORY_KB@ in the text becomes the free
memory the program asks for at start (its __memory_needed, from the PSP to
the top of the stack), in whole KB rounded up.

usage: make_distribution.py TEXT_SOURCE TEXT_OUT ZIP_OUT PROGRAM ELF NM
"""
import os
import subprocess
import sys
import time
import zipfile


def memory_kb(nm, elf):
    for line in subprocess.run([nm, elf], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == "__memory_needed":
            return -(-int(parts[0], 16) // 1024)
    raise SystemExit(f"{elf}: no __memory_needed")


def main():
    text_source, text_out, zip_out, program, elf, nm = sys.argv[1:7]
    with open(text_source, encoding="ascii") as f:
        text = f.read().replace("@MEMORY_KB@", str(memory_kb(nm, elf)))
    with open(text_out, "wb") as f:
        f.write(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii"))
    temporary = zip_out + ".part"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in (program, text_out):
            # DOS file names in upper case, dated like the file.
            name = os.path.basename(path).upper()
            info = zipfile.ZipInfo(name, time.localtime(os.path.getmtime(path))[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS
            with open(path, "rb") as f:
                archive.writestr(info, f.read())
    os.replace(temporary, zip_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
