#!/usr/bin/env python3
"""What ./test.sh and ./demo.sh install, require and skip, as root and as
another user, with a given set of Debian packages installed.

    test_package_steps.py SOURCE_DIR

The scripts run in a copy of their own in a temporary folder, with a PATH
that holds stand-ins for id, dpkg, dpkg-query, apt-get, cmake, ctest and
the Octave programs, which record their calls; nothing is installed or
built.
"""
import os
import shutil
import subprocess
import sys
import tempfile

CORE = "cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev python3 pkg-config".split()
BUILD = "cmake g++ make".split()
OCTAVE = "octave octave-dev gnuplot-nox".split()
HOSTS = ("octave octave-dev octave-parallel gnuplot-nox valgrind"
         " mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix unzip wine wine64 wine32:i386"
         " g++-aarch64-linux-gnu qemu-user"
         " python3-dev pybind11-dev python3-numpy python3-pytest python3-dask python3-distributed"
         " python3-venv python3-pip python3-setuptools python3-wheel").split()
TOOLS = "awk bash cat chmod cp dirname basename env grep mkdir mktemp nproc rm sed sort tail tr".split()

# Installed packages live in $FAKE/installed (one a line); the programs an
# installed package brings appear on PATH when apt-get installs it.
STAND_INS = {
    "id": 'if [ "$1" = -u ]; then echo "$FAKE_UID"; else echo "uid=$FAKE_UID"; fi\n',
    "dpkg-query": 'pkg="${@: -1}"\n'
                  'if grep -qxF "$pkg" "$FAKE/installed"; then printf installed;'
                  ' else echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; fi\n',
    "dpkg": 'echo "dpkg $*" >>"$FAKE/log"\n'
            'if [ "$1" = --print-foreign-architectures ]; then cat "$FAKE/architectures"; fi\n'
            'if [ "$1" = --add-architecture ]; then echo "$2" >>"$FAKE/architectures"; fi\n',
    "apt-get": 'echo "apt-get $*" >>"$FAKE/log"\n'
               'if [ "$1" = install ]; then\n'
               '  for pkg in "$@"; do\n'
               '    case "$pkg" in -*|install) continue ;; esac\n'
               '    echo "$pkg" >>"$FAKE/installed"\n'
               '    case "$pkg" in\n'
               '      octave) cp "$FAKE/octave-cli" "$FAKE/bin/octave-cli" ;;\n'
               '      octave-dev) cp "$FAKE/mkoctfile" "$FAKE/bin/mkoctfile" ;;\n'
               '      gnuplot-nox) cp "$FAKE/gnuplot" "$FAKE/bin/gnuplot" ;;\n'
               '    esac\n'
               '  done\n'
               'fi\n',
    # configure: -S SRC -B DIR or DIR; build: --build DIR --target T
    "cmake": 'echo "cmake $*" >>"$FAKE/log"\n'
             'if [ "$1" = --build ]; then\n'
             '  case "$*" in\n'
             '    *"--target velsift_octave "*) mkdir -p "$2/octave"; : >"$2/octave/velsift.mex"\n'
             '      : >"$2/octave/velsift_eemd.mex"; : >"$2/octave/velsift_ceemdan.mex" ;;\n'
             '    *"--target velsift "*) printf \'#!/bin/bash\\necho "velsift $*" >>"$FAKE/log"\\n\' >"$2/velsift";'
             ' chmod +x "$2/velsift" ;;\n'
             '  esac\n'
             'else\n'
             '  dir="${@: -1}"; [ "$1" = -S ] && dir="$4"\n'
             '  mkdir -p "$dir"; : >"$dir/CMakeCache.txt"\n'
             '  if command -v mkoctfile >/dev/null; then echo "VELSIFT_OCTAVE_MEX_DIR:INTERNAL=$dir/octave" >>"$dir/CMakeCache.txt"; fi\n'
             'fi\n',
    "ctest": 'echo "ctest $*" >>"$FAKE/log"\n',
}
LATER = {
    "octave-cli": 'echo "octave-cli $*" >>"$FAKE/log"\n',
    "mkoctfile": "exit 0\n",
    "gnuplot": "exit 0\n",
}


def write_program(path, body):
    with open(path, "w") as handle:
        handle.write("#!/bin/bash\n" + body)
    os.chmod(path, 0o755)


def run(source, script, uid, installed, ci=False, configured=False, arguments=()):
    """Runs SCRIPT of a fresh copy (with a build/ configured without Octave
    when CONFIGURED); returns (exit status, output, log lines)."""
    with tempfile.TemporaryDirectory() as top:
        tree = os.path.join(top, "tree")
        os.makedirs(os.path.join(tree, "scripts"))
        for name in ("test.sh", "demo.sh", "scripts/ensure-packages.sh"):
            shutil.copy(os.path.join(source, name), os.path.join(tree, name))
        if configured:
            os.makedirs(os.path.join(tree, "build"))
            open(os.path.join(tree, "build", "CMakeCache.txt"), "w").close()
        fake = os.path.join(top, "fake")
        bin_dir = os.path.join(fake, "bin")
        os.makedirs(bin_dir)
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        for name, body in STAND_INS.items():
            write_program(os.path.join(bin_dir, name), body)
        for name, body in LATER.items():
            write_program(os.path.join(fake, name), body)
            if any(package == {"octave-cli": "octave", "mkoctfile": "octave-dev",
                               "gnuplot": "gnuplot-nox"}[name] for package in installed):
                shutil.copy(os.path.join(fake, name), os.path.join(bin_dir, name))
        with open(os.path.join(fake, "installed"), "w") as handle:
            handle.write("".join(p + "\n" for p in installed))
        open(os.path.join(fake, "architectures"), "w").close()
        open(os.path.join(fake, "log"), "w").close()
        environment = {"PATH": bin_dir, "FAKE": fake, "FAKE_UID": str(uid), "HOME": top}
        if ci:
            environment["CI"] = "true"
        result = subprocess.run([shutil.which("bash"), os.path.join(tree, script)] + list(arguments),
                                capture_output=True, text=True, env=environment, timeout=120)
        with open(os.path.join(fake, "log")) as handle:
            log = handle.read().splitlines()
        return result.returncode, result.stdout + result.stderr, log


def installs(log):
    """The packages apt-get was asked to install."""
    names = []
    for line in log:
        if line.startswith("apt-get install"):
            names.extend(w for w in line.split()[2:] if not w.startswith("-"))
    return names


def main():
    source = sys.argv[1]
    failures = []

    def check(condition, case, what, output, log):
        if not condition:
            failures.append("%s: %s\n--- output:\n%s--- calls:\n%s" % (case, what, output, "\n".join(log)))

    ctest_lines = lambda log: [line for line in log if line.startswith("ctest ")]
    skip_lines = lambda output: [line for line in output.splitlines() if line.startswith("skipped: ")]

    # A user with only the core packages: the core tests run, each host group is named with its command.
    case = "test.sh as a user with the core packages"
    status, output, log = run(source, "test.sh", 1000, CORE)
    check(status == 0, case, "exit status %d" % status, output, log)
    check(installs(log) == [], case, "apt-get was called", output, log)
    expected = [
        "skipped: the Octave tests (sudo apt-get install octave octave-dev)",
        "skipped: the Octave demos' figure tests (sudo apt-get install octave octave-dev gnuplot-nox)",
        "skipped: the Octave figure tests of velsift_emd and velsift_hht (sudo apt-get install octave"
        " octave-dev gnuplot-nox)",
        "skipped: the Octave parallel test (sudo apt-get install octave octave-dev octave-parallel)",
        "skipped: the Valgrind test of the Octave module (sudo apt-get install octave octave-dev valgrind)",
        "skipped: the Windows tests under Wine (sudo dpkg --add-architecture i386 && sudo apt-get update"
        " && sudo apt-get install mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix"
        " unzip wine wine64 wine32:i386)",
        "skipped: the ARM64 tests under qemu (sudo apt-get install g++-aarch64-linux-gnu qemu-user)",
        "skipped: the Python package's tests (sudo apt-get install python3-dev pybind11-dev python3-numpy"
        " python3-pytest)",
        "skipped: the Python package's Dask tests (sudo apt-get install python3-dask python3-distributed)",
        "skipped: the Python package's pip install test (sudo apt-get install python3-venv python3-pip"
        " python3-setuptools python3-wheel)",
    ]
    check(skip_lines(output) == expected, case, "skip lines %r" % skip_lines(output), output, log)
    runs = ctest_lines(log)
    check(len(runs) == 1 and ("-E (^octave_)|(^octave_(ensemble_)?demo$)|(^octave_.*_plot$)|(^octave_parcellfun$)|(^valgrind_octave$)|(^wine\\.)"
                            "|(^arm64\\.)|(^python\\.)|(^python\\.test_dask$)|(^python\\.install$)")
                          in runs[0], case, "ctest call %r" % runs, output, log)

    # Everything installed but the parallel package: only that test is left out.
    case = "test.sh as a user without octave-parallel"
    status, output, log = run(source, "test.sh", 1000, CORE + [p for p in HOSTS if p != "octave-parallel"])
    check(status == 0, case, "exit status %d" % status, output, log)
    check(skip_lines(output) == ["skipped: the Octave parallel test (sudo apt-get install octave-parallel)"],
          case, "skip lines %r" % skip_lines(output), output, log)
    runs = ctest_lines(log)
    check(len(runs) == 1 and runs[0].endswith("-E (^octave_parcellfun$)"), case, "ctest call %r" % runs,
          output, log)

    case = "test.sh as a user with every package"
    status, output, log = run(source, "test.sh", 1000, CORE + HOSTS)
    check(status == 0 and skip_lines(output) == [], case, "exit %d, skip lines" % status, output, log)
    runs = ctest_lines(log)
    check(len(runs) == 1 and " -E " not in runs[0], case, "ctest call %r" % runs, output, log)

    case = "test.sh as a user without the GoogleTest headers"
    status, output, log = run(source, "test.sh", 1000, [p for p in CORE if p != "libgtest-dev"])
    check(status == 1 and "sudo apt-get install libgtest-dev" in output, case, "exit status %d" % status,
          output, log)
    check(not any(line.startswith(("cmake", "ctest")) for line in log), case, "it built anyway", output, log)

    case = "test.sh as a user in CI"
    status, output, log = run(source, "test.sh", 1000, CORE, ci=True)
    check(status == 1 and "sudo apt-get install octave octave-dev" in output and ctest_lines(log) == [],
          case, "exit status %d" % status, output, log)

    case = "test.sh as root"
    status, output, log = run(source, "test.sh", 0, ["cmake", "make"])
    check(status == 0 and skip_lines(output) == [], case, "exit %d, skip lines" % status, output, log)
    check("dpkg --add-architecture i386" in log, case, "i386 was not added", output, log)
    check(sorted(installs(log)) == sorted(set(CORE + HOSTS) - {"cmake", "make"}), case,
          "installed %r" % installs(log), output, log)
    runs = ctest_lines(log)
    check(len(runs) == 1 and " -E " not in runs[0], case, "ctest call %r" % runs, output, log)

    # The demo as root installs Octave and draws the figure in Octave.
    case = "demo.sh as root"
    status, output, log = run(source, "demo.sh", 0, ["cmake"])
    check(status == 0, case, "exit status %d" % status, output, log)
    check(sorted(installs(log)) == sorted(["g++", "make"] + OCTAVE), case, "installed %r" % installs(log),
          output, log)
    # Without INPUT it names no data file, so that the demo draws the bundled record in years.
    check(any(line.startswith("octave-cli ") and "velsift_demo(" in line and "', '');" in line
              for line in log), case, "the demo did not run in Octave on the bundled record", output, log)

    case = "demo.sh as a user without Octave"
    status, output, log = run(source, "demo.sh", 1000, BUILD)
    check(status == 0 and installs(log) == [], case, "exit %d" % status, output, log)
    check("sudo apt-get install octave octave-dev gnuplot-nox)" in output, case, "no install line", output, log)
    check(any(line.startswith("velsift --bc 1 ") and "--summary" in line for line in log), case,
          "the command line did not run", output, log)

    # --ensemble: the mode-mixing demo, in Octave with the EEMD module, else both methods on the command line.
    case = "demo.sh --ensemble as root"
    status, output, log = run(source, "demo.sh", 0, ["cmake"], arguments=["--ensemble"])
    check(status == 0 and any("--target velsift_octave " in line for line in log),
          case, "exit %d, the Octave modules were not built" % status, output, log)
    check(any(line.startswith("octave-cli ") and "velsift_ensemble_demo(" in line for line in log), case,
          "the ensemble demo did not run in Octave", output, log)

    case = "demo.sh --ensemble as a user without Octave"
    status, output, log = run(source, "demo.sh", 1000, BUILD, arguments=["--ensemble"])
    check(status == 0 and "sudo apt-get install octave octave-dev gnuplot-nox)" in output, case,
          "exit %d, no install line" % status, output, log)
    methods = [line.split()[2] for line in log if line.startswith("velsift --method ") and "--summary" in line]
    check(methods == ["emd", "eemd"], case, "the command line ran %r" % methods, output, log)

    case = "demo.sh as a user without the compiler"
    status, output, log = run(source, "demo.sh", 1000, ["cmake", "make"] + OCTAVE)
    check(status == 1 and "sudo apt-get install g++" in output and installs(log) == [], case,
          "exit %d" % status, output, log)

    # A build configured before Octave was installed is configured again for the module.
    case = "demo.sh with Octave in a build configured without it"
    status, output, log = run(source, "demo.sh", 1000, BUILD + OCTAVE, configured=True)
    configures = [line for line in log if line.startswith("cmake ") and "--build" not in line]
    check(status == 0 and len(configures) == 1 and configures[0].endswith("/build"), case,
          "exit %d, configured %r" % (status, configures), output, log)
    check(any("--target velsift_octave " in line for line in log)
          and any(line.startswith("octave-cli ") for line in log), case, "no Octave demo", output, log)

    for failure in failures:
        print(failure)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
