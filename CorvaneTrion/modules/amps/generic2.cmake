# The second group of generic-series complete amplifiers, on the same frame.
qvx_sources(amp_06.cpp amp_07.cpp amp_08.cpp amp_09.cpp)
