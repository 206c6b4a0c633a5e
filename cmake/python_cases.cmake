# python_case_tests(PREFIX <prefix> DIRECTORY <dir> MODULES <module>...
#                   [NAMED_BY_CASE] [ENVIRONMENT <var=value>...]
#                   [PROPERTIES <property> <value>...])
#
# One ctest test per case of the unittest modules in <dir>, listed at
# configure time and run one by one by tests/common/case_runner.py, with
# tests/common and <dir> on PYTHONPATH. A test is named <prefix>.<case id>
# (module.Class.test_name), or with NAMED_BY_CASE <prefix>.<name> for a
# test_<name>.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TOLLSPOT_PYTHON_COMMON ${CMAKE_CURRENT_LIST_DIR}/../tests/common)
cmake_path(NORMAL_PATH TOLLSPOT_PYTHON_COMMON)

function(python_case_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NAMED_BY_CASE" "PREFIX;DIRECTORY"
    "MODULES;ENVIRONMENT;PROPERTIES")
  set(runner ${TOLLSPOT_PYTHON_COMMON}/case_runner.py)
  set(python_path "PYTHONPATH=${TOLLSPOT_PYTHON_COMMON}:${arg_DIRECTORY}")
  # The banner's address is a setting (cmake/credits.cmake); the tests
  # expect the one this tree is built with.
  set(environment ${python_path} PYTHONDONTWRITEBYTECODE=1
    TOLLSPOT_CONTACT=${TOLLSPOT_CONTACT} ${arg_ENVIRONMENT})

  set(sources ${runner})
  foreach(module IN LISTS arg_MODULES)
    list(APPEND sources ${arg_DIRECTORY}/${module}.py)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${python_path}
      ${Python3_EXECUTABLE} -B ${runner} --list ${arg_MODULES}
    OUTPUT_VARIABLE case_ids OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

  string(REPLACE "\n" ";" case_ids "${case_ids}")
  foreach(case_id IN LISTS case_ids)
    set(name ${case_id})
    if(arg_NAMED_BY_CASE)
      string(REGEX REPLACE "^.*\\.test_" "" name ${case_id})
    endif()
    add_test(NAME ${arg_PREFIX}.${name}
      COMMAND ${Python3_EXECUTABLE} -B ${runner} ${case_id}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${arg_PREFIX}.${name} PROPERTIES
      ENVIRONMENT "${environment}"
      ${arg_PROPERTIES})
  endforeach()
endfunction()
