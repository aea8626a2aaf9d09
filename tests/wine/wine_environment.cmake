# The environment every Wine run of the tests gets: no debug chatter, no
# offers to install Mono or Gecko, no display. velsift_temp is where
# temporary folders go.
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(velsift_temp "$ENV{TMPDIR}")
else()
  set(velsift_temp "/tmp")
endif()

# velsift_read_prefix(RECORD): sets WINEPREFIX from the record of wine_prefix.cmake.
macro(velsift_read_prefix record)
  if(NOT EXISTS "${record}")
    message(FATAL_ERROR "no Wine prefix recorded in ${record} (wine.prefix_setup has not run)")
  endif()
  file(READ "${record}" velsift_prefix)
  string(STRIP "${velsift_prefix}" velsift_prefix)
  if(NOT IS_DIRECTORY "${velsift_prefix}")
    message(FATAL_ERROR "the recorded Wine prefix ${velsift_prefix} is gone")
  endif()
  set(ENV{WINEPREFIX} "${velsift_prefix}")
endmacro()
