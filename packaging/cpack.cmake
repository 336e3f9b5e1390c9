# The Debian package: bash scripts/package builds it in build-package/.
if(NOT TARVELO_SANITIZE STREQUAL "")
  # A sanitizer build must never end up in a package.
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARVELO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frequency responses and signal generation with a USB instrument")
# Wrapped by hand: CPack copies the lines as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tarvelo is the desktop program for a small USB instrument (16c0:05df)"
  "that holds a programmable signal generator and four analogue inputs."
  "It sweeps the generator between two frequencies and draws the four"
  "response curves live, or sets the generator's frequency from a"
  "calculator keypad."
  ""
  "A udev rule gives the user logged in at the seat access to the"
  "instrument. The Tarvelo demo menu entry (tarvelo-demo) runs the program"
  "against a simulator of the instrument.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVELO_MAINTAINER}")
# dpkg-shlibdeps finds what the program and the simulator link; hidapi is
# loaded at run time, out of its sight.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libhidapi-hidraw0)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
