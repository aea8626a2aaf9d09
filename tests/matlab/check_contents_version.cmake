# cmake -DCONTENTS=FILE -DVERSION=x.y.z -P check_contents_version.cmake
# MATLAB's `ver` shows line 1 of Contents.m as the toolbox name and reads
# "% Version <version> <dd-Mmm-yyyy>" from line 2.
file(STRINGS "${CONTENTS}" lines LIMIT_COUNT 2)
list(LENGTH lines count)
if(count LESS 2)
  message(FATAL_ERROR "${CONTENTS} has fewer than two lines")
endif()
list(GET lines 0 title)
list(GET lines 1 version_line)
if(NOT title MATCHES "^% velsift: ")
  message(FATAL_ERROR "line 1 of ${CONTENTS} is not the toolbox name: ${title}")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT version_line MATCHES "^% Version ${version_pattern} [0-3][0-9]-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "line 2 of ${CONTENTS} is not \"% Version ${VERSION} dd-Mmm-yyyy\": ${version_line}")
endif()
message(STATUS "${CONTENTS}: ${version_line}")
