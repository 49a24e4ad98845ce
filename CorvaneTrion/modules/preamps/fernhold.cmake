# The Fernhold preamp.
qvx_sources(pre_tolvikFernhold.cpp)
