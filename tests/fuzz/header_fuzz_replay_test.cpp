// Runs the chain header's bank entry on its seeds, on damaged variants of
// them (cuts, a flipped byte, words set to troublesome values) and on the
// inputs kept from the fuzzing runs. The entry checks its rules (a bank is
// listed once and only when read, each program once, choosing and loading
// write nothing, the rack stays within its bound); a broken rule fails the
// test with the input. The seeds must be listed and damage refused somewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/header_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

const uint32_t kWords[] = {0, 1, 127, 128, 129, 0x7fffffff, 0x80000000u, 0xffffffffu};

}  // namespace

TEST(ChainHeaderFuzzReplay, BanksAndDamagedVariants)
{
    const Outcomes outcomes;
    for (const Bytes& seed : qvxFuzzChainHeaderSeeds()) {
        const Outcomes whole;
        feed(&qvxFuzzChainHeaderBank, seed);
        EXPECT_EQ(whole.accepted(), 1u) << "a seed bank not listed";
        for (size_t i = 0; i < 12; ++i) {
            const size_t at = seed.size() * i / 12;
            feed(&qvxFuzzChainHeaderBank, seed.substr(0, at));
            Bytes b = seed;
            b[at] = char(b[at] ^ 0x5a);
            feed(&qvxFuzzChainHeaderBank, b);
            const size_t w = at / 4 * 4;
            if (w + 4 > seed.size())
                continue;
            for (uint32_t v : kWords) {
                Bytes c = seed;
                std::memcpy(&c[w], &v, 4);
                feed(&qvxFuzzChainHeaderBank, c);
            }
        }
    }
    feed(&qvxFuzzChainHeaderBank, Bytes());
    qvxFuzzReplay::feedKept(&qvxFuzzChainHeaderBank, "chainHeaderBank");
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}
