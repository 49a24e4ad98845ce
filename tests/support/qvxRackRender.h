// A signal through the rack as a player's input meets it: the product engine
// with a chain of named kinds, built as chain_bench builds it, run on silence
// until its ramps and the modules' start ramps are done, then fed the signal
// in host blocks on both channels. The engine's own input path (its
// anti-denormal noise, its resampler in the 64-bit engine) is the one played.
// Helpers make the player's signals: notes parted by gaps, over hiss.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "bench/qvxSilentHost.h"

namespace qvxRackRender {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;

// Left channel of the rack's output for input on both channels. setUp, when
// given, sets the chain's modules before the lead-in.
template <typename T, int Q>
std::vector<float> render(const std::vector<const char*>& kinds, const std::vector<float>& input,
                          const std::function<void(CvxNative_regular<T, Q>&)>& setUp = {})
{
    qvxSilentHost host{"rack render"};
    CvxNative_regular<T, Q> engine(&host);
    engine.LoadModuleCoreCategories();
    engine.LoadModuleCoreList();
    engine.setExternalSampleRate(float(kRate));
    engine.setChannels(2);
    for (const char* kind : kinds) {
        Xi_miscCoreAccess* module = engine.createNewModule(kind);
        EXPECT_TRUE(module) << kind;
        if (!module)
            return {};
        engine.insertModuleAt(module, engine.getModuleCount());
    }
    if (setUp)
        setUp(engine);
    std::vector<float> left(static_cast<size_t>(kBlock)), right(static_cast<size_t>(kBlock));
    float* io[2] = {left.data(), right.data()};
    auto rampsRun = [&] {
        for (Xi_miscCoreAccess* entry : engine.getChain())
            if (static_cast<qvxcModuleCore<T, Q>*>(entry)->areStartRampsActive())
                return true;
        return engine.getInputRamp() < 1 || engine.getOutputRamp() < 1;
    };
    for (int32_t done = 0; done < int32_t(kRate / 10) || rampsRun(); done += kBlock) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine.processHostBlock(io, io, kBlock);
    }
    std::vector<float> out(input.size());
    for (size_t at = 0; at < input.size(); at += size_t(kBlock)) {
        const size_t n = std::min(size_t(kBlock), input.size() - at);
        std::copy_n(input.begin() + std::ptrdiff_t(at), n, left.begin());
        std::copy_n(input.begin() + std::ptrdiff_t(at), n, right.begin());
        engine.processHostBlock(io, io, int32_t(n));
        std::copy_n(left.begin(), n, out.begin() + std::ptrdiff_t(at));
    }
    return out;
}

// Where a note of a played signal starts and how long it lasts, in samples.
struct Note {
    size_t start, length;
};

// A tone of frequency f and peak amplitude a for each note, with the given
// gaps of silence before each (the first gap is the lead-in). The notes'
// places are written to notes.
inline std::vector<float> notes(double f, double a, double noteSeconds, const std::vector<double>& gapSeconds,
                                std::vector<Note>& places)
{
    std::vector<float> x;
    places.clear();
    for (double gap : gapSeconds) {
        x.resize(x.size() + size_t(gap * kRate), 0.0f);
        const size_t start = x.size(), length = size_t(noteSeconds * kRate);
        for (size_t i = 0; i < length; ++i)
            x.push_back(float(a * std::sin(2 * M_PI * f * double(i) / kRate)));
        places.push_back({start, length});
    }
    x.resize(x.size() + size_t(0.4 * kRate), 0.0f);
    return x;
}

// Gaussian hiss of the given RMS level in dBFS added to x (none for 0).
inline void addHiss(std::vector<float>& x, double dbfs, unsigned seed = 7)
{
    if (dbfs == 0)
        return;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, std::pow(10.0, dbfs / 20.0));
    for (float& v : x)
        v = float(v + gauss(random));
}

inline double peakOf(const std::vector<float>& y, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < std::min(to, y.size()); ++i)
        p = std::max(p, double(std::fabs(y[i])));
    return p;
}

}  // namespace qvxRackRender
