# Where the install puts things: GNUInstallDirs, with the libraries in
# Debian's multiarch folder (lib/x86_64-linux-gnu), where GNUInstallDirs
# puts them by itself only for the prefix /usr. A folder of one's own
# (-DCMAKE_INSTALL_LIBDIR=lib64) stays as given.
if(CMAKE_LIBRARY_ARCHITECTURE AND (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR}
                                   OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (lib/<multiarch tuple>)" FORCE)
endif()
include(GNUInstallDirs)
