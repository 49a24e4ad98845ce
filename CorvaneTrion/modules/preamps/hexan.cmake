# The Hexan preamp (the whole amplifier circuit).
qvx_sources(pre_tolvikHexan.cpp)
