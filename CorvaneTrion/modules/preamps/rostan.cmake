# The Rostan preamp.
qvx_sources(product pre_tolvikRostan.cpp)
