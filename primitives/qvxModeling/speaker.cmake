# The loudspeaker's distortion stage.
qvx_sources(speaker_dist.cpp)
