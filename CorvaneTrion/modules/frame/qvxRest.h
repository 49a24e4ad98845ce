#pragma once
// Rest for the components modules are built from: what a module's OnRest
// calls when the NaN rule finds a bad block. Each overload empties what the
// component keeps of earlier samples (histories, delay lines, memories) and
// leaves its design (coefficients, tables, settings) as it is, so the
// component answers as one just prepared. Audio thread: no allocation.
//
//   qvxRest(m_inputEq, m_toneStack, m_preampStages, m_powerSupply);
//
// takes any mix of components and arrays of them.

#include <algorithm>
#include <cstddef>

#include "dsp/cabinet/speaker_dist.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcPresence.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/dynamics/qvxcDiodeGate.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcMovingMaximum.h"
#include "dsp/modulation/qvxcPhaser.h"
#include "dsp/modulation/qvxcReverbchannel.h"
#include "dsp/modulation/qvxcTremolo.h"
#include "dsp/modulation/qvxcVibrato.h"
#include "dsp/resampling/qvxcHalfbandPair.h"

template <typename T, int Q>
void qvxRest(qvxcGenfilter<T, Q>& f)
{
    f.clearHistory();
}

// A stage an owner never prepared (one its circuit leaves out) has nothing
// to return to.
template <typename T, int Q>
void qvxRest(qvxcTube3<T, Q>& stage)
{
    if (stage.m_row != 2)
        return;
    stage.resetChannel(0);
    stage.resetChannel(1);
}

template <typename T, int Q>
void qvxRest(qvxcSignalIO<T, Q>& io)
{
    for (qvxcGenfilter<T, Q>& f : io.m_inputFilters)
        f.clearHistory();
    for (qvxcGenfilter<T, Q>& f : io.m_outputFilters)
        f.clearHistory();
}

template <typename T, int Q>
void qvxRest(qvxcDiffint<T, Q>& d)
{
    std::fill(std::begin(d.m_previousInput), std::end(d.m_previousInput), T(0));
    std::fill(std::begin(d.m_integrator), std::end(d.m_integrator), T(0));
    d.m_highPass.clearHistory();
    d.m_lowPass.clearHistory();
}

template <typename T, int Q>
void qvxRest(qvxcTransformer<T, Q>& t)
{
    qvxRest(t.m_core);
    t.m_bypassFilter.clearHistory();
    t.m_primaryFilter.clearHistory();
    t.m_secondaryFilter.clearHistory();
}

template <typename T, int Q>
void qvxRest(qvxcPowerSupply<T, Q>& s)
{
    s.rest();
}

template <typename T, int Q>
void qvxRest(qvxcPresence<T, Q>& p)
{
    p.presenceFilter.clearHistory();
    p.resonanceFilter.clearHistory();
}

template <typename T, int Q>
void qvxRest(qvxcSignalSplit<T, Q>& s)
{
    s.m_filter.clearHistory();
}

template <typename T, int Q>
void qvxRest(qvxcTonestack<T, Q>& t)
{
    for (qvxcTonestackSection<T, Q>& s : t.sections) {
        s.firstFilter.clearHistory();
        s.secondFilter.clearHistory();
    }
}

// The circle is emptied; where it reads and writes stays.
template <typename T, int Q>
void qvxRest(qvxcDelayline<T, Q>& d)
{
    if (d.m_pBuffer)
        std::fill(d.m_pBuffer.get(), d.m_pBuffer.get() + std::max(d.m_length, int32_t(4)), T(0));
}

template <typename T, int Q>
void qvxRest(qvxcMovingMaximum<T, Q>& m)
{
    if (m.m_pBuffer)
        std::fill(m.m_pBuffer.get(), m.m_pBuffer.get() + m.m_window, T(0));
    m.m_maximum = T(0);
    m.m_maxIndex = -1;
}

template <typename T, int Q>
void qvxRest(qvxcDiodeGate<T, Q>& g)
{
    g.rest();
}

template <typename T, int Q>
void qvxRest(qvxcTremolo<T, Q>& t)
{
    t.rest();
}

template <typename T, int Q>
void qvxRest(speaker_dist<T, Q>& d)
{
    qvxRest(d.m_first);
    qvxRest(d.m_second);
    d.m_previousInput[0] = d.m_previousInput[1] = T(0);
    d.m_upFilter.clearHistory();
    d.m_downFilter.clearHistory();
}

// As its configure leaves it: lines empty at their start, the oscillator at
// phase 0, the speed where it begins, waiting for its owner's restart.
template <typename T, int Q>
void qvxRest(qvxcVibrato<T, Q>& v)
{
    if (!v.m_configured)
        return;
    for (int ch = 0; ch < 2; ++ch) {
        if (v.m_buffer[ch])
            std::fill(v.m_buffer[ch].get(), v.m_buffer[ch].get() + v.m_length, T(0));
        v.m_writePos[ch] = 0;
        v.m_phase[ch] = T(0);
        v.m_speedFactor[ch] = T(1);
        v.m_speed[ch] = v.m_fixedSpeed ? T(1) : T(0.001f);  // its slowest crawl
    }
    v.m_stereoOffset = T(0);
    v.m_channelCount = 0;
    v.m_inputFilter.clearHistory();
    v.m_outputFilter.clearHistory();
    v.m_smoothFilter.clearHistory();
    qvxRest(v.m_motion);
    qvxRest(v.m_tube);
    qvxRest(v.m_onset.m_peak[0]);
    qvxRest(v.m_onset.m_peak[1]);
    qvxRest(v.m_onset.m_diff);
    v.m_onset.m_highPass.clearHistory();
}

// As a fresh phaser runs its first block: oscillators at the start, the
// second one's lag set again by that block, loops and lines empty.
template <typename T, int Q>
void qvxRest(qvxcPhaser<T, Q>& p)
{
    for (auto& section : p.m_state)
        section[0] = section[1] = T(0);
    for (int c = 0; c < 2; ++c) {
        p.m_phase[c] = T(0);
        p.m_lastOutput[c] = T(0);
        if (p.m_pDelayLine[c])
            qvxRest(*p.m_pDelayLine[c]);
    }
    p.m_channels = 0;
    qvxRest(p.m_filter);
}

// A reverberator channel as its prepare leaves it: every tap's histories and
// the vibrato emptied; the taps' read positions trail their writes as set.
template <typename T, int Q>
void qvxRest(qvxcReverbchannel<T, Q>& channel)
{
    channel.m_inputFilter.clearHistory();
    qvxRest(channel.m_vibrato);
    auto empty = [](qvxcAllpass<T, Q>* tap) {
        if (!tap)
            return;
        std::fill(tap->m_pInput.get(), tap->m_pInput.get() + tap->m_size, T(0));
        std::fill(tap->m_pOutput.get(), tap->m_pOutput.get() + tap->m_size, T(0));
    };
    for (auto& tap : channel.m_pComb)
        empty(tap.get());
    for (auto& tap : channel.m_pAllpass)
        empty(tap.get());
}

template <typename T>
void qvxRest(qvxcHalfbandPair<T>& h)
{
    h.reset();
}

template <typename C, size_t N>
void qvxRest(C (&components)[N])
{
    for (C& c : components)
        qvxRest(c);
}

template <typename C, typename D, typename... More>
void qvxRest(C& first, D& second, More&... more)
{
    qvxRest(first);
    qvxRest(second);
    (qvxRest(more), ...);
}
