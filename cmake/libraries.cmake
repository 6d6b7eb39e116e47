# libtidewren: the shared library with the C interface (only sAPI_ symbols
# exported), and tidewren_internal: the same objects as a static library for
# the tests and the tools that use the link's internals.
set(TIDEWREN_OBJECT_LIBS tidewren_link_obj)
if(TARGET tidewren_divedata_obj)
  list(APPEND TIDEWREN_OBJECT_LIBS tidewren_divedata_obj)
endif()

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

add_library(tidewren_internal STATIC ${TIDEWREN_OBJECTS})
target_include_directories(tidewren_internal PUBLIC
  ${PROJECT_SOURCE_DIR}/link/include
  ${PROJECT_SOURCE_DIR}/link
  ${PROJECT_SOURCE_DIR})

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
configure_file(${PROJECT_SOURCE_DIR}/cmake/tidewren.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/tidewren.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tidewren.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
