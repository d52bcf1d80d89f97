#!/usr/bin/python3
"""Reads and drives the running program through the accessibility bus (AT-SPI), as a screen reader does.

  a11y.py labels <window title>            the window's static texts, as a JSON list
  a11y.py press <window title> <button>    presses the button of that caption
"""
import json
import sys
import time

import pyatspi


def find_window(title, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != "luckydraw":
                continue
            for window in app:
                if window is not None and window.name == title:
                    return window
        time.sleep(0.1)
    sys.exit(f"no window {title!r} on the accessibility bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def main():
    command, title = sys.argv[1], sys.argv[2]
    window = find_window(title)
    if command == "labels":
        names = [n.name for n in walk(window) if n.getRole() == pyatspi.ROLE_LABEL]
        print(json.dumps(names, ensure_ascii=False))
    elif command == "press":
        caption = sys.argv[3]
        for node in walk(window):
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == caption:
                node.queryAction().doAction(0)
                return
        sys.exit(f"no button {caption!r} in {title!r}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
