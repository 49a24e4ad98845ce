# Circuit components: tone stacks, power supply, output transformer, presence
# and resonance, signal input and output, signal splitter, tapers.
qvx_sources(
  qvxcConvolverOrder.cpp
  qvxcPowerSupply.cpp
  qvxcPresence.cpp
  qvxcSignalIO.cpp
  qvxcSignalSplit.cpp
  qvxcTaper.cpp
  qvxcTonestack.cpp
  qvxcTonestackModels.cpp
  qvxcTonestackParams.cpp
  qvxcTransformer.cpp
)
