# tavelo_add_python_cases(PREFIX SCRIPT TIMEOUT ENVIRONMENT
#                         [INTERPRETER python] [LAUNCHER command...] [LABELS label...]
#                         [PROPERTIES name value...])
# Registers each case (Class.test_name) of a Python unittest SCRIPT as the
# ctest PREFIX.Class.test_name, so cases run and fail one by one. The cases
# are found as unittest finds them (tests/lib/list_cases.py), again whenever
# the script or the tests' shared modules change. ENVIRONMENT is a ;-separated
# list of VAR=value; the tests' shared module (tests/lib) is on PYTHONPATH.
# INTERPRETER runs the script and lists its cases (Python3_EXECUTABLE by
# default); LAUNCHER goes before it (a command that runs the case elsewhere,
# such as in another system's root); LABELS and PROPERTIES go to every case.
# Where the build defines tavelo_needs_build, each case needs the build done
# first.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(tavelo_add_python_cases prefix script timeout environment)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "INTERPRETER" "LAUNCHER;LABELS;PROPERTIES")
  if(NOT arg_INTERPRETER)
    set(arg_INTERPRETER ${Python3_EXECUTABLE})
  endif()
  get_filename_component(dir ${script} DIRECTORY)
  set(lib ${PROJECT_SOURCE_DIR}/tests/lib)
  file(GLOB shared ${lib}/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${shared})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${lib} ${arg_INTERPRETER} ${lib}/list_cases.py ${script}
    OUTPUT_VARIABLE cases RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR NOT cases)
    message(FATAL_ERROR "cannot list the cases of ${script}: ${errors}")
  endif()
  foreach(case IN LISTS cases)
    add_test(NAME ${prefix}.${case}
             COMMAND ${arg_LAUNCHER} ${arg_INTERPRETER} ${script} ${case}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(${prefix}.${case} PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT "PYTHONPATH=${lib};${environment}")
    if(arg_LABELS)
      set_tests_properties(${prefix}.${case} PROPERTIES LABELS "${arg_LABELS}")
    endif()
    if(arg_PROPERTIES)
      set_tests_properties(${prefix}.${case} PROPERTIES ${arg_PROPERTIES})
    endif()
    if(COMMAND tavelo_needs_build)
      tavelo_needs_build(${prefix}.${case})
    endif()
  endforeach()
endfunction()
