# Installs the build into a temporary prefix, builds a small client with
# find_package(tollspot) and runs it. Called by ctest with BUILD_DIR,
# SOURCE_DIR, WORK_DIR and LIB_DIR (the libraries' folder in the prefix).
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
foreach(file bin/tollspot share/man/man1/tollspot.1.gz bin/modemsim share/man/man1/modemsim.1.gz
             include/tollspot/serial/serial.h
             ${LIB_DIR}/cmake/tollspot/tollspotConfig.cmake)
  if(NOT EXISTS ${WORK_DIR}/prefix/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/client -G Ninja
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${WORK_DIR}/client/client)
if(NOT last_output STREQUAL "client linked\n")
  message(FATAL_ERROR "client said: ${last_output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
