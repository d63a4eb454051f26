# What users of the installed library find: a CMake package (find_package(qzdev)
# gives the imported target qzdev::qzdev) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(QZDEV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qzdev)

install(EXPORT qzdevTargets NAMESPACE qzdev:: DESTINATION ${QZDEV_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qzdevConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qzdevConfig.cmake
  INSTALL_DESTINATION ${QZDEV_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qzdevConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qzdevConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qzdevConfigVersion.cmake
  DESTINATION ${QZDEV_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so that the
# installed tree may be moved (and a staged install works as it is).
file(RELATIVE_PATH QZDEV_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" QZDEV_PC_TO_PREFIX "${QZDEV_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qzdev.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qzdev.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qzdev.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
