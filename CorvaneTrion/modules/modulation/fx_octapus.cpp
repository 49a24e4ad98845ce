#include "CorvaneTrion/modules/modulation/fx_octapus.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

template <typename T>
T dbToGain(float dB)
{
    return dB == qvxSilenceDb ? T(0) : T(std::exp(double(std::min(dB, 96.0f)) / 8.656));
}

}

template <typename T, int Q>
fx_octapus<T, Q>::fx_octapus(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, fx_octapusPreset>(engine),
      m_spectrum(kPoints),
      m_weighted(kPoints / 2),
      m_pFFT(new FFTReal<T>(kPoints)),
      m_window(kPoints, 1),
      m_bandPass{{1, T(44100)}, {1, T(44100)}},
      m_inputLow(1, T(44100)),
      m_inputHigh(1, T(44100)),
      m_tone(1, T(44100))
{
    for (auto& buffer : m_analysis)
        buffer.assign(kPoints + 100, T(0));
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void fx_octapus<T, Q>::writeDefaults()
{
    fx_octapusPreset& s = this->m_state;
    s.dryLevel = -3.0f;
    s.octaveLevel = -3.0f;
    s.toneFrequency = 150.0f;
    s.toneQ = 0.7f;
}

template <typename T, int Q>
const auto& fx_octapus<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_octapus<T, Q>, fx_octapusPreset> rows[] = {
        {.id = fx_octapusIds::kDryLevel, .number = fx_octapus::dryLevelWord, .derive = &fx_octapus::dryLevelChanged},
        {.id = fx_octapusIds::kOctaveLevel,
         .number = fx_octapus::octaveLevelWord,
         .derive = &fx_octapus::octaveLevelChanged},
        {.id = fx_octapusIds::kToneFrequency,
         .number = fx_octapus::toneFrequencyWord,
         .derive = &fx_octapus::toneFrequencyChanged},
        {.id = fx_octapusIds::kToneQ, .number = fx_octapus::toneQWord, .derive = &fx_octapus::toneQChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool fx_octapus<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool fx_octapus<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_octapus<T, Q>::dryLevelChanged(int32_t)
{
    m_dryGain = dbToGain<T>(qvxSanitizedFloat(this->m_state.dryLevel));
}

template <typename T, int Q>
void fx_octapus<T, Q>::octaveLevelChanged(int32_t)
{
    m_octaveGain = dbToGain<T>(qvxSanitizedFloat(this->m_state.octaveLevel));
}

template <typename T, int Q>
void fx_octapus<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_octapus", "OnPrepare"));
    const fx_octapusPreset& s = this->m_state;
    const T fs = this->getSampleRate();
    m_octaveGain = dbToGain<T>(qvxSanitizedFloat(s.octaveLevel));
    m_dryGain = dbToGain<T>(qvxSanitizedFloat(s.dryLevel));
    m_dcBlock.setupHP(fs, T(3), T(0.5f));
    m_inputLow.setupLP(fs, T(600));
    m_inputHigh.setupHP(fs, T(80), T(0.5f));
    m_tone.setupLP(fs, T(qvxSanitizedFloat(s.toneFrequency)), T(qvxSanitizedFloat(s.toneQ)));
    // At four times the rate 8192 samples would span a quarter of the time,
    // with bins four times as wide: too coarse to find a guitar's fundamental,
    // and short enough to run on the silence before the first note and park
    // the band pass on noise, where the divider then toggles on harmonics.
    m_analysisStep = std::max(int32_t(1), int32_t(std::lround(double(fs) / 44100.0)));
    m_longestPeriod = double(fs) / 50.0;
    OnRest();
}

template <typename T, int Q>
void fx_octapus<T, Q>::OnRest()
{
    // The band pass's place is what the analyses found in earlier samples,
    // so it goes back to where a prepare puts it. The analysis buffers are
    // written whole before each analysis: their old contents never count.
    const T fs = this->getSampleRate();
    for (int c = 0; c < 2; ++c) {
        m_writePos[c] = 0;
        m_stepPhase[c] = 0;
        m_counter[c] = 0;
        m_lastCrossing[c] = -1;
        m_lastAccepted[c] = 0;
        m_periodPeak[c] = T(0);
        m_previous[c] = T(1);
        m_smoothed[c] = T(0);  // none measured yet
        m_peak[c] = T(0);
        m_held[c] = T(0);
        m_flip[c] = false;
        m_running[c] = false;
        m_octave[c] = T(0);
        m_bandPass[c].clearHistory();
        m_bandPass[c].setupBP(fs, T(10), T(5));
    }
    qvxRest(m_inputLow, m_inputHigh, m_tone, m_dcBlock);
}

template <typename T, int Q>
void fx_octapus<T, Q>::analyse(int c)
{
    m_writePos[c] = 0;
    T* x = m_analysis[c].data();
    m_window.apply(x, 1, 0);
    m_pFFT->forward(x, m_spectrum.data());
    const int32_t half = kPoints / 2;
    const T* X = m_spectrum.data();
    // Partials weighted by 1 / j^2, so a low fundamental outweighs its
    // brighter harmonics.
    m_weighted[0] = X[0];
    for (int32_t j = 1; j < half; ++j)
        m_weighted[size_t(j)] = std::hypot(X[j], X[half + j]) / (T(j) * T(j));

    // A peak whose half-index bin holds a sixteenth of it or more is a
    // harmonic: look again below three quarters of it.
    int32_t limit = half, b = 0, first = 0;
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        b = 0;
        T peak = T(0);
        for (int32_t j = 1; j < limit; ++j) {
            if (m_weighted[size_t(j)] > peak) {
                peak = m_weighted[size_t(j)];
                b = j;
            }
        }
        if (attempt == 0)
            first = b;
        if (T(16) * m_weighted[size_t(b / 2)] < peak)
            break;
        if (attempt == 3) {
            b = first;
            break;
        }
        limit = int32_t(T(0.75f) * T(b));
    }
    const T f = T(b) / T(half) * (this->getSampleRate() / T(m_analysisStep)) * T(0.5);
    if (f > T(50))
        m_bandPass[c].setFrequency(f);
}

template <typename T, int Q>
void fx_octapus<T, Q>::crossing(int c, T w)
{
    const T p = m_previous[c];
    if (!(w > T(0) && p < T(0))) {
        // No accepted crossing for longer than the slowest fundamental's
        // period: the note has ended.
        if (m_counter[c] - m_lastAccepted[c] > m_longestPeriod)
            stop(c);
        return;
    }
    const double t = m_counter[c] + double(-p / (w - p));
    // A period whose input stayed under the gate is the anti-denormal noise
    // or a player's hiss, not a note: counted, its crossings made the first
    // period of every note an average with noise, and toggled the divider
    // on the noise after a note ended, each toggle a thump.
    const bool heard = m_periodPeak[c] >= kGate;
    m_periodPeak[c] = T(0);
    if (m_lastCrossing[c] >= 0 && heard) {
        const double period = std::max(t - m_lastCrossing[c], 1.0);
        const T f = T(double(this->getSampleRate()) / period);
        // The first period measured stands alone: averaged with a guess, a
        // tone far above the divider's range passed as in range once, and
        // that one toggle held a level the DC block then drained as a thump.
        const T s = m_smoothed[c] > T(0) ? T(0.5) * m_smoothed[c] + T(0.5) * f : f;
        // A stopped divider starts on a period that agrees with the one
        // before: the band pass rings on a note's first samples wherever the
        // last analysis left it, and a few of those crossings in range
        // started a tone far above it for a one-sided burst.
        const bool agrees = m_smoothed[c] > T(0) && std::fabs(f - m_smoothed[c]) <= T(0.25) * m_smoothed[c];
        // Outside the guitar's fundamentals the divider stops.
        if (s >= T(60) && s <= T(600) && !m_running[c] && !agrees) {
            m_smoothed[c] = f;
        } else if (s >= T(60) && s <= T(600)) {
            m_running[c] = true;
            m_smoothed[c] = s;
            m_lastAccepted[c] = t;
            m_flip[c] = !m_flip[c];
            if (m_flip[c]) {
                m_held[c] = m_peak[c];
                m_peak[c] = T(0);
                m_octave[c] = -m_held[c];
            } else {
                m_octave[c] = m_held[c];
            }
        } else {
            stop(c);
        }
    } else if (!heard) {
        stop(c);
    }
    m_lastCrossing[c] = t;
}

// The divider goes quiet and the next note starts it afresh: its first
// period measured alone, negative half first, its level its own. A held
// level left for the next note's first toggle to jump from made that note's
// first period one-sided (a mean of 15 to 48 % of its peak), and the DC
// block drained a held level as a slow thump.
template <typename T, int Q>
void fx_octapus<T, Q>::stop(int c)
{
    m_smoothed[c] = T(0);
    m_running[c] = false;
    m_flip[c] = false;
    m_held[c] = T(0);
    m_octave[c] = T(0);
    m_peak[c] = T(0);
    m_lastAccepted[c] = m_counter[c];
}

template <typename T, int Q>
void fx_octapus<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_octapus<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        T* analysis = m_analysis[c].data();
        for (int32_t i = 0; i < count; ++i) {
            const T v = m_inputHigh.runSecondOrder(m_inputLow.runSecondOrder(x[i], c), c);
            if (m_stepPhase[c] == 0) {
                analysis[m_writePos[c]] = v;
                if (++m_writePos[c] >= kPoints)
                    analyse(c);
            }
            if (++m_stepPhase[c] >= m_analysisStep)
                m_stepPhase[c] = 0;
            const T w = m_bandPass[c].runSecondOrder(v, c);
            // a NaN sample never becomes a peak
            const T level = std::fabs(v);
            if (level > m_periodPeak[c])
                m_periodPeak[c] = level;
            crossing(c, w);
            if (level > m_peak[c])
                m_peak[c] = level;
            m_previous[c] = w;
            m_counter[c] += 1;
            // The divider keeps its last level when the fundamental leaves
            // its range or the note ends; without the block that level would
            // stay at the output as DC.
            const T o = m_dcBlock.runFirstOrder(m_tone.runSecondOrder(m_octave[c], c), c);
            x[i] = x[i] * m_dryGain + o * m_octaveGain;
        }
    }
}

void fx_octapus_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_octapus", fx_octapus, 5);
}

template class fx_octapus<float, 0>;
template class fx_octapus<double, 1>;
