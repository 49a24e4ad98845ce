#pragma once
// Which of two plans of one convolution plays, where each plan is cheapest
// for calls of its own length (a plan made before any block came, for the
// block the owner expected, and one for the shortest calls).
//
// One plan plays and the other waits. When the calls change so that the
// waiting plan fits them better, the owner feeds it the same input beside
// the playing one until it has taken `settle` samples: by then its output
// holds nothing of what it held before (the response of older input has
// passed), so it gives the playing plan's samples within rounding, at the
// same lateness, and takes over at the start of the next call. The switch
// neither steps nor loses a sample. A call that fits the playing plan again
// before then calls the switch off. While neither plan has been fed since a
// load or a rest, the first call picks its plan at once: both are silent.
//
// Audio thread only; no allocation. One follower per stream of calls.

#include <cstdint>

class qvxPlanFollower
{
public:
  // A fresh pair: plan 0 plays; with one plan only, it always does.
  void start(bool twoPlans, int64_t settle)
  {
    m_two = twoPlans;
    m_settle = settle;
    m_playing = 0;
    rest();
  }
  // Both plans were emptied: the next call picks again.
  void rest()
  {
    m_fresh = true;
    m_feeding = false;
    m_fed = 0;
  }
  // Before a call that plan `wanted` (0 or 1) fits best.
  void beginCall(int wanted)
  {
    if (!m_two)
      return;
    wanted = wanted != 0;
    if (m_fresh)
    {
      m_fresh = false;
      m_playing = wanted;
      return;
    }
    if (wanted == m_playing)
      m_feeding = false;
    else if (!m_feeding)
    {
      m_feeding = true;
      m_fed = 0;
    }
  }
  int playing() const { return m_playing; }
  int waiting() const { return 1 - m_playing; }
  // The waiting plan takes this call's input too.
  bool feedsWaiting() const { return m_feeding; }
  // After the call, of count samples.
  void endCall(int count)
  {
    if (!m_feeding)
      return;
    m_fed += count > 0 ? count : 0;
    if (m_fed >= m_settle)
    {
      m_playing = 1 - m_playing;
      m_feeding = false;
    }
  }

private:
  int64_t m_settle = 0;
  int64_t m_fed = 0;
  int m_playing = 0;
  bool m_two = false;
  bool m_fresh = true;
  bool m_feeding = false;
};
