# program_hole_bench: the hole a program change (host, worker, chunk, MIDI)
# and a module insert leave in the sound, in ms until the new rack is within
# 1 dB of its level and ms more than 20 dB under it. A program of its own
# (not a Google Benchmark); run it from build/bin.
add_executable(program_hole_bench ${CMAKE_CURRENT_LIST_DIR}/program_hole_bench.cpp)
qvx_target_defaults(program_hole_bench)
target_link_libraries(program_hole_bench PRIVATE qvx_product)
