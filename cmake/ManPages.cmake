# Manual pages of the three programs, made at build time by help2man from
# their own --help and --version, with the sections that --help has no room
# for (options, files, see also) from packaging/man/. Installed, compressed as
# Debian wants them, to share/man/man1/. A program must run here to be asked,
# so a cross build (Windows, 32-bit Linux) has no manual pages.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(man_pages_default ON)
else()
  set(man_pages_default OFF)
endif()
option(MAN_PAGES "Make and install the manual pages (needs help2man and gzip)" ${man_pages_default})
if(NOT MAN_PAGES)
  return()
endif()
if(NOT HELP2MAN OR NOT GZIP)
  message(FATAL_ERROR "MAN_PAGES is ON, but help2man or gzip is missing (on Debian: apt-get install help2man)")
endif()
if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "MAN_PAGES is ON, but the programs of a cross build cannot be run here to ask for their --help")
endif()

set(man_sources ${PROJECT_SOURCE_DIR}/packaging/man)
set(man_pages "")
foreach(program IN LISTS PROJECT_PROGRAMS)
  set(include_files ${man_sources}/common.h2m)
  if(EXISTS ${man_sources}/${program}.h2m)
    list(APPEND include_files ${man_sources}/${program}.h2m)
  endif()
  list(TRANSFORM include_files PREPEND --include= OUTPUT_VARIABLE includes)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  # gzip -n: no name and no time stamp in the file, so that it depends on
  # its contents alone.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1 "--name=${PROGRAM_SUMMARY_${program}}" ${includes}
            --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9 -n -f ${page}
    DEPENDS ${program} ${include_files}
    COMMENT "Manual page ${program}.1 from ${program} --help and --version"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
