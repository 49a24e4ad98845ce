/*
 * Shapes each channel's gain from its own onset detector. The detector path is high-passed,
 * optionally delayed, scaled and held by a moving maximum; a steep enough rise of that envelope
 * starts a duck, after which the gain climbs back by a constant factor per sample. The derive
 * steps turn the knobs into those factors and into delay lengths, and OnPrepare must run before
 * audio because the factors depend on the sample rate. Gain, trigger level and colour blend live
 * in members per channel, so a fade continues across block borders.
 */
#include "CorvaneTrion/modules/dynamics/fx_auto_swell.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"

namespace {
// Factors are given per sample at 44100 Hz and raised to 44100 / fs, so the
// times stay the same in seconds at every rate.
template <typename T>
T perSample(double base, T exponent)
{
    // At 88200 Hz the exponent is 0.5, so a factor of 0.9 becomes about 0.949 and two samples
    // again make 0.9.
    return T(std::pow(T(base), exponent));
}
constexpr float kMaxTriggerDelayMs = 20.0f;  // the control's range
}  // namespace

template <typename T, int Q>
fx_auto_swell<T, Q>::fx_auto_swell(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, fx_auto_swellPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::writeDefaults()
{
    fx_auto_swellPreset& s = this->m_state;
    s.sensitivity = 6.0f;
    s.attack = 3.5f;
    s.triggerDelay = -7.0f;
    qvxcGenfilterSettings& f = s.modulationFilter;
    f.frequency = 650.0f;
    f.bandGainDb = 0.0f;
    f.q = 0.35f;
    f.gainDb = 0.0f;
    f.type = 1;
}

template <typename T, int Q>
const auto& fx_auto_swell<T, Q>::bindingTable()
{
    static constexpr qvxBinding<fx_auto_swell<T, Q>, fx_auto_swellPreset> rows[] = {
        {.id = fx_auto_swellIds::kSensitivity, .number = sensitivityWord, .derive = &fx_auto_swell::sensitivityChanged},
        {.id = fx_auto_swellIds::kAttack, .number = attackWord, .derive = &fx_auto_swell::attackChanged},
        {.id = fx_auto_swellIds::kTriggerDelay, .number = triggerDelayWord, .derive = &fx_auto_swell::triggerDelayChanged},
        {.id = fx_auto_swellIds::kFilterColoring, .number = colouringWord, .derive = &fx_auto_swell::colouringChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool fx_auto_swell<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool fx_auto_swell<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::sensitivityChanged(int32_t)
{
    // The knob at 0 still leaves a gain of 1. The default 6 gives 7, about 17 dB more, so
    // correspondingly quieter picks reach the onset threshold.
    m_detectionGain = T(qvxSanitizedFloat(this->m_state.sensitivity)) + T(1);
}

// Below 0 (only a damaged record holds one) the gain would never rise again
// and the colour blend would grow without end. The whole exponent (attack +
// 1) scales with the rate: scaling the attack alone made the swell faster
// at higher rates (the 64-bit engine's fourfold rate swelled in 60 % of the
// time). At 44100 Hz both read the same.
template <typename T, int Q>
void fx_auto_swell<T, Q>::attackChanged(int32_t)
{
    const T rateRatio = T(44100) / T(this->getSampleRate());
    const T a = T(std::max(qvxSanitizedFloat(this->m_state.attack), 0.0f));
    // From 0.001 up to 1 at 44100 Hz this takes about 1.57 s for an attack of 0 and 0.35 s for the
    // default 3.5: a higher knob value means a shorter fade.
    m_riseFactor = perSample(1.0001, (a + T(1)) * rateRatio);
    // Falling from 1 to 0.001 takes 66 samples at 44100 Hz, about 1.5 ms.
    m_duckFactor = perSample(double(0.9f), rateRatio);
    // The blend climbs from 0.0001 to 1 in about 21 ms, whatever the attack; only its fall below
    // follows the knob, taking about 0.93 s at 3.5.
    m_colourRise = perSample(double(1.01f), rateRatio);
    m_colourFall = perSample(0.99995, (a + T(1)) * rateRatio);
}

// Held to the control's range: a damaged record must not size a delay line
// of absurd length.
template <typename T, int Q>
void fx_auto_swell<T, Q>::triggerDelayChanged(int32_t)
{
    const T d = T(std::clamp(qvxSanitizedFloat(this->m_state.triggerDelay), -kMaxTriggerDelayMs, kMaxTriggerDelayMs));
    const T fs = T(this->getSampleRate());
    // At most one of the two lengths is above zero. At 44100 Hz, -7 ms delays the audio by 308
    // samples and the detector by none, while +5 ms delays the detector by 220 and the audio by
    // none.
    const int32_t dry = int32_t(std::max(-d * fs / T(1000), T(0)));
    const int32_t detection = int32_t(std::max(d * fs / T(1000), T(0)));
    for (int c = 0; c < 2; ++c) {
        m_dryDelay[c].setLength(dry);
        m_detectionDelay[c].setLength(detection);
    }
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::colouringChanged(int32_t)
{
    m_modulation.setBandGainDB(T(qvxSanitizedFloat(this->m_state.modulationFilter.bandGainDb)));
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::OnPrepare()
{
    const fx_auto_swellPreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    // These setters run again because the attack factors and delay lengths depend on the rate,
    // which may have changed since the values were stored.
    this->setParameterFloat(fx_auto_swellIds::kSensitivity, qvxSanitizedFloat(s.sensitivity));
    this->setParameterFloat(fx_auto_swellIds::kAttack, qvxSanitizedFloat(s.attack));
    this->setParameterFloat(fx_auto_swellIds::kTriggerDelay, qvxSanitizedFloat(s.triggerDelay));
    for (int c = 0; c < 2; ++c) {
        // At rest the gain is 1 and holds there, so audio passes at full level until the first
        // onset. The colour starts at 0.0001 and not at 0 because it grows by multiplication and
        // could not leave zero.
        m_trigger[c] = T(1);
        m_swellStep[c] = T(1);
        m_swell[c] = T(1);
        m_colour[c] = T(0.0001);
        m_colourStep[c] = T(1);
    }
    // A trigger level raised to 2 takes about 0.16 s to fall back to 1.
    m_triggerDecay = perSample(double(0.9999f), T(44100) / fs);
    for (auto* f : {&m_detection, &m_derivative}) {
        f->setSampleRate(fs);
        f->setFrequency(T(f == &m_detection ? 100 : 50));
        f->setType(qvxcGenfilter<T, Q>::typeHighPass);
        f->clearHistory();
    }
    m_diffint.prepare(fs, T(220), T(8000));
    m_modulation.m_sampleRate = fs;
    // The rate is set first, since the filter's frequency has meaning only against it. The
    // settings go in as a whole block, so the colouring has no setter call here.
    m_modulation.applySettings(&s.modulationFilter);
    m_modulation.clearHistory();
    // At least one sample, whatever the rate.
    for (auto& m : m_maximum)
        m.setWindow(std::max(int32_t(fs / T(10)), int32_t(1)));
    // About 0.032, compared with the envelope after the sensitivity gain has been applied.
    m_onsetThreshold = qvxDbToLin(T(-30));
}

// The prepare sizes the windows and the trigger delay's lines again.
template <typename T, int Q>
void fx_auto_swell<T, Q>::OnUnprepare()
{
    for (auto& m : m_maximum)
        qvxLetGo(m);
    for (int c = 0; c < 2; ++c) {
        m_dryDelay[c].setLength(0);
        m_detectionDelay[c].setLength(0);
    }
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::OnRest()
{
    // These match the resting values in OnPrepare and should change together with them. The
    // factors derived from the knobs stay as they are, so no new prepare is needed.
    for (int c = 0; c < 2; ++c) {
        m_trigger[c] = T(1);
        m_swellStep[c] = T(1);
        m_swell[c] = T(1);
        m_colour[c] = T(0.0001);
        m_colourStep[c] = T(1);
        m_maximum[c].m_position = 0;
    }
    qvxRest(m_detection, m_derivative, m_modulation, m_diffint, m_maximum, m_dryDelay, m_detectionDelay);
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void fx_auto_swell<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const T kFloor = T(0.001);
    const T kColourStart = T(0.0001);
    // The channels share no detector, so a note in one does not duck the other. Channels beyond
    // the second pass unchanged.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* samples = buffers[c].data();
        T& swell = m_swell[c];
        T& step = m_swellStep[c];
        T& trigger = m_trigger[c];
        T& colour = m_colour[c];
        T& colourStep = m_colourStep[c];
        for (int32_t i = 0; i < count; ++i) {
            const T x = samples[i];
            const T y = m_detectionDelay[c].process(m_detection.runSecondOrder(x, c));
            const T xd = m_dryDelay[c].process(x);
            const T m = m_maximum[c].update(std::fabs(y * m_detectionGain));
            // Both steps keep history and so run on each sample, not just near an onset. The held
            // maximum stays flat after a peak, so mainly a new, larger peak gives a rising slope.
            const T slope = m_derivative.runSecondOrder(m_diffint.differentiate(m, c), c);
            // With the trigger level at its resting 1 the slope must exceed 0.005 per sample, and
            // the envelope must also be over the threshold, which keeps faint noise from ducking
            // the gain.
            if (m > m_onsetThreshold && T(200) * slope > trigger) {
                colourStep = m_colourRise;
                step = m_duckFactor;
                // Doubling stops one attack from firing for long: a steady 200 * slope of 6 passes
                // levels of about 1, 2 and 4, then fails at 8.
                trigger *= T(2);
            }
            trigger = std::max(trigger * m_triggerDecay, T(1));

            // A new onset in the middle of a rise only changes the factor, so the gain turns down
            // from where it stands without a jump.
            swell *= step;
            // The duck ends at the floor, and the gain is set exactly there before the rise
            // starts. A gain of 0 could not grow again by multiplication.
            if (step < T(1) && swell < kFloor) {
                swell = kFloor;
                step = m_riseFactor;
            } else if (step > T(1) && swell > T(1)) {
                step = T(1);
            }
            // Held this way round so a NaN gain comes back as the floor.
            swell = swell > kFloor ? std::min(swell, T(1)) : kFloor;

            const T a = xd * swell;
            // The filter runs even while its share is tiny, so its history already follows the
            // signal when the blend opens.
            const T f = m_modulation.runSecondOrder(a, c);
            // The blend may pass 1 by up to about one percent before its factor turns to the fall.
            // Once it drops under 0.0001 it holds there until the next onset.
            colour *= colourStep;
            if (colourStep > T(1) && colour > T(1))
                colourStep = m_colourFall;
            else if (colourStep < T(1) && colour < kColourStart)
                colourStep = T(1);
            samples[i] = a * (T(1) - colour) + f * colour;
        }
    }
}

template <typename T, int Q>
int32_t fx_auto_swell<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    board->addGenfilter(&this->m_state.modulationFilter, &m_modulation, 1, "Modulation filter", 2);
    board->m_column += 1;
    return 1;
}

void fx_auto_swell_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_auto_swell", fx_auto_swell, 5);
}

// The header declares these two pairs extern and the bodies are here, so both must be instantiated
// at this point for other users to link.
template class fx_auto_swell<float, 0>;
template class fx_auto_swell<double, 1>;
