// cabinetBox and miking against distances worked out by hand: 330 m/s, the
// box of 0.55 x 0.4 x 0.22 m and microphones 0.11 m either side of the point
// in front of the cone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/cabinet/cabinetBox.h"
#include "dsp/cabinet/miking.h"

namespace {

const cabinetBoxParams kBox{0.55f, 0.4f, 0.22f, 1};
const mikingParams kMic{0.15f, 0.05f, 0.0f, 1, 1};

template <typename P>
class Cabinet : public ::testing::Test {};
using Types = ::testing::Types<cabinetBox<float, 0>, cabinetBox<double, 1>>;
TYPED_TEST_SUITE(Cabinet, Types);

TYPED_TEST(Cabinet, LinesFollowTheBoxAndTheSpeakerCount)
{
    struct Case {
        int speakers;
        int lengths[5];
    };
    // 2D fs / c, then (W + 0.01), (W + 0.02), (H + 0.03), (H + 0.04) fs / c; with
    // more than one speaker the side ways are halved and stretched by 1.5.
    const Case cases[] = {{1, {58, 54, 56, 77, 78}}, {2, {58, 27, 84, 38, 117}}, {4, {58, 27, 84, 38, 117}}};
    for (const Case& c : cases) {
        TypeParam box;
        cabinetBoxParams p = kBox;
        p.speakers = c.speakers;
        box.prepare(44100, &p);
        for (int i = 0; i < 5; ++i)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ(box.m_lines[i][ch]->m_length, c.lengths[i]) << c.speakers << " speakers, line " << i;
    }
    // Half a wavelength across width, height and depth.
    TypeParam box;
    box.prepare(44100, &kBox);
    EXPECT_NEAR(double(box.m_cabinetFilters[0].m_frequency), 412.5, 1e-3);
    EXPECT_NEAR(double(box.m_cabinetFilters[1].m_frequency), 300.0, 1e-3);
    EXPECT_NEAR(double(box.m_cabinetFilters[2].m_frequency), 750.0, 1e-3);
}

TYPED_TEST(Cabinet, AbsurdDimensionsStayWithinOneSecond)
{
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
    const cabinetBoxParams cases[] = {{huge, huge, huge, 1}, {-huge, -huge, -huge, 2}, {inf, inf, 0.0f, 4},
                                      {0.0f, 0.0f, 0.0f, 3}};
    for (const cabinetBoxParams& p : cases) {
        TypeParam box;
        box.prepare(48000, &p);
        for (auto& line : box.m_lines)
            EXPECT_LE(line[0]->m_length, 48000 * 2);   // 1.5 x one second at most
        for (auto& f : box.m_cabinetFilters)
            EXPECT_TRUE(std::isfinite(double(f.m_frequency)));
        using T = decltype(box.m_directFilter.processFirstOrder(0, 0));
        auto& line = *box.m_lines[0][0];
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(std::isfinite(double(line.process(T(1)))));
    }
}

TYPED_TEST(Cabinet, NegativeDimensionsResonateAtTheirSize)
{
    // Half a wavelength across each size, as the lines take a negative
    // length; a resonance designed at a negative frequency rang without end.
    const float sizes[] = {-7.6f, -0.55f, -0.02f};
    for (float size : sizes) {
        SCOPED_TRACE(size);
        TypeParam box;
        using T = decltype(box.m_directFilter.processFirstOrder(0, 0));
        const cabinetBoxParams p{size, size, size, 1};
        box.prepare(48000, &p);
        for (auto& f : box.m_cabinetFilters) {
            EXPECT_NEAR(double(f.m_frequency), 330.0 / (2.0 * -double(size)), 1e-2);
            // A +6 dB peak: once settled, a sine of 1 leaves it at 2 or less.
            double peak = 0;
            for (int i = 0; i < 48000; ++i) {
                const double y = double(f.processSecondOrder(T(std::sin(0.13 * i)), 0));
                if (i >= 4800)
                    peak = std::max(peak, std::fabs(y));
            }
            EXPECT_LE(peak, 2.0);
        }
    }
}

template <typename P>
class Miking : public ::testing::Test {};
using MikingTypes = ::testing::Types<miking<float, 0>, miking<double, 1>>;
TYPED_TEST_SUITE(Miking, MikingTypes);

TYPED_TEST(Miking, PathsAndGainsByInverseDistance)
{
    struct Case {
        int speakers;
        int paths[2][4];       // channel, path
        double gains[2][4];
    };
    const Case cases[] = {
        {1, {{21}, {29}}, {{1.0}, {1.0}}},
        {4, {{34, 27, 34, 27}, {28, 44, 28, 44}},
            {{0.2213, 0.2787, 0.2213, 0.2787}, {0.3056, 0.1944, 0.3056, 0.1944}}},
    };
    for (const Case& c : cases) {
        TypeParam mic;
        cabinetBoxParams box = kBox;
        box.speakers = c.speakers;
        mic.prepare(44100, &kMic, &box);
        ASSERT_EQ(mic.m_pathCount, c.speakers);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < c.speakers; ++j) {
                EXPECT_EQ(mic.m_pathLines[j][ch]->m_length, c.paths[ch][j]) << ch << " " << j;
                EXPECT_NEAR(mic.m_pathGains[j][ch], c.gains[ch][j], 1e-4) << ch << " " << j;
            }
        EXPECT_FALSE(mic.m_micOff);
    }
}

TYPED_TEST(Miking, OddCountsMicOffAndModels)
{
    TypeParam mic;
    cabinetBoxParams box = kBox;
    for (int speakers : {0, 3, 8, 9, -4, 1 << 30}) {
        box.speakers = speakers;
        mic.prepare(44100, &kMic, &box);
        EXPECT_EQ(mic.m_pathCount, 0) << speakers;
        for (auto& path : mic.m_pathLines)
            EXPECT_FALSE(path[0] || path[1]);
    }

    box.speakers = 2;
    mikingParams m = kMic;
    // A path of 0 samples weighs as 0.01 m: the microphone on the cone.
    m.distance = 0;
    m.coneOffset = 0.11f + 0.1f;   // channel 0 exactly before the first speaker
    mic.prepare(44100, &m, &box);
    EXPECT_EQ(mic.m_pathLines[0][0]->m_length, 0);
    const double far = 1.0 / (mic.m_pathLines[1][0]->m_length * 330.0 / 44100.0);
    EXPECT_NEAR(mic.m_pathGains[0][0], 100.0 / (100.0 + far), 1e-5);

    struct Model {
        int model;
        int stages;
    };
    m = kMic;
    for (const Model& row : {Model{13, 1}, Model{3, 3}, Model{6, 3}, Model{17, 3}, Model{14, 1}, Model{19, 3},
                             Model{20, 3}, Model{-1, 3}, Model{0, 2}}) {
        m.model = row.model;
        mic.prepare(44100, &m, &box);
        EXPECT_EQ(mic.m_filterCount, row.stages) << row.model;   // outside 0..19: as it was
    }

    for (float offset : {0.0f, 1.0f}) {
        m.coneOffset = offset;
        mic.prepare(44100, &m, &box);
        EXPECT_NEAR(double(mic.m_finalFilter.m_bandGainDb), -3.0 * offset, 1e-6);
    }

    m.on = 0;
    mic.prepare(44100, &m, &box);
    EXPECT_TRUE(mic.m_micOff);
    for (auto& path : mic.m_pathLines)
        EXPECT_FALSE(path[0] || path[1]);
}

}  // namespace
