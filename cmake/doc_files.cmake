# The documents the install puts in place as a Debian package has them:
# man pages and the changelog compressed with gzip -9n (no name, no time,
# so that every build makes the same bytes), the man pages' version the
# project's.
include(install_dirs)

# tollspot_gzip(<file>): makes <file>.gz beside it, in the build.
function(tollspot_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  cmake_path(GET file FILENAME name)
  add_custom_target(gzip_${name} ALL DEPENDS ${file}.gz)
endfunction()

# tollspot_man_page(<name>): docs/<name>.1, with the version of its .TH
# line made the project's, installed as share/man/man1/<name>.1.gz.
function(tollspot_man_page name)
  set(source ${PROJECT_SOURCE_DIR}/docs/${name}.1)
  set(page ${PROJECT_BINARY_DIR}/package/man/${name}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  set(th_line "(\\.TH [^\n]* )\"tollspot [^\"\n]*\"")
  if(NOT text MATCHES "${th_line}")
    message(FATAL_ERROR "${source}: no .TH line with \"tollspot <version>\"")
  endif()
  string(REGEX REPLACE "${th_line}" "\\1\"tollspot ${PROJECT_VERSION}\"" text "${text}")
  file(GENERATE OUTPUT ${page} CONTENT "${text}")
  tollspot_gzip(${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
