# Circuit components: tone stacks, power supply, output transformer, presence
# and resonance, signal input and output, signal splitter, tapers.
qvx_sources(dsp
  qvxcConvolverOrder.cpp
  qvxcPresence.cpp
  qvxcTaper.cpp
  qvxcTonestack.cpp
  qvxcTonestackModels.cpp
  qvxcTonestackParams.cpp
)
