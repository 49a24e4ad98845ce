# cmake -DBANK=<made bank> -DDESTINATION=<data folder>/banks/0.bank -DSTAMP=<file> -P placeBank.cmake
# Makes DESTINATION the starter bank. Bank 0 is a factory bank the program
# never writes, but a data folder from before may hold a bank 0 of the
# player's own: one with programs that is neither this starter bank nor the
# one placed last time (its hash is kept in STAMP, outside the data folder,
# which holds only what the program reads) moves to the first free
# id, with a line saying where. An empty bank 0 (a header alone, as a first
# start once wrote it) holds nothing and is replaced. Copies are written
# beside their destination and renamed, so no reader sees half a bank.
if(NOT DEFINED BANK OR NOT DEFINED DESTINATION OR NOT DEFINED STAMP)
  message(FATAL_ERROR "placeBank.cmake needs BANK, DESTINATION and STAMP")
endif()
get_filename_component(folder "${DESTINATION}" DIRECTORY)
set(stamp "${STAMP}")
file(SHA256 "${BANK}" made)

if(EXISTS "${DESTINATION}" OR IS_SYMLINK "${DESTINATION}")
  set(placed_before "")
  if(EXISTS "${stamp}")
    file(STRINGS "${stamp}" placed_before LIMIT_COUNT 1)
  endif()
  if(IS_DIRECTORY "${DESTINATION}")
    message(FATAL_ERROR "The starter bank cannot be placed: ${DESTINATION} is a folder")
  endif()
  file(SHA256 "${DESTINATION}" there)
  if(there STREQUAL made)
    file(WRITE "${stamp}" "${made}\n")
    message(STATUS "Keeping the starter bank at ${DESTINATION}")
    return()
  endif()
  file(SIZE "${DESTINATION}" size)
  if(NOT there STREQUAL placed_before AND size GREATER 1032)
    set(free "")
    foreach(id RANGE 1 255)
      if(NOT EXISTS "${folder}/${id}.bank" AND NOT IS_SYMLINK "${folder}/${id}.bank")
        set(free "${folder}/${id}.bank")
        break()
      endif()
    endforeach()
    if(free STREQUAL "")
      message(WARNING "Bank ${DESTINATION} holds programs of its own and every bank id is taken: "
                      "it is kept, and the starter bank is not placed")
      return()
    endif()
    file(RENAME "${DESTINATION}" "${free}" NO_REPLACE RESULT moved)
    if(NOT moved STREQUAL "0")
      message(WARNING "Bank ${DESTINATION} holds programs of its own and could not move to ${free} (${moved}): "
                      "it is kept, and the starter bank is not placed")
      return()
    endif()
    message(STATUS "Moved the bank at ${DESTINATION}, which holds programs of its own, to ${free}")
  endif()
endif()

file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${BANK}" "${DESTINATION}.part")
file(RENAME "${DESTINATION}.part" "${DESTINATION}" RESULT renamed)
file(REMOVE "${DESTINATION}.part")
if(NOT renamed STREQUAL "0")
  message(FATAL_ERROR "The starter bank could not be placed at ${DESTINATION}: ${renamed}")
endif()
file(WRITE "${stamp}" "${made}\n")
message(STATUS "Placed the starter bank at ${DESTINATION}")
