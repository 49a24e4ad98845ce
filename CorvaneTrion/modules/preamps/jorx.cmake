# The Jorx preamp (the whole three-channel amplifier circuit).
qvx_sources(product pre_tolvikJorx.cpp)
