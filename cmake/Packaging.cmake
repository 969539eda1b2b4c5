# Packages, made by cpack through the package presets: a .tar.gz and a .deb of
# a Linux build, a .zip of the 32-bit Windows build. Each holds the three
# programs in bin/ and the user's README (packaging/README, not the
# developer's README.md). The .zip has the README and the licence as text
# files with CR LF line breaks. The Linux ones follow Debian's layout:
# documents in share/doc/array-string-demos/ (the Debian package's name), the
# licence in a machine-readable copyright file, the changelog, and the manual
# pages in share/man/man1/ (cmake/ManPages.cmake).
include(GNUInstallDirs)

set(package_name array-string-demos)  # Debian package names allow no underscore
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Beside bin/, at the top of the unpacked folder, where Windows users look,
  # as text files with the line breaks of Windows.
  configure_file(${packaging_dir}/README ${packaging_build_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${packaging_build_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${packaging_build_dir}/README.txt ${packaging_build_dir}/LICENSE.txt DESTINATION .)
  set(CPACK_RESOURCE_FILE_README ${packaging_build_dir}/README.txt)
else()
  set(doc_destination ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})
  configure_file(${packaging_dir}/README ${packaging_build_dir}/README @ONLY NEWLINE_STYLE UNIX)

  # The copyright file in Debian's machine-readable format, from LICENSE, so
  # that the two always say the same.
  file(READ LICENSE license_text)
  if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER'")
  endif()
  set(copyright_holder ${CMAKE_MATCH_1})
  string(FIND "${license_text}" "Permission is hereby granted" permission_start)
  string(SUBSTRING "${license_text}" ${permission_start} -1 license_terms)
  string(STRIP "${license_terms}" license_terms)
  string(REPLACE "\n" "\n " license_terms "${license_terms}")
  string(REPLACE "\n \n" "\n .\n" license_terms "${license_terms}")
  file(CONFIGURE OUTPUT ${packaging_build_dir}/copyright NEWLINE_STYLE UNIX CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${package_name}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_terms}
")

  # A native package's changelog is changelog.gz, compressed as lintian wants
  # it (best compression, no name or time stamp). Its latest entry must be
  # this version's, so a new version needs its entry first.
  file(STRINGS ${packaging_dir}/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^${package_name} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not start with the entry of version ${PROJECT_VERSION}: ${changelog_head}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_dir}/changelog LICENSE)
  find_program(GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${packaging_build_dir}/changelog.gz
    COMMAND ${GZIP} -9 -n -c ${packaging_dir}/changelog > ${packaging_build_dir}/changelog.gz
    DEPENDS ${packaging_dir}/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(changelog ALL DEPENDS ${packaging_build_dir}/changelog.gz)

  install(FILES ${packaging_build_dir}/README ${packaging_build_dir}/copyright
    ${packaging_build_dir}/changelog.gz DESTINATION ${doc_destination})
  set(CPACK_RESOURCE_FILE_README ${packaging_build_dir}/README)
  include(cmake/ManPages.cmake)
endif()

# The playground in one file, written by the web workflow: at the top of the
# .tar.gz and of the .zip, beside bin/, for a user who unpacks one to open it
# or hand it on. Not in the .deb, whose files go where Debian puts them: the
# file is installed only as the component "playground", which
# packaging/cpack-config.cmake adds for the archive generators alone.
set(PLAYGROUND_HTML ${PROJECT_SOURCE_DIR}/build/web/playground.html CACHE FILEPATH
  "playground.html, the playground in one file, for the .tar.gz and .zip packages (cmake --workflow --preset web writes it)")
if(EXISTS ${PLAYGROUND_HTML})
  install(FILES ${PLAYGROUND_HTML} DESTINATION . COMPONENT playground EXCLUDE_FROM_ALL)
else()
  message(STATUS "No ${PLAYGROUND_HTML}: the .tar.gz and .zip packages leave out playground.html (cmake --workflow --preset web writes it)")
  install(CODE "message(STATUS \"playground.html left out\")" COMPONENT playground EXCLUDE_FROM_ALL)
endif()
configure_file(${packaging_dir}/cpack-config.cmake ${packaging_build_dir}/cpack-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${packaging_build_dir}/cpack-config.cmake)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Seed 7f9c484f maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small console programs on arrays, files and strings")
# One line a program, with its manual page's summary (cmake/Programs.cmake).
set(CPACK_PACKAGE_DESCRIPTION "")
foreach(program IN LISTS PROJECT_PROGRAMS)
  set(line "${program}: ${PROGRAM_SUMMARY_${program}}.")
  string(LENGTH "${line}" length)
  if(length GREATER 79)
    message(FATAL_ERROR "the package description's line for ${program} is ${length} characters, more than 79: "
      "shorten its summary in cmake/Programs.cmake")
  endif()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "${line}\n")
endforeach()
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

set(CPACK_DEBIAN_PACKAGE_NAME ${package_name})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # array-string-demos_1.0.0_amd64.deb
# The project has no mailbox. Debian requires a contact of the form
# "Name <address>"; the address is in .invalid, a top-level domain reserved
# never to exist (RFC 2606), so that nobody mistakes it for a real one. The
# user's README says so too.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Seed 7f9c484f maintainers <no-mailbox@seed-7f9c484f.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The programs link libstdc++ and libc dynamically: dpkg-shlibdeps (dpkg-dev)
# writes the Depends line from what they actually need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()

include(CPack)
