#pragma once
// Partitioned FFT convolution with overlap-add, for one or two channels, at
// an FFT length N = 2^log2N (128 to 16384) that sets the lateness.
//
// The impulse's partitions are kept as packed spectra (see FFTReal.h) that
// already carry the inverse transform's scale and the gain 22050 / rate.
// Each input block's spectrum enters a history of the last block spectra,
// the products with the partitions are summed, transformed back and
// overlap-added into the output stream. The block path convolves in head
// blocks of Bh, from N up to MAX_HEAD_BLOCK: N for blocks of any length, and
// when the owner expects longer blocks (expectBlocks) or has sent them before
// a load, the longest power of two they hold, so that a call of many frames
// pays for one long block rather than many short ones. An owner that has
// announced no blocks and sent none runs processSample: its head blocks are
// 3N/2, three of its groups, transformed at 3N, for N up to 512 (see
// MAX_GROUP_HEAD_BLOCK). Whatever Bh, the wet
// signal comes exactly N samples late: the output stream starts Bh + N
// samples ahead, and when a call ends inside a long block, the samples due
// from that block are made from its part so far (exactly what the whole
// block will give them; due samples within the block's first half are
// convolved at the shortest transform that holds them). Past the head the products are the tails'
// (qvxConvolverTail.h): partitions of 2048 from 4096 and, for an impulse
// long enough to pay for their transforms, of 8192 from 16384 (behind head
// blocks of 3N/2 cut to whole blocks, from twice their length, and a cut to
// two blocks transformed at exactly twice its length where the head would
// outgrow HEAD_CACHE_BYTES), those at least twice Bh; the head covers what
// they leave. process() hands the wet
// signal back N samples late; processSample() gathers groups of N/2 first
// and is 3N/2 samples late. With the half-rate switch on, the convolution
// runs between the decimator and the interpolator of m_half.
//
// Two channels alike: while a mono impulse meets the same samples on both
// channels, as it does behind a mono chain, process() convolves channel 0
// alone and hands its samples to channel 1, whose own state then waits
// unused; the first call that sets them apart (other samples, another
// impulse, a channel run alone) first gives channel 1 a copy of channel 0's
// state, so either way channel 1 gets the samples its own run would give.
// Channels apart from the start copy nothing. A reset that clears parted
// channels with the same timing makes them alike again, each state its own.
// While alike, channel 1's queues and dry copy grow with channel 0's, so the
// call that parts them allocates only where a run apart would.
//
// Threads: loadImpulse and partitionImpulse run in the owner's prepare step
// and allocate; process, processSample and reset run on the audio thread and
// allocate only when a block is longer than any before. Nothing is locked:
// the owner's engine lock keeps preparation and processing apart.

#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxConvolverTail.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/convolver/qvxFifo.h"
#include "dsp/convolver/qvxQuickDoubleHalf.h"
#include "base/core/qvxcSampleBuffer.h"

#include <array>
#include <memory>
#include <vector>

template <typename T, int Q, int log2N, int N>
class qvxcFFTConvolver : public Xi_fftconv<T, Q>
{
  static_assert(log2N >= 7 && log2N <= 14 && N == (1 << log2N), "N = 2^log2N, 128 to 16384");

public:
  static constexpr int B = N / 2;   // block and partition length
  // Head blocks per tail block: tail partitions of at least 2048 samples, so
  // a long impulse costs few products per sample, and at least 8 blocks to
  // spread the tail's work over.
  static constexpr int TAIL_BLOCKS = B >= 256 ? 8 : 2048 / B;
  // Partitions of the head, which runs every block: the first 2 B2 samples.
  static constexpr int HEAD_PARTITIONS = 2 * TAIL_BLOCKS;
  // Longest tail partition: longer ones would cost fewer products per sample
  // but more memory per block and a longer wait for their work.
  static constexpr int MAX_PARTITION = 8192;
  static constexpr int MAX_TAILS = 4;
  // Longest head block: longer ones would save little and hold a channel's
  // whole call for one transform of twice their length.
  static constexpr int MAX_HEAD_BLOCK = N > 4096 ? N : 4096;
  // Longest head block of 3B for processSample's groups: FFTW's estimated
  // plans for three times a power of two cost as much per point as the
  // powers of two up to 1536, but a quarter more from 3072 on.
  static constexpr int MAX_GROUP_HEAD_BLOCK = 768;
  // Bytes of head spectra and history per channel past which processSample's
  // head takes a tail of tripled transforms, at a cost in instructions, so
  // that what every block reads stays within a core's 1 MiB second-level
  // cache (a second of impulse in 64 bits would need 1.5 MiB).
  static constexpr double HEAD_CACHE_BYTES = 1 << 20;
  // The shortest transform a short part takes: shorter ones would save
  // little on the parts of blocks shorter than N and cost their plans at
  // every load.
  static constexpr int MIN_SHORT_PART = 2 * N;

  qvxcFFTConvolver();
  ~qvxcFFTConvolver() override;
  qvxcFFTConvolver(const qvxcFFTConvolver&) = delete;
  qvxcFFTConvolver& operator=(const qvxcFFTConvolver&) = delete;

  void process(T** buffers, int frames, int channels) override;
  T processSample(T x, int channel, int channels) override;
  void loadImpulse(float sampleRate, const qvxcFFTConvolverParams* params, const wxString& folder) override;
  void setMix(float amount) override;
  void reset() override;
  // Prepare step: blocks of up to frames are to come through process(), so
  // the next load may take head blocks that long. Never called (and no block
  // sent yet), the load arranges the convolver for processSample.
  void expectBlocks(int frames) override;
  void limitHeadBlocks(int frames) override;
  int headBlock() const override { return m_headBlock; }
  bool servesCallsOf(int frames) const override;
  int64_t settleSamples() const override;
  bool lackedMemory() const override { return m_lackedMemory; }

  // Takes an impulse that is ready to convolve (trimmed, resampled to
  // targetRate and levelled) and stores it as partition spectra scaled by
  // (22050 / targetRate) / N; a wet path of rate targetRate then has the gain
  // 22050 / targetRate. right may equal left (a mono impulse feeds both
  // channels) or be null for the same. Also empties the per-sample groups and
  // the input history. Prepare step only: allocates. targetRate must be > 0.
  void partitionImpulse(const T* left, const T* right, int length, float targetRate);

  // The block routine behind both entry points: replaces count samples of one
  // channel in place by the convolution output, N samples late (2N input
  // samples plus the half-rate stage's delay in half-rate mode).
  void convolveBlock(T* samples, int count, int channel, int channels);
  // convolveBlock's steps: the channel count of the call (a new one starts
  // both channels afresh), and the convolution of i samples at the rate the
  // convolution runs at (after the half-rate stage's decimator).
  void noteChannels(int channels);
  void convolveAtRate(T* samples, int i, int channel);
  // convolveBlock past its checks: the half-rate stage around convolveAtRate.
  void convolveChannel(T* samples, int count, int channel);
  // Channel 1 takes channel 0's state, and the channels run apart from here.
  void separateChannels();

  alignas(4) qvxcFFTConvolverParams m_params;     // own copy of the impulse settings (packed record, kept aligned)
  qvxQuickDoubleHalf<T, Q> m_half;                // decimator and interpolator of the half-rate mode
  qvxcSampleBuffer<T> m_fftScratch;               // 2 Bh values of transform work space
  T m_inputRamp[2];                               // per channel, processSample's fade-in gain
  qvxcSampleBuffer<T> m_group[2];                 // per channel, B: the group being gathered over the convolved one being played
  T* m_groupAt[2];                                // per channel, processSample's next slot in m_group
  T* m_groupEnd[2];                               // per channel, the end of m_group's B samples
  qvxFifo<T> m_inFifo[2];                         // per channel, input short of a whole block
  qvxcSampleBuffer<T> m_blockOut[2];              // per channel, N time samples of one block's result
  qvxFifo<T> m_outFifo[2];                        // per channel, the overlap-add output stream
  int32_t m_partitionCount;                       // the impulse's length in partitions of B; 0 while none is prepared
  int32_t m_channelCount;                         // channel count of the last block call; 0 before any
  float m_wetGain;                                // set by setMix
  float m_dryGain;                                // set by setMix
  T m_sampleWet;                                  // m_wetGain in T, for processSample
  qvxcSampleBuffer<T> m_dry[2];                   // per channel, process's copy of the dry block
  std::array<qvxConvolverTail<T>, MAX_TAILS> m_tails;   // the impulse past the head, the first m_tailCount in use
  int32_t m_tailCount;                            // 0 for impulses the head covers
  qvxcSampleBuffer<T> m_padded;                   // 2 Bh values: the block entering the history, then zeros

  // The block path's head, in blocks of m_headBlock (Bh) transformed at 2 Bh.
  int32_t m_headBlock;                            // Bh; N until an impulse is partitioned
  int32_t m_headPartitions;                       // partitions of Bh the head covers
  int32_t m_expectedBlock;                        // longest block the owner announced
  int32_t m_longestBlock;                         // longest block process() has been sent
  int32_t m_headLimit;                            // blocks the head blocks may hold at most
  std::unique_ptr<FFTReal<T>> m_pHeadFFT;         // real FFT of length 2 Bh (3N for processSample's blocks)
  qvxcSampleBuffer<T> m_headSpectra[2];           // per channel, head partitions x 2 Bh (channel 1's a view of channel 0's for one impulse)
  qvxcSampleBuffer<T> m_headHistory[2];           // per channel, a ring of the last input block spectra
  int32_t m_headFront[2];                         // per channel, ring index of the newest block
  qvxcSampleBuffer<T> m_olderSum[2];              // per channel, 2 Bh: the current block's products of older blocks
  const T* m_olderAt[2];                          // per channel, where they lie for the block under way; null till summed
  qvxcSampleBuffer<T> m_nextOlder[2];             // per channel, 2 Bh: the next block's products of older blocks but its newest
  bool m_nextBegun[2];                            // per channel, m_nextOlder holds them for the block after the one under way
  qvxcSampleBuffer<T> m_partOut[2];               // per channel, 2 Bh: a block's part so far, convolved
  // A part whose due samples lie within the block's first half is convolved
  // at the shortest transform that holds them, beside the older blocks'
  // products, transformed back once per block: a part then costs half of
  // the head's transforms or less, where the whole ones cost twice that.
  std::vector<std::unique_ptr<FFTReal<T>>> m_shortFFT;   // lengths MIN_SHORT_PART 2^k up to Bh; empty when no part is short
  qvxcSampleBuffer<T> m_shortSpectra[2];          // per channel, for each length S, the first S/2 taps' spectrum scaled by gain / S (shared as m_headSpectra)
  qvxcSampleBuffer<T> m_shortZeros;               // Bh zeros: the sum the short product adds to
  qvxcSampleBuffer<T> m_olderTime[2];             // per channel, 2 Bh: the older blocks' products in time, for the block under way
  bool m_olderTimed[2];                           // per channel, m_olderTime holds them
  bool m_sameImpulse;                             // both channels' partitions are the same to the bit
  bool m_channelsAlike;                           // channel 1's state is channel 0's
  bool m_channelOneBehind;                        // ... kept in channel 0's alone: channel 1's own is behind
  bool m_lackedMemory = false;                    // the last load could not get the memory for its impulse

private:
  // Reads the impulse file that m_params names (relative to folder when its
  // switch says so) and hands it to partitionImpulse prepared for targetRate.
  // Returns false when nothing was loaded; the previous impulse then stays.
  bool loadImpulseFile(const wxString& folder, float targetRate);
  // processSample's group is complete: convolves it and plays the result as
  // the next group. Kept out of line so that the per-sample path stays a
  // leaf with nothing to save and restore.
  [[gnu::noinline]] void endGroup(int channel, int channels);
  // processSample's groups start afresh.
  void restartGroups();
  void resetFifos();
  void clearTails();
  void clearHead();
  // Bh for the blocks expected: the longest power of two from N to
  // MAX_HEAD_BLOCK that they hold (at the half rate, half of them); 3N/2
  // for processSample's groups when none are expected at the full rate.
  int chooseHeadBlock() const;
  // The head's part of the impulse, spectra of 2 Bh scaled by gain / (2 Bh).
  void partitionHead(const T* left, const T* right, int length, double gain);
  // A whole head block: enters its spectrum as the newest, and y gets the 2 Bh
  // samples of the summed products.
  void headBlock(const T* block, int channel, T* y);
  // The block under way holds `part` samples so far: y gets what they and the
  // older blocks give its samples from part - N - due to part - N.
  void headPart(const T* block, int part, int due, int channel, T* y);
  // The short transforms and spectra for parts of the head's blocks.
  void prepareShortParts(const T* left, const T* right, int length, double gain);
  // The products of partitions 1 .. of the older blocks, for the block under
  // way: in acc, or where the block before began them (returned either way).
  // Called once per block, before the block enters the history; every other
  // call begins the next block's sum in the same pass.
  const T* sumOlder(int channel, T* acc);
};

// Every instance the factory can create.
#define QVX_FFT_CONVOLVER_INSTANCES(X)                                                             \
  X(float, 0, 7, 128) X(float, 0, 8, 256) X(float, 0, 9, 512) X(float, 0, 10, 1024)                 \
  X(float, 0, 11, 2048) X(float, 0, 12, 4096) X(float, 0, 13, 8192) X(float, 0, 14, 16384)          \
  X(double, 1, 7, 128) X(double, 1, 8, 256) X(double, 1, 9, 512) X(double, 1, 10, 1024)             \
  X(double, 1, 11, 2048) X(double, 1, 12, 4096) X(double, 1, 13, 8192) X(double, 1, 14, 16384)

#define QVX_FFT_CONVOLVER_EXTERN(T, Q, L, N) extern template class qvxcFFTConvolver<T, Q, L, N>;
QVX_FFT_CONVOLVER_INSTANCES(QVX_FFT_CONVOLVER_EXTERN)
#undef QVX_FFT_CONVOLVER_EXTERN
