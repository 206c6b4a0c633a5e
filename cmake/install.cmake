# cmake --install: the tollspot command and its man page, the package's
# changelog and copyright, and the serial library as a CMake package, so
# that a C++ client on Linux can do
#   find_package(tollspot REQUIRED)
#   target_link_libraries(client PRIVATE tollspot::linux)
# and include "serial/serial.h", "trace/trace.h", "log/log.h".

include(install_dirs)
include(CMakePackageConfigHelpers)
include(doc_files)
include(stripped_install)
# (tollspot_linux, the target clients link, is defined in linux/CMakeLists.txt.)

tollspot_install_program(tollspot)
tollspot_man_page(tollspot)

tollspot_install_libraries(tollspot_core tollspot_rx_ring tollspot_calendar board_hal linux_platform hosted_board
    pc_board uart_model host_services tollspot_linux
  EXPORT tollspotTargets)

foreach(header
    app/tollspot.h
    serial/serial.h
    serial/hardware/registers.h
    serial/hardware/hal.h
    serial/hardware/model/uart_8250.h
    trace/trace.h
    log/log.h
    platform/services.h
    common/console.h
    common/text.h
    linux/line/com_device.h)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tollspot/${dir})
endforeach()

set(TOLLSPOT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tollspot)
install(EXPORT tollspotTargets NAMESPACE tollspot:: DESTINATION ${TOLLSPOT_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tollspotConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tollspotConfig.cmake
  INSTALL_DESTINATION ${TOLLSPOT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tollspotConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/tollspotConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tollspotConfigVersion.cmake
  DESTINATION ${TOLLSPOT_CMAKE_DIR})

# The package's changelog and copyright, in share/doc/tollspot.
set(TOLLSPOT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tollspot)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^tollspot \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/deb/changelog.in: its first entry is not ${PROJECT_VERSION}: ${latest}")
endif()
foreach(doc changelog copyright)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/${doc}.in
    ${PROJECT_BINARY_DIR}/package/${doc} @ONLY)
endforeach()
tollspot_gzip(${PROJECT_BINARY_DIR}/package/changelog)
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz ${PROJECT_BINARY_DIR}/package/copyright
  DESTINATION ${TOLLSPOT_DOC_DIR})

# Lintian's word on what the package does on purpose.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/deb/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tollspot)
