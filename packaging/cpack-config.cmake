# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): the archives
# (.tar.gz, .zip) take the component "playground" as well, playground.html
# at their top; the .deb takes the default install alone.
if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;ALL;/"
    "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;playground;/")
endif()
