/*
 * Derives the phaser's working values from its settings and fills the tables the per-sample code
 * reads. prepare stores the rate first, then the values that depend on it, and fills the tables
 * last. Later a sweep setter either refills the table in use at once, or runs with rebuild false
 * and is followed by takeStagedSweep, which swaps in a table stageSweep filled beforehand. Both
 * ways compute k in coefficientAt. Apart from the width, the setters leave m_settings as prepare
 * copied it.
 */
#include "dsp/modulation/qvxcPhaser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/filters/qvxSwitchWord.h"

template <typename T, int Q>
qvxcPhaserSettings qvxcPhaser<T, Q>::defaultSettings()
{
    qvxcPhaserSettings s;
    std::memset(&s, 0, sizeof s);
    s.fromFrequencyHz = 100.0f;
    s.toFrequencyHz = 1000.0f;
    s.rateHz = 1.0f;
    s.feedbackAmount = 1.0f;
    s.depthAmount = 1.0f;
    s.stereoWidth = 0.5f;
    s.linearSweep = QVX_SWITCH_ON;
    s.lfoShape = 0;
    s.delayMs = 0.0f;
    s.filterSettings.frequency = 500.0f;
    s.filterSettings.bandGainDb = 0.0f;
    s.filterSettings.q = 0.35f;
    s.filterSettings.gainDb = 0.0f;
    s.filterSettings.type = 3; // high shelf
    return s;
}

template <typename T, int Q>
qvxcPhaser<T, Q>::qvxcPhaser()
    : m_sampleRate(T(-1)), m_settings(defaultSettings()), m_stagedFor{}, m_bStaged(false), m_phaseIncrement(0),
      m_phase{}, m_state{}, m_fromNorm(0), m_toNorm(0), m_feedback(0), m_lastOutput{}, m_wet(0), m_dry(1),
      m_fillCoefficients(false), m_shape(0), m_linear(true),
      m_filter(1, T(44100)), m_channels(0)
{
    // Both tables get their storage here, so that no later fill allocates:
    // a host may set the sweep from its audio thread.
    stageSweep(sweep());
    // That fill only made the storage; with the flag down takeStagedSweep refuses the table until
    // stageSweep runs again.
    m_bStaged = false;
    rebuildTables();
}

template <typename T, int Q>
bool qvxcPhaser<T, Q>::prepare(T sampleRate, const qvxcPhaserSettings* settings)
{
    if (!settings || !qvxIsUsableSampleRate(sampleRate))
        return false;

    // Set before the calls below: the delay, the sweep limits and the phase step are all computed
    // from it.
    m_sampleRate = sampleRate;
    for (int c = 0; c < 2; ++c) {
        m_phase[c] = T(0);
        m_lastOutput[c] = T(0);
    }
    std::memcpy(&m_settings, settings, sizeof m_settings);
    allocateDelayLines(T(qvxSanitizedFloat(m_settings.delayMs)));
    // Rebuild is false here because rebuildTables fills the table once at the end, when limits,
    // law and shape are all in place.
    setFromFrequency(T(qvxSanitizedFloat(m_settings.fromFrequencyHz)), false);
    setToFrequency(T(qvxSanitizedFloat(m_settings.toFrequencyHz)), false);
    setLag();
    setLinearSweep(isSwitchOn(&m_settings.linearSweep), false);
    m_shape = m_settings.lfoShape;
    setRate(T(qvxSanitizedFloat(m_settings.rateHz)));
    m_filter.m_sampleRate = sampleRate;
    m_filter.applySettings(&m_settings.filterSettings);
    setFeedback(T(qvxSanitizedFloat(m_settings.feedbackAmount)));
    setDepth(T(qvxSanitizedFloat(m_settings.depthAmount)));
    rebuildTables();
    return true;
}

template <typename T, int Q>
int32_t qvxcPhaser<T, Q>::allocateDelayLines(T delayMs)
{
    const T ms = qvxSanitizedFloat(delayMs);
    if (!(ms > T(0))) {
        for (auto& line : m_pDelayLine)
            line.reset();
        return 0;
    }
    for (auto& line : m_pDelayLine) {
        // a line keeps the length it was made with, also at a new rate
        if (!line)
            line = std::make_unique<qvxcDelayline<T, Q>>(int32_t(std::fabs(std::trunc(m_sampleRate))));
    }
    // 10 ms at 44100 Hz gives 441 samples; the cap of 1000 ms matches the one second a line is
    // made with.
    T d = std::trunc(m_sampleRate * std::min(ms, T(1000)) / T(1000));
    if (d < T(0))
        d = T(0);
    for (auto& line : m_pDelayLine)
        line->setDelay(int32_t(d)); // held in 1 .. length
    return std::clamp(int32_t(d), int32_t(1), m_pDelayLine[1]->m_length);
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setFromFrequency(T hz, bool rebuild)
{
    m_fromNorm = normalisedFrequency(hz, m_sampleRate);
    if (rebuild)
        rebuildCoefficients();
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setToFrequency(T hz, bool rebuild)
{
    m_toNorm = normalisedFrequency(hz, m_sampleRate);
    if (rebuild)
        rebuildCoefficients();
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setLinearSweep(bool linear, bool rebuild)
{
    m_linear = linear;
    if (rebuild)
        rebuildCoefficients();
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setShape(int32_t shape, bool rebuild)
{
    m_shape = shape;
    if (rebuild)
        rebuildCoefficients();
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setRate(T hz)
{
    // 1 Hz at 44100 Hz gives about 0.000142 rad per sample; a negative rate runs the oscillator
    // backwards.
    m_phaseIncrement = qvxSanitizedFloat(hz) / m_sampleRate * twoPi;
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setFeedback(T amount)
{
    // Held within +-9.5 (a factor of +-0.95): with six allpasses of unit gain
    // a factor beyond 1 either way would run away.
    T a = qvxSanitizedFloat(amount);
    a = std::min(a, T(9.5f));
    a = std::max(a, T(-9.5f));
    m_feedback = a * T(0.1f);
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setDepth(T amount)
{
    const T a = qvxSanitizedFloat(amount);
    m_wet = a * T(0.1f);
    m_dry = T(1) - a * T(0.1f);
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setStereoWidth(T width)
{
    m_settings.stereoWidth = float(qvxSanitizedFloat(width));
    setLag();
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setFilterAmount(T dB)
{
    m_filter.setBandGainDB(dB);
}

template <typename T, int Q>
T qvxcPhaser<T, Q>::transfer(T x)
{
    // sin(x / 2) is 0 at both ends of the period and 1 in the middle, so a group in
    // processSampleRamp passes its input unchanged where its ramp jumps.
    if (!m_fillCoefficients)
        return std::sin(x * T(0.5));
    return coefficientAt(x, sweep());
}

template <typename T, int Q>
T qvxcPhaser<T, Q>::coefficientAt(T x, const qvxcPhaserSweep<T>& s)
{
    T v;
    if (s.shape == 0)
        v = (std::sin(x) + T(1)) * T(0.5);
    else if (s.shape == 1)
        v = x / twoPi;
    else
        v = T(0);
    if (!s.linear)
        v = v * v;
    // From 100 to 1000 Hz at 44100 Hz the limits are 0.00454 and 0.04535; v = 0.5 gives d = 0.0249
    // and k = 0.951. A larger d lowers k and so moves the sections' -pi/2 point up.
    const T d = s.fromNorm + v * (s.toNorm - s.fromNorm);
    return (T(1) - d) / (T(1) + d);
}

namespace {

// One sweep's k by phase, for a table filled apart from the phaser.
template <typename T, int Q>
class qvxcPhaserCurve : public qvxcLutTransferFunction<T, Q>
{
public:
    explicit qvxcPhaserCurve(const qvxcPhaserSweep<T>& s) : m_sweep(s) {}
    T transfer(T x) override { return qvxcPhaser<T, Q>::coefficientAt(x, m_sweep); }

private:
    qvxcPhaserSweep<T> m_sweep;
};

}

template <typename T, int Q>
void qvxcPhaser<T, Q>::stageSweep(const qvxcPhaserSweep<T>& s)
{
    qvxcPhaserCurve<T, Q> curve(s);
    m_stagedLut.fillTable(T(0), twoPi, &curve, false, 0);
    m_stagedFor = s;
    m_bStaged = true;
}

template <typename T, int Q>
bool qvxcPhaser<T, Q>::takeStagedSweep()
{
    // The limits are compared as fractions of half the rate, so a table staged at another rate is
    // refused unless those fractions agree. On false the table in use is not updated, and the
    // caller needs rebuildCoefficients for the new sweep.
    if (!m_bStaged || m_stagedFor != sweep())
        return false;
    m_coefficientLut.swapWith(m_stagedLut);
    // The spare now holds the table that was in use before, so it must not be taken again.
    m_bStaged = false;
    return true;
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::rebuildCoefficients()
{
    // The fill calls back into transfer, which reads this flag. It must be false again before the
    // crossfade table is filled, or that table would hold k as well.
    m_fillCoefficients = true;
    m_coefficientLut.fillTable(T(0), twoPi, this, false, 0);
    m_fillCoefficients = false;
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::updateChannelCount(int32_t channels)
{
    if (channels == m_channels)
        return;
    // While only channel 0 is processed, channel 1's phase stands still, so a change of count has
    // to restore the distance between them.
    setLag();
    m_channels = channels;
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::rebuildTables()
{
    rebuildCoefficients();
    m_crossfadeLut.fillTable(T(0), twoPi, this, false, 0);
}

template <typename T, int Q>
void qvxcPhaser<T, Q>::setLag()
{
    // the record keeps the width as it is used
    m_settings.stereoWidth = qvxSanitizedFloat(m_settings.stereoWidth);
    // Width 10 gives a quarter period, 1.571 rad, and width 0.5 gives 0.0785 rad. With channel 0
    // at phase 0 the latter wraps channel 1 to 6.205.
    const T lag = T(m_settings.stereoWidth) * T(0.1f) * T(0.5) * twoPi * T(0.5);
    m_phase[1] = qvxWrapPhase(m_phase[0] - lag, twoPi);
}

template class qvxcPhaser<float, 0>;
template class qvxcPhaser<double, 1>;
