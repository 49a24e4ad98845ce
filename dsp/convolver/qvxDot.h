#pragma once
// The dot product sum a[i] b[i], i < n, of the convolvers' direct sums: SIMD
// lanes with several accumulators, so the order of the additions differs
// from a plain loop's by rounding only. The widest instruction set the
// processor offers is chosen once. Any n >= 0, no alignment needed.

float qvxDot(const float* a, const float* b, int n);
double qvxDot(const double* a, const double* b, int n);
