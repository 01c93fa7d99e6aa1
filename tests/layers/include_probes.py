#!/usr/bin/env python3
"""Include probes: one include line each, preprocessed as the build compiles a target's files.

Usage: include_probes.py <build folder> < probes
Each probe is a line "<expected> <target> <include>", the include written as in a source file
("kit/canvas.h" or <SDL.h>) and the expected outcome one of
  reaches  the header is on the target's include path,
  missing  it is not,
  fenced   a stand-in in front of the system's own stops it with the fence's message.
A target's command is the build's own, from compile_commands.json (the first file whose object
lands in CMakeFiles/<target>.dir/): its compiler, include path, definitions and options, whatever
the CMake files say. Only the preprocessor runs and nothing is written into the build folder.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

FENCE_SAYS = "belong to the sdl backend"

build = sys.argv[1]
with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
    entries = json.load(f)


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def command_for(target, source):
    """The target's own compile command, preprocessing source instead; None if it has none."""
    marker = f"CMakeFiles/{target}.dir/"
    for entry in entries:
        args = arguments(entry)
        if "-o" not in args or marker not in args[args.index("-o") + 1]:
            continue
        command = []
        rest = iter(args)
        for arg in rest:
            if arg in ("-o", "-MT", "-MF", "-MQ"):
                next(rest)  # its value names a file of the real build
            elif arg not in ("-MD", "-MMD", "-c"):
                command.append(source if arg == entry["file"] else arg)
        return command + ["-E", "-o", os.devnull], entry["directory"]
    return None


def run(number, probe, folder):
    """Returns None when the probe ends as expected, else what happened instead."""
    expected, target, include = probe
    source = os.path.join(folder, f"probe{number}.cpp")
    with open(source, "w", encoding="utf-8") as f:
        f.write(f"#include {include}\n")
    found = command_for(target, source)
    if found is None:
        return f"the build compiles no file of {target}"
    command, directory = found
    result = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    out = result.stdout
    name = re.escape(include[1:-1])
    if expected == "reaches":
        ok = result.returncode == 0
    elif expected == "missing":
        ok = result.returncode != 0 and re.search(f"{name}'?(: No such file| file not found)", out)
    else:
        ok = result.returncode != 0 and FENCE_SAYS in out
    return None if ok else (out or "it was reached")


probes = [tuple(line.split()) for line in sys.stdin if line.strip()]
with tempfile.TemporaryDirectory() as folder, ThreadPoolExecutor(max_workers=2) as pool:
    outcomes = list(pool.map(lambda numbered: run(*numbered, folder), enumerate(probes)))
failed = 0
for (expected, target, include), outcome in zip(probes, outcomes):
    if outcome is not None:
        failed += 1
        print(f"FAIL: #include {include} in {target}: expected \"{expected}\", got:\n{outcome}")
if failed == 0:
    print(f"PASS: {len(probes)} probes, each as expected")
sys.exit(1 if failed else 0)
