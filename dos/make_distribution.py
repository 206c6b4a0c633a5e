#!/usr/bin/env python3
"""The files for DOS users: the text file with CR LF line ends, and a .ZIP
holding it and the program.

usage: make_distribution.py TEXT_SOURCE TEXT_OUT ZIP_OUT PROGRAM
"""
import os
import sys
import time
import zipfile


def main():
    text_source, text_out, zip_out, program = sys.argv[1:5]
    with open(text_source, encoding="ascii") as f:
        text = f.read()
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
