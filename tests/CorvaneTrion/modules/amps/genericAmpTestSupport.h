// Checks the generic amplifiers' tests share. The amplifiers feed their
// transformer (or clipper) signal back one sample late, and their tests render
// an impulse with the loop closed and open and compare the two the same way;
// their boards are read the same way too. One copy keeps the checks alike.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/qvxRecordIO.h"
#include "tests/support/qvxModuleHarness.h"

namespace genericAmpTest {

// The first output sample the impulse reaches (the tube stages' filters
// delay it a little); no loop can have heard it yet.
inline size_t firstReached(const std::vector<double>& open)
{
    size_t first = 0;
    while (first < open.size() && open[first] == 0.0)
        ++first;
    return first;
}

// Up to and including `first` the closed loop renders exactly as the open
// one; after it more than `moreThan` samples differ (in float a later sample
// may round alike now and then, hence no demand on every one).
inline void expectHeardAfter(const std::vector<double>& closed, const std::vector<double>& open, size_t first,
                             size_t moreThan, const std::string& label = std::string())
{
    for (size_t k = 0; k <= first; ++k)
        EXPECT_EQ(closed[k], open[k]) << label << " at " << k;
    size_t differing = 0;
    for (size_t k = first + 1; k < open.size(); ++k)
        differing += closed[k] != open[k];
    EXPECT_GT(differing, moreThan) << label;
}

// A fresh `kind` with the float word at `offset` of its record set to
// `amount`, prepared, rendering an impulse of 0.5 in one block of 64.
template <typename Bench>
std::vector<double> renderImpulseWithWord(Bench& b, const char* kind, size_t offset, float amount)
{
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 0.5;
    auto m = b.create(kind);
    std::vector<uint8_t> r = b.record(*m);
    qvxPutLEFloat(&r[offset], amount);
    EXPECT_EQ(b.load(*m, r), 1);
    b.prepare(*m);
    return b.render(*m, impulse, 64);
}

// With the feedback amount at `offset` of the record at 1 the loop is heard
// from the sample after the first one reached; at 0 it is open. Callers wrap
// this in ASSERT_NO_FATAL_FAILURE so an impulse that never arrives still ends
// the test.
template <typename Bench>
void expectAmountHeardOneSampleLate(Bench& b, const char* kind, size_t offset)
{
    const std::vector<double> with = renderImpulseWithWord(b, kind, offset, 1.0f);
    const std::vector<double> without = renderImpulseWithWord(b, kind, offset, 0.0f);
    const size_t first = firstReached(without);
    ASSERT_LT(first, size_t(8));
    expectHeardAfter(with, without, first, (with.size() - first - 1) * 9 / 10, kind);
}

// A fresh `kind` fills its board in one pass and draws exactly `expected`:
// kind, title and column of every item, in order.
template <typename Bench>
void expectBoard(Bench& b, const char* kind, const std::vector<std::string>& expected)
{
    auto m = b.create(kind);
    qvxModuleHarness::RecordingBoard board;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    EXPECT_EQ(board.lines(), expected);
}

}  // namespace genericAmpTest
