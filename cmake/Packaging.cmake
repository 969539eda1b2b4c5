# Packages, made by cpack through the package presets: a .tar.gz and a .deb of
# a Linux build, a .zip of the 32-bit Windows build. Each holds the three
# programs in bin/, the README and the LICENSE.
include(GNUInstallDirs)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Beside bin/, at the top of the unpacked folder, where Windows users look.
  set(doc_destination .)
else()
  set(doc_destination ${CMAKE_INSTALL_DOCDIR})  # share/doc/array_string_demos
endif()
install(FILES README.md LICENSE DESTINATION ${doc_destination})

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Seed 7f9c484f maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three console programs: arrays, odd/even files, strings")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "array_demo prints, searches and bubble-sorts fixed arrays of integers;\n"
  "oddeven_split writes the integers of input.txt to odd.dat or even.dat\n"
  "by their lowest bit; string_demo shows basic string operations and reads\n"
  "a typed line into a ten-byte buffer.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

# Debian package names allow no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME array-string-demos)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # array-string-demos_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Seed 7f9c484f maintainers")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The programs link libstdc++ and libc dynamically: dpkg-shlibdeps (dpkg-dev)
# writes the Depends line from what they actually need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()

include(CPack)
