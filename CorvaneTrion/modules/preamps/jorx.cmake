# The Jorx preamp (the whole three-channel amplifier circuit).
qvx_sources(pre_tolvikJorx.cpp)
