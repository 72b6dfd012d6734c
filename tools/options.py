"""The front door of the Python tools of tools/, called by each before it does any work.

check(args, doc, known) looks at the words a tool was given: --help or -h prints the tool's usage
(its docstring) on standard output, and the tool exits 0; a word that starts with '-' and is
neither "-", "--", a number nor one of KNOWN is named on standard error, the usage follows, and
the tool exits 2. It returns that status, or None when the tool goes on.
"""
import os
import sys


def check(args, doc, known=()):
    name = os.path.basename(sys.argv[0])
    for arg in args:
        if arg in ("--help", "-h"):
            print(doc.strip())
            return 0
        if arg.startswith("-") and arg not in ("-", "--") and not arg[1].isdigit() and arg not in known:
            print("%s: unknown option %s" % (name, arg), file=sys.stderr)
            print(doc.strip(), file=sys.stderr)
            return 2
    return None
