#pragma once
// One impulse in the FFT convolver twice, for blocks of two lengths: the
// main plan in the head blocks the owner's expected block allows, and where
// those are longer than N, a second plan in head blocks of N, which calls of
// any length fit. A load made before any block came expects the engine's
// whole room, and a stream of shorter blocks would end every call inside a
// long head block, convolving its part again each time; the plan that plays
// follows the blocks instead (qvxPlanFollower.h): the first block after a
// load or reset picks it, and a later change of period switches once the
// other plan, fed beside it, has settled. Both plans are N samples late, so
// the switch keeps the lateness, and the samples differ only by rounding.
//
// Threads: load runs in the owner's prepare step and allocates; the block
// calls, setMix and reset run on the audio thread and allocate nothing.

#include <cstdint>
#include <memory>

#include "base/core/qvxcSampleBuffer.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/convolver/qvxPlanFollower.h"

template <typename T, int Q>
class qvxFFTConvolverPlans
{
public:
  // Pieces in which the waiting plan takes a copy of a block's input.
  static constexpr int kFeedPiece = 4096;

  // A main plan of N = 2^order (see createFFTConvolver); throws
  // std::bad_alloc without memory for it.
  explicit qvxFFTConvolverPlans(int order);
  qvxFFTConvolverPlans(const qvxFFTConvolverPlans&) = delete;
  qvxFFTConvolverPlans& operator=(const qvxFFTConvolverPlans&) = delete;

  int order() const { return m_order; }
  // Prepare step: blocks of up to expectedFrames are to come (at the rate the
  // convolution's owner runs at); loadInto(plan) loads the impulse into a
  // plan, which the main one gets first and the second one after it. The
  // second one is made only where blocks may be shorter (the owner's
  // expectation is a guess, not the blocks it has seen): it costs as much
  // memory as the main one. Without memory for it the main one plays every block.
  template <typename Load>
  void load(int expectedFrames, bool mayBeShorter, Load&& loadInto);

  // Audio thread: a block of count frames begins, its input in buffers.
  // Returns the plan to run it through (in one call or in pieces); the
  // waiting plan has taken the input by then where it settles.
  Xi_fftconv<T, Q>& beginBlock(T* const* buffers, int count, int channels);
  void endBlock(int count) { m_follow.endCall(count); }
  // One block in one call, mixed as setMix says.
  void process(T** buffers, int frames, int channels);
  void setMix(float amount);
  void reset();

  Xi_fftconv<T, Q>& mainPlan() { return *m_plans[0]; }
  bool hasTwoPlans() const { return m_two; }
  // The head block of the plan that plays (at the convolution's rate).
  int playingHeadBlock() const { return m_plans[m_follow.playing()]->headBlock(); }

private:
  // Loads the second plan beside a main one with longer head blocks, or drops it.
  template <typename Load>
  void loadSecond(int expectedFrames, Load& loadInto);
  void startFollowing();

  int m_order;
  std::unique_ptr<Xi_fftconv<T, Q>> m_plans[2];   // main; head blocks of N, or null
  bool m_two = false;                             // m_plans[1] serves shorter blocks than the main one
  qvxPlanFollower m_follow;
  qvxcSampleBuffer<T> m_feed[2];                  // kFeedPiece each: the waiting plan's copy of the input
};

template <typename T, int Q>
template <typename Load>
void qvxFFTConvolverPlans<T, Q>::load(int expectedFrames, bool mayBeShorter, Load&& loadInto)
{
  m_plans[0]->expectBlocks(expectedFrames);
  loadInto(*m_plans[0]);
  loadSecond(mayBeShorter ? expectedFrames : 0, loadInto);
}

template <typename T, int Q>
template <typename Load>
void qvxFFTConvolverPlans<T, Q>::loadSecond(int expectedFrames, Load& loadInto)
{
  m_two = false;
  if (expectedFrames > 0 && m_plans[0]->headBlock() > (1 << m_order))
  {
    try
    {
      if (!m_plans[1])
        m_plans[1].reset(createFFTConvolver<T, Q>(m_order));
      for (qvxcSampleBuffer<T>& f : m_feed)
        f.grow(kFeedPiece);
      // Head blocks of N, and room for the blocks the main plan expects,
      // which it may be fed beside it.
      m_plans[1]->expectBlocks(expectedFrames);
      m_plans[1]->limitHeadBlocks(1);
      loadInto(*m_plans[1]);
      // Without memory for its impulse it would play silence for the
      // shorter blocks: the main one plays them instead.
      m_two = !m_plans[1]->lackedMemory() && m_plans[1]->headBlock() < m_plans[0]->headBlock();
    }
    catch (const std::bad_alloc&)
    {
      m_plans[1].reset();
    }
  }
  if (!m_two)
    m_plans[1].reset();
  startFollowing();
}

extern template class qvxFFTConvolverPlans<float, 0>;
extern template class qvxFFTConvolverPlans<double, 1>;
