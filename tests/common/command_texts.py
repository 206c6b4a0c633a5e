"""What the command says, byte for byte, for the process-level tests of
every platform (the lines end in LF here; DOS adds the CR), and for the
gtests as the header support/command_texts.h the build makes of it."""

import os

BANNER_START = "TOLLSPOT -- "
# The address is the build's setting, TOLLSPOT_CONTACT (cmake/credits.cmake).
CONTACT = os.environ.get("TOLLSPOT_CONTACT", "tollspot@example.org")
BANNER = "TOLLSPOT -- 1.0.0 by the TOLLSPOT authors; report bugs to %s\n" % CONTACT
PROMPT = ("Waiting 7 seconds for RING from modem.  Hit space bar to\n"
          "hurry up or press any other key to abort next operation.\n")
USAGE = ("?Illegal number of arguments.\a\n"
         "\nSpecify com port, then baud rate on the command line, eg:\n\n"
         "  TOLLSPOT 2 19200\n\n"
         "Error levels returned:  0 -- No RING; no keyboard abort (SUCCESS)\n"
         "                        1 -- RING was detected from modem\n"
         "                        2 -- Key pressed to abort callout\n"
         "                        9 -- Parameter or program's error\n"
         "\nExiting with errorlevel 9....\n")
OPEN_FAILED = "?Couldn't initialize serial port; exiting with errorlevel 9!\n"
RING_LINE = "RING detected from modem; exiting with errorlevel 1!\n"
TIMEOUT_LINE = "Nothing detected; exiting with errorlevel 0.\n"
SPACE_LINE = "Quitting and exiting with errorlevel 0!\n"
KEY_LINE = "Key pressed; aborting and exiting with errorlevel 2!\n"
# The driver's line for a byte that arrived into a full receive buffer.
OVERFLOW_REPORT = "Buffer overflow in serial!\a\n"


def cxx_header():
    """The same texts as C++ constants for the gtests: the build makes
    support/command_texts.h of them (tests/CMakeLists.txt)."""
    named = {"\n": "\\n", "\a": "\\a", '"': '\\"', "\\": "\\\\"}

    def literal(text):
        # Any other character as an octal escape of three digits, so that
        # no digit after it is read as part of it.
        return '"' + "".join(named.get(c) or (c if " " <= c <= "~" else "\\%03o" % ord(c))
                             for c in text) + '"'
    lines = ["// Made by tests/common/command_texts.py; edit the texts there.",
             "#pragma once", "", "namespace testing_support {", ""]
    for name, value in globals().items():
        if name.isupper() and isinstance(value, str):
            lines.append(f"inline constexpr char {name}[] = {literal(value)};")
    lines += ["", "} // namespace testing_support", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    import sys
    with open(sys.argv[1], "w") as header:
        header.write(cxx_header())
