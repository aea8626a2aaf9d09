#!/usr/bin/env python3
"""test_check_layers.py SOURCE_DIR

check_layers.py on a copy of the tree's sources, into which one wrong
include at a time is planted: the clean copy has no problem, and each plant
is the one problem found, with what is wrong about it.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# (file the include is added to, the include, what the problem says)
PLANTS = [
    ("cli/main.cpp", '#include "options.h"', 'write it from the root, "cli/options.h"'),
    ("tests/fuzz/fuzz_support.h", '#include "../support/bits.h"',
     'write it from the root, "tests/support/bits.h"'),
    ("core/spline/chain.h", '#include "core/passes/passes.h"', "core/spline lies below core/passes"),
    ("core/run_emd.cpp", "#include <velsift/velsift_ensemble.h>",
     "core lies below include/velsift/velsift_ensemble.h"),
    ("arguments/emd_arguments.cpp", '#include "gateway/mex_api.h"', "arguments lies below gateway"),
    ("cli/main.cpp", '#include "gateway/mex_api.h"', "cli and gateway are peers"),
    ("core/spline/chain.h", '#include "core/passes/lanes/lanes_scalar.h"',
     "core/spline and core/passes/lanes are peers"),
    ("ensemble/noise.cpp", '#include "velsift.h"', "a public header is included as <velsift/velsift.h>"),
    ("ensemble/noise.cpp", "#include <velsift_ensemble.h>",
     "a public header is included as <velsift/velsift_ensemble.h>"),
    ("gateway/mex_error.cpp", "#include <gateway/mex_api.h>", "a header of the tree is included in angle brackets, not quotes"),
    ("cli/main.cpp", '#include "mex.h"', "no path from the source root to a file of the tree"),
    ("java/velsift_module.cpp", '#include "core/core_internal.h"', "lies in no layer"),
    ("python/src/module.cpp", '#include "cli/options.h"', "python and cli are peers"),
]


def main():
    source = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as copy:
        for path in check_layers.sources(source):
            os.makedirs(os.path.join(copy, os.path.dirname(path)), exist_ok=True)
            shutil.copyfile(os.path.join(source, path), os.path.join(copy, path))
        clean = check_layers.problems(copy)
        if clean:
            failures.append("the clean copy has problems: %s" % clean)
        for path, line, expected in PLANTS:
            target = os.path.join(copy, path)
            existed = os.path.exists(target)
            original = open(target, encoding="utf-8").read() if existed else None
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w", encoding="utf-8") as handle:
                handle.write((original or "") + line + "\n")
            found = check_layers.problems(copy)
            if len(found) != 1 or expected not in found[0]:
                failures.append("%s in %s: expected one problem saying %r, found %s"
                                % (line, path, expected, found))
            if existed:
                with open(target, "w", encoding="utf-8") as handle:
                    handle.write(original)
            else:
                os.remove(target)
    for failure in failures:
        print(failure)
    print("%d plants, %d failures" % (len(PLANTS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
