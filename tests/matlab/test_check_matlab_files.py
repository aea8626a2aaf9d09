#!/usr/bin/env python3
"""The checker of the MATLAB files finds each kind of Octave-only code, and
passes code that both hosts run."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_matlab_files.py")

# (file name, code, the finding expected, or None for none)
CASES = [
    ("a.m", "printf('%d\\n', 3);\n", "printf is Octave only (MATLAB: fprintf)"),
    ("a.m", "puts('x');\n", "puts is Octave only"),
    ("a.m", "x = 1; # a note\n", "'#' comment"),
    ("a.m", "#{\nx = 1;\n#}\n", "'#{' block comment"),
    ("a.m", "a = 1; b = 2;\nif a != b\n  disp(a);\nend\n", "operator '!='"),
    ("a.m", "a = true;\nif !a\n  disp(a);\nend\n", "operator '!'"),
    ("a.m", "x = 1;\nx += 2;\n", "operator '+='"),
    ("a.m", "x = 1;\nx++;\n", "operator '++'"),
    ("a.m", "x = 2 ** 3;\n", "operator '**'"),
    ("a.m", "s = \"text\";\n", "double-quoted string"),
    ("a.m", "if true\n  disp(1);\nendif\n", "'endif' (Octave only"),
    ("a.m", "function f()\n  disp(1);\nendfunction\n", "'endfunction' (Octave only"),
    ("a.m", "x = 1;\ndo\n  x = x + 1;\nuntil x > 3\n", "'do' (Octave only"),
    ("a.m", "unwind_protect\n  disp(1);\nunwind_protect_cleanup\n  disp(2);\nend_unwind_protect\n",
     "'unwind_protect' (Octave only"),
    ("a.m", "y = columns(ones(2, 3));\n", "columns is Octave only"),
    ("a.m", "y = someFunctionOfOurs(3);\n", "someFunctionOfOurs is not in the list"),
    ("a.m", "c = mex.getCompilerConfigurations('C++', 'Selected');\n",
     "mex.getCompilerConfigurations may be called only in build_velsift.m"),
    ("build_velsift.m", "c = mex.getCompilerConfigurations('C++', 'Selected');\nfprintf('%s\\n', c.Name);\n",
     None),
    # Code that both hosts run: transposes, quotes inside strings, command
    # syntax, continuations, block comments, local functions, handles.
    ("a.m", "function y = a(x)\n%{\nprintf('no');\n%}\n  v = [x 2]'; w = v';  % printf here is a comment\n"
     "  s = 'it''s # not a comment != ++';\n  axis tight\n  [~, name] = fileparts(s);\n"
     "  total = sum(v) + ... printf\n    numel(w);\n  f = @(t) t .^ 2;\n  y = helper(f(total), name);\n"
     "end\n\nfunction z = helper(p, q)\n  z = p + numel(q);\n  fprintf('%d\\n', z);\nend\n", None),
]


def run_checker(folder, name, code):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(code)
    result = subprocess.run([sys.executable, CHECKER, path], capture_output=True, text=True)
    os.remove(path)
    return result


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, code, expected in CASES:
            result = run_checker(folder, name, code)
            if expected is None:
                if result.returncode != 0:
                    failures.append("clean code refused:\n%s\n%s" % (code, result.stdout))
            elif result.returncode != 1 or expected not in result.stdout:
                failures.append("expected %r (exit 1) for:\n%s\ngot exit %d:\n%s"
                                % (expected, code, result.returncode, result.stdout))
    for failure in failures:
        print(failure)
    print("%d cases, %d failed" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
