#pragma once
// qvxcReverbchannel: one channel of an algorithmic reverberator.
//
//   x -> 15 kHz low pass -> vibrato (steady) -+-> comb 0 -+
//                                             |   ...     +-> allpass 0 -> 1 -> 2 -> wet
//                                             +-> comb 5 -+
//
// Tap lengths are tuned at 44100 Hz and scaled with the rate. The second
// channel (index 1) lengthens and shortens alternate taps by
// 20 sqrt(fs / 44100) samples, so the two sides don't ring together. All taps
// share one feedback gain. Combs 6 and 7 and allpass 3 are built and tuned
// with the rest but not run.
//
// processPlain is the lighter network: no vibrato, combs 0..3 and allpasses
// 0..1 only.
//
// prepare, setFeedback, setReverbLength and setModulationDepth: engine lock
// held; prepare and setModulationDepth allocate. process and processPlain:
// audio thread; no allocation. Both need a prepare that succeeded; process
// also a configured m_vibrato (setModulationDepth or the owner configures it).

#include <cstdint>
#include <memory>

#include "dsp/filters/qvxcAllpass.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcVibrato.h"

template <typename T, int Q>
class qvxcReverbchannel
{
public:
    static constexpr int combCount = 8;
    static constexpr int allpassCount = 4;
    static constexpr int combsRun = 6;
    static constexpr int allpassesRun = 3;
    static constexpr int plainCombsRun = 4;
    static constexpr int plainAllpassesRun = 2;
    static const int32_t combTuning[combCount];       // samples at 44100 Hz
    static const int32_t allpassTuning[allpassCount]; // samples at 44100 Hz
    static const int spreadSign[combCount];           // +1 / -1 per tap; allpasses use the first four

    qvxcReverbchannel();
    virtual ~qvxcReverbchannel() = default;
    qvxcReverbchannel(const qvxcReverbchannel&) = delete;
    qvxcReverbchannel& operator=(const qvxcReverbchannel&) = delete;

    // Builds every tap for the rate with cleared histories; channelIndex 0 or
    // 1 (left, right); the feedback starts at 0.3 x size. Refuses (false, the
    // channel as it was) a rate that is not usable or taps that can't be
    // allocated.
    bool prepare(T sampleRate, T size, T channelIndex);

    // Clamps the feedback to 0.05 .. 0.95 and retunes every tap's delay, gain
    // and coefficient; the histories stay, so a decaying tail goes on.
    void setFeedback(T feedback);

    // Feedback from a reverb length in ms on a log curve (0 ms: 0.05, about
    // 2137 ms and up: 0.95), then as setFeedback. Negative lengths act as 0.
    void setReverbLength(T lengthMs);

    // Vibrato depth 0 .. 10. The first call after a prepare at a rate the
    // vibrato wasn't built for (re)builds it at 1.2 Hz; later calls only move
    // the depth, so the line and the oscillator go on. False when the vibrato
    // can't be built (rate below 40 Hz); the channel is then not usable by
    // process.
    bool setModulationDepth(T depth);

    T processPlain(T x)
    {
        const T u = m_inputFilter.processSecondOrder(x, 0);
        T sum = T(0);
        for (int i = 0; i < plainCombsRun; ++i)
            sum += m_pComb[i]->processComb(u);
        T a = sum;
        for (int i = 0; i < plainAllpassesRun; ++i)
            a = m_pAllpass[i]->processAllpass(a);
        return a;
    }

    T process(T x)
    {
        const T u = m_inputFilter.processSecondOrder(x, 0);
        const T v = m_vibrato.processSteady(u, 0);
        T sum = T(0);
        for (int i = 0; i < combsRun; ++i)
            sum += m_pComb[i]->processComb(v);
        T a = sum;
        for (int i = 0; i < allpassesRun; ++i)
            a = m_pAllpass[i]->processAllpass(a);
        return a;
    }

    qvxcVibrato<T, Q> m_vibrato;       // modulated delay; its channel 0 is this channel's
    T m_feedback;                      // every tap's gain, 0.05 .. 0.95
    qvxcGenfilter<T, Q> m_inputFilter; // 15 kHz low pass
    T m_combLength[combCount];         // samples at the prepared rate
    std::unique_ptr<qvxcAllpass<T, Q>> m_pComb[combCount];
    T m_allpassLength[allpassCount];   // samples at the prepared rate
    std::unique_ptr<qvxcAllpass<T, Q>> m_pAllpass[allpassCount];
    T m_sampleRate;                    // of the last prepare
    T m_spread;                        // 20 x channel index: samples at 44100 Hz

private:
    // Delay of a tap of length `length` with spread sign `sign` at the
    // prepared rate.
    T spreadDelay(T length, int sign) const;
};

extern template class qvxcReverbchannel<float, 0>;
extern template class qvxcReverbchannel<double, 1>;
