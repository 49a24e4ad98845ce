#pragma once
// Half-rate stage of the FFT convolver: downsample() band-limits a block with
// a half-band filter and halves its number of samples; upsample() low-passes
// the convolved half-rate values, repeats each twice and smooths the result
// with a second half-band filter. Blocks of any length join without a gap:
// downsample may hold one input sample back until its partner arrives, and
// upsample may owe the next call the second copy of its last value.
//
// Per channel (0 or 1) and per call, upsample must receive the i and count of
// the downsample call before it.

#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/resampling/qvxcHalfbandPair.h"

template <typename T, int Q>
class qvxQuickDoubleHalf
{
public:
  qvxQuickDoubleHalf();
  virtual ~qvxQuickDoubleHalf() {}
  qvxQuickDoubleHalf(const qvxQuickDoubleHalf&) = delete;
  qvxQuickDoubleHalf& operator=(const qvxQuickDoubleHalf&) = delete;

  // Reads count samples and writes i half-rate values to samples[0 .. i); returns i.
  int downsample(T* samples, int count, int channel);
  // Reads i half-rate values from samples[0 .. i) and writes count samples back.
  void upsample(T* samples, int i, int count, int channel);
  // Both channels at once, with the results of the calls above for channel
  // 0 on s0 and channel 1 on s1. Only while both hold (or owe) a sample
  // alike, as they do when they have been called alike (inStep): then both
  // make the same i, which downsample returns.
  bool inStep() const { return m_pendingFlag[0] == m_pendingFlag[1] && m_owedFlag[0] == m_owedFlag[1]; }
  int downsample(T* s0, T* s1, int count);
  void upsample(T* s0, T* s1, int i, int count);
  // Forgets the sound in the filters and the held samples; which sample is
  // held or owed stays, so the stage keeps its timing.
  void clearHistory();
  // Channel `to` takes channel `from`'s filters, held sample and timing.
  void copyChannel(int from, int to);

  // m_filter over the i half-rate values of a channel, in place; over both
  // channels' values side by side, with the same results.
  void lowPass(T* values, int i, int channel);
  void lowPass(T* v0, T* v1, int i);

  // Half-band steps: out[n] = (A(x[n]) + B(x[n-1])) / 2, both branches on every sample.
  qvxcHalfbandPair<T> m_upPair;     // smooths the repeated samples in upsample
  qvxcHalfbandPair<T> m_downPair;   // band-limits the input in downsample
  qvxcGenfilter<T, Q> m_filter;     // second-order low-pass on the half-rate values before repetition;
                                    // designed once for 44100 Hz, whatever rate the engine runs at
  T m_pending[2];                   // input sample held back until its partner arrives
  T m_last[2];                      // last half-rate value of the previous upsample
  bool m_pendingFlag[2];            // m_pending holds a sample
  bool m_owedFlag[2];               // the next upsample owes one more copy of m_last
};

extern template class qvxQuickDoubleHalf<float, 0>;
extern template class qvxQuickDoubleHalf<double, 1>;
