# tavelo_add_python_cases(PREFIX SCRIPT TIMEOUT ENVIRONMENT CASE...)
# Registers each CASE (Class.test_name) of a Python unittest SCRIPT as the
# ctest PREFIX.CASE, so cases run and fail one by one. ENVIRONMENT is a
# ;-separated list of VAR=value.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(tavelo_add_python_cases prefix script timeout environment)
  get_filename_component(dir ${script} DIRECTORY)
  foreach(case IN LISTS ARGN)
    add_test(NAME ${prefix}.${case}
             COMMAND ${Python3_EXECUTABLE} ${script} ${case}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(${prefix}.${case} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}")
  endforeach()
endfunction()
