#pragma once
// Shared by the modulation-block tests: the two engines as gtest types and a
// few measurements on plain sample vectors.

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "tests/support/qvxBothEngines.h"

// H(w) = sum h[n] e^(-j w n) of an impulse response.
std::complex<double> responseAt(const std::vector<double>& h, double omega);

// Sum of squares of x[from .. from + count).
double energy(const std::vector<double>& x, size_t from, size_t count);

// Delay in samples of the sine of period `period` (an integer number of
// samples) in y, sample by sample: y demodulated against the sine and
// averaged over one period, phase unwrapped. Sample i of the result belongs
// to y[i + period / 2]; a constant offset of the phase is left in.
std::vector<double> trackedDelay(const std::vector<double>& y, int period);
