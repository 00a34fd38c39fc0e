# `cpack -G DEB` in the build directory makes brivane_<version>_<arch>.deb.
# Its Depends line is what dpkg-shlibdeps finds in the libraries the binary
# is really linked with, so it follows the build instead of a hand-kept list.
set(BRIVANE_MAINTAINER "Brivane maintainers <maintainers@users.noreply.c-seed-826ac783.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME brivane)
set(CPACK_PACKAGE_VENDOR "The Brivane authors")
set(CPACK_PACKAGE_CONTACT "${BRIVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small photo editor for the desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Brivane holds one image at a time, shows it zoomed in a scrollable view and
changes it with whole-image operations: brightness, contrast, a shift per
colour channel, black-and-white and sepia, mirroring, quarter turns and
resizing, each previewed before it is applied. It reads BMP, JPEG, PNG, TGA,
TIFF and JPEG 2000 codestreams and writes BMP, JPEG and PNG. The GTK 2
interface speaks English, French and German.")

# The licence goes where Debian keeps every package's copyright file.
install(FILES ${CMAKE_SOURCE_DIR}/COPYING DESTINATION share/doc/brivane RENAME copyright)

include(CPack)
