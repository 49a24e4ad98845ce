// Runs the reader fuzz entries on the seeds and on damaged variants of them
// (cuts, flipped bytes, words set to troublesome values), plus inputs of a
// wrong length or shape. Each entry aborts when a rule is broken; a crash or
// a sanitizer report fails the test as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/readers_fuzz.h"

namespace {

using Bytes = std::string;
using Entry = void (*)(const uint8_t*, size_t);

void feed(Entry entry, const Bytes& b)
{
    entry(reinterpret_cast<const uint8_t*>(b.data()), b.size());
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
    for (const Bytes& seed : seeds)
        damage(&qvxFuzzSpeakerModel, seed, 0, 48);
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
    for (const Bytes& seed : seeds)
        damage(&qvxFuzzAegImage, seed, 0, 16);
    // A plain PNG signature, the bare aeg signature, nothing.
    feed(&qvxFuzzAegImage, Bytes("\x89PNG\r\n\x1a\n", 8));
    feed(&qvxFuzzAegImage, Bytes("\x89" "AEG\r\n\x1a\n", 8));
    feed(&qvxFuzzAegImage, Bytes());
}

TEST(ReadersFuzzReplay, ModuleParams)
{
    const std::vector<Bytes> seeds = qvxFuzzReaderSeeds("params");
    ASSERT_FALSE(seeds.empty());
    // Each kind's file whole, a byte short and long, and with a middle byte
    // flipped and a middle word set to troublesome values: a module made per
    // input keeps these few.
    for (const Bytes& seed : seeds) {
        feed(&qvxFuzzModuleParams, seed);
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
}
