# The Debian package: `cpack -G DEB` in a build directory makes
# tidewren_<version>_<arch>.deb with the window, tidewren-cli, tidewren-sim,
# the shared library with its header, CMake package and pkg-config file, and
# whatever else the install rules hold. Everything installs under /usr.
#
# Build it from a build configured with -DCMAKE_INSTALL_PREFIX=/usr: the
# library directory is chosen when configuring, and only for /usr is it the
# multiarch one (lib/<arch>). A build configured otherwise still makes a
# working package, with the library in /usr/lib.
#
# The package's dependencies are found by dpkg-shlibdeps (package dpkg-dev)
# from the programs and the library; CPack also needs the program `file`.

set(TIDEWREN_PACKAGE_MAINTAINER "Tidewren developers <maintainers@tidewren.example>"
  CACHE STRING "Maintainer field of the Debian package: Name <address>")
set(TIDEWREN_PACKAGE_HOMEPAGE "" CACHE STRING "Homepage field of the Debian package (none when empty)")

# /usr/share/doc/tidewren/copyright in Debian's machine-readable format, made
# from LICENSE: its copyright line, and its text as the license's full text.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_holder "")
set(license_text "")
set(in_text OFF)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(license_holder "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(in_text ON)
  endif()
  if(in_text)
    if(line STREQUAL "")
      string(APPEND license_text " .\n")
    else()
      string(APPEND license_text " ${line}\n")
    endif()
  endif()
endforeach()
if(license_holder STREQUAL "" OR license_text STREQUAL "")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line or no permission text")
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tidewren

Files: *
Copyright: @license_holder@
License: Expat
@license_text@" @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tidewren)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidewren)
set(CPACK_PACKAGE_VENDOR "Tidewren developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "change the model code of Vyper-family dive computers")
set(CPACK_PACKAGE_DESCRIPTION
"Tidewren talks to dive computers of the Vyper family through their serial
interface cable. Its main job is to rewrite the model code the dive computer
keeps at memory address 0x24 (Vyper or Gekko), from a small window.

The package also holds tidewren-cli, a command-line tool that makes the same
change, reads and writes the computer's memory and downloads its logged dives
as JSON; tidewren-sim, an emulated dive computer with its cable on a
pseudo-terminal, for trying both without hardware; and libtidewren, the
device link as a C library with its header, CMake package and pkg-config
file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# Install into the staging directory through DESTDIR with the real prefix, so
# that what is decided from the prefix at install time (run paths, the
# pkg-config file's directories) sees /usr and not the staging directory.
# (CPACK_INSTALL_PREFIX is the prefix CPack installs to in that mode; it
# would otherwise be the build's own.)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME tidewren)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIDEWREN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT TIDEWREN_PACKAGE_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TIDEWREN_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps looks for the programs' own library in the staged package
# (it runs in the staging directory).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ".${CMAKE_INSTALL_LIBDIR}")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ".${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
endif()
# What no program names as a library it links: the window draws its icon from
# an SVG file through Qt's image format plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
if(TARGET tidewren_app)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
endif()

# A source package holds the sources only.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/fuzz-corpus/")

include(CPack)
