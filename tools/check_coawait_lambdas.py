#!/usr/bin/env python3
"""Fails when a capturing lambda is written inside a co_await expression.

g++ 12 destroys such a lambda one time too many (its captures are freed twice), which corrupts the
heap far away from the cause. Build the task in a local first, then co_await the local.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
lambda_start = re.compile(r"\[[^\]\[]*[A-Za-z_=&][^\]\[]*\]\s*(\([^)]*\))?\s*(mutable\s*)?(->\s*[\w:<>, ]+\s*)?\{")
problems = []
for path in sorted(list(root.glob("src/**/*.cpp")) + list(root.glob("src/**/*.h")) +
                   list(root.glob("tests/**/*.cpp")) + list(root.glob("tests/**/*.h")) +
                   list(root.glob("bench/**/*.cpp"))):
    text = path.read_text(encoding="utf-8", errors="replace")
    # Strip comments and string literals so their contents do not count.
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"\((.*?)\)"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    for match in re.finditer(r"\bco_await\b", text):
        # The awaited expression runs to the end of its statement.
        end = text.find(";", match.end())
        expression = text[match.end():end if end != -1 else len(text)]
        # A nested lambda body holds statements of its own: look only up to the first brace body.
        found = lambda_start.search(expression)
        if found:
            captures = found.group(0)[1:found.group(0).index("]")]
            # References and `this` are plain pointers: destroying them twice does no harm.
            if all(re.fullmatch(r"\s*(&\s*\w*|this)\s*", c) for c in captures.split(",")):
                continue
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{path}:{line}: capturing lambda inside a co_await expression")
for problem in problems:
    print(problem)
print(f"{len(problems)} problem(s)" if problems else "no capturing lambda inside co_await")
sys.exit(1 if problems else 0)
