// Runs the XRC fuzz entry on the tree's skin files and on damaged variants of
// them (cuts, flipped bytes, values and names that point nowhere). The entry
// checks its rules (a file that is no XML loads nothing; every object lands
// under its parent with finite values, and nothing of it is left once it is
// destroyed); a broken rule fails the test with the input. The skins must
// load and the damage be refused somewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/xrc_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

// Each text of the first `count` elements' contents replaced by each value.
std::vector<Bytes> withValues(const Bytes& skin, size_t count, const std::vector<Bytes>& values)
{
    std::vector<Bytes> out;
    size_t at = 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t open = skin.find('>', skin.find('<', at));
        if (open == Bytes::npos)
            break;
        const size_t close = skin.find('<', open);
        if (close == Bytes::npos)
            break;
        at = close;
        if (skin.find_first_not_of(" \t\r\n", open + 1) >= close)
            continue;   // no text of its own
        for (const Bytes& v : values)
            out.push_back(skin.substr(0, open + 1) + v + skin.substr(close));
    }
    return out;
}

// The skin cut down to its first top-level object, so damaging a skin of many
// panels costs the loading of one panel per variant, not of all of them (the
// damage below reaches only the start of a file anyway).
Bytes firstObjectOnly(const Bytes& skin)
{
    const size_t first = skin.find("<object");
    if (first == Bytes::npos)
        return skin;
    int depth = 0;
    size_t at = first;
    while (at != Bytes::npos) {
        const size_t open = skin.find("<object", at);
        const size_t close = skin.find("</object>", at);
        if (close == Bytes::npos)
            return skin;
        if (open != Bytes::npos && open < close) {
            ++depth;
            at = open + 7;
            continue;
        }
        at = close + 9;
        if (--depth == 0)
            return skin.substr(0, at) + "\n</resource>\n";
    }
    return skin;
}

}  // namespace

TEST(XrcFuzzReplay, SkinsOfTheTree)
{
    EXPECT_GE(qvxFuzzXrcSeeds().size(), 3u) << "the product skin, the test skin and the fuzz seed";
}

// One case per skin, so the replay can run as shards side by side (see
// xrc_fuzz.cmake).
class XrcSkin : public ::testing::TestWithParam<size_t> {};

TEST_P(XrcSkin, LoadsAndDamagedVariants)
{
    const Bytes seed = qvxFuzzXrcSeeds().at(GetParam());
    const Outcomes whole;
    feed(&qvxFuzzXrcSkin, seed);
    EXPECT_EQ(whole.accepted(), 1u) << "a skin of the tree did not load";

    const Bytes small = firstObjectOnly(seed);
    const Outcomes damaged;
    for (size_t i = 1; i < 8; ++i)
        feed(&qvxFuzzXrcSkin, small.substr(0, small.size() * i / 8));
    for (size_t i = 0; i < 8; ++i) {
        Bytes b = small;
        b[b.size() * i / 8] = char(b[b.size() * i / 8] ^ 0x5a);
        feed(&qvxFuzzXrcSkin, b);
    }
    for (const Bytes& b : withValues(small, 48, {"", "-1", "nan", "1e39", "-2147483649", "99999,99999",
                                                 "../../../etc", "%s%s%n", "\\", "0x"}))
        feed(&qvxFuzzXrcSkin, b);
    EXPECT_GT(damaged.refused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(XrcFuzzReplay, XrcSkin, ::testing::Range(size_t(0), qvxFuzzXrcSeeds().size()));

// The inputs kept from the fuzzing runs: the minimised corpus and past
// findings, dealt out to several cases so the shards share them.
constexpr size_t kKeptParts = 8;

class XrcKept : public ::testing::TestWithParam<size_t> {};

TEST_P(XrcKept, KeptInputs)
{
    EXPECT_GT(qvxFuzzReplay::feedKept(&qvxFuzzXrcSkin, "xrcSkin", GetParam(), kKeptParts), 0u) << "no kept input";
}

INSTANTIATE_TEST_SUITE_P(XrcFuzzReplay, XrcKept, ::testing::Range(size_t(0), kKeptParts));
