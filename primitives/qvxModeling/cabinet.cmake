# The modelled speaker cabinet: speaker-model files and band filters, the box
# with its reflections and resonances, and the microphones in front of it.
qvx_sources(cabinetBox.cpp miking.cpp speaker_model.cpp)
