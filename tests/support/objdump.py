"""Reading GNU objdump's output, for the checks of what the cross compilers made.

    dump(objdump, *arguments)  objdump's output, or exit naming the failure
    file_format(text)          the "file format" objdump names
    instructions(text)         the instructions of a disassembly (-d --no-show-raw-insn)
    pe_tables(text)            the import and export tables of a PE file (-p)
"""
import re
import subprocess

_FORMAT = re.compile(r"file format (\S+)")
_FUNCTION = re.compile(r"^[0-9a-f]+ <([^>]+)>:$")
_INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\t(\S+)[ \t]*(.*)$")
_DLL = re.compile(r"^\s*DLL Name: (.+)$")
_IMPORT = re.compile(r"^\s+[0-9a-f]+\s+[0-9]+\s+([A-Za-z_][A-Za-z0-9_@]*)\s*$")
_EXPORT = re.compile(r"^\s*\[\s*[0-9]+\] (.+)$")


def dump(objdump, *arguments):
    """objdump's standard output for ARGUMENTS; exits with its errors when it fails."""
    result = subprocess.run([objdump, *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s %s failed: %s" % (objdump, " ".join(arguments), result.stderr.strip()))
    return result.stdout


def file_format(text):
    """The object format objdump read ("pei-i386", "elf64-littleaarch64", ...), or None."""
    match = _FORMAT.search(text)
    return match.group(1) if match else None


def instructions(text):
    """(function, mnemonic, operands) of each instruction, in order."""
    result, function = [], None
    for line in text.splitlines():
        match = _FUNCTION.match(line)
        if match:
            function = match.group(1)
            continue
        match = _INSTRUCTION.match(line)
        if match:
            result.append((function, match.group(1), match.group(2).strip()))
    return result


def pe_tables(text):
    """({dll: [imported name, ...]}, [exported name, ...]) of `objdump -p`.

    "DLL Name: X" opens a DLL's list of "hint-address hint name" lines in
    the import tables; "[Ordinal/Name Pointer] Table" opens the exported
    names.
    """
    imports, exports = {}, []
    state, current = None, None
    for line in text.splitlines():
        if line.startswith("The Import Tables"):
            state = "imports"
        elif line.startswith("The Export Tables"):
            state = "exports header"
        elif re.match(r"^(The Function Table|PE File Base Relocations|There is a )", line):
            state = None
        elif state == "imports" and _DLL.match(line):
            current = _DLL.match(line).group(1).strip()
            imports[current] = []
        elif state == "imports" and current is not None and _IMPORT.match(line):
            imports[current].append(_IMPORT.match(line).group(1))
        elif state == "exports header" and line.startswith("[Ordinal/Name Pointer] Table"):
            state = "exports"
        elif state == "exports" and _EXPORT.match(line):
            exports.append(_EXPORT.match(line).group(1).strip())
    return imports, exports
