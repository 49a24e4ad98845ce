#pragma once
// Interface of the FFT convolvers. Modules hold their convolver only through
// it: created by createFFTConvolver, deleted through the virtual destructor.
// Modules read m_order (to decide whether the convolver can be reused) and
// write m_enabled (the per-sample path's on switch) directly.

#include "dsp/convolver/qvxcFFTConvolverParams.h"

#include <wx/string.h>

#include <cstdint>

template <typename T, int Q>
class Xi_fftconv
{
public:
  virtual ~Xi_fftconv() {}
  // Audio thread: convolves `channels` (1 or 2) blocks of `frames` samples in
  // place and mixes wet (N samples late) and dry.
  virtual void process(T** buffers, int frames, int channels) = 0;
  // Audio thread: one sample of one channel; wet signal only, 3N/2 samples late;
  // 0 while m_enabled is false.
  virtual T processSample(T x, int channel, int channels) = 0;
  // Prepare step (engine lock held, processing skipped): takes the settings
  // record and loads the impulse it names from `folder`; may allocate.
  virtual void loadImpulse(float sampleRate, const qvxcFFTConvolverParams* params, const wxString& folder) = 0;
  // Wet gain 0.1 x amount, dry gain 1 - 0.1 x amount; not clamped.
  virtual void setMix(float amount) = 0;
  // Silences the signal history and returns to where a load leaves the
  // convolver (a group starts; the channel count switches again); both paths
  // keep their latency.
  virtual void reset() = 0;
  // Prepare step, before loadImpulse: process() will be sent blocks of up to
  // frames (at the rate it runs at). The convolver may then convolve in
  // longer blocks where the calls line up with them; its latency stays.
  // Owners of processSample alone do not call it: without it the convolver
  // takes blocks that processSample's groups line up with.
  virtual void expectBlocks(int frames) = 0;
  // Prepare step, before loadImpulse: head blocks no longer than blocks of
  // frames take (1: N), whatever the blocks expected; the room for those
  // stays. Until called, no limit.
  virtual void limitHeadBlocks(int frames) = 0;
  // The block path's head block since the last load (at the rate the
  // convolution runs at).
  virtual int headBlock() const = 0;
  // Calls of `frames` run whole head blocks: none ends inside one.
  virtual bool servesCallsOf(int frames) const = 0;
  // Samples a convolver must be fed before its output no longer depends on
  // anything it held before them (its impulse, its lateness and a head block).
  virtual int64_t settleSamples() const = 0;

  // Prepare step: the last loadImpulse could not get the memory for its
  // impulse (the convolver then holds a silent one or the one before). The
  // owner's prepare fails on it, so that what it prepares for is refused
  // whole rather than played dry.
  virtual bool lackedMemory() const { return false; }

  int32_t m_order;   // log2 N, 7 to 14; fixed for the object's life
  bool m_enabled;    // processSample runs only while true; written by the owner
};

// Creates a convolver of N = 2^order for the caller's sample type: order 8 to
// 14 as asked, every other value N = 128. The caller owns the result.
template <typename T, int Q>
Xi_fftconv<T, Q>* createFFTConvolver(int order);

extern template Xi_fftconv<float, 0>* createFFTConvolver<float, 0>(int order);
extern template Xi_fftconv<double, 1>* createFFTConvolver<double, 1>(int order);
