# The portable core, shared by every platform. Paths are relative to the
# source root so that the DOS build can list them too.
#
# The receive ring (its buffer and what a platform may ask about it) is a
# library of its own, so that a platform that asks (the Linux build) and
# the core that the platform serves do not depend on each other.
set(TOLLSPOT_RING_FILES
  serial/rx_ring.cpp
)
# The same for the calendar wait in progress, which a platform may ask for.
set(TOLLSPOT_CALENDAR_FILES
  common/calendar.cpp
)
set(TOLLSPOT_CORE_FILES
  app/decimal.cpp
  app/entry.cpp
  app/ring_wait.cpp
  serial/port_setup.cpp
  serial/receive.cpp
  serial/shutdown.cpp
  serial/transmit.cpp
  serial/vectors.cpp
  trace/trace_list.cpp
  trace/trace_match.cpp
  trace/timed_waits.cpp
  log/log.cpp
  common/console.cpp
  common/text.cpp
)
function(tollspot_source_paths out)
  set(paths "")
  foreach(f ${ARGN})
    list(APPEND paths "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../${f}")
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
tollspot_source_paths(TOLLSPOT_RING_SOURCES ${TOLLSPOT_RING_FILES})
tollspot_source_paths(TOLLSPOT_CALENDAR_SOURCES ${TOLLSPOT_CALENDAR_FILES})
tollspot_source_paths(TOLLSPOT_CORE_SOURCES ${TOLLSPOT_CORE_FILES})
