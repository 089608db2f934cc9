# Fails unless the library's dynamic symbol table defines exactly the C interface.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  # Lines are "address type name"; the version node is type A.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ ]+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND found "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(SORT found)
set(expected BEToIRPixelFormat IR_AllocateTransientMemoryBlock IR_Convert
    IR_FreeTransientMemoryBlock IR_TestCapInstructionSet IR_TestFailTransientAllocation
    IR_TestForcePlainPath IR_TestInstructionSetCap IR_TestPlainPathForced
    IR_TestTransientBlocksHeld IR_TestTransientBlocksKept SDKToBEPixelFormat)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${found}\nexpected exactly:\n  ${expected}")
endif()
message(STATUS "exports: ${found}")

# Nor does it read the environment: the plain path is a switch of its C interface.
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imports)
if(imports MATCHES "[ \n](secure_)?getenv")
  message(FATAL_ERROR "${LIBRARY} imports getenv:\n${imports}")
endif()
