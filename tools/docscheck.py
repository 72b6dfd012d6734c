#!/usr/bin/env python3
"""Checks the README and docs/: what a reader meets first stays short, and no link leads nowhere.

Usage:
  docscheck.py [ROOT]    ROOT: the repository (default: the one this script is in)

README.md must hold at most README_LIMIT bytes. Every relative link of README.md and docs/*.md
must name a file that exists, and a heading of that file when it names one (#anchor, as the
headings' anchors are made on the web: lower case, punctuation dropped, blanks turned into
hyphens). Each docs/*.md opens with its contents: every "## " heading of the file is linked from
within the file. Links in code (fenced blocks, indented blocks, `spans`) and links with a scheme
(https:, mailto:) are not followed. Each fault is one line; the exit status is 1 when there is
one, 2 for a bad call.
"""
import glob
import os
import re
import sys

import options

README_LIMIT = 12 * 1024

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"`+[^`]*`+")


def prose_lines(text, blank_spans=True):
    """(number, line) of each line outside code blocks, with its code spans blanked unless asked
    not to."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") or line.startswith("\t"):
            continue
        yield number, CODE_SPAN.sub("``", line) if blank_spans else line


def anchor_of(heading):
    """The anchor a heading gets: lower case, only letters, digits, blanks, hyphens and
    underscores kept, each blank a hyphen."""
    text = heading.replace("`", "").lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def headings(text):
    """[(level, anchor)] of the file's headings in order; a repeated anchor gets -1, -2, ..."""
    seen = {}
    found = []
    for _, line in prose_lines(text, blank_spans=False):
        match = HEADING.match(line)
        if not match:
            continue
        anchor = anchor_of(match.group(2))
        count = seen.get(anchor, 0)
        seen[anchor] = count + 1
        found.append((len(match.group(1)), anchor if count == 0 else "%s-%d" % (anchor, count)))
    return found


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check(root):
    """The faults found under ROOT, one line each."""
    faults = []
    readme = os.path.join(root, "README.md")
    if not os.path.isfile(readme):
        return ["README.md: missing"]
    size = os.path.getsize(readme)
    if size > README_LIMIT:
        faults.append("README.md: %d bytes, more than %d" % (size, README_LIMIT))
    pages = [readme] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    for page in pages:
        name = os.path.relpath(page, root)
        text = read(page)
        own = set()
        for number, line in prose_lines(text):
            for target in LINK.findall(line):
                if SCHEME.match(target):
                    continue
                path, _, anchor = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not path:
                    own.add(anchor)
                if not os.path.exists(where):
                    faults.append("%s:%d: %s: no such file" % (name, number, target))
                elif anchor and where.endswith(".md"):
                    if anchor not in [a for _, a in headings(read(where))]:
                        faults.append("%s:%d: %s: no such heading" % (name, number, target))
        if page != readme:
            for level, anchor in headings(text):
                if level == 2 and anchor not in own:
                    faults.append("%s: its contents do not link #%s" % (name, anchor))
    return faults


def main(argv):
    args = argv[1:]
    status = options.check(args, __doc__)
    if status is not None:
        return status
    if len(args) > 1 or any(a.startswith("-") for a in args):
        sys.stderr.write(__doc__)
        return 2
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
