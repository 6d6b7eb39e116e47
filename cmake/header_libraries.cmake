# The header-only libraries of the programs around the library, as two
# targets: tidewren_json (nlohmann-json: tidewren-cli's JSON) and
# tidewren_arguments (CLI11: the command lines of tidewren-cli and
# tidewren-sim). A cross build (Windows, with mingw-w64) takes their headers
# from the build machine through a folder that holds only their own folders:
# /usr/include itself would put the build machine's C library ahead of the
# target's.
add_library(tidewren_json INTERFACE)
add_library(tidewren_arguments INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(header_libraries ${CMAKE_BINARY_DIR}/header_libraries)
  file(MAKE_DIRECTORY ${header_libraries})
  foreach(header nlohmann/json.hpp CLI/CLI.hpp)
    get_filename_component(folder ${header} DIRECTORY)
    find_path(TIDEWREN_${folder}_INCLUDE_DIR ${header} NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(CREATE_LINK ${TIDEWREN_${folder}_INCLUDE_DIR}/${folder} ${header_libraries}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(tidewren_json SYSTEM INTERFACE ${header_libraries})
  target_include_directories(tidewren_arguments SYSTEM INTERFACE ${header_libraries})
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  target_link_libraries(tidewren_json INTERFACE nlohmann_json::nlohmann_json)
  target_link_libraries(tidewren_arguments INTERFACE CLI11::CLI11)
endif()
