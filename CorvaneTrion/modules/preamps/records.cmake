# The Tolvik amplifiers' state records and their defaults writers.
qvx_sources(tolvikHexanPreset.cpp tolvikFernholdPreset.cpp tolvikRostanPreset.cpp tolvikJorxPreset.cpp)
