"""A pty's (or tty's) speed as its slave side reads it, for the tests that
see a program set a line's rate and give it back."""

import os
import termios


def set_line_speed(device, speed):
    """Gives the line a setting of our own, to see it restored later."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[4] = attrs[5] = speed
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
    finally:
        os.close(fd)


def line_speed(device):
    """The line's output speed, a termios constant (termios.B19200)."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)[4]
    finally:
        os.close(fd)
