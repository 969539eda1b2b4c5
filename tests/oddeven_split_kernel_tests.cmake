# Run by ctest before the tests (a TEST_INCLUDE_FILES script, as
# gtest_discover_tests writes one): adds e2e.oddeven_split.kernel.NAME for
# each kernel that `oddeven_split --help` lists: the end-to-end cases whose
# bytes the kernel reads (test_oddeven_split.ThroughTheKernel) once more
# through that kernel, named by ODDEVEN_SPLIT_KERNEL. The rest of the module
# (files, links, faults, limits) does not depend on the kernel and runs once,
# in e2e.oddeven_split. The list is
# the program's own, from its table of kernels, so a kernel added there is
# tested here without a word in this file. A build with one kernel meets it
# in e2e.oddeven_split already.
#
# The file that includes this one sets program, run_prefix (a list), python,
# working_directory and environment (a list).

execute_process(COMMAND ${run_prefix} "${program}" --help
  OUTPUT_VARIABLE help ERROR_VARIABLE help_error RESULT_VARIABLE help_status)
if(NOT help_status EQUAL 0 OR NOT help MATCHES "one of this build's: ([a-z0-9, ]+)\\.")
  # Said by a test that fails, as a test program that is not built yet is.
  add_test(e2e.oddeven_split.kernels_NOT_LISTED "${CMAKE_COMMAND}" -E echo
    "oddeven_split --help (status ${help_status}) listed no kernels: ${help_error}")
  set_tests_properties(e2e.oddeven_split.kernels_NOT_LISTED PROPERTIES WILL_FAIL TRUE LABELS e2e)
  return()
endif()
string(REPLACE ", " ";" kernels "${CMAKE_MATCH_1}")
list(LENGTH kernels kernel_count)
if(kernel_count LESS 2)
  return()
endif()
foreach(kernel IN LISTS kernels)
  add_test(e2e.oddeven_split.kernel.${kernel} "${python}" -m unittest -v test_oddeven_split.ThroughTheKernel)
  set_tests_properties(e2e.oddeven_split.kernel.${kernel} PROPERTIES
    WORKING_DIRECTORY "${working_directory}"
    LABELS e2e
    ENVIRONMENT "${environment};ODDEVEN_SPLIT_KERNEL=${kernel}")
endforeach()
