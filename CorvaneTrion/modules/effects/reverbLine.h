// The reverbs' millisecond lines (pre-delay, echo): |trunc(ms x fs / 1000)|
// samples, rebuilt silent.
#pragma once

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxLetGo.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/modulation/qvxcReverbchannel.h"

// Ten seconds at the engine's rate at most: the knobs stop well below, the
// bound only keeps a damaged record from asking for absurd memory.
template <typename T, int Q>
void reverbRebuildLine(qvxcDelayline<T, Q>& line, float ms, double rate)
{
    const double samples = std::min(std::fabs(std::trunc(double(qvxSanitizedFloat(ms)) * rate * 0.001)), 10.0 * rate);
    line.setLength(int32_t(samples));
}

template <typename T, int Q>
void reverbDropLine(qvxcDelayline<T, Q>& line)
{
    line.m_pBuffer.reset();
    line.m_length = line.m_readPos = line.m_writePos = 0;
}

// A channel's taps let go of; its setters pass them by until the next
// prepare builds them again, and its process must not run meanwhile.
template <typename T, int Q>
void reverbDropTaps(qvxcReverbchannel<T, Q>& channel)
{
    for (auto& tap : channel.m_pComb)
        tap.reset();
    for (auto& tap : channel.m_pAllpass)
        tap.reset();
}

// A channel's vibrato lets go of its lines and peak windows and stands
// unconfigured: the owner's depth setter at the next prepare configures it
// afresh, as it does at a new rate. The steady sweep the channel plays reads
// nothing of the settings that configure takes from the depth.
template <typename T, int Q>
void reverbDropVibrato(qvxcReverbchannel<T, Q>& channel)
{
    qvxcVibrato<T, Q>& vibrato = channel.m_vibrato;
    for (auto& line : vibrato.m_buffer)
        line.reset();
    qvxLetGo(vibrato.m_onset);
    vibrato.m_configured = false;
}

// A channel's vibrato outlives a prepare at the same rate: on resume it is
// made afresh from its own settings (lines, filters, oscillator).
template <typename T, int Q>
void reverbRestartVibrato(qvxcReverbchannel<T, Q>& channel)
{
    if (!channel.m_vibrato.m_configured)
        return;
    const qvxcVibratoSettings settings = channel.m_vibrato.m_settings;
    const T depth = channel.m_vibrato.m_depthScaled / T(0.03f);
    channel.m_vibrato.configure(channel.m_vibrato.m_sampleRate, &settings);
    channel.m_vibrato.setDepth(depth);
}

// Samples a reverberator channel rings after its input fell silent: the
// longest comb until its feedback falls to -80 dB, then the allpasses.
// Nothing while it has no taps (not prepared).
template <typename T, int Q>
int64_t reverbChannelTail(const qvxcReverbchannel<T, Q>& channel, double capSamples)
{
    double comb = 0.0, allpass = 0.0;
    for (int i = 0; i < qvxcReverbchannel<T, Q>::combCount; ++i)
        if (channel.m_pComb[i])
            comb = std::max(comb, double(channel.m_combLength[i]));
    for (int i = 0; i < qvxcReverbchannel<T, Q>::allpassCount; ++i)
        if (channel.m_pAllpass[i])
            allpass += double(channel.m_allpassLength[i]);
    if (!(comb > 0.0))
        return 0;
    const double g = std::fabs(double(channel.m_feedback));
    double tail = g < 1.0 && g > 0.0 ? comb * (1.0 + std::ceil(std::log(1e-4) / std::log(g))) : capSamples;
    tail += std::isfinite(allpass) ? allpass : 0.0;
    return int64_t(std::clamp(tail, 0.0, std::max(capSamples, 0.0)));
}
