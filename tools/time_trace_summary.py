#!/usr/bin/env python3
"""Sums the clang -ftime-trace files of a build directory.

Usage: time_trace_summary.py BUILD_DIR [--top N] [--markdown]

Build with -DCMAKE_CXX_FLAGS=-ftime-trace (ccache off, or every hit leaves the
trace of another build); each object then has a .json trace beside it. Prints:
the headers with the most total parse time (with how many units parse them),
the templates with the most instantiation time, the costliest units, the
costliest functions to generate code for, and per-library totals (a library is
the CMake target whose CMakeFiles/<target>.dir holds the object).

Header and template times are inclusive (a header's time holds the headers it
pulls in), so the rows of one table overlap and do not add up.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys

TARGET_DIR = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")


def trace_files(build_dir):
    for root, _dirs, files in os.walk(build_dir):
        if "CMakeFiles" not in root:
            continue
        for name in files:
            if name.endswith(".json") and (name.endswith(".o.json") or ".cpp." in name or ".cc." in name
                                           or name.endswith(".cpp.json") or name.endswith(".cc.json")):
                yield os.path.join(root, name)


def library_of(path, build_dir):
    rel = os.path.relpath(path, build_dir)
    match = TARGET_DIR.search(rel)
    folder = rel[:match.start()] if match else os.path.dirname(rel)
    target = match.group(1) if match else "?"
    return f"{folder or '.'} ({target})"


def template_name(detail):
    """The template without its arguments: instantiations of one template group together."""
    depth = 0
    out = []
    for ch in detail:
        if ch == "<":
            if depth == 0:
                out.append("<>")
            depth += 1
        elif ch == ">" and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


SOURCE_ROOT = ""


def header_name(detail):
    # Ours from the source root, system headers from their include root.
    if SOURCE_ROOT and detail.startswith(SOURCE_ROOT):
        return detail[len(SOURCE_ROOT):]
    detail = re.sub(r"^.*/include/c\+\+/[0-9]+/", "", detail)
    i = detail.find("/include/")
    return detail[i + len("/include/"):] if i >= 0 else detail


def demangle(names):
    """Readable names for the mangled ones, through c++filt when it is installed."""
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True, check=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names
    return out if len(out) == len(names) else names


class Totals:
    def __init__(self):
        self.headers = collections.defaultdict(lambda: [0, set()])
        self.templates = collections.defaultdict(lambda: [0, 0])
        self.functions = collections.defaultdict(lambda: [0, 0])
        self.units = []
        self.libraries = collections.defaultdict(lambda: [0, 0, 0, 0])

    def add(self, path, build_dir):
        with open(path, encoding="utf-8", errors="replace") as f:
            try:
                events = json.load(f).get("traceEvents", [])
            except ValueError:
                return
        unit = os.path.relpath(path, build_dir)
        total = frontend = backend = 0
        seen_headers = {}
        for e in events:
            name = e.get("name")
            dur = e.get("dur", 0)
            detail = e.get("args", {}).get("detail", "")
            if name == "Source":
                if detail.endswith((".cpp", ".cc")):
                    continue
                key = header_name(detail)
                # A header counts once per unit: a guarded second inclusion costs nothing.
                seen_headers[key] = seen_headers.get(key, 0) + dur
            elif name in ("InstantiateClass", "InstantiateFunction"):
                t = self.templates[template_name(detail)]
                t[0] += dur
                t[1] += 1
            elif name == "CodeGen Function" or name == "OptFunction":
                fn = self.functions[detail]
                fn[0] += dur
                fn[1] += 1
            elif name == "Total ExecuteCompiler":
                total = dur
            elif name == "Total Frontend":
                frontend = dur
            elif name == "Total Backend":
                backend = dur
        for key, dur in seen_headers.items():
            h = self.headers[key]
            h[0] += dur
            h[1].add(unit)
        self.units.append((total, frontend, backend, unit))
        lib = self.libraries[library_of(path, build_dir)]
        lib[0] += total
        lib[1] += frontend
        lib[2] += backend
        lib[3] += 1


def seconds(us):
    return f"{us / 1e6:.1f}"


def table(title, header, rows, markdown):
    print(f"\n## {title}\n" if markdown else f"\n{title}")
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(str(c).replace("|", "\\|") for c in row) + " |")
    else:
        for row in rows:
            print("  " + "  ".join(str(c) for c in row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--top", type=int, default=20)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()

    global SOURCE_ROOT
    SOURCE_ROOT = os.path.dirname(os.path.abspath(args.build_dir).rstrip("/")) + "/"
    totals = Totals()
    count = 0
    for path in trace_files(args.build_dir):
        totals.add(path, args.build_dir)
        count += 1
    if not count:
        sys.exit(f"no trace files under {args.build_dir}: build with -ftime-trace and ccache off")

    top = args.top
    md = args.markdown
    all_time = sum(u[0] for u in totals.units)
    print(f"{count} units, {seconds(all_time)} s compile time in all, "
          f"frontend {seconds(sum(u[1] for u in totals.units))} s, "
          f"backend {seconds(sum(u[2] for u in totals.units))} s")

    headers = sorted(totals.headers.items(), key=lambda kv: -kv[1][0])[:top]
    table("Headers by total parse time (inclusive)", ["header", "s", "units", "ms per unit"],
          [(k, seconds(v[0]), len(v[1]), round(v[0] / len(v[1]) / 1000)) for k, v in headers], md)

    templates = sorted(totals.templates.items(), key=lambda kv: -kv[1][0])[:top]
    table("Templates by instantiation time (inclusive)", ["template", "s", "instantiations"],
          [(k[:140], seconds(v[0]), v[1]) for k, v in templates], md)

    units = sorted(totals.units, reverse=True)[:top]
    table("Costliest units", ["unit", "s", "frontend s", "backend s"],
          [(u[3], seconds(u[0]), seconds(u[1]), seconds(u[2])) for u in units], md)

    functions = sorted(totals.functions.items(), key=lambda kv: -kv[1][0])[:top]
    names = demangle([k for k, _ in functions])
    table("Costliest functions to generate code for", ["function", "s", "units"],
          [(n[:140], seconds(v[0]), v[1]) for n, (_, v) in zip(names, functions)], md)

    libraries = sorted(totals.libraries.items(), key=lambda kv: -kv[1][0])
    table("Per library", ["library (target)", "s", "frontend s", "backend s", "units"],
          [(k, seconds(v[0]), seconds(v[1]), seconds(v[2]), v[3]) for k, v in libraries], md)


if __name__ == "__main__":
    main()
