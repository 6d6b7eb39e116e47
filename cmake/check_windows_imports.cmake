# Fails unless the program PROGRAM imports from no DLL but those in ALLOWED
# (compared without regard to case: DLLs that come with Windows), and exports
# no names: a program that needs nothing installed beside it.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${PROGRAM}")
endif()

string(REGEX MATCHALL "\tDLL Name: [^\n]+" lines "${dump}")
set(imported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\tDLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  list(APPEND imported "${dll}")
endforeach()
if(NOT imported)
  message(FATAL_ERROR "${PROGRAM}: no import table found in the output of ${OBJDUMP} -p")
endif()

string(TOLOWER "${ALLOWED}" allowed)
set(foreign ${imported})
list(REMOVE_ITEM foreign ${allowed})
if(foreign)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that do not come with Windows: ${foreign}")
endif()

if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table")
  message(FATAL_ERROR "${PROGRAM} exports names; a program should export none")
endif()

list(JOIN imported ", " names)
message(STATUS "${PROGRAM} imports only system DLLs: ${names}")
