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
// Convolution: very short impulses run directly, a dot product of the
// time-reversed taps with a history stored twice (slot p and p + D), so the
// last D inputs always lie contiguous and the product vectorises. Longer ones
// are partitioned (qvxPartitionedConvolver.h) for the period the owner will
// call process with: the first partition as long as the period, longer ones
// later, and still no latency at all; calls of another length are served as
// well, only at a higher cost. An owner that plans before it has seen a
// block names the shortest period it may get too: the taps are then also
// partitioned for that, and calls shorter than the planned period play
// through the shorter plan (qvxPlanFollower.h: the first call picks, a later
// change of period switches without a step once the other plan has settled).
//
// Threads: construction and prepareImpulse allocate (the owner's prepare);
// process runs on the audio thread and allocates nothing.

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/convolver/qvxPartitionedConvolver.h"
#include "dsp/convolver/qvxPlanFollower.h"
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
  // Impulses longer than this are partitioned; up to it a direct sum of a few
  // vector products costs less than a period's two transforms.
  static constexpr int kSplitAbove = 64;
  // The period an owner that names none is taken to call with.
  static constexpr int kDefaultPeriod = 128;

  // Loads path for targetRate and calls of period samples; a file that can't
  // be used leaves no taps (logged, and the user is told why).
  // shortestPeriod: the shortest calls expected when shorter than period (0:
  // none), for which the taps are partitioned as well.
  qvxcConvolver(const wxString& path, float targetRate, float thresholdDb, int period = kDefaultPeriod,
                int shortestPeriod = 0);
  // No file: no taps until prepareImpulse.
  qvxcConvolver();
  virtual ~qvxcConvolver();
  qvxcConvolver(const qvxcConvolver&) = delete;
  qvxcConvolver& operator=(const qvxcConvolver&) = delete;

  // samples: frames interleaved frames of channels (1 or 2). Replaces the held
  // impulse; no taps when fewer than two samples exceed the threshold. period:
  // the count process will mostly be called with (any count still works);
  // shortestPeriod as for the constructor.
  void prepareImpulse(const T* samples, int frames, int channels, float fileRate, float targetRate,
                      float thresholdDb, int period = kDefaultPeriod, int shortestPeriod = 0);

  // count samples of channel 0 or 1 in place. Audio thread. Without taps the
  // caller doesn't call it (it would pass the samples through the shelf).
  void process(T* buffer, int count, int channel);
  // The same for both channels, with the same results.
  void process(T* left, T* right, int count);
  // Audio thread: forgets every input of both channels, as a load leaves
  // the convolver; the taps stay. process stores its input unflushed: its
  // owner keeps the NaN rule once per block and calls this on a bad one.
  void rest();

  int32_t length() const { return m_length; }
  // The load could not get the memory for its impulse: no taps, as for a
  // file that can't be used, but the file is there. The owner's prepare
  // fails on it, so what it prepares for is refused rather than played dry.
  bool lackedMemory() const { return m_lackedMemory; }
  bool isSplit() const { return m_split; }
  // The partitioned sum's block (its first partition's length); 0 when direct.
  int block() const { return m_split ? m_plans[0].block() : 0; }
  // The shorter plan's block; 0 when there is none.
  int shortBlock() const { return m_split && m_twoPlans ? m_plans[1].block() : 0; }
  // The block of the plan channel c plays through; 0 when direct.
  int playingBlock(int channel) const { return m_split ? m_plans[m_follow[channel != 0].playing()].block() : 0; }
  // Channel c's taps in playing order (trimmed, resampled, levelled).
  T tap(int channel, int index) const;

private:
  // Pieces in which the waiting plan takes a copy of a call's input.
  static constexpr int kFeedPiece = 1024;

  bool load(const wxString& path, float targetRate, float thresholdDb, int period, int shortestPeriod);
  // The partitioned convolution of one channel's call, through the plan that plays.
  void convolvePlans(T* buffer, int count, int c);
  void clear();

  std::unique_ptr<T[]> m_taps[2];        // per channel, all N taps in playing order
  std::unique_ptr<T[]> m_impulse[2];     // per channel, the first m_directLength taps time-reversed
  std::unique_ptr<T[]> m_history[2];     // per channel, 2 x m_directLength: every input at p and p + D
  int32_t m_length = 0;                  // N, taps per channel; 0 = no impulse
  int32_t m_directLength = 0;            // D, taps of the direct sum (N; 0 when split)
  int32_t m_writePos[2] = {0, 0};        // per channel, 0 .. D - 1
  qvxcGenfilter<T, Q> m_outputShelf;     // 0 dB low shelf at the target rate
  bool m_split = false;                  // the taps are partitioned, not summed directly
  bool m_twoPlans = false;               // m_plans[1] holds the shorter period's plan
  qvxPartitionedConvolver<T> m_plans[2]; // for the period, and for the shortest period
  qvxPlanFollower m_follow[2];           // per channel, which plan plays
  qvxcSampleBuffer<T> m_feed;            // kFeedPiece: the waiting plan's copy of the input
  bool m_lackedMemory = false;           // the constructor's load ran out of memory
};

extern template class qvxcConvolver<float, 0>;
extern template class qvxcConvolver<double, 1>;
