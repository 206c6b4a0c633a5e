#!/usr/bin/env python3
"""The files for DOS and Windows users: the user's guide with CR LF line
ends and the batch example written into it, the batch file itself when
asked, and a .ZIP holding them and the program.

usage: make_distribution.py GUIDE BATCH OUT_FOLDER ZIP_NAME PROGRAM [--ship-batch]

GUIDE's line "    @NAME" (four spaces) is replaced by the lines of BATCH
(whose name is NAME), indented the same. The guide goes to
OUT_FOLDER/TOLLSPOT.TXT; with --ship-batch the batch file goes to
OUT_FOLDER/NAME (CR LF) and into the .ZIP too.
"""
import os
import sys
import time
import zipfile

INDENT = "    "


def dos_text(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def main():
    args = [a for a in sys.argv[1:] if a != "--ship-batch"]
    ship_batch = "--ship-batch" in sys.argv[1:]
    if len(args) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    guide_source, batch_source, out_folder, zip_name, program = args
    batch_name = os.path.basename(batch_source).upper()
    with open(batch_source, encoding="ascii") as f:
        batch = f.read()
    with open(guide_source, encoding="ascii") as f:
        guide = f.read()
    placeholder = INDENT + "@" + batch_name + "\n"
    if placeholder not in guide:
        print(f"{guide_source}: no line '{placeholder.strip()}' for the batch file", file=sys.stderr)
        return 1
    indented = "".join(INDENT + line + "\n" for line in batch.splitlines())
    outputs = {"TOLLSPOT.TXT": dos_text(guide.replace(placeholder, indented))}
    if ship_batch:
        outputs[batch_name] = dos_text(batch)
    for name, data in outputs.items():
        with open(os.path.join(out_folder, name), "wb") as f:
            f.write(data)

    zip_out = os.path.join(out_folder, zip_name)
    temporary = zip_out + ".part"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in [program] + [os.path.join(out_folder, name) for name in outputs]:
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
