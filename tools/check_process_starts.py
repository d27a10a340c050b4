#!/usr/bin/env python3
"""Fails when product code makes or starts a child process outside the one process runner.

Worker processes come from makeWorkerProcess() (core/async/process_runner), which ties them to the
program's life so none keeps running after a crash or a kill; programs that must outlive the
program are started with startDetached() (core/platform/child_processes). A QProcess made any
other way would escape both.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
allowed = {"src/core/async/process_runner.cpp", "src/core/platform/child_processes.cpp"}
patterns = [
    (re.compile(r"\bQProcess::(startDetached|execute)\b"), "starts a process outside the runner"),
    (re.compile(r"\bnew\s+QProcess\b"), "makes a QProcess outside makeWorkerProcess()"),
    (re.compile(r"\bmake_(unique|shared)\s*<\s*QProcess\s*>"), "makes a QProcess outside makeWorkerProcess()"),
    (re.compile(r"(?<![\w:*&<])QProcess\s+\w+\s*[;({]"), "makes a QProcess outside makeWorkerProcess()"),
    (re.compile(r"(?<![\w.>:])(system|popen|fork|vfork|posix_spawnp?|exec[lv]p?e?)\s*\(|\bstd::system\s*\("),
     "starts a process outside the runner"),
]
problems = []
for path in sorted(list(root.glob("src/**/*.cpp")) + list(root.glob("src/**/*.h"))):
    relative = path.relative_to(root).as_posix()
    if relative in allowed:
        continue
    text = path.read_text(encoding="utf-8", errors="replace")
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    for pattern, why in patterns:
        for match in pattern.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{relative}:{line}: {why}")
for problem in problems:
    print(problem)
print(f"{len(problems)} problem(s)" if problems else "every child process goes through the runner")
sys.exit(1 if problems else 0)
