# What `cmake --install --strip` (cpack with CPACK_STRIP_FILES) does beyond
# CMake's own strip, as Debian's packages have it: the programs without
# their .comment and .note sections (the compiler's name and version), the
# static libraries without debug information and those sections.
include(install_dirs)

function(tollspot_strip_installed file)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" ${ARGN}
          --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# tollspot_install_program(<target>): the program into bin.
function(tollspot_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tollspot_strip_installed(${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>)
endfunction()

# tollspot_install_libraries(<target>... EXPORT <name>): static libraries
# into the library folder, part of the export set <name>.
function(tollspot_install_libraries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "EXPORT" "")
  install(TARGETS ${arg_UNPARSED_ARGUMENTS}
    EXPORT ${arg_EXPORT}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tollspot)
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      tollspot_strip_installed(${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>
        --strip-debug --enable-deterministic-archives)
    endif()
  endforeach()
endfunction()
