/*
 * Routes each audio block to one of two convolver plans and keeps the other fed while a switch
 * settles. beginBlock picks the plan, the caller runs the block through it, and endBlock closes
 * the count; process does all three. The follower starts afresh at construction and after each
 * load.
 */
#include "dsp/convolver/qvxFFTConvolverPlans.h"

#include <algorithm>

template <typename T, int Q>
qvxFFTConvolverPlans<T, Q>::qvxFFTConvolverPlans(int order) : m_order(order)
{
  m_plans[0].reset(createFFTConvolver<T, Q>(order));
  // The plan's own order replaces the requested one, since loadSecond sizes the second plan by
  // m_order.
  m_order = m_plans[0]->m_order;
  startFollowing();
}

template <typename T, int Q>
void qvxFFTConvolverPlans<T, Q>::startFollowing()
{
  m_follow.start(m_two, m_two ? std::max(m_plans[0]->settleSamples(), m_plans[1]->settleSamples()) : 0);
}

template <typename T, int Q>
Xi_fftconv<T, Q>& qvxFFTConvolverPlans<T, Q>::beginBlock(T* const* buffers, int count, int channels)
{
  m_follow.beginCall(m_plans[0]->servesCallsOf(count) ? 0 : 1);
  if (m_follow.feedsWaiting())
  {
    Xi_fftconv<T, Q>& waiting = *m_plans[m_follow.waiting()];
    channels = std::clamp(channels, 1, 2);
    for (int from = 0; from < count; from += kFeedPiece)
    {
      const int n = std::min(kFeedPiece, count - from);
      T* piece[2] = {m_feed[0].data(), channels > 1 ? m_feed[1].data() : nullptr};
      // The plans work in place, so the waiting one gets a copy: the playing plan still needs the
      // input. 10000 frames go as 4096, 4096 and 1808.
      for (int c = 0; c < channels; ++c)
        std::copy(buffers[c] + from, buffers[c] + from + n, piece[c]);
      waiting.process(piece, n, channels);
    }
  }
  return *m_plans[m_follow.playing()];
}

template <typename T, int Q>
void qvxFFTConvolverPlans<T, Q>::process(T** buffers, int frames, int channels)
{
  beginBlock(buffers, frames, channels).process(buffers, frames, channels);
  endBlock(frames);
}

template <typename T, int Q>
void qvxFFTConvolverPlans<T, Q>::setMix(float amount)
{
  for (std::unique_ptr<Xi_fftconv<T, Q>>& plan : m_plans)
    if (plan)
      plan->setMix(amount);
}

template <typename T, int Q>
void qvxFFTConvolverPlans<T, Q>::reset()
{
  for (std::unique_ptr<Xi_fftconv<T, Q>>& plan : m_plans)
    if (plan)
      plan->reset();
  m_follow.rest();
}

template class qvxFFTConvolverPlans<float, 0>;
template class qvxFFTConvolverPlans<double, 1>;
