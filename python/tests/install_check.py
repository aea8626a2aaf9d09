#!/usr/bin/env python3
"""install_check.py SOURCE_DIR BUILT_PACKAGE_DIR

The docs' pip commands on a copy of the checkout: a wheel built with
`pip wheel --no-build-isolation`, installed with `pip install` into a
virtual environment that sees the system's numpy, gives the bits of the
package in the build tree, a decomposition's and hht's. Exit status 1
with what failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# A decomposition's bits and its IMFs' Hilbert spectrum as hex on standard
# output, where velsift came from on standard error.
PROBE = ("import sys, numpy, velsift\n"
         "x = numpy.sin(numpy.arange(500) / 7.0) + numpy.arange(500) / 99\n"
         "i, r, info = velsift.ceemdan(x, ensemble_size=3)\n"
         "h = velsift.hht(i, 10.0)\n"
         "print(velsift.__file__, file=sys.stderr)\n"
         "sys.stdout.write(numpy.concatenate([i.ravel(), r, h.amplitude.ravel(),\n"
         "                                    h.inst_freq.ravel(), h.spectrum.ravel()])\n"
         "                 .tobytes().hex())\n")


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(command), done.stdout[-3000:],
                                        done.stderr[-3000:]))
    return done


def main():
    source, built = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "velsift")
        # Not the checkout's build folders (build/, build-python/, ...) nor its history.
        shutil.copytree(source, tree, ignore=lambda folder, names: [
            n for n in names if n == ".git"
            or os.path.exists(os.path.join(folder, n, "CMakeCache.txt"))
            or (os.path.samefile(folder, source) and n.startswith("build"))])
        environment = os.path.join(work, "env")
        run([sys.executable, "-m", "venv", "--system-site-packages", environment])
        python = os.path.join(environment, "bin", "python")
        wheels = os.path.join(work, "wheels")
        run([python, "-m", "pip", "wheel", "--no-build-isolation", "-w", wheels, "."], cwd=tree,
            env=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="4"))
        [wheel] = os.listdir(wheels)
        run([python, "-m", "pip", "install", "--no-index", os.path.join(wheels, wheel)])
        installed = run([python, "-c", PROBE], cwd=work)
        if not installed.stderr.startswith(environment):
            sys.exit("velsift came from %s, not the environment" % installed.stderr.strip())
        here = run([sys.executable, "-c", PROBE], cwd=work,
                   env=dict(os.environ, PYTHONPATH=built))
        if installed.stdout != here.stdout or not here.stdout:
            sys.exit("the installed package's bits differ from the build tree's")
    print("installed %s: the build tree's bits" % wheel)


if __name__ == "__main__":
    main()
