# The Hexan preamp (the whole amplifier circuit).
qvx_sources(product pre_tolvikHexan.cpp)
