#!/usr/bin/env python3
"""tools/docscheck.py on tiny repositories made here: a README over its limit, links to files and
headings that are not there, a docs page whose contents miss a heading, and the links it must not
follow. Exit status 0 when every case holds."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import docscheck  # noqa: E402

PAGE = """# A page

- [Running it](#running-it)
- [The bus: names, `slots`](#the-bus-names-slots)

## Running it

See [the README](../README.md#start-here) and [the picture](screens/one.png).

## The bus: names, `slots`
"""
README = """# Head

## Start here

[a page](docs/page.md#running-it), ![a picture](docs/screens/one.png), [on the web](https://example.com/x.md)
"""

# name, files written over the good tree (None: removed), the faults expected
CASES = [
    ("the good tree", {}, []),
    ("a README at its limit", {"README.md": README + "x" * (12 * 1024 - len(README))}, []),
    ("a README one byte over", {"README.md": README + "x" * (12 * 1024 + 1 - len(README))},
     ["README.md: 12289 bytes, more than 12288"]),
    ("a picture gone", {"docs/screens/one.png": None},
     ["README.md:5: docs/screens/one.png: no such file", "docs/page.md:8: screens/one.png: no such file"]),
    ("a link to a heading that is not there", {"README.md": README.replace("#running-it", "#run-it")},
     ["README.md:5: docs/page.md#run-it: no such heading"]),
    ("a heading renamed under its links", {"README.md": README.replace("## Start here", "## Begin")},
     ["docs/page.md:8: ../README.md#start-here: no such heading"]),
    ("a page whose contents miss a heading", {"docs/page.md": PAGE + "\n## Later\n"},
     ["docs/page.md: its contents do not link #later"]),
    ("links in code are not followed",
     {"docs/page.md": PAGE + "\n`[x](gone.md)`\n\n    [y](gone.md)\n\n```\n[z](gone.md)\n```\n"}, []),
]


def make(root, changes):
    files = {"README.md": README, "docs/page.md": PAGE, "docs/screens/one.png": "png"}
    files.update(changes)
    for name, text in files.items():
        if text is None:
            continue
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main():
    failed = 0
    for name, changes, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            make(root, changes)
            got = docscheck.check(root)
        if got != expected:
            print("FAIL %s: %s, expected %s" % (name, got, expected))
            failed += 1
    print("%d of %d cases hold" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
