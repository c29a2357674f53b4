#!/usr/bin/python3
"""Runs a command on a private Xvfb display of its own, then stops the display.

Usage: with_display.py COMMAND [ARGUMENTS...]
"""

import os
import subprocess
import sys

from servers import PrivateDisplay


def main():
    display = PrivateDisplay()
    display.start()
    try:
        return subprocess.call(sys.argv[1:], env=dict(os.environ, DISPLAY=display.name))
    finally:
        display.stop()


if __name__ == "__main__":
    sys.exit(main())
