# Modulation and ambience blocks: vibrato, reverb channel, phaser, tremolo.
qvx_sources(
  qvxcOnsetDetector.cpp
  qvxcVibrato.cpp
  qvxcReverbchannel.cpp
  qvxcPhaser.cpp
  qvxcTremolo.cpp
)
