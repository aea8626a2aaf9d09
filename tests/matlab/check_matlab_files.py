#!/usr/bin/env python3
"""Checks that .m files run in MATLAB as well as in GNU Octave.

    check_matlab_files.py [--functions LIST] FILE.m|FOLDER...

Reports, with file and line, syntax that only Octave reads (# comments,
double-quoted strings, !, !=, ++, +=, **, endif and the other end keywords,
do ... until, unwind_protect) and every function called that is not in
LIST (default: functions.txt beside this script), the functions known to be
in both hosts. A FOLDER stands for every .m file in it. Exit status 1 when
anything is reported.

A line of LIST is a function name, optionally followed by the file names
that alone may call it (for what only MATLAB has, in files meant for MATLAB
only); # starts a comment.
"""
import os
import re
import sys

KEYWORDS = {
    "break", "case", "catch", "classdef", "continue", "else", "elseif", "end",
    "for", "function", "global", "if", "otherwise", "parfor", "persistent",
    "return", "spmd", "switch", "try", "while",
}
OCTAVE_KEYWORDS = {
    "endif": "end", "endfor": "end", "endwhile": "end", "endfunction": "end",
    "endswitch": "end", "end_try_catch": "end", "end_unwind_protect": "end",
    "endparfor": "end", "unwind_protect": "try/catch",
    "unwind_protect_cleanup": "try/catch", "do": "while", "until": "while",
}
# Functions of Octave that MATLAB lacks, with what MATLAB has instead.
OCTAVE_FUNCTIONS = {
    "printf": "fprintf", "puts": "fprintf", "fputs": "fprintf",
    "fdisp": "fprintf or disp", "columns": "size(x, 2)", "rows": "size(x, 1)",
    "index": "strfind", "rindex": "strfind", "octave_config_info": "ver",
    "exist_file": "exist", "is_function_handle": "isa(f, 'function_handle')",
}
OCTAVE_OPERATORS = {
    "!=": "~=", "!": "~", "++": "x = x + 1", "--": "x = x - 1", "+=": "x = x + y",
    "-=": "x = x - y", "*=": "x = x * y", "/=": "x = x / y", "^=": "x = x ^ y",
    "**": "^", "|=": "x = x | y", "&=": "x = x & y",
}

IDENT = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
NUMBER = re.compile(r"(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?[ij]?")
COMMAND_SYNTAX = re.compile(r"^\s*([A-Za-z][A-Za-z0-9_]*)[ \t]+([A-Za-z0-9\-][^=;,()]*?)\s*[;,]?\s*$")


def read_functions(path):
    allowed = {}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            words = line.split("#", 1)[0].split()
            if words:
                allowed[words[0]] = set(words[1:])
    return allowed


def tokenize(text, report):
    """Tokens (kind, value, line) of the code, comments and strings left out."""
    tokens = []
    line = 1
    i = 0
    n = len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            tokens.append(("newline", "\n", line))
            line += 1
            i += 1
            line_start = True
            continue
        if line_start:
            rest = text[i:text.find("\n", i) if "\n" in text[i:] else n]
            stripped = rest.strip()
            if stripped in ("%{", "#{"):
                if stripped == "#{":
                    report(line, "'#{' block comment (Octave only; MATLAB has %{)")
                close = "%}" if stripped == "%{" else "#}"
                while i < n:
                    end = text.find("\n", i)
                    end = n if end < 0 else end
                    if text[i:end].strip() == close:
                        i = end
                        break
                    i = end + 1
                    line += 1
                continue
        if c in " \t\r":
            i += 1
            continue
        line_start = False
        if c == "%":
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "#":
            report(line, "'#' comment (Octave only; MATLAB comments start with %)")
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("...", i):
            # A continuation: the rest of the line is a comment, the statement goes on.
            end = text.find("\n", i)
            i = n if end < 0 else end + 1
            line += 1
            continue
        if c == '"':
            report(line, 'double-quoted string (a char array only in Octave; use single quotes)')
            i += 1
            while i < n and text[i] != "\n":
                if text[i] == "\\":
                    i += 2
                    continue
                if text[i] == '"':
                    if text.startswith('""', i):
                        i += 2
                        continue
                    i += 1
                    break
                i += 1
            tokens.append(("string", "", line))
            continue
        if c == "'":
            previous = text[i - 1] if i > 0 else " "
            if previous.isalnum() or previous in "_)]}.'":
                tokens.append(("op", "'", line))
                i += 1
                continue
            i += 1
            while i < n and text[i] != "\n":
                if text[i] == "'":
                    if text.startswith("''", i):
                        i += 2
                        continue
                    i += 1
                    break
                i += 1
            tokens.append(("string", "", line))
            continue
        match = IDENT.match(text, i)
        if match:
            tokens.append(("ident", match.group(0), line))
            i = match.end()
            continue
        match = NUMBER.match(text, i)
        if match:
            tokens.append(("number", match.group(0), line))
            i = match.end()
            continue
        two = text[i:i + 2]
        if two in OCTAVE_OPERATORS:
            report(line, "operator '%s' (Octave only; MATLAB: %s)" % (two, OCTAVE_OPERATORS[two]))
            tokens.append(("op", two, line))
            i += 2
            continue
        if c == "!":
            report(line, "operator '!' (Octave only; MATLAB: ~)")
        tokens.append(("op", c, line))
        i += 1
    tokens.append(("newline", "\n", line))
    return tokens


def statements(tokens):
    """Splits the tokens at newlines, commas and semicolons outside brackets."""
    current = []
    depth = 0
    for token in tokens:
        kind, value, _ = token
        if kind == "op" and value in "([{":
            depth += 1
        elif kind == "op" and value in ")]}":
            depth = max(0, depth - 1)
        if kind == "newline" or (depth == 0 and kind == "op" and value in ",;"):
            if kind == "newline":
                depth = 0
            if current:
                yield current
            current = []
            continue
        current.append(token)
    if current:
        yield current


def defined_names(tokens):
    """Variables, arguments and local functions: every name a statement assigns."""
    names = set()
    for statement in statements(tokens):
        values = [value for _, value, _ in statement]
        kinds = [kind for kind, _, _ in statement]
        if values[0] == "function":
            # function [a, b] = name(x, y), function a = name(x), function name(x)
            names.update(v for k, v in zip(kinds, values) if k == "ident")
            continue
        if values[0] in ("for", "parfor") and len(values) > 1 and kinds[1] == "ident":
            names.add(values[1])
            continue
        if values[0] in ("global", "persistent"):
            names.update(values[1:])
            continue
        # Anonymous function arguments: @(x, y)
        for k in range(len(values) - 1):
            if values[k] == "@" and values[k + 1] == "(":
                j = k + 2
                while j < len(values) and values[j] != ")":
                    if kinds[j] == "ident":
                        names.add(values[j])
                    j += 1
        # Assignment: a = ..., a(i) = ..., a.b = ..., [a, b] = ...
        depth = 0
        for k, (kind, value) in enumerate(zip(kinds, values)):
            if kind == "op" and value in "([{":
                depth += 1
            elif kind == "op" and value in ")]}":
                depth -= 1
            elif depth == 0 and kind == "op" and value == "=":
                left = statement[:k]
                if left and left[0][1] == "[":
                    names.update(v for kd, v, _ in left if kd == "ident")
                elif left and left[0][0] == "ident":
                    names.add(left[0][1])
                break
    return names


def check_file(path, allowed):
    findings = []
    name = os.path.basename(path)

    def report(line, message):
        findings.append("%s:%d: %s" % (path, line, message))

    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    tokens = tokenize(text, report)
    defined = defined_names(tokens)

    for statement in statements(tokens):
        first_kind, first, line = statement[0]
        # Command syntax (axis tight, hold on): only the first word is a name.
        if (first_kind == "ident" and first not in KEYWORDS and first not in defined
                and len(statement) > 1):
            source_line = text.splitlines()[line - 1]
            command = COMMAND_SYNTAX.match(source_line.split("%", 1)[0])
            if command and command.group(1) == first:
                statement = statement[:1]
        for k, (kind, value, line) in enumerate(statement):
            if kind != "ident":
                continue
            if k > 0 and statement[k - 1][1] == ".":
                continue  # a field or a package member, checked with its base
            if value in OCTAVE_KEYWORDS:
                report(line, "'%s' (Octave only; MATLAB: %s)" % (value, OCTAVE_KEYWORDS[value]))
                continue
            if value in KEYWORDS or value in defined:
                continue
            called = value
            if (k + 2 < len(statement) and statement[k + 1][1] == "."
                    and statement[k + 2][0] == "ident"):
                called = value + "." + statement[k + 2][1]
            if called in OCTAVE_FUNCTIONS:
                report(line, "%s is Octave only (MATLAB: %s)" % (called, OCTAVE_FUNCTIONS[called]))
            elif called not in allowed:
                report(line, "%s is not in the list of functions that MATLAB and Octave both have" % called)
            elif allowed[called] and name not in allowed[called]:
                report(line, "%s may be called only in %s" % (called, ", ".join(sorted(allowed[called]))))
    return findings


def main(argv):
    functions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "functions.txt")
    files = []
    k = 1
    while k < len(argv):
        if argv[k] == "--functions" and k + 1 < len(argv):
            functions = argv[k + 1]
            k += 2
            continue
        if os.path.isdir(argv[k]):
            files.extend(sorted(os.path.join(argv[k], f) for f in os.listdir(argv[k])
                                if f.endswith(".m")))
        else:
            files.append(argv[k])
        k += 1
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    allowed = read_functions(functions)
    findings = []
    for path in files:
        findings.extend(check_file(path, allowed))
    for finding in findings:
        print(finding)
    print("%d file(s) checked, %d finding(s)" % (len(files), len(findings)))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
