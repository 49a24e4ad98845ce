#pragma once
// Measurement helpers for the tube-stage tests: a sine through one of the
// stage's steps, and its spectrum at the harmonics of the test frequency.

#include <functional>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"

enum class TubeStep { single, oversampled, pushPull };

const char* tubeStepName(TubeStep step);

// Runs `settle` seconds and then `measure` seconds of a sine of the given
// amplitude through the step of the (prepared) stage, channel 0, w = 1, and
// returns the measured part of the output. Push-pull gets the sine and its
// inverse.
template <typename T, int Q>
std::vector<double> runSine(qvxcTube3<T, Q>& stage, TubeStep step, double rate, double hz, double amplitude,
                            double settle, double measure);

// Complex amplitude of frequency hz in x (Hann window, amplitude-corrected):
// a sine of amplitude a and phase p gives magnitude a and phase p.
struct Tone
{
    double magnitude;
    double phase; // radians, relative to sin
};
Tone toneAt(const std::vector<double>& x, double rate, double hz);

// Total harmonic distortion (harmonics 2 to 10 below Nyquist over the fundamental).
double thd(const std::vector<double>& x, double rate, double hz);
