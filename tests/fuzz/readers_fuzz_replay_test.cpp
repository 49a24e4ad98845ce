// Runs the reader fuzz entries on the seeds and on damaged variants of them
// (cuts, flipped bytes, words set to troublesome values), plus inputs of a
// wrong length or shape. Each entry checks its rules (a refused input leaves
// the model, module or file as it was; an accepted one writes and reads back
// the same; images stay within their bounds); a broken rule fails the test
// with the input. The seeds must be accepted and the damage must be refused
// at least somewhere, so a reader that takes or refuses everything fails too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/readers_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::Entry;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

void put32be(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = char(v >> (24 - 8 * k));
}

const uint32_t kWords[] = {0, 1, 2006, 0x7fffffff, 0x80000000u, 0xffffffffu, 0x7f800000u, 0x7fc00000u,
                           0x7149f2cau /* 1e30f */, 0xff7fffffu /* lowest float */};

// Cuts at `count` places spread over the input from `from` on, a flipped
// byte at each, and each troublesome word at each (aligned to 4 from `from`).
void damage(Entry entry, const Bytes& valid, size_t from, size_t count)
{
    feed(entry, valid);
    const size_t span = valid.size() - from;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = from + span * i / count;
        feed(entry, valid.substr(0, at));
        Bytes flipped = valid;
        flipped[at] = char(flipped[at] ^ 0x5a);
        feed(entry, flipped);
        const size_t w = from + (at - from) / 4 * 4;
        if (w + 4 > valid.size())
            continue;
        for (uint32_t v : kWords) {
            Bytes b = valid;
            for (int k = 0; k < 4; ++k)
                b[w + size_t(k)] = char(v >> (8 * k));
            feed(entry, b);
        }
    }
    feed(entry, valid + Bytes(1, '\0'));
}

}  // namespace

TEST(ReadersFuzzReplay, SpeakerModels)
{
    const std::vector<Bytes> seeds = qvxFuzzReaderSeeds("speaker");
    ASSERT_EQ(seeds.size(), 2u);
    for (const Bytes& seed : seeds) {
        const Outcomes whole;
        feed(&qvxFuzzSpeakerModel, seed);
        EXPECT_EQ(whole.accepted(), 2u) << "a valid model file refused (float and double model)";
        const Outcomes damaged;
        damage(&qvxFuzzSpeakerModel, seed, 0, 48);
        EXPECT_GT(damaged.refused(), 0u);
    }
    // Of neither length, or one of the lengths with nothing valid in it.
    for (size_t n : {0, 4, 227, 229, 383, 385, 612})
        feed(&qvxFuzzSpeakerModel, Bytes(n, '\xff'));
    feed(&qvxFuzzSpeakerModel, Bytes(228, '\0'));
    feed(&qvxFuzzSpeakerModel, Bytes(384, '\0'));
}

TEST(ReadersFuzzReplay, AegImages)
{
    const std::vector<Bytes> seeds = qvxFuzzReaderSeeds("aeg");
    ASSERT_EQ(seeds.size(), 2u);
    for (const Bytes& seed : seeds) {
        const Outcomes whole;
        feed(&qvxFuzzAegImage, seed);
        Bytes png = seed;
        png.replace(1, 3, "PNG");
        feed(&qvxFuzzAegImage, png);   // the same image under PNG's own signature
        EXPECT_EQ(whole.accepted(), 2u) << "a valid image refused";
        const Outcomes damaged;
        damage(&qvxFuzzAegImage, seed, 0, 16);
        EXPECT_GT(damaged.refused(), 0u);
    }
    // A plain PNG signature, the bare aeg signature, nothing.
    const Outcomes broken;
    feed(&qvxFuzzAegImage, Bytes("\x89PNG\r\n\x1a\n", 8));
    feed(&qvxFuzzAegImage, Bytes("\x89" "AEG\r\n\x1a\n", 8));
    feed(&qvxFuzzAegImage, Bytes());
    // Every chunk length of the small seed, in turn, set to run past the end
    // of the data (the decoder then read on and on), and the whole file cut
    // to 16 to 41 bytes behind such a length.
    const Bytes& seed = seeds[1];
    for (size_t at = 8; at + 12 <= seed.size();) {
        const size_t length = size_t(uint8_t(seed[at])) << 24 | size_t(uint8_t(seed[at + 1])) << 16 |
                              size_t(uint8_t(seed[at + 2])) << 8 | uint8_t(seed[at + 3]);
        for (uint32_t v : {0x7fffffffu, 0x80000000u, uint32_t(seed.size() - at - 11)}) {
            Bytes b = seed;
            put32be(b, at, v);
            feed(&qvxFuzzAegImage, b);
            if (at + 8 <= 41)
                feed(&qvxFuzzAegImage, b.substr(0, at + 8));
        }
        at += 12 + length;
    }
    EXPECT_EQ(broken.accepted(), 0u);
}

TEST(ReadersFuzzReplay, ModuleParams)
{
    const std::vector<Bytes> seeds = qvxFuzzReaderSeeds("params");
    ASSERT_FALSE(seeds.empty());
    const Outcomes outcomes;
    // Each kind's file whole, a byte short and long, and with a middle byte
    // flipped and a middle word set to troublesome values: a module made per
    // input keeps these few.
    for (const Bytes& seed : seeds) {
        const Outcomes whole;
        feed(&qvxFuzzModuleParams, seed);
        EXPECT_EQ(whole.accepted(), 1u) << "the factory file of kind " << int(uint8_t(seed[0])) << " refused";
        feed(&qvxFuzzModuleParams, seed.substr(0, seed.size() - 1));
        feed(&qvxFuzzModuleParams, seed + Bytes(1, '\0'));
        const size_t middle = 1 + (seed.size() - 1) / 8 * 4;
        Bytes flipped = seed;
        flipped[middle] = char(flipped[middle] ^ 0x5a);
        feed(&qvxFuzzModuleParams, flipped);
        for (uint32_t v : {0x7fc00000u, 0xffffffffu}) {
            Bytes b = seed;
            for (int k = 0; k < 4 && middle + 4 <= seed.size(); ++k)
                b[middle + size_t(k)] = char(v >> (8 * k));
            feed(&qvxFuzzModuleParams, b);
        }
    }
    feed(&qvxFuzzModuleParams, Bytes(1, '\0'));
    EXPECT_GT(outcomes.refused(), 0u);
}

// The inputs kept from the fuzzing runs: each target's minimised corpus and
// its past findings.
TEST(ReadersFuzzReplay, KeptInputs)
{
    const std::pair<const char*, qvxFuzzReplay::Entry> targets[] = {
        {"speakerModel", &qvxFuzzSpeakerModel}, {"aegImage", &qvxFuzzAegImage}, {"moduleParams", &qvxFuzzModuleParams}};
    for (const auto& [name, entry] : targets) {
        SCOPED_TRACE(name);
        qvxFuzzReplay::feedKept(entry, name);
    }
}
