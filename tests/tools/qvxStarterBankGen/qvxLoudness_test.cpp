// The loudness meter against published figures: the K-weighting's two
// stages at 48 kHz against the coefficients ITU-R BS.1770-4 tables, and the
// integrated loudness of the EBU Tech 3341 minimum-requirement signals
// (stereo 1 kHz sines of stated levels and lengths, cases 1 to 5) within
// the 0.1 LU the test asks, at 48 and 44.1 kHz; and what no block can count.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "tools/qvxStarterBankGen/qvxLoudness.h"

namespace {

TEST(qvxLoudness, TheStagesAt48kHzAreTheTabledOnes)
{
    const qvxLoudness::Biquad shelf = qvxLoudness::shelf(48000.0), highPass = qvxLoudness::highPass(48000.0);
    const std::pair<double, double> cases[] = {
        {shelf.b0, 1.53512485958697},
        {shelf.b1, -2.69169618940638},
        {shelf.b2, 1.19839281085285},
        {shelf.a1, -1.69065929318241},
        {shelf.a2, 0.73248077421585},
        {highPass.b0, 1.0},
        {highPass.b1, -2.0},
        {highPass.b2, 1.0},
        {highPass.a1, -1.99004745483398},
        {highPass.a2, 0.99007225036621},
    };
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_NEAR(cases[k].first, cases[k].second, 1e-9) << k;
}

// A 1 kHz sine in both channels: pieces of (peak dBFS, seconds) in a row.
std::vector<float> sines(double rate, std::initializer_list<std::pair<double, double>> pieces)
{
    std::vector<float> x;
    for (const auto& [dbfs, seconds] : pieces) {
        const double amplitude = std::pow(10.0, dbfs / 20.0);
        const size_t n = size_t(std::lround(seconds * rate));
        for (size_t i = 0; i < n; ++i)
            x.push_back(float(amplitude * std::sin(2.0 * M_PI * 1000.0 * double(x.size()) / rate)));
    }
    return x;
}

TEST(qvxLoudness, Tech3341SignalsMeasureAsPublished)
{
    struct Case {
        std::initializer_list<std::pair<double, double>> pieces;
        double lufs;
    };
    const Case cases[] = {
        {{{-23, 20}}, -23.0},                                              // 1
        {{{-33, 20}}, -33.0},                                              // 2
        {{{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},                        // 3: the relative gate
        {{{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},  // 4: both gates
        {{{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},                      // 5: the gates keep all
    };
    for (double rate : {48000.0, 44100.0})
        for (size_t k = 0; k < std::size(cases); ++k) {
            const std::vector<float> x = sines(rate, cases[k].pieces);
            EXPECT_NEAR(qvxLoudness::integrated({x, x}, rate), cases[k].lufs, 0.1) << "case " << k + 1 << ", " << rate;
        }
}

TEST(qvxLoudness, ChannelsAddAndWhatNoBlockCountsIsMinusInfinity)
{
    constexpr double rate = 48000.0;
    const std::vector<float> tone = sines(rate, {{-23, 5}});
    EXPECT_NEAR(qvxLoudness::integrated({tone}, rate), -26.0, 0.1) << "one channel: half the power";

    const double silent = -INFINITY;
    const std::vector<float> quiet = sines(rate, {{-80, 5}}), short_ = sines(rate, {{-23, 0.399}}),
                             zeros(size_t(rate), 0.0f);
    EXPECT_EQ(qvxLoudness::integrated({quiet, quiet}, rate), silent) << "under the absolute gate";
    EXPECT_EQ(qvxLoudness::integrated({short_, short_}, rate), silent) << "shorter than a block";
    EXPECT_EQ(qvxLoudness::integrated({zeros, zeros}, rate), silent);
    EXPECT_EQ(qvxLoudness::integrated({}, rate), silent);
}

}  // namespace
