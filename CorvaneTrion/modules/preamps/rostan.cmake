# The Rostan preamp.
qvx_sources(pre_tolvikRostan.cpp)
