# libtidewren.dll: its version resource, the names it exports and a check of
# them after every link. Included from cmake/libraries.cmake on Windows.
include(${CMAKE_CURRENT_LIST_DIR}/version_data.cmake)
configure_file(${PROJECT_SOURCE_DIR}/link/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tidewren_version.rc @ONLY)
target_sources(tidewren PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tidewren_version.rc)

# 32-bit: stdcall functions are exported decorated (sAPI_Error@0). Programs
# look them up by their plain names, so both are exported; the import
# library keeps the decorated ones that the header's declarations link to.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_link_options(tidewren PRIVATE -Wl,--add-stdcall-alias)
  set(TIDEWREN_DECORATED_EXPORTS ON)
else()
  set(TIDEWREN_DECORATED_EXPORTS OFF)
endif()

# Every function of the header, by its plain name (and decorated on 32-bit),
# and nothing else: checked after each link, so that also the 32-bit DLL,
# which cannot run here, is known to export what programs look up.
find_program(TIDEWREN_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump)
if(TIDEWREN_OBJDUMP)
  add_custom_command(TARGET tidewren POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${TIDEWREN_OBJDUMP} -DLIBRARY=$<TARGET_FILE:tidewren>
            -DHEADER=${PROJECT_SOURCE_DIR}/link/include/tidewren/sapi.h
            -DDECORATED=${TIDEWREN_DECORATED_EXPORTS}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake
    VERBATIM)
endif()
