# libtidewren: the shared library with the C interface (only sAPI_ symbols
# exported), tidewren_internal: the same objects as a static library for the
# tests and the tools that use the link's internals, and
# tidewren_serial_simulated, the tests' serial line.
set(TIDEWREN_OBJECT_LIBS tidewren_link_obj tidewren_divedata_obj)

set(TIDEWREN_OBJECTS "")
foreach(objlib ${TIDEWREN_OBJECT_LIBS})
  list(APPEND TIDEWREN_OBJECTS $<TARGET_OBJECTS:${objlib}>)
endforeach()

add_library(tidewren SHARED ${TIDEWREN_OBJECTS})
target_include_directories(tidewren PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/link/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(tidewren PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION 1
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
if(NOT WIN32 AND NOT APPLE)
  # Keep the C++ runtime's and the link's internal symbols out of the export table.
  target_link_options(tidewren PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
  set_target_properties(tidewren PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
endif()
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_dll.cmake)  # version resource, exported names
endif()

add_library(tidewren_internal STATIC ${TIDEWREN_OBJECTS})
target_include_directories(tidewren_internal PUBLIC
  ${PROJECT_SOURCE_DIR}/link/include
  ${PROJECT_SOURCE_DIR})

# The simulated serial backend: a serial line in virtual time with the
# emulated dive computer behind it, for the tests, the fuzz targets and the
# benchmark's floor. A library of its own, so that the shipped library never
# holds this test double.
add_library(tidewren_serial_simulated STATIC ${PROJECT_SOURCE_DIR}/link/serial/simulated_backend.cpp)
target_compile_definitions(tidewren_serial_simulated PRIVATE TIDEWREN_LINK_BUILD)
target_link_libraries(tidewren_serial_simulated PUBLIC tidewren_internal)

install(TARGETS tidewren EXPORT TidewrenTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/link/include/tidewren/sapi.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tidewren)
install(EXPORT TidewrenTargets NAMESPACE Tidewren::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewren)
include(CMakePackageConfigHelpers)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfig.cmake.in
  "@PACKAGE_INIT@\ninclude(\"\${CMAKE_CURRENT_LIST_DIR}/TidewrenTargets.cmake\")\n")
configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewren)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/TidewrenConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tidewren)

# The pkg-config file is written when it is installed, with the absolute
# directories of the prefix installed to: the one configured, the one given to
# `cmake --install --prefix`, or the Debian packages' /usr. Absolute paths let pkg-config
# leave out the compiler's own directories (-I/usr/include,
# -L/usr/lib/<arch>) and prepend PKG_CONFIG_SYSROOT_DIR for a staged tree,
# which a path relative to the file itself allows neither of. On Windows,
# where the zip is unpacked and the installer installs anywhere, the prefix is
# the one relative to the file (${pcfiledir}), and the staging folder of the
# packages never gets into it.
set(tidewren_pc_relocatable OFF)
if(WIN32)
  set(tidewren_pc_relocatable ON)
endif()
install(CODE "set(_tidewren_pc_template \"${PROJECT_SOURCE_DIR}/cmake/tidewren.pc.in\")
set(_tidewren_pc_work \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig\")
set(_tidewren_libdir \"${CMAKE_INSTALL_LIBDIR}\")
set(_tidewren_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
set(_tidewren_pc_relocatable ${tidewren_pc_relocatable})
set(PROJECT_VERSION \"${PROJECT_VERSION}\")")
install(CODE [[
  string(REGEX REPLACE "(.)/+$" "\\1" TIDEWREN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  if(_tidewren_pc_relocatable AND NOT IS_ABSOLUTE "${_tidewren_libdir}")
    file(RELATIVE_PATH _tidewren_pc_up "/prefix/${_tidewren_libdir}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/+$" "" _tidewren_pc_up "${_tidewren_pc_up}")
    set(TIDEWREN_PC_PREFIX "\${pcfiledir}/${_tidewren_pc_up}")
  endif()
  foreach(kind libdir includedir)
    if(IS_ABSOLUTE "${_tidewren_${kind}}")
      set(_tidewren_${kind}_full "${_tidewren_${kind}}")
      set(_tidewren_pc_${kind} "${_tidewren_${kind}}")
    else()
      set(_tidewren_${kind}_full "${CMAKE_INSTALL_PREFIX}/${_tidewren_${kind}}")
      set(_tidewren_pc_${kind} "\${prefix}/${_tidewren_${kind}}")
    endif()
  endforeach()
  set(TIDEWREN_PC_LIBDIR "${_tidewren_pc_libdir}")
  set(TIDEWREN_PC_INCLUDEDIR "${_tidewren_pc_includedir}")
  # One file per prefix, so that installs to different prefixes never share it.
  string(MD5 _tidewren_pc_key "${CMAKE_INSTALL_PREFIX}")
  file(READ "${_tidewren_pc_template}" _tidewren_pc_text)
  file(CONFIGURE OUTPUT "${_tidewren_pc_work}/${_tidewren_pc_key}/tidewren.pc"
    CONTENT "${_tidewren_pc_text}" @ONLY)
  file(INSTALL DESTINATION "${_tidewren_libdir_full}/pkgconfig" TYPE FILE
    FILES "${_tidewren_pc_work}/${_tidewren_pc_key}/tidewren.pc")
]])

# The directories the dynamic linker and the compiler search by themselves:
# a program installed next to its library in one of them needs no run path.
set(TIDEWREN_SYSTEM_LIBRARY_DIRS "")
foreach(dir IN LISTS CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES
    CMAKE_C_IMPLICIT_LINK_DIRECTORIES CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  cmake_path(SET dir NORMALIZE "${dir}")
  string(REGEX REPLACE "(.)/+$" "\\1" dir "${dir}")
  list(APPEND TIDEWREN_SYSTEM_LIBRARY_DIRS "${dir}")
endforeach()
list(REMOVE_DUPLICATES TIDEWREN_SYSTEM_LIBRARY_DIRS)

# Installs one of the programs that use libtidewren into the bin directory.
# Installed under a prefix whose library directory the dynamic linker does not
# search by itself (/usr/local, /opt/tidewren, a home directory) the program
# finds the library through the run path $ORIGIN/<bin to lib>, which moves
# with the prefix. Installed where it does search (/usr, as in the Debian
# package), the program gets no run path: none is needed there, and Debian's
# rules want none. The choice is made when installing, because only then is
# the prefix known for certain (`cmake --install --prefix`, debhelper's install).
# A second call for the same target does nothing (the Windows packages make
# sure of the window with one: cmake/windows_packages.cmake).
function(tidewren_install_program target)
  get_target_property(installed ${target} TIDEWREN_INSTALLED)
  if(installed)
    return()
  endif()
  set_target_properties(${target} PROPERTIES TIDEWREN_INSTALLED ON)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32 OR APPLE)
    return()
  endif()
  file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(CODE "set(_tidewren_program \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
set(_tidewren_libdir \"${CMAKE_INSTALL_LIBDIR}\")
set(_tidewren_system_library_dirs \"${TIDEWREN_SYSTEM_LIBRARY_DIRS}\")")
  install(CODE [[
    if(NOT IS_ABSOLUTE "${_tidewren_libdir}")
      set(_tidewren_libdir "${CMAKE_INSTALL_PREFIX}/${_tidewren_libdir}")
    endif()
    if(NOT IS_ABSOLUTE "${_tidewren_program}")
      set(_tidewren_program "${CMAKE_INSTALL_PREFIX}/${_tidewren_program}")
    endif()
    cmake_path(SET _tidewren_libdir NORMALIZE "${_tidewren_libdir}")
    string(REGEX REPLACE "(.)/+$" "\\1" _tidewren_libdir "${_tidewren_libdir}")
    list(FIND _tidewren_system_library_dirs "${_tidewren_libdir}" _tidewren_found)
    if(_tidewren_found GREATER -1)
      message(STATUS "No run path (${_tidewren_libdir} is searched by default): $ENV{DESTDIR}${_tidewren_program}")
      file(RPATH_REMOVE FILE "$ENV{DESTDIR}${_tidewren_program}")
    endif()
  ]])
endfunction()
