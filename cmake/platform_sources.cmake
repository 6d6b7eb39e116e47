# One file per platform: tidewren_platform_sources(TARGET STEM...) adds
# STEM_win32.cpp on Windows and STEM_posix.cpp elsewhere, for each STEM
# (relative to the calling folder).
function(tidewren_platform_sources target)
  if(WIN32)
    set(platform _win32)
  else()
    set(platform _posix)
  endif()
  foreach(stem IN LISTS ARGN)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${stem}${platform}.cpp)
  endforeach()
endfunction()
