#pragma once
// Zero-latency partitioned convolution of one or two channels, built around
// the block length B its owner runs it in (the host period, or the 64-bit
// engine's block).
//
// The impulse is cut non-uniformly: a head of 2 G1 partitions of B samples,
// then tails of partitions G B for G = G1, 4 G1, 16 G1, ... (each taking the
// stretch from 2 G B on, qvxConvolverTail.h), the last of them at most
// kMaxPartition long (or 2 B when B is longer) and reaching to the end. G1 is
// the one of the cheapest plan: every tail saves products but costs its own
// transforms, so a short impulse keeps a longer head. Transforms are the
// powers of two from 2 B up, so a period of any length is served.
//
// A block of B samples that starts on the block grid is convolved at once in
// the frequency domain: its spectrum meets the head's first partition in the
// same call, so its output holds its own input and nothing is late. A call
// that is shorter or off the grid is served sample by sample: the block's own
// part against the first partition as a direct sum, the part of the earlier
// blocks from one transform made when the block starts. Both ways give the
// same convolution within rounding, and a stream may switch between them at
// any call.
//
// Threads: prepare allocates (the owner's prepare step); clear and process run
// on the audio thread and allocate nothing.

#include <array>
#include <memory>

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxConvolverTail.h"

template <typename T>
class qvxPartitionedConvolver
{
public:
  // Shorter blocks cost more in transforms than they save: shorter periods
  // run inside blocks of this length, sample by sample.
  static constexpr int kMinBlock = 32;
  // Longest block; longer calls are taken in pieces of it.
  static constexpr int kMaxBlock = 8192;
  // Longest tail partition for blocks up to half of it: longer partitions
  // would cost less per sample but weigh too heavily on single periods.
  static constexpr int kMaxPartition = 8192;
  static constexpr int kMaxLevels = 8;

  qvxPartitionedConvolver() = default;
  qvxPartitionedConvolver(const qvxPartitionedConvolver&) = delete;
  qvxPartitionedConvolver& operator=(const qvxPartitionedConvolver&) = delete;

  // Takes length taps of each channel (right may equal left) for calls of
  // period samples (clamped to kMinBlock .. kMaxBlock). Prepare step only.
  void prepare(const T* left, const T* right, int length, int period);
  int block() const { return m_B; }
  // Tails beside the head (0 when the head reaches the impulse's end).
  int levels() const { return m_levelCount; }

  // Forgets all input of both channels.
  void clear();
  // Replaces count samples of channel c (0 or 1) by their convolution.
  void process(T* samples, int count, int c);

private:
  void fullBlock(T* samples, int c);
  void someSamples(T* samples, int count, int c);
  // acc = the sum over head partitions first .. of partition i times the
  // input spectrum `i - shift` blocks old, then back to time in m_time.
  void sumPartitions(int c, int first, int last, int shift);
  // Enters m_padded's block as channel c's newest history spectrum.
  void pushInput(int c);
  void finishBlock(int c);

  int m_B = 0;                          // block length
  int m_M = 0;                          // head transform length
  int m_partitions = 0;                 // head partitions; 0 while nothing is prepared
  int m_levelCount = 0;
  std::unique_ptr<FFTReal<T>> m_pFFT;   // length M
  qvxcSampleBuffer<T> m_spectra[2];     // per channel, partitions x M: the head, scaled by 1 / M (channel 1's a view of channel 0's for one impulse)
  qvxcSampleBuffer<T> m_history[2];     // per channel, partitions x M: a ring of input block spectra
  qvxcSampleBuffer<T> m_firstReversed[2];   // per channel, B: the first partition, time-reversed
  qvxcSampleBuffer<T> m_input[2];       // per channel, B: the block being gathered
  qvxcSampleBuffer<T> m_overlap[2];     // per channel, B: what earlier blocks left for this one
  qvxcSampleBuffer<T> m_past[2];        // per channel, 2 B: earlier blocks' part, for a block taken in pieces
  qvxcSampleBuffer<T> m_acc;            // M: a sum of products
  qvxcSampleBuffer<T> m_time;           // M: transform work space
  qvxcSampleBuffer<T> m_padded;         // M: the block entering the history; past B always zeros
  int m_front[2] = {0, 0};              // per channel, history slot of the newest block
  int m_fill[2] = {0, 0};               // per channel, samples of the block gathered so far
  std::array<qvxConvolverTail<T>, kMaxLevels> m_levels;   // the first m_levelCount are in use
};

extern template class qvxPartitionedConvolver<float>;
extern template class qvxPartitionedConvolver<double>;
