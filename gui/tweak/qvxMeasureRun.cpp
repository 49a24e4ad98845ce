/*
 * Measures a module with a test signal and reduces what comes back to level and phase curves or a
 * list of harmonics. qvxMeasureImpulse is the full path: it builds the signal, qvxMeasureModule
 * runs it in place and folds both channels into left, and qvxAnalyseImpulse windows, transforms
 * and reads the bins. qvxAnalyseHarmonics starts from frames already measured and shares the
 * windowing and transform. Both analyses overwrite the signal passed in, and need 8192 frames in
 * and room for 4096 levels out.
 */
#include "gui/tweak/qvxMeasureRun.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxcSampleBuffer.h"
#include "widgets/controls/qvxControl.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/measure/qvxAnalysisWindow.h"

#include <algorithm>
#include <cmath>

void qvxMeasureModule(Xi_miscCoreAccess* module, float* left, float* right, int32_t frames, int32_t block)
{
    qvxcSampleBuffer<float> silence[2];
    silence[0].allocate(QVX_MEASURE_SILENCE);
    silence[1].allocate(QVX_MEASURE_SILENCE);
    float* quiet[2] = {silence[0].data(), silence[1].data()};
    {
        qvxModuleLock lock(module);
        module->processFloatBuffers(quiet, QVX_MEASURE_SILENCE, 2);
        // The block length must be positive or the loop never ends. The last call takes the
        // remainder: 2500 frames in blocks of 1024 run as 1024, 1024 and 452.
        for (int32_t at = 0; at < frames; at += block) {
            float* io[2] = {left + at, right + at};
            module->processFloatBuffers(io, std::min(block, frames - at), 2);
        }
        for (int32_t i = 0; i < frames; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
        // The first pass wrote the module's output into these buffers, so they must be cleared
        // before they can serve as silence again.
        std::fill_n(quiet[0], QVX_MEASURE_SILENCE, 0.0f);
        std::fill_n(quiet[1], QVX_MEASURE_SILENCE, 0.0f);
        module->processFloatBuffers(quiet, QVX_MEASURE_SILENCE, 2);
    }
}

float qvxMeasureLevel(float m)
{
    // The negated test also catches NaN, which m <= 0 would let through to the logarithm.
    if (!(m > 0.0f))
        return qvxSilenceDb;
    // A magnitude of 1 gives 0, and each doubling adds 0.6931 * 8.656, about 6.0.
    return float(std::log(double(m)) * 4.328 * 2.0);
}

qvxMeasureCurves qvxMeasureLevelAndPhase(const float* spectrum, int32_t n, float scale, float* level, float* phase)
{
    // 3 pi / 4 and pi as the single-precision values the curves were always
    // unwrapped with (pi a little below its nearest float).
    constexpr float kTurn = 2.3561945f;
    constexpr float kPi = 3.1415925f;
    constexpr float kHalfPi = 1.5707963f;
    const int32_t half = n / 2;
    qvxMeasureCurves r;
    for (int32_t k = 0; k < half; ++k) {
        const float re = spectrum[k];
        // Bin 0 of a real signal has no imaginary part, so the slot at half is not read as one.
        // The sign flip affects the phase only, not the level.
        const float im = k == 0 ? 0.0f : -spectrum[half + k];
        level[k] = qvxMeasureLevel(scale * std::sqrt(re * re + im * im));
        const float prev = k == 0 ? 0.0f : phase[k - 1];
        float phi;
        if (re == 0.0f)
            phi = im < 0.0f ? -kHalfPi : kHalfPi;
        else
            phi = std::atan(im / re);
        // Infinite samples give NaN here; the previous phase keeps the
        // unwrapping finite.
        if (!std::isfinite(phi))
            phi = prev;
        // With a previous phase of 1.5, an arctangent of -1.4 is 2.9 away and becomes about 1.74.
        // A step of pi cannot overshoot the opposite 3 pi / 4 limit, so the two loops never undo
        // each other.
        while (phi - prev > kTurn)
            phi -= kPi;
        while (phi - prev < -kTurn)
            phi += kPi;
        phase[k] = phi;
        // An infinite level cannot be shifted to 0 dB; only finite ones count.
        if (std::isfinite(level[k]))
            r.levelMax = std::max(r.levelMax, level[k]);
        r.phaseMin = std::min(r.phaseMin, phi);
        r.phaseMax = std::max(r.phaseMax, phi);
    }
    return r;
}

float s_graphAlinearityX = 4.5f;

namespace {

// The measured frames windowed in place (Hann) and their packed spectrum.
void windowedSpectrum(float* signal, qvxcSampleBuffer<float>& spectrum)
{
    constexpr int32_t n = QVX_MEASURE_FRAMES;
    spectrum.allocate(n);
    const qvxAnalysisWindow window(n, 1, 1.0f);
    window.apply(signal);
    FFTReal<float> fft(n);
    fft.forward(signal, spectrum.data());
}

}  // namespace

qvxMeasureCurves qvxMeasureImpulse(Xi_miscCoreAccess* module, float* level, float* phase)
{
    constexpr int32_t n = QVX_MEASURE_FRAMES;
    qvxcSampleBuffer<float> left, right;
    left.allocate(n);
    right.allocate(n);
    // Only the centre frame is written, so the rest of the impulse relies on allocate returning
    // zeros. The centre is also where the Hann window weighs most.
    left[n / 2] = right[n / 2] = 0.01f;
    qvxMeasureModule(module, left.data(), right.data(), n, QVX_MEASURE_SILENCE);
    return qvxAnalyseImpulse(left.data(), level, phase);
}

qvxMeasureCurves qvxAnalyseImpulse(float* signal, float* level, float* phase)
{
    constexpr int32_t n = QVX_MEASURE_FRAMES;
    qvxcSampleBuffer<float> spectrum;
    windowedSpectrum(signal, spectrum);
    return qvxMeasureLevelAndPhase(spectrum.data(), n, 100.0f, level, phase);
}

std::vector<qvxMeasureHarmonic> qvxAnalyseHarmonics(float* signal, float frequency, float rate, int32_t harmonics,
                                                    float* level)
{
    constexpr int32_t n = QVX_MEASURE_FRAMES;
    constexpr int32_t half = n / 2;
    qvxcSampleBuffer<float> spectrum;
    windowedSpectrum(signal, spectrum);
    for (int32_t k = 0; k < half; ++k) {
        const float re = spectrum[k];
        const float im = k == 0 ? 0.0f : spectrum[half + k];
        level[k] = qvxMeasureLevel(std::sqrt(re * re + im * im));
    }
    // The band: above half the fundamental up to half a harmonic beyond the
    // last one asked for.
    const float b = frequency * float(n) / rate;
    // For 1000 Hz at 44100 Hz, b is about 185.8, so with five harmonics bins 93 to 1021 keep their
    // level. The negated first test lowers every bin when b is NaN.
    for (int32_t k = 0; k < half; ++k)
        if (!(float(k) > 0.5f * b) || float(k) > (float(harmonics) + 0.5f) * b)
            level[k] -= 400.0f;
    // Runs after the band is cut, so DC and bins beyond the last harmonic do not normally set the
    // reference. If no bin exceeds -200, that value is the reference.
    float top = -200.0f;
    for (int32_t k = 0; k < half; ++k)
        if (level[k] > top)
            top = level[k];
    for (int32_t k = 0; k < half; ++k)
        level[k] -= top;
    std::vector<qvxMeasureHarmonic> found;
    for (int32_t d = 1; d <= harmonics; ++d) {
        // The search reaches three bins down, so a centre just under half + 3 can still touch the
        // last bin. For b = 185.8 the first harmonic truncates to bin 185 and searches 182 to 187.
        const float centre = float(d) * b;
        // Also false for a NaN rate: no bins to search.
        if (!(centre >= 0.0f && centre < float(half + 3)))
            continue;
        const int32_t c = int32_t(centre);
        float peak = -200.0f;
        for (int32_t j = -3; j <= 2; ++j)
            if (c + j >= 0 && c + j < half && level[c + j] > peak)
                peak = level[c + j];
        // Harmonics without a usable peak are left out, so the result can be shorter than asked
        // for and order, not the index, identifies an entry.
        if (peak > -199.0f)
            found.push_back({d, float(d) * frequency, peak});
    }
    return found;
}

float qvxMeasureSliderValue(const qvxControl* slider)
{
    float v = slider->fValue;
    if (slider->m_reversed)
        v = slider->positionToValue(1.0f - slider->getPosition());
    // The lower limit is applied last. In a range of 0.5 to 9.7, a value of 0.5 floors to 0 and is
    // raised to 1, while 9.7 becomes 9.
    if (slider->integerMode())
        v = std::max(std::min(std::floor(v), std::floor(slider->fMax)), std::ceil(slider->fMin));
    return v;
}
