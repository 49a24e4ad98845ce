# The Fernhold preamp.
qvx_sources(product pre_tolvikFernhold.cpp)
