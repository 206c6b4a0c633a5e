# The portable core, shared by every platform. Paths are relative to the
# source root so that the DOS build can list them too.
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
  platform/console.cpp
  platform/text.cpp
  platform/command_line.cpp
)
set(TOLLSPOT_CORE_SOURCES "")
foreach(f ${TOLLSPOT_CORE_FILES})
  list(APPEND TOLLSPOT_CORE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/../${f}")
endforeach()
