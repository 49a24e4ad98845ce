// The measurement run that the impulse-response, frequency-response and
// harmonic-distortion pages share.
//
// A page raises the engine's skip counter first (qvxModuleSkip), so the
// audio thread outputs silence and never reaches the chain or the engine
// lock; it takes the lock only while the module runs (qvxModuleLock), and
// lowers the skip after its curves are drawn.
#pragma once

#include <cstdint>
#include <vector>

class Xi_miscCoreAccess;

// Frames of the measurement pages' test signals and of their silent blocks.
constexpr int32_t QVX_MEASURE_FRAMES = 8192;
constexpr int32_t QVX_MEASURE_SILENCE = 1024;

// Under the engine lock: a silent block of 1024 stereo frames, the signal
// in place in blocks of `block` frames, then another silent block. Leaves
// the mean of both channels in left. The caller holds the skip.
void qvxMeasureModule(Xi_miscCoreAccess* module, float* left, float* right, int32_t frames, int32_t block);

// The system's level of a magnitude: 8.656 ln m, the lowest float for m <= 0
// (and for NaN).
float qvxMeasureLevel(float magnitude);

// Level and unwrapped phase of the bins 0 .. N/2 - 1 of a packed spectrum
// (see FFTReal.h), the magnitudes multiplied by scale. The phase of a bin is
// the one-argument arctangent of im / re, unwrapped against the previous bin
// in steps of pi; a bin whose phase is not a number keeps the previous one.
// Reports the largest level and the phase range, each taken with 0.
struct qvxMeasureCurves {
    float levelMax = 0.0f, phaseMin = 0.0f, phaseMax = 0.0f;
};
qvxMeasureCurves qvxMeasureLevelAndPhase(const float* spectrum, int32_t n, float scale, float* level, float* phase);

// The impulse- and frequency-response pages' measurement, the skip held by
// the caller: 0.01 at frame 4096 of 8192 through the module in blocks of
// 1024, the Hann window, the transform; level (scaled by 100, the impulse's
// reciprocal) and phase of the bins 0 .. 4095 into the two arrays.
qvxMeasureCurves qvxMeasureImpulse(Xi_miscCoreAccess* module, float* level, float* phase);
// Its analysis of the measured 8192 frames (windowed in place).
qvxMeasureCurves qvxAnalyseImpulse(float* signal, float* level, float* phase);

// The harmonic-distortion analysis of 8192 measured frames of a sine at
// frequency (windowed in place): the levels of bins 0 .. 4095 outside the
// analysed band lowered by 400 dB, all relative to the band's strongest bin;
// and for each harmonic d = 1 .. harmonics the strongest of its six bins
// around d times the fundamental's bin, when above -199 dB.
struct qvxMeasureHarmonic {
    int32_t order;   // 1: the fundamental
    float hz;        // order x frequency
    float level;     // dB below the band's strongest bin
};
std::vector<qvxMeasureHarmonic> qvxAnalyseHarmonics(float* signal, float frequency, float rate, int32_t harmonics,
                                                    float* level);

// The alinearity both response pages share, 4.5 at start.
extern float s_graphAlinearityX;

// A slider's value as the alinearity handlers read it: mirrored for a
// reversed range, whole numbers in integer mode.
class qvxControl;
float qvxMeasureSliderValue(const qvxControl* slider);
