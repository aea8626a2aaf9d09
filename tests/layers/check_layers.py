#!/usr/bin/env python3
"""check_layers.py SOURCE_DIR

The layers of velsift, lowest first, and the check that the includes of the
tree's C and C++ sources keep to them. Every project include is written as
its path from the source root, also that of a file beside the includer
("core/passes/blocks.h" in core/passes/draw.h), names a file of the tree,
and runs to a lower layer or within its own folder; the public headers are
included as <velsift/velsift.h>.
Data flows one way: a front end reads its arguments through the argument
rules, calls a layer (the ensembles) or the core, and the core calls its
kernel; nothing below knows who called it.

Exit status 1 with one line per include that breaks a rule, else 0.
"""
import os
import re
import sys

# Lowest first. Each entry is a folder or a file of the tree; a file
# belongs to the longest entry its path starts with. Entries of one line
# are peers: neither includes the other.
LAYERS = [
    ["include/velsift/velsift.h"],            # the core's calls and the records they fill
    ["include/velsift/velsift_sift.h"],       # the extended entry's calls, over velsift.h's records
    ["core/platform"],                        # compiler spellings, huge pages
    ["core/spline", "core/passes/lanes"],     # envelope systems; the per-ISA operations
    ["core/passes"],                          # the kernel: stage headers, units, dispatcher
    ["core"],                                 # runEmd and the workspace
    ["include/velsift/velsift_ensemble.h", "include/velsift/velsift_hht.h"],
                                              # the ensembles' calls; the Hilbert-Huang layer's
    ["ensemble", "hht"],                      # EEMD and CEEMDAN over the core's calls; Hilbert-Huang
                                              # analysis over the core's envelope code
    ["arguments"],                            # the rules every front end shares
    ["gateway", "cli", "bench", "python"],    # the MEX entries, the command line, benchmarks, the Python module
    ["hosts"],                                # providers of the MEX operations
    ["tests"],
]

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
PUBLIC = "include/velsift/"
# Not the tree's sources: the seeds and findings of the fuzz targets.
SKIPPED = {"tests/fuzz/corpus"}
# The installed package serves <velsift.h> too; this consumer checks it does.
BARE_PUBLIC_ALLOWED = {"tests/install/consumer/consumer.c"}


def layer_of(path):
    """(rank, entry) of the longest entry that path lies in, or None."""
    best = None
    for rank, peers in enumerate(LAYERS):
        for entry in peers:
            if path == entry or path.startswith(entry + "/"):
                if best is None or len(entry) > len(best[1]):
                    best = (rank, entry)
    return best


def sources(root):
    """The tree's C and C++ files, as paths from the root; build folders left out."""
    found = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        relative = "" if relative == "." else relative + "/"
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and (relative + d) not in SKIPPED
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        found += [relative + f for f in sorted(files) if SOURCE.search(f)]
    return found


def check_include(root, includer, quote, name):
    """The problem of one include, or None."""
    where = "%s includes %s%s%s" % (includer, quote, name, '"' if quote == '"' else ">")
    folder = os.path.dirname(includer)
    is_public = os.path.isfile(os.path.join(root, PUBLIC, name))
    if quote == "<":
        if name.startswith("velsift/"):
            target = PUBLIC + name[len("velsift/"):]
            if not os.path.isfile(os.path.join(root, target)):
                return None  # velsift_version.h, which the build makes
        elif is_public and includer not in BARE_PUBLIC_ALLOWED:
            return "%s: a public header is included as <velsift/%s>" % (where, name)
        elif os.path.isfile(os.path.join(root, name)):
            return "%s: a header of the tree is included in angle brackets, not quotes" % where
        else:
            return None  # the system's or a host's
    else:
        target = name
        if is_public or target.startswith(PUBLIC):
            return "%s: a public header is included as <velsift/%s>" % (where, os.path.basename(name))
        if os.path.normpath(name) != name or not os.path.isfile(os.path.join(root, name)):
            hint = ""
            beside = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(os.path.join(root, beside)):
                hint = ': write it from the root, "%s"' % beside
            return "%s, which is no path from the source root to a file of the tree%s" % (where, hint)
        # A quoted name is looked for beside the includer first.
        if folder and os.path.isfile(os.path.join(root, folder, name)):
            return "%s, which also names %s beside it" % (where, os.path.join(folder, name))
    own, other = layer_of(includer), layer_of(target)
    if other is None:
        return "%s, which lies in no layer of check_layers.py" % where
    if own[1] == other[1] or other[0] < own[0]:
        return None
    if other[0] == own[0]:
        return "%s: %s and %s are peers" % (where, own[1], other[1])
    return "%s: %s lies below %s" % (where, own[1], other[1])


def problems(root):
    found = []
    files = sources(root)
    for entry in (e for peers in LAYERS for e in peers):
        if not any(f == entry or f.startswith(entry + "/") for f in files):
            found.append("the layer %s holds no source file" % entry)
    for path in files:
        if layer_of(path) is None:
            found.append("%s lies in no layer of check_layers.py" % path)
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            for line in handle:
                match = INCLUDE.match(line)
                if match:
                    problem = check_include(root, path, match.group(1), match.group(2))
                    if problem:
                        found.append(problem)
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    files = sources(root)
    found = problems(root)
    for problem in found:
        print(problem)
    print("%d files read, %d problems" % (len(files), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
