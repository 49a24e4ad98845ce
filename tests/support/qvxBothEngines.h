// Typed tests that run once per engine: the float engine <float, 0> and the
// double engine <double, 1>. TYPED_TEST_SUITE(Suite, Engines); inside a test
// TypeParam::Sample is the sample type and TypeParam::kQ the engine number.
#pragma once

#include <gtest/gtest.h>

template <typename T, int Q>
struct Engine {
    using Sample = T;
    static constexpr int kQ = Q;
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;
