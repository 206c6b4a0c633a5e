# cpack -G DEB in the host build makes tollspot_<version>_<arch>.deb: the
# command, modemsim, their man pages, the library and its CMake package,
# everything that cmake --install puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tollspot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${TOLLSPOT_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${TOLLSPOT_AUTHORS} <${TOLLSPOT_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check for an incoming call on a modem before dialling out")
set(CPACK_PACKAGE_DESCRIPTION
  "tollspot is run by a script just before it dials out: it watches the modem\n\
on COM1 or COM2 (/dev/ttyS0, /dev/ttyS1 or any device named in the\n\
environment) for RING for about 7 seconds and ends with a status the script\n\
tests. The package also holds modemsim, a simulated Hayes-style modem for\n\
testing dial scripts, and tollspot's serial library as a CMake package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (libc, libstdc++) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ppp, cu, minicom")
set(CPACK_STRIP_FILES ON)
include(CPack)
