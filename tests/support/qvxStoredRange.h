// Stored settings outside their controls' ranges, as a damaged record holds
// them. A module runs such a word as its control's nearest end (NaN and
// infinity first read as 0.5 by the reading rule), so the record with the
// damaged word must sound exactly as the record with that end: a 0 dBFS
// 1 kHz sine gives the same samples in both, finite and of a sane size. The
// record itself keeps the damaged word.
//
//   expectStoredRange<T, Q>({"fx_volume", "reverb amount", 92, 0.0f, 100.0f});
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/core/qvxSampleUtil.h"
#include "tests/support/qvxModuleHarness.h"

namespace qvxStoredRange {

using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;

// A setting of one kind: its word in the record and its control's range.
// `before` edits the record first where the setting only sounds with help
// (a band's scale needs a band gain); `loudest` bounds the sine's peak at
// either end of the range; `level` is the sine's (a gate closes on a quiet
// one).
struct Field {
    const char* kind;
    const char* name;
    size_t offset;
    float lowest;
    float highest;
    std::function<void(Image&)> before = nullptr;
    double loudest = 1e3;
    double level = 1.0;
};

// Damaged words: far and just beyond both ends, NaN and both infinities.
inline std::vector<float> damagedWords(const Field& f)
{
    const float inf = std::numeric_limits<float>::infinity();
    return {-1e30f, f.lowest - 1.0f, f.highest + 1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(), inf, -inf};
}

// What a module runs a word as.
inline float runAs(const Field& f, float word)
{
    return std::clamp(qvxSanitizedFloat(word), f.lowest, f.highest);
}

// A quarter of a second of the sine (at 0 dBFS unless the field says) at
// the module's rate through a fresh
// module of the kind whose record holds `word` at the field's offset.
template <typename T, int Q>
std::vector<double> sineThrough(Bench<T, Q>& bench, const Field& f, float word, std::vector<uint8_t>* record)
{
    auto m = qvxModuleHarness::editedModule(bench, f.kind, [&](Image& im) {
        if (f.before)
            f.before(im);
        im.putFloat(f.offset, word);
    });
    if (!m)
        return {};
    const double rate = bench.internalRate();
    std::vector<double> x(size_t(rate / 4));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = f.level * std::sin(2 * M_PI * 1000 * double(i) / rate);
    std::vector<double> y = bench.render(*m, x, 256);
    if (record)
        *record = bench.record(*m);
    return y;
}

inline double peakOf(const std::vector<double>& x)
{
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

template <typename T, int Q>
void expectStoredRange(const Field& f)
{
    Bench<T, Q> bench;
    bench.setRate(48000.0f);
    for (float word : damagedWords(f)) {
        SCOPED_TRACE(std::string(f.kind) + " " + f.name + " stored as " + std::to_string(word));
        std::vector<uint8_t> kept;
        const std::vector<double> damaged = sineThrough(bench, f, word, &kept);
        const std::vector<double> inRange = sineThrough(bench, f, runAs(f, word), nullptr);
        ASSERT_FALSE(damaged.empty());
        EXPECT_TRUE(qvxModuleHarness::allFinite(damaged));
        EXPECT_LT(peakOf(damaged), f.loudest);
        const auto differ = std::mismatch(damaged.begin(), damaged.end(), inRange.begin(), inRange.end());
        EXPECT_TRUE(differ.first == damaged.end() && differ.second == inRange.end())
            << "first different sample: " << (differ.first - damaged.begin());
        // NaN and infinities read back as the reading rule gives them.
        if (std::isfinite(word)) {
            Image im(0);
            im.bytes = kept;
            EXPECT_EQ(im.floatAt(f.offset), word);
        }
    }
}

}  // namespace qvxStoredRange
