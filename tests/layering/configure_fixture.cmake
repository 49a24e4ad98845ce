# Run as cmake -P with FIXTURE (the fixture's folder), WORK (a scratch
# folder), QVX_CMAKE_DIR and GENERATOR. Lays the fixture out as a tree of
# two folders and configures it twice: as it stands it configures and
# writes its declarations; with low using high, which ranks above it, the
# configuration stops and names both.
foreach(v FIXTURE WORK QVX_CMAKE_DIR GENERATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "configure_fixture.cmake needs -D${v}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/low ${WORK}/src/high)
configure_file(${FIXTURE}/top.cmake ${WORK}/src/CMakeLists.txt COPYONLY)
configure_file(${FIXTURE}/low.cmake ${WORK}/src/low/CMakeLists.txt COPYONLY)
configure_file(${FIXTURE}/high.cmake ${WORK}/src/high/CMakeLists.txt COPYONLY)

function(configure_tree name rc_out text_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/${name} -G ${GENERATOR}
                          -DQVX_CMAKE_DIR=${QVX_CMAKE_DIR} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${rc_out} ${rc} PARENT_SCOPE)
  set(${text_out} "${text}" PARENT_SCOPE)
endfunction()

configure_tree(downward rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixture as it stands does not configure: ${text}")
endif()
file(READ ${WORK}/downward/qvx_folders.txt declarations)
if(NOT declarations STREQUAL "low||\nhigh|low|\n")
  message(FATAL_ERROR "unexpected declarations: ${declarations}")
endif()

configure_tree(upward rc text -DLOW_USES_HIGH=ON)
set(expected "low uses high, which does not rank below it (rank 0 against 1)")
if(rc EQUAL 0)
  message(FATAL_ERROR "an upward use configured")
endif()
string(FIND "${text}" "${expected}" at)
if(at LESS 0)
  message(FATAL_ERROR "an upward use stopped the configuration without \"${expected}\": ${text}")
endif()
if(EXISTS ${WORK}/upward/build.ninja OR EXISTS ${WORK}/upward/Makefile)
  message(FATAL_ERROR "an upward use left a build behind")
endif()
