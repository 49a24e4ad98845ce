#pragma once
// The impulse side of the FFT convolvers, from the samples of an impulse file
// to two channels ready to be partitioned (qvxcFFTConvolver::partitionImpulse):
//
//  1. split into left and right (a mono impulse feeds both);
//  2. trim: drop the start up to the first sample above -32 dB in either
//     channel and the tail after the last sample above -96 dB in either
//     channel (one span for both, so they stay aligned);
//  3. resample from the file's rate to the convolver's (more than 3 samples);
//  4. bring each channel to an RMS of -55 dB by itself;
//  5. flush values below the normal range to exactly 0.
//
// An impulse that never rises above -32 dB skips steps 2 to 5: it keeps its
// length, rate and level. Levels use the system's dB rule exp(dB / 8.656) with
// the quotient taken in single precision.
//
// Prepare time only: allocates.

#include "base/core/qvxcSampleBuffer.h"

#include <cstdint>

// Frames read from an impulse file; longer impulses are cut.
constexpr int kQvxImpulseMaxFileFrames = 1000000;
// Frames an impulse may have once resampled. A file whose rate would take it
// beyond this is refused before anything is allocated for it.
constexpr int64_t kQvxImpulseMaxPreparedFrames = 4000000;

template <typename T, int Q>
struct qvxPreparedImpulse
{
  qvxcSampleBuffer<T> channel[2];   // left, right: `frames` valid values each
  int frames = 0;
};

// Levels of the preparation, as the system computes them.
double qvxImpulseOnsetThreshold();   // -32 dB, about 0.0248013
double qvxImpulseTailThreshold();    // -96 dB, about 1.525546e-5
double qvxImpulseTargetRms();        // -55 dB, about 0.00173982

// samples: *frames interleaved frames of `channels` (1 or 2; any other count
// yields silence). On return *frames and out.frames hold the prepared length.
// Values that are not finite count as 0; finite ones up to the float limit
// prepare to finite taps.
template <typename T, int Q>
void prepareImpulse(const T* samples, int* frames, int channels, float fromRate, float toRate,
                    qvxPreparedImpulse<T, Q>& out);

extern template void prepareImpulse<float, 0>(const float*, int*, int, float, float,
                                              qvxPreparedImpulse<float, 0>&);
extern template void prepareImpulse<double, 1>(const double*, int*, int, float, float,
                                               qvxPreparedImpulse<double, 1>&);
