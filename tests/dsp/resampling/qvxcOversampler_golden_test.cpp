// The four-times resampler against a plain rendering of its definition:
// histories shifted sample by sample, interpolation, two cascaded sections up
// and down, the average of four. Both channels, blocks of changing length.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/core/qvxSampleUtil.h"
#include "dsp/resampling/qvxcOversampler.h"
#include "tests/support/qvxGolden.h"

namespace {

struct PlainSection {
    double x[9] = {}, y[9] = {};
    double step(double v)
    {
        static const double c[8] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                                    -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};
        for (int i = 0; i < 8; ++i) {
            x[i] = x[i + 1];
            y[i] = y[i + 1];
        }
        x[8] = v / 9266.871417;
        double s = (x[0] + x[8]) + 8.0 * (x[1] + x[7]) + 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]) + 70.0 * x[4];
        for (int i = 0; i < 8; ++i)
            s += c[i] * y[i];
        // The product's one addition to the definition: a result that is
        // not a normal number (above the lowest double binade) is stored as 0.
        y[8] = qvxFlushDenormal(s);
        return y[8];
    }
};

struct PlainChannel {
    double last = 0;
    PlainSection up[2], down[2];
};

// One channel, one block: n host samples in; the 4n oversampled samples are
// returned in `raised`, the n samples brought back in `lowered`. `spoil`
// replaces oversampled samples before they are brought back, as a broken
// chain would.
template <typename T, typename Spoil>
void plainBlock(PlainChannel& ch, const std::vector<T>& in, std::vector<T>& raised, std::vector<T>& lowered,
                Spoil spoil)
{
    const size_t n = in.size();
    raised.assign(4 * n, T(0));
    double c = ch.last;
    for (size_t k = 0; k < n; ++k) {
        const double d = double(in[k]);
        raised[4 * k] = T((3.0 * c + d) / 4.0);
        raised[4 * k + 1] = T((c + d) / 2.0);
        raised[4 * k + 2] = T((c + 3.0 * d) / 4.0);
        raised[4 * k + 3] = in[k];
        c = d;
    }
    ch.last = n ? double(in[n - 1]) : ch.last;
    for (T& v : raised)
        v = T(ch.up[1].step(ch.up[0].step(double(v))));
    std::vector<T> filtered(raised);
    spoil(filtered);
    for (T& v : filtered)
        v = T(ch.down[1].step(ch.down[0].step(double(v))));
    lowered.assign(n, T(0));
    for (size_t k = 0; k < n; ++k)
        lowered[k] = T(0.25) * (filtered[4 * k] + filtered[4 * k + 1] + filtered[4 * k + 2] + filtered[4 * k + 3]);
}

template <typename T, int Q>
void compareWithPlain(bool spoiled)
{
    // Values that must not reach the recursions, at places inside the
    // paired part of a block and in its first and last samples.
    auto spoil = [spoiled](std::vector<T>& v) {
        if (!spoiled || v.size() < 1000)
            return;
        v[3] = T(NAN);
        v[100] = T(INFINITY);
        v[517] = T(-INFINITY);
        v[600] = T(NAN);
        v[v.size() - 2] = T(NAN);
    };
    const std::vector<double> source[2] = {qvxGolden::testSignal(6000, 11, 0.8), qvxGolden::testSignal(6000, 29, 0.5)};
    qvxcOversampler<T, Q> o;
    PlainChannel plain[2];
    std::vector<T> raised[2], lowered[2], refRaised[2], refLowered[2];
    size_t done = 0;
    const size_t lengths[] = {256, 1, 77, 512, 3, 256};
    for (size_t b = 0; done < source[0].size(); ++b) {
        const size_t n = std::min(lengths[b % 6], source[0].size() - done);
        for (int c = 0; c < 2; ++c) {
            std::vector<T> in(n), block(4 * n), r, l;
            for (size_t i = 0; i < n; ++i)
                in[i] = block[i] = T(source[c][done + i]);
            plainBlock(plain[c], in, r, l, spoil);
            refRaised[c].insert(refRaised[c].end(), r.begin(), r.end());
            refLowered[c].insert(refLowered[c].end(), l.begin(), l.end());
            o.upsample(block.data(), int32_t(n), c);
            raised[c].insert(raised[c].end(), block.begin(), block.end());
            spoil(block);
            o.downsample(block.data(), int32_t(n), c);
            lowered[c].insert(lowered[c].end(), block.begin(), block.begin() + long(n));
        }
        done += n;
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_LE(qvxGolden::relativeRms(raised[c], refRaised[c]), qvxGolden::tolerance<T>()) << "channel " << c;
        EXPECT_LE(qvxGolden::relativeRms(lowered[c], refLowered[c]), qvxGolden::tolerance<T>()) << "channel " << c;
    }
}

} // namespace

TEST(OversamplerGolden, MatchesThePlainDefinitionInBothEngines)
{
    compareWithPlain<float, 0>(false);
    compareWithPlain<double, 1>(false);
}

TEST(OversamplerGolden, NonNumbersFromTheChainAreFlushedWhereTheyArise)
{
    compareWithPlain<float, 0>(true);
    compareWithPlain<double, 1>(true);
}
