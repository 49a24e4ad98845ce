// What the stomp-box tests share: a fresh pedal's render at the bench rate,
// the mono and stereo runs that show two channels play as two pedals, and
// the float/double comparison at one internal rate.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxPowerAmpBench.h"

namespace stompTestSupport {

using qvxModuleHarness::Bench;

// A pedal made, set to 48 kHz and prepared afresh, so no run leaves state
// for the next.
template <typename T, int Q>
std::vector<double> renderFresh(Bench<T, Q>& bench, const char* kind, const std::vector<double>& x, int32_t block)
{
    auto fresh = bench.create(kind);
    bench.setRate(48000);
    bench.prepare(*fresh);
    return bench.render(*fresh, x, block);
}

struct StereoRun {
    std::vector<double> left, right;   // x and z through one two-channel pedal
    std::vector<double> rightAlone;    // z through a pedal of its own
};

template <typename T, int Q>
StereoRun renderMonoAndStereo(Bench<T, Q>& bench, const char* kind, const std::vector<double>& x,
                              const std::vector<double>& z)
{
    StereoRun run;
    auto mono = bench.create(kind);
    bench.prepare(*mono);
    run.rightAlone = bench.render(*mono, z, 256);
    auto stereo = bench.create(kind);
    bench.prepare(*stereo);
    run.left = x, run.right = z;
    bench.renderStereo(*stereo, run.left, run.right, 256);
    return run;
}

struct EngineGap {
    double err = 0;   // summed squared difference of the engines
    double ref = 0;   // summed square of the double engine's output
};

// The float engine at 48 kHz and the double engine at 12 kHz run at the same
// internal rate, so a pluck through each differs by rounding alone.
inline EngineGap floatAgainstDoubleAtOneRate(const char* kind)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = qvxPowerAmpBench::pluck(9600, 48000, 0.5);
    auto f = floats.create(kind);
    floats.prepare(*f);
    auto d = doubles.create(kind);
    doubles.prepare(*d);
    const std::vector<double> yf = floats.render(*f, x, 256);
    const std::vector<double> yd = doubles.render(*d, x, 256);
    EngineGap gap;
    for (size_t i = 0; i < x.size(); ++i) {
        gap.err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
        gap.ref += yd[i] * yd[i];
    }
    return gap;
}

}  // namespace stompTestSupport
