# setter_prints: one line of fingerprints for every value every kind's
# setters take (answer, reading, record, a short render), to diff before and
# after a change meant to leave them alone. A program of its own; run it from
# build/bin.
add_executable(setter_prints ${CMAKE_CURRENT_LIST_DIR}/setter_prints.cpp)
qvx_target_defaults(setter_prints)
target_link_libraries(setter_prints PRIVATE qvx_product)
add_dependencies(setter_prints qvx_data)
