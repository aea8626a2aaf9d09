# cmake --install puts the libraries, their headers and a CMake package in
# place, so that another project can find_package(velsift) and link
# velsift::core, velsift::hht for the Hilbert-Huang layer (which brings FFTW
# where the build has it), or velsift::ensemble for the ensembles (which brings the
# core, the system's threads and, for programs linked as C, the C++ runtime).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velsift_core velsift_ensemble velsift_hht EXPORT velsiftTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/velsift DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# velsift.h includes the version header the build made from project().
install(FILES ${PROJECT_BINARY_DIR}/include/velsift/velsift_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velsift)
install(EXPORT velsiftTargets NAMESPACE velsift::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velsift)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velsiftConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velsiftConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velsift)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velsiftConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velsiftConfig.cmake ${PROJECT_BINARY_DIR}/velsiftConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velsift)

# A pkg-config file for builds without CMake. Its paths are relative to the
# file's own folder (${pcfiledir}), so a prefix may be moved after installing;
# only absolute install folders are written as they are.
set(VELSIFT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VELSIFT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VELSIFT_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(VELSIFT_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH velsift_pc_up /prefix/${VELSIFT_PC_DIR} /prefix)
  set(VELSIFT_PC_PREFIX "\${pcfiledir}/${velsift_pc_up}")
  set(VELSIFT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(VELSIFT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/velsift.pc.in ${PROJECT_BINARY_DIR}/velsift.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velsift.pc DESTINATION ${VELSIFT_PC_DIR})
# The ensembles' archive needs the C++ runtime and threads, which a link by
# a C compiler lacks: they are Libs.private, given by pkg-config --static.
configure_file(${PROJECT_SOURCE_DIR}/cmake/velsift-ensemble.pc.in
  ${PROJECT_BINARY_DIR}/velsift-ensemble.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velsift-ensemble.pc DESTINATION ${VELSIFT_PC_DIR})
