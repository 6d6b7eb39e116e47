# Shared part of the mingw-w64 toolchain files: TIDEWREN_MINGW_TRIPLET names
# the target (x86_64-w64-mingw32 or i686-w64-mingw32). The posix thread model
# gives std::thread and std::mutex; libgcc, libstdc++ and winpthread are
# linked statically, so the DLL and the programs import only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)

set(CMAKE_C_COMPILER ${TIDEWREN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIDEWREN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIDEWREN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIDEWREN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static")
endforeach()
