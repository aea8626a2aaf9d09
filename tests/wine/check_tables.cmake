# What a Windows module links to and exports, and how it was compiled.
#
#   cmake -DOBJDUMP=...-objdump -DBITS=64|32 -DMODULE=NAME.mexwNN -DBUILD=DIR [-DTHREADED=1]
#         -P check_tables.cmake
#
# - imports: only libmx.dll and libmex.dll (exactly the calls the entry uses)
#   and Windows' own DLLs; no MinGW runtime DLL (with THREADED, the module
#   starts its worker threads through msvcrt's _beginthreadex, the runtime
#   of its std::thread linked in);
# - exports: mexFunction and nothing else, under its plain C name;
# - every compile line of our sources (from the build's compile_commands.json)
#   keeps the floating-point flags, and on 32-bit computes with SSE2 and
#   assumes a 4-byte aligned stack at entry;
# - 32-bit: no x87 arithmetic in our objects, and mexFunction realigns the stack.
cmake_minimum_required(VERSION 3.25)
foreach(variable OBJDUMP BITS MODULE BUILD)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_tables.cmake: -D${variable}=... is needed")
  endif()
endforeach()
if(NOT EXISTS "${MODULE}")
  message(FATAL_ERROR "${MODULE} does not exist (wine.build_windows builds it)")
endif()

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

execute_process(COMMAND ${OBJDUMP} -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()
if(BITS EQUAL 64)
  set(format "pei-x86-64")
else()
  set(format "pei-i386")
endif()
if(NOT dump MATCHES "file format ${format}")
  problem("not a ${format} file")
endif()

# The import and export tables, line by line: "DLL Name: X" opens a DLL's
# list of "hint-address hint name" lines; "[Ordinal/Name Pointer] Table"
# opens the exported names. Semicolons and square brackets would split or
# join CMake list items, so they are replaced first.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(dlls "")
set(exports "")
set(current "")
set(state none)
foreach(line IN LISTS lines)
  if(line MATCHES "^The Import Tables")
    set(state imports)
  elseif(line MATCHES "^The Export Tables")
    set(state exports_header)
  elseif(line MATCHES "^(The Function Table|PE File Base Relocations|There is a )")
    set(state none)
  elseif(state STREQUAL "imports" AND line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND dlls "${current}")
    set(imports_${current} "")
  elseif(state STREQUAL "imports" AND NOT current STREQUAL "" AND
         line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_@]*)[ \t]*$")
    list(APPEND imports_${current} "${CMAKE_MATCH_1}")
  elseif(state STREQUAL "exports_header" AND line MATCHES "^<Ordinal/Name Pointer> Table")
    set(state exports)
  elseif(state STREQUAL "exports" AND line MATCHES "^[ \t]*<[ \t]*[0-9]+> (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  endif()
endforeach()

message(STATUS "imported DLLs: ${dlls}")
foreach(dll IN LISTS dlls)
  string(TOLOWER "${dll}" name)
  if(NOT name MATCHES "^(kernel32\\.dll|msvcrt\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll|libmx\\.dll|libmex\\.dll)$")
    problem("imports ${dll}, which is neither libmx.dll, libmex.dll nor a Windows DLL")
  endif()
endforeach()
foreach(dll libmx.dll libmex.dll)
  if(NOT dll IN_LIST dlls)
    problem("does not import ${dll}")
  endif()
endforeach()
set(want_libmx mxCreateDoubleMatrix_700 mxGetM mxGetN mxGetNumberOfDimensions_700
  mxGetNumberOfElements mxGetPr mxIsComplex mxIsDouble mxIsSparse)
if(THREADED)
  # The ensemble entries' pairs argument may be a logical.
  list(APPEND want_libmx mxGetScalar mxIsLogical)
endif()
set(want_libmex mexErrMsgIdAndTxt mexPrintf)
foreach(library libmx libmex)
  set(got ${imports_${library}.dll})
  list(SORT got)
  set(want ${want_${library}})
  list(SORT want)
  message(STATUS "from ${library}.dll: ${got}")
  if(NOT got STREQUAL want)
    problem("imports from ${library}.dll: [${got}], expected [${want}]")
  endif()
endforeach()

if(THREADED)
  if("_beginthreadex" IN_LIST imports_msvcrt.dll)
    message(STATUS "worker threads: _beginthreadex from msvcrt.dll")
  else()
    problem("does not import _beginthreadex from msvcrt.dll: no worker threads linked in")
  endif()
endif()

message(STATUS "exports: ${exports}")
if(NOT exports STREQUAL "mexFunction")
  problem("exports [${exports}], expected exactly [mexFunction] (no @N, no underscore)")
endif()

# The compile lines of the sources that make the module.
set(database "${BUILD}/compile_commands.json")
if(NOT EXISTS "${database}")
  problem("no ${database}")
else()
  file(READ "${database}" json)
  string(JSON count LENGTH "${json}")
  set(checked 0)
  set(want_flags -ffp-contract=off -fno-fast-math)
  if(BITS EQUAL 32)
    list(APPEND want_flags -msse2 -mfpmath=sse -mincoming-stack-boundary=2)
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    if(NOT file MATCHES "/(core|spline|gateway|ensemble)/[^/]+\\.cpp$")
      continue()
    endif()
    string(JSON command GET "${json}" ${i} command)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    foreach(flag IN LISTS want_flags)
      if(NOT flag IN_LIST arguments)
        problem("${file} compiled without ${flag}")
      endif()
    endforeach()
    foreach(flag -ffast-math -Ofast -funsafe-math-optimizations -ffp-contract=fast -mfpmath=387)
      if(flag IN_LIST arguments)
        problem("${file} compiled with ${flag}")
      endif()
    endforeach()
    math(EXPR checked "${checked} + 1")
  endforeach()
  message(STATUS "compile lines checked: ${checked}")
  # velsift is made of seven sources of these folders: fewer means the
  # database was not the module's.
  if(checked LESS 7)
    problem("only ${checked} compile lines of core, spline, gateway and ensemble found")
  endif()
endif()

if(BITS EQUAL 32)
  # No x87 arithmetic in our own code (loading a double into st(0) to return
  # it is the calling convention, not arithmetic): the modules' objects and
  # the libraries'.
  file(GLOB_RECURSE objects
    "${BUILD}/hosts/windows/CMakeFiles/*.obj" "${BUILD}/core/CMakeFiles/*.obj" "${BUILD}/spline/CMakeFiles/*.obj" "${BUILD}/gateway/CMakeFiles/*.obj"
    "${BUILD}/ensemble/CMakeFiles/*.obj")
  list(LENGTH objects object_count)
  if(object_count LESS 7)
    problem("only ${object_count} objects of core, spline, gateway and ensemble found")
  endif()
  if(THREADED)
    set(ensemble_objects ${objects})
    list(FILTER ensemble_objects INCLUDE REGEX "/ensemble/[^/]+\\.obj$")
    list(LENGTH ensemble_objects ensemble_object_count)
    if(ensemble_object_count LESS 2)
      problem("only ${ensemble_object_count} objects of the ensemble library found")
    endif()
  endif()
  foreach(object IN LISTS objects)
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn "${object}" OUTPUT_VARIABLE code)
    string(REGEX MATCHALL "\t(f(i?(add|subr?|mul|divr?)[lsqt]?|(add|subr?|mul|divr?)p|sqrt|prem1?|scale|rndint|sin|cos|sincos|ptan|patan|2xm1|yl2x|yl2xp1|xtract))[ \t\n]"
      x87 "${code}")
    if(x87)
      list(REMOVE_DUPLICATES x87)
      problem("x87 arithmetic in ${object}: ${x87}")
    endif()
  endforeach()
  message(STATUS "objects without x87 arithmetic: ${object_count}")

  # A caller may hand over a stack aligned to 4 bytes: the entry aligns it
  # to 16 in its prologue, before anything else of ours runs.
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --disassemble=_mexFunction "${MODULE}"
    OUTPUT_VARIABLE entry_code)
  # The first eight instructions.
  set(prologue "")
  string(FIND "${entry_code}" "<_mexFunction>:" start)
  if(start GREATER_EQUAL 0)
    string(SUBSTRING "${entry_code}" ${start} -1 rest)
    string(REPLACE ";" "," rest "${rest}")
    string(REPLACE "\n" ";" rest "${rest}")
    list(SUBLIST rest 1 8 prologue)
    list(JOIN prologue "\n" prologue)
  endif()
  if(NOT prologue MATCHES "and +\\$0xfffffff0,%esp")
    problem("mexFunction does not realign the stack in its prologue:\n${prologue}")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${MODULE}:\n${problems}")
endif()
message(STATUS "${MODULE}: tables and compile lines as expected")
