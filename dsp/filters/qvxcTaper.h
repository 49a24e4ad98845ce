// Potentiometer tapers and point-table interpolation shared by the circuit
// components and the modules: they turn a knob position (0..1) into the
// fraction of a potentiometer or into a value read from a measured curve.
#pragma once

#include <cstdint>

// One point of a measured curve; tables are stored in order of x, ascending
// or descending.
struct iARRAY
{
    float x;
    float y;
};

// base^(2 (1 - c)), c being the position clamped to 0..1 (below 0 and NaN
// give 0): the fraction of a logarithmic pot. base^2 at the bottom, 1 at the
// top. Callers pass a positive base.
double getTaperValue(float position, double base);

// The log tapers with base 0.3 and 0.1 (0.09 and 0.01 at the bottom).
float getLogTaper03(float x);
float getLogTaper01(float x);

// 1 - ln(k (1 - x) + 1) / ln(k + 1) with k = 1000 and k = 5: 0 at x = 0 and 1
// at x = 1. Unclamped: beyond 1 + 1/k the logarithm has no value.
float getLogTaper1000(float x);
double getLogTaper1000(double x);
float getLogTaper5(float x);
double getLogTaper5(double x);

// Linear interpolation in a point table; outside the table the end value
// holds. An empty table gives 0, a NaN position the last point's value.
float interpolateTable(const iARRAY* table, int count, float x);
