# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
# Without dpkg-shlibdeps, CPack's DEB generator only warns and writes a
# package that depends on nothing, which installs and then cannot start:
# stop instead, naming the Debian package that brings the tool.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  # Only PATH: the tool is looked for where a shell would find it.
  find_program(brivane_dpkg_shlibdeps dpkg-shlibdeps NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  if(NOT brivane_dpkg_shlibdeps)
    message(FATAL_ERROR
            "dpkg-shlibdeps is not on PATH, so the package's dependencies cannot be found; "
            "install the Debian package dpkg-dev (apt-get install dpkg-dev) and run cpack again")
  endif()
endif()
