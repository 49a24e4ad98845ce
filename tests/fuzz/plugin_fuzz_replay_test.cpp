// Runs the plug-in library's chunk entries (effSetChunk, and the RTAS
// shell's chunk) on their seeds, on damaged variants of them (cuts, a
// flipped byte, words set to troublesome values, the shell's size word
// saying anything) and on the inputs kept from the fuzzing runs. Each entry
// checks its rules (a refused chunk leaves the program as it was; what the
// effect answers after any chunk loads back unchanged; audio stays finite);
// a broken rule fails the test with the input. Seeds must be taken and
// damage refused somewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/plugin_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::Entry;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

const uint32_t kWords[] = {0, 1, 56, 57, 0x7fffffff, 0x80000000u, 0xffffffffu, 0x7fc00000u, 0xff7fffffu};

// Damage at `count` places spread over the input from `from` on.
void damageSpread(Entry entry, const Bytes& valid, size_t from, size_t count)
{
    feed(entry, valid);
    const size_t span = valid.size() > from ? valid.size() - from : 0;
    for (size_t i = 0; i < count && span > 0; ++i) {
        const size_t at = from + span * i / count;
        feed(entry, valid.substr(0, at));
        Bytes b = valid;
        b[at] = char(b[at] ^ 0x5a);
        feed(entry, b);
        const size_t w = from + (at - from) / 4 * 4;
        if (w + 4 > valid.size())
            continue;
        for (uint32_t v : kWords) {
            Bytes c = valid;
            std::memcpy(&c[w], &v, 4);
            feed(entry, c);
        }
    }
}

}  // namespace

TEST(PluginFuzzReplay, EffSetChunk)
{
    const Outcomes outcomes;
    // Every seed whole; the damage on the first few only, each input being
    // a whole rack loaded and played (the kept inputs carry the rest).
    const std::vector<Bytes> seeds = qvxFuzzPluginSeeds("vst");
    for (size_t k = 0; k < seeds.size(); ++k)
        damageSpread(&qvxFuzzPluginChunk, seeds[k], 0, k < 3 ? 6 : 0);
    feed(&qvxFuzzPluginChunk, Bytes());
    feed(&qvxFuzzPluginChunk, Bytes(1, '\0'));
    qvxFuzzReplay::feedKept(&qvxFuzzPluginChunk, "pluginChunk");
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}

TEST(PluginFuzzReplay, RtasChunk)
{
    const Outcomes outcomes;
    const std::vector<Bytes> seeds = qvxFuzzPluginSeeds("rtas");
    for (size_t k = 0; k < seeds.size(); ++k) {
        const Bytes& seed = seeds[k];
        damageSpread(&qvxFuzzRtasChunk, seed, 0, k < 3 ? 6 : 0);
        if (k >= 3)
            continue;
        // The size word against the bytes handed over: shorter, equal to the
        // header, longer.
        for (int32_t size : {0, 55, 56, 57, int32_t(seed.size()) - 1, int32_t(seed.size()) + 1}) {
            Bytes b = seed;
            std::memcpy(&b[0], &size, 4);
            feed(&qvxFuzzRtasChunk, b);
        }
    }
    feed(&qvxFuzzRtasChunk, Bytes());
    feed(&qvxFuzzRtasChunk, Bytes(56, '\0'));
    qvxFuzzReplay::feedKept(&qvxFuzzRtasChunk, "rtasChunk");
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}
