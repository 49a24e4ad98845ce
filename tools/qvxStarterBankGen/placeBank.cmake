# cmake -DBANK=<made bank> -DDESTINATION=<data folder>/banks/0.bank -P placeBank.cmake
# Copies the bank to DESTINATION unless a file is there: a bank 0 the user
# already has is theirs and stays byte for byte. The copy is written beside
# the destination and renamed without replacing, so a bank that appears
# meanwhile survives too.
if(NOT DEFINED BANK OR NOT DEFINED DESTINATION)
  message(FATAL_ERROR "placeBank.cmake needs BANK and DESTINATION")
endif()
if(EXISTS "${DESTINATION}" OR IS_SYMLINK "${DESTINATION}")
  message(STATUS "Keeping the bank at ${DESTINATION}")
  return()
endif()
get_filename_component(folder "${DESTINATION}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${BANK}" "${DESTINATION}.part")
file(RENAME "${DESTINATION}.part" "${DESTINATION}" NO_REPLACE RESULT placed)
# CMake may make the new name a second link to the copy: the copy's own name goes.
file(REMOVE "${DESTINATION}.part")
if(NOT placed STREQUAL "0")
  message(STATUS "Keeping the bank at ${DESTINATION}")
else()
  message(STATUS "Placed the starter bank at ${DESTINATION}")
endif()
