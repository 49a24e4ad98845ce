#pragma once
// A cabinet impulse as a zero-latency FIR filter, run sample by sample.
//
// Loading reads at most 100000 frames of one or two channels, passes them
// through a 0 dB low shelf at the file's rate (a pass-through apart from
// flushing, kept so both engines treat the file alike), trims the head and
// tail below one threshold, resamples to the target rate and levels each
// channel by w = (sum|h| + |sum h|) / 2, the larger of the positive and the
// negative area: a signal of the worst sign pattern then never exceeds full
// scale, which neither peak nor RMS levelling guarantees.
//
// Convolution: short impulses run directly, a dot product of the time-reversed
// taps with a history stored twice (slot p and p + D), so the last D inputs
// always lie contiguous and the product vectorises. Long impulses are split:
// the first kHeadLength taps run directly and the rest through the FFT
// convolver's partition and accumulation code on blocks of kHeadLength, fed
// with input one block late, so the tail's block latency hides behind the
// head and the sum has no latency at all.
//
// Threads: construction and prepareImpulse allocate (the owner's prepare);
// process runs on the audio thread and allocates nothing.

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/convolver/qvxcFFTConvolver.h"
#include "dsp/filters/qvxcGenfilter.h"

#include <cstdint>
#include <memory>

#include <wx/string.h>

template <typename T, int Q>
class qvxcConvolver
{
public:
  static constexpr int kMaxFileFrames = 100000;
  // Taps a file may reach after resampling (100000 frames at 44.1 kHz taken
  // to 4 x 192 kHz stay below it); a rate that asks for more is refused.
  static constexpr int64_t kMaxTaps = 2000000;
  // FFT partitioning of the split: blocks of kHeadLength, transforms of twice
  // that. A head of 128 taps with the rest partitioned costs less than a head
  // of 256 or 512 from about 300 taps on, and an impulse of 2048 taps runs at
  // a third of its direct sum's cost (convolver_bench, BM_CabinetConvolver).
  static constexpr int kFftLog2 = 8;
  static constexpr int kFftLength = 1 << kFftLog2;
  static constexpr int kHeadLength = kFftLength / 2;
  // Impulses longer than this take the split; up to it the direct sum is cheaper.
  static constexpr int kSplitAbove = 2 * kHeadLength;

  // Loads path for targetRate; a file that can't be used leaves no taps
  // (logged, and the user is told why).
  qvxcConvolver(const wxString& path, float targetRate, float thresholdDb);
  // No file: no taps until prepareImpulse.
  qvxcConvolver();
  virtual ~qvxcConvolver();
  qvxcConvolver(const qvxcConvolver&) = delete;
  qvxcConvolver& operator=(const qvxcConvolver&) = delete;

  // samples: frames interleaved frames of channels (1 or 2). Replaces the held
  // impulse; no taps when fewer than two samples exceed the threshold.
  void prepareImpulse(const T* samples, int frames, int channels, float fileRate, float targetRate,
                      float thresholdDb);

  // count samples of channel 0 or 1 in place. Audio thread. Without taps the
  // caller doesn't call it (it would pass the samples through the shelf).
  void process(T* buffer, int count, int channel);
  // Audio thread: forgets every input of both channels, as a load leaves
  // the convolver; the taps stay. process stores its input unflushed: its
  // owner keeps the NaN rule once per block and calls this on a bad one.
  void rest();

  int32_t length() const { return m_length; }
  bool isSplit() const { return m_tail != nullptr; }
  // Channel c's taps in playing order (trimmed, resampled, levelled).
  T tap(int channel, int index) const;

private:
  bool load(const wxString& path, float targetRate, float thresholdDb);
  void clear();
  T tailSample(int channel, T x);

  std::unique_ptr<T[]> m_taps[2];        // per channel, all N taps in playing order
  std::unique_ptr<T[]> m_impulse[2];     // per channel, the first m_directLength taps time-reversed
  std::unique_ptr<T[]> m_history[2];     // per channel, 2 x m_directLength: every input at p and p + D
  int32_t m_length = 0;                  // N, taps per channel; 0 = no impulse
  int32_t m_directLength = 0;            // D, taps of the direct sum (N, or kHeadLength when split)
  int32_t m_writePos[2] = {0, 0};        // per channel, 0 .. D - 1
  qvxcGenfilter<T, Q> m_outputShelf;     // 0 dB low shelf at the target rate

  using Tail = qvxcFFTConvolver<T, Q, kFftLog2, kFftLength>;
  std::unique_ptr<Tail> m_tail;          // partitions of taps D .. N - 1; null when not split
  qvxcSampleBuffer<T> m_blockIn[2];      // per channel, the input block being gathered
  qvxcSampleBuffer<T> m_blockOut[2];     // per channel, tail output of the block being played
  qvxcSampleBuffer<T> m_overlap[2];      // per channel, second half of the last block's result
  qvxcSampleBuffer<T> m_spectrumOut;     // kFftLength samples of one block's result
  int32_t m_blockFill[2] = {0, 0};       // per channel, samples gathered in m_blockIn
};

extern template class qvxcConvolver<float, 0>;
extern template class qvxcConvolver<double, 1>;
