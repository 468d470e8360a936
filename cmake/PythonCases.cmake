# tavelo_add_python_cases(PREFIX SCRIPT TIMEOUT ENVIRONMENT)
# Registers each case (Class.test_name) of a Python unittest SCRIPT as the
# ctest PREFIX.Class.test_name, so cases run and fail one by one. The cases
# are found as unittest finds them (tests/lib/list_cases.py), again whenever
# the script changes. ENVIRONMENT is a ;-separated list of VAR=value; the
# tests' shared module (tests/lib) is on PYTHONPATH. Where the build defines
# tavelo_needs_build, each case needs the build done first.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(tavelo_add_python_cases prefix script timeout environment)
  get_filename_component(dir ${script} DIRECTORY)
  set(lib ${PROJECT_SOURCE_DIR}/tests/lib)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${lib}/tavelotest.py)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${lib} ${Python3_EXECUTABLE} ${lib}/list_cases.py ${script}
    OUTPUT_VARIABLE cases RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR NOT cases)
    message(FATAL_ERROR "cannot list the cases of ${script}: ${errors}")
  endif()
  foreach(case IN LISTS cases)
    add_test(NAME ${prefix}.${case}
             COMMAND ${Python3_EXECUTABLE} ${script} ${case}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(${prefix}.${case} PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT "PYTHONPATH=${lib};${environment}")
    if(COMMAND tavelo_needs_build)
      tavelo_needs_build(${prefix}.${case})
    endif()
  endforeach()
endfunction()
