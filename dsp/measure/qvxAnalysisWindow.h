#pragma once
// qvxAnalysisWindow: the window a measurement shapes its signal with before
// the transform. Built once per measurement, applied once, destroyed with it.
//
//   type 0  Hamming      a (0.54 - 0.46 cos(2 pi n / (N - 1)))
//   type 1  Hann         a (0.5 - 0.5 cos(2 pi n / (N - 1)))
//   type 4  exponential ramp, reversed: 5 (n / N) exp(-n^2 ln(100) / N^2) at N - 1 - n
//   type 5  linear-trend removal: apply() subtracts the line through the ends
//   type 6  triangle, 0 at the start, 1 at N / 2
//   other   rectangular at the amplitude
//
// Types 2 and 3 have no shape; asked for one, the window stays flat at the
// amplitude and the request is logged as a fault of the caller.

#include <cstdint>

#include "base/core/qvxcSampleBuffer.h"

class qvxAnalysisWindow
{
public:
    qvxAnalysisWindow(int32_t count, int32_t type, float amplitude);
    ~qvxAnalysisWindow();
    qvxAnalysisWindow(const qvxAnalysisWindow&) = delete;
    qvxAnalysisWindow& operator=(const qvxAnalysisWindow&) = delete;

    // Shapes the first count samples of x in place.
    void apply(float* x) const;

    qvxcSampleBuffer<float> values;       // amplitude x shape
    qvxcSampleBuffer<float> reciprocals;  // 1 / values[n], 1 where values[n] is 0
    float normaliser;                     // count x amplitude / sum of values
    int32_t count;                        // N
    int32_t type;                         // window type, as above
};
