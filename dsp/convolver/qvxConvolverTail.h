#pragma once
// The late part of a long impulse, for the FFT convolver.
//
// Uniform partitions of B samples cost P complex products per bin and block,
// so a long impulse at a short block spends nearly all its time multiplying
// spectra. The convolver therefore keeps its own partitions only for the
// first 2 B2 samples of the impulse (the head) and hands the rest to this
// tail: partitions of B2 = G B samples, transformed at length M (see
// transformLength), fed with the same input in blocks of B2. Several tails of
// growing G may share one head, each taking its own stretch of the impulse.
//
// Timing. A tail block of input is complete after head block (c + 1) G - 1;
// its part of the output starts at sample (c + 2) B2 of the convolution, which
// the head's overlap-add first creates in block (c + 2) G - 1. That leaves G
// head blocks to do the work, and it is spread over them: the forward
// transform in the first, the products in the G - 1 after it, the inverse
// transform and the overlap-add into an output ring in the last. Each head
// block then adds the ring's finished samples for the positions it creates.
// So the latency is the head's, and the output is the same convolution within
// rounding.
//
// Threads: prepare (the owner's prepare step) allocates; clear and block run
// on the audio thread and allocate nothing.

#include <cstdint>
#include <memory>

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/convolver/FFTReal.h"

template <typename T>
class qvxConvolverTail
{
public:
  qvxConvolverTail() = default;
  qvxConvolverTail(const qvxConvolverTail&) = delete;
  qvxConvolverTail& operator=(const qvxConvolverTail&) = delete;

  // The transform for partitions of B2: the power of two from 2 B2 up (at
  // least 64), or with `tripled` three times a power of two when that holds
  // 2 B2 more tightly (FFTReal plans those too): 2 B2 exactly for the
  // per-sample head's blocks of 3 times a power of two, whose tails would
  // otherwise leave a quarter of a power of two's transform empty.
  static int transformLength(int B2, bool tripled);

  // Takes impulse[offset .. length) of each channel (right may equal left) as
  // partitions of B2 = G B samples scaled by gain; offset is 2 B2 (the work
  // needs that much time). With nothing past offset the tail is inactive.
  // tripled: as for transformLength. Prepare step only: allocates.
  void prepare(const T* left, const T* right, int length, int offset, int B, int G, double gain,
               bool tripled = false);
  bool active() const { return m_partitions > 0; }
  int partitions() const { return m_partitions; }

  // Forgets all input of both channels, as the head's history does.
  void clear();

  // Channel `to` takes channel `from`'s input and work so far, as if it had
  // been fed the same blocks.
  void copyChannel(int from, int to);

  // After head block b of channel c: input holds that block's B input
  // samples, created the B output samples the block has just created (the
  // convolution's samples (b + 1) B .. (b + 2) B - 1 since the last clear).
  void block(int c, const T* input, T* created);

private:
  int m_B = 0;            // head block length
  int m_G = 0;            // head blocks per tail block
  int m_B2 = 0;           // tail block and partition length, G B
  int m_M = 0;            // transform length, at least 2 B2 (transformLength)
  int m_partitions = 0;   // tail partitions; 0 while inactive
  std::unique_ptr<FFTReal<T>> m_pFFT;    // length M
  qvxcSampleBuffer<T> m_spectra[2];      // per channel, partitions x M: packed partition spectra (channel 1's a view of channel 0's for one impulse)
  qvxcSampleBuffer<T> m_history[2];      // per channel, partitions x M: a ring of input block spectra
  qvxcSampleBuffer<T> m_collect[2];      // per channel, M: the tail block being gathered, then zeros
  qvxcSampleBuffer<T> m_acc[2];          // per channel, M: the sum of products being formed
  qvxcSampleBuffer<T> m_ring[2];         // per channel, 2 M: finished output by convolution index mod 2 M
  qvxcSampleBuffer<T> m_scratch;         // M values of transform work space
  int m_front[2] = {0, 0};               // per channel, history slot of the newest tail block
  int m_done[2] = {0, 0};                // per channel, partitions multiplied for the current tail block
  int64_t m_blocks[2] = {0, 0};          // per channel, head blocks since the last clear
  int64_t m_tailBlocks[2] = {0, 0};      // per channel, tail blocks taken since the last clear
};

extern template class qvxConvolverTail<float>;
extern template class qvxConvolverTail<double>;
