cmake_minimum_required(VERSION 3.25)
# Installs the library into a scratch prefix, moves the prefix elsewhere (the
# CMake package and the pkg-config file must not depend on where it was
# installed), then uses it as another project would:
#   MODE cmake       configures and builds CONSUMER_DIR with find_package(velsift)
#   MODE pkg-config  compiles CONSUMER_SOURCE with $(pkg-config --cflags --libs velsift)
#   MODE symbols     checks that the archive references nothing of the C++
#                    runtime, which a program linked by a C compiler lacks
#   MODE names       checks that every global name the archive defines is
#                    declared by the installed public header or lies in
#                    namespace velsift, so none can collide with a user's own
#                    (CHECKED_ARCHIVE and NAMES_HEADER choose the archive and
#                    its headers: the core's by default, or the ensembles')
# and runs the program it built.
file(REMOVE_RECURSE ${WORK_DIR})
set(installed ${WORK_DIR}/installed)
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${installed}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(RENAME ${installed} ${prefix})
if(NOT CHECKED_ARCHIVE)
  set(CHECKED_ARCHIVE ${ARCHIVE_NAME})
endif()
if(NOT NAMES_HEADER)
  set(NAMES_HEADER velsift.h velsift_sift.h)
endif()
if(NOT PC_PACKAGE)
  set(PC_PACKAGE velsift)
endif()
set(archive ${prefix}/${LIBDIR}/${CHECKED_ARCHIVE})
foreach(f ${INCLUDEDIR}/velsift/velsift.h ${INCLUDEDIR}/velsift/velsift_version.h
    ${INCLUDEDIR}/velsift/velsift_ensemble.h ${INCLUDEDIR}/velsift/velsift_sift.h
    ${LIBDIR}/${ARCHIVE_NAME} ${LIBDIR}/${ENSEMBLE_ARCHIVE_NAME}
    ${LIBDIR}/pkgconfig/velsift.pc ${LIBDIR}/pkgconfig/velsift-ensemble.pc
    ${LIBDIR}/cmake/velsift/velsiftConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The record of the spline scratch is internal: its header must not reach users.
if(EXISTS ${prefix}/${INCLUDEDIR}/velsift/velsift_spline.h)
  message(FATAL_ERROR "an internal header is installed: ${INCLUDEDIR}/velsift/velsift_spline.h")
endif()
separate_arguments(link_flags UNIX_COMMAND "${CONSUMER_LINK_FLAGS}")

function(run_consumer program)
  execute_process(COMMAND ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  message(STATUS "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the consumer failed: ${rc}")
  endif()
  # It prints the installed header's VELSIFT_VERSION, which is project()'s.
  string(FIND "${out}" "from velsift ${VERSION}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the consumer does not report velsift ${VERSION}: ${out}")
  endif()
endfunction()

if(MODE STREQUAL "cmake")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINK_FLAGS}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the consumer failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the consumer failed")
  endif()
  run_consumer(${WORK_DIR}/consumer/${CONSUMER_NAME})
elseif(MODE STREQUAL "pkg-config")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
      ${PKG_CONFIG} ${PC_OPTIONS} --cflags --libs ${PC_PACKAGE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know ${PC_PACKAGE}")
  endif()
  message(STATUS "pkg-config ${PC_OPTIONS} --cflags --libs ${PC_PACKAGE}: ${pc_flags}")
  if(pc_flags MATCHES "/installed/")
    message(FATAL_ERROR "the pkg-config file names the folder it was installed to")
  endif()
  separate_arguments(pc_args UNIX_COMMAND "${pc_flags}")
  set(program ${WORK_DIR}/pc_consumer)
  execute_process(COMMAND ${C_COMPILER} -std=c99 -Wall -Wextra -pedantic-errors -Werror
      ${CONSUMER_SOURCE} ${pc_args} ${link_flags} -lm -o ${program}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling the consumer with pkg-config's flags failed")
  endif()
  run_consumer(${program})
elseif(MODE STREQUAL "symbols")
  # What the archive's objects need from outside it: undefined symbols that
  # no object of the archive defines.
  execute_process(COMMAND ${NM} -u ${archive} RESULT_VARIABLE rc OUTPUT_VARIABLE undefined)
  execute_process(COMMAND ${NM} --defined-only ${archive} RESULT_VARIABLE rc2 OUTPUT_VARIABLE defined)
  if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${archive}")
  endif()
  string(REGEX MATCHALL "[^\n]+" undefined_lines "${undefined}")
  string(REGEX MATCHALL " [A-Za-z] [^\n]+" defined_lines "${defined}")
  set(defined_names "")
  foreach(line IN LISTS defined_lines)
    string(REGEX REPLACE "^ [A-Za-z] " "" name "${line}")
    list(APPEND defined_names "${name}")
  endforeach()
  set(needed "")
  set(runtime "")
  foreach(line IN LISTS undefined_lines)
    if(line MATCHES "^ *U (.+)$")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name IN_LIST defined_names)
        list(APPEND needed "${name}")
        # Mangled names (std::, operator new and delete, typeinfo) and the
        # ABI's helpers: personality routine, guards, throws, pure virtuals.
        if(name MATCHES "^(_Z|__cxa_|__gxx_)")
          list(APPEND runtime "${name}")
        endif()
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES needed)
  list(JOIN needed " " needed_text)
  message(STATUS "the archive needs: ${needed_text}")
  if(NOT needed)
    message(FATAL_ERROR "no undefined symbol found: is ${archive} an archive ${NM} reads?")
  endif()
  if(runtime)
    list(REMOVE_DUPLICATES runtime)
    list(JOIN runtime " " runtime_text)
    message(FATAL_ERROR "the archive needs the C++ runtime: ${runtime_text}")
  endif()
elseif(MODE STREQUAL "names")
  # The names a program's own could clash with: what the public header
  # declares (identifiers followed by "(" once comments and directives are
  # gone) and, demangled, anything in namespace velsift.
  set(header "")
  foreach(one IN LISTS NAMES_HEADER)
    file(READ ${prefix}/${INCLUDEDIR}/velsift/${one} text)
    string(APPEND header "${text}")
  endforeach()
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " header "${header}")
  string(REGEX REPLACE "//[^\n]*" "" header "${header}")
  string(REGEX REPLACE "#[^\n]*" "" header "${header}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(" calls "${header}")
  set(public "")
  foreach(call IN LISTS calls)
    string(REPLACE "(" "" name "${call}")
    list(APPEND public "${name}")
  endforeach()
  list(REMOVE_DUPLICATES public)
  list(JOIN public " " public_text)
  message(STATUS "declared by ${NAMES_HEADER}: ${public_text}")
  if(NOT NAMES_EXPECTED)
    set(NAMES_EXPECTED runEmd createWorkspace freeWorkspace maxSignalLength runSift initSiftSettings)
  endif()
  foreach(name IN LISTS NAMES_EXPECTED)
    if(NOT name IN_LIST public)
      message(FATAL_ERROR "${name} not found among the header's declarations: is the header read right?")
    endif()
  endforeach()
  execute_process(COMMAND ${NM} --defined-only -g -C ${archive}
    RESULT_VARIABLE rc OUTPUT_VARIABLE defined)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${archive}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${defined}")
  set(count 0)
  set(stray "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9A-Fa-f]* *([A-Za-z]) (.+)$")
      continue()  # a member's name, or nm's blank lines
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    math(EXPR count "${count} + 1")
    string(REGEX REPLACE "\\(.*$" "" bare "${name}")
    # The type information and virtual tables of velsift's own classes are
    # in namespace velsift too (mangled _ZTIN7velsift..., _ZTVN7velsift...).
    if(bare IN_LIST public OR name MATCHES "^((typeinfo|typeinfo name|vtable) for )?velsift::")
      continue()
    endif()
    # Weak copies of the standard library's inline functions (an unoptimised
    # build keeps them, and the ensembles' archive, which uses the standard
    # library, in any build) merge with the program's own and cannot clash;
    # a template's demangled name may begin with its return type. So do the
    # compiler's weak references to the C++ runtime's exception data, and
    # clang's weak helper that ends the program when a noexcept function throws.
    if(kind MATCHES "^[WV]$" AND (name MATCHES "^([A-Za-z_][A-Za-z0-9_:<>*& ]* )?(std|__gnu_cxx)::"
                                  OR name MATCHES "^DW\\.ref\\."
                                  OR name STREQUAL "__clang_call_terminate"))
      continue()
    endif()
    list(APPEND stray "${name}")
  endforeach()
  message(STATUS "${count} global names defined")
  if(count EQUAL 0)
    message(FATAL_ERROR "no defined global name found: is ${archive} an archive ${NM} reads?")
  endif()
  if(stray)
    list(REMOVE_DUPLICATES stray)
    list(JOIN stray "\n  " stray_text)
    message(FATAL_ERROR "the archive defines names that ${NAMES_HEADER} does not declare, outside namespace velsift:\n  ${stray_text}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
