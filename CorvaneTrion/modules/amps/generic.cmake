# The generic-series complete amplifiers, on their shared frame.
qvx_sources(amp_01.cpp amp_03.cpp amp_04.cpp amp_05.cpp amp_10.cpp)
