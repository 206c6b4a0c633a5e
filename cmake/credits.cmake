# Who makes TOLLSPOT and where problems go: the banner every run prints
# first (the same on every platform), and the package's maintainer field.
set(TOLLSPOT_AUTHORS "the TOLLSPOT authors")
# A packager sets the address that bug reports go to:
#   cmake --preset host -DTOLLSPOT_CONTACT=bugs@example.net
set(TOLLSPOT_CONTACT "tollspot@example.org" CACHE STRING
  "Where bug reports go: the banner's address and the package's maintainer")
set(TOLLSPOT_BANNER "TOLLSPOT -- ${PROJECT_VERSION} by ${TOLLSPOT_AUTHORS}; report bugs to ${TOLLSPOT_CONTACT}")

# One line on an 80-column DOS screen, without wrapping.
string(LENGTH "${TOLLSPOT_BANNER}" banner_length)
if(banner_length GREATER 79)
  message(FATAL_ERROR "The banner is ${banner_length} characters; at most 79 fit a line")
endif()
# "app/banner.h" in TOLLSPOT_BANNER_INCLUDE: each target that compiles the
# core (app/entry.cpp) puts that folder on its own include path.
set(TOLLSPOT_BANNER_INCLUDE ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../app/banner.h.in
  ${TOLLSPOT_BANNER_INCLUDE}/app/banner.h @ONLY)
