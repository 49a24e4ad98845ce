# The Tolvik complete amplifiers, on the circuits of their preamp and power modules.
qvx_sources(amp_tolvikHexan.cpp amp_tolvikJorx.cpp amp_tolvikRostan.cpp amp_tolvikFernhold.cpp amp_tolvikHexanplus.cpp
  tolvikHexanplusPreset.cpp amp_tolvikTierce.cpp tolvikTiercePreset.cpp)
