# cmake --install puts the library, its headers and a CMake package in place,
# so that another project can find_package(velsift) and link velsift::core.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velsift_core EXPORT velsiftTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/core/velsift.h ${PROJECT_SOURCE_DIR}/spline/velsift_spline.h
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
