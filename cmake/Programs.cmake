# The project's programs: the one list that the build, the tests, the manual
# pages, the packages, the site and the scripts take them from. Each is built
# from NAME/main.cpp; a new one is added here, with the one-line summary that
# its manual page's NAME section gives. The package's description has a line
# "NAME: summary." for each: at most 79 characters, or lintian refuses it.
#
# The order is the page's: its sections come in this order, two to a row on
# a wide screen, and oddeven_split's, which takes the whole width
# (web/site/style.css), last, after the two that share the first row.
#
# Included by CMakeLists.txt. Run as a script (`cmake -P cmake/Programs.cmake`)
# it prints the names one to a line, for shell scripts, before any build
# exists.
set(PROJECT_PROGRAMS array_demo string_demo oddeven_split)

set(PROGRAM_SUMMARY_array_demo "print, search and bubble-sort fixed arrays of integers")
set(PROGRAM_SUMMARY_oddeven_split "split the integers of input.txt into odd.dat and even.dat")
set(PROGRAM_SUMMARY_string_demo "show string operations and read a line into a ten-byte buffer")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # message() writes to standard error; the names go to standard output.
  list(JOIN PROJECT_PROGRAMS "\n" names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${names}")
endif()
