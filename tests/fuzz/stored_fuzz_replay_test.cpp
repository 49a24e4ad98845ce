// Runs the stored-input fuzz entries on the seeds and on damaged variants of
// them (every cut, flipped bytes, words set to troublesome values), plus the
// inputs that once broke a rule. Each entry checks its rules (a refused input
// leaves the file, module or rack as it was; an accepted one reads back as
// written; audio after it stays finite; an option written is the option
// read); a broken rule fails the test with the input. Seeds must be accepted
// and damage refused somewhere, so a reader that takes or refuses everything
// fails too.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/stored_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::Entry;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

const uint32_t kWords[] = {0, 1, 2006, 0x7fffffff, 0x80000000u, 0xffffffffu, 0x7f800000u, 0x7fc00000u,
                           0x7149f2cau /* 1e30f */, 0xff7fffffu /* lowest float */};

// Cuts at every `step`-th length from `from`, a byte flipped every `step`
// bytes, and, where words is set, each 4-byte word from `from` set to each
// troublesome value.
void damage(Entry entry, const Bytes& valid, size_t from, size_t step, bool words)
{
    feed(entry, valid);
    for (size_t n = from; n < valid.size(); n += step)
        feed(entry, valid.substr(0, n));
    for (size_t at = from; at < valid.size(); at += step) {
        Bytes b = valid;
        b[at] = char(b[at] ^ 0x5a);
        feed(entry, b);
    }
    if (words)
        for (size_t at = from; at + 4 <= valid.size(); at += 4)
            for (uint32_t v : kWords) {
                Bytes b = valid;
                for (int i = 0; i < 4; ++i)
                    b[at + size_t(i)] = char(v >> (8 * i));
                feed(entry, b);
            }
}

}  // namespace

TEST(StoredFuzzReplay, TextFiles)
{
    const Outcomes outcomes;
    for (const Bytes& seed : qvxFuzzStoredSeeds("text"))
        damage(&qvxFuzzTextFile, seed, 0, 1, false);
    // Each file of a table of awkward ones, with each write of a table of
    // awkward writes.
    const Bytes files[] = {
        "",
        "qualitymode = on",
        "[options]",
        "a = 1\r\n[options]",
        Bytes("\0[\0", 3),
        Bytes("\0[\0\0", 4),
        Bytes("\xff\xfe" "a\0=\0" "1\0", 8),
        Bytes("\xfe\xff\0[\0s\0]", 8),
        Bytes("\0\0\xfe\xff\0\0\0k\0\0\0=\0\0\0v", 16),
        "\xef\xbb\xbf[\xc3(]\nk = \xff\r\r\n",
        "[a = b]\nk = 1\n[s]\r[S]\rk=2\rk = 3",
        " [options] \nk = 1\n[options]\nk=\n",
        // The key above [options], in another section, both, twice.
        "k = on\r\n[options]\r\nlog = true\r\n",
        "[other]\r\nk = 2\r\n",
        "k = 1\r\n[other]\r\nk = 2\r\n[options]\r\nk = 3\r\nk = 4\r\n",
        // A key line that is a section header too.
        "[k = 1]\r\na = 1\r\n[s]\r\na = 2\r\n",
    };
    struct Write {
        uint8_t flags;
        Bytes section, key, value;
    } writes[] = {
        {0, "options", "k", "v"},      {1, "options", "k", ""},       {0, "", "k", "v"},
        {1, "", "k", ""},              {0, "s", "k", " v "},          {0, "options", "k", ""},
        {0, "OPTIONS", "k", "\"q\""},  {0, "options", "[k", "v]"},    {0, "a = b", "k", "v"},
        {0, "options", "\xfe\xff", "v"}, {0, "", Bytes("\0k", 2), "v"}, {0, "s", "k", "\xe2\x82\xac"},
        {4, "options", "k", "-12"},    {4, "options", "n", "\x05\0\0\0"}, {8, "options", "k", "x=y"},
        {48, "SOFTWARE\\x", "k", "v"},
        {16, "options", "k", ""},      {8, "options", "k", ""},       {4, "options", "k", "\xff\xff\xff\x7f"},
        {2, "", "[k", "v"},            {8, "options", "[k", "v"},
    };
    for (const Bytes& file : files)
        for (const Write& w : writes)
            feed(&qvxFuzzTextFile, qvxFuzzTextInput(w.flags, w.section, w.key, w.value, file));
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}

TEST(StoredFuzzReplay, StoredPaths)
{
    const Outcomes outcomes;
    for (const Bytes& seed : qvxFuzzStoredSeeds("path"))
        damage(&qvxFuzzStoredPath, seed, 1, 1, false);
    const char* names[] = {"..", "../", "a/..", "a/../..", "/..", "\\..\\..\\", "....//top.wav", "./.",
                           "Impulses/../../secret.wav", "impulses/SUB/../../../secret.wav", "c:", "C:..",
                           "//", "\\\\", "/etc/passwd", "stored/../secret.wav", "Impulses//Cab A.wav/"};
    for (const char* name : names)
        for (char flag : {char(0), char(1)})
            feed(&qvxFuzzStoredPath, Bytes(1, flag) + name);
    // The field ends at its first NUL, as the callers read it.
    feed(&qvxFuzzStoredPath, Bytes("=\0\0\0\0\0\0\0\x04I\0", 11));
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}

// Damage at `count` places spread over the input from `from` on: cuts, a
// flipped byte, each troublesome word. Module records and racks are loaded
// and prepared for every input, so their variants are few and spread rather
// than every byte. A seed's places are dealt out to `parts` test cases, the
// places i with i % parts == part: some kinds take a long time to prepare
// (an amp that runs most of a second of silence through itself at each
// preparation), and such a seed in one case would outlast the rest of the
// suite under the sanitizers.
void damageSpread(Entry entry, const Bytes& valid, size_t from, size_t count, size_t part = 0, size_t parts = 1)
{
    const Outcomes whole;
    feed(entry, valid);
    EXPECT_EQ(whole.accepted(), 2u) << "the seed refused (float and double engine)";
    if (valid.size() <= from)
        return;
    const Outcomes damaged;
    const size_t span = valid.size() - from;
    std::vector<size_t> at;
    for (size_t i = part; i < count; i += parts)
        at.push_back(from + span * i / count);
    for (size_t n : at)
        feed(entry, valid.substr(0, n));
    for (size_t p : at) {
        Bytes b = valid;
        b[p] = char(b[p] ^ 0x5a);
        feed(entry, b);
    }
    for (size_t p : at) {
        const size_t w = from + (p - from) / 4 * 4;
        if (w + 4 > valid.size())
            continue;
        for (uint32_t v : kWords) {
            Bytes b = valid;
            for (int i = 0; i < 4; ++i)
                b[w + size_t(i)] = char(v >> (8 * i));
            feed(entry, b);
        }
    }
    EXPECT_GT(damaged.refused(), 0u);
}

// Each seed of the module records and racks is dealt out to several test
// cases (see damageSpread), named seed<n>_part<k>. A part must still see some
// of its damage refused: with four parts one module record that takes most
// damage refused none of one part's, so module records stay in one case
// each. A rack's cuts are refused wherever they fall, and the largest rack
// seed took two minutes under the sanitizers in one case, so racks take two.
constexpr size_t kPresetSeedParts = 1;
constexpr size_t kChunkSeedParts = 2;

struct SeedPart {
    size_t seed, part;
};

template <size_t Parts>
SeedPart seedPart(size_t param)
{
    return {param / Parts, param % Parts};
}

template <size_t Parts>
std::string seedPartName(const ::testing::TestParamInfo<size_t>& info)
{
    const SeedPart s = seedPart<Parts>(info.param);
    return "seed" + std::to_string(s.seed) + "_part" + std::to_string(s.part);
}

class PresetSeed : public ::testing::TestWithParam<size_t> {};

TEST_P(PresetSeed, DamagedVariants)
{
    const SeedPart s = seedPart<kPresetSeedParts>(GetParam());
    const Bytes seed = qvxFuzzStoredSeeds("preset").at(s.seed);
    damageSpread(&qvxFuzzModulePreset, seed, 2, 12, s.part, kPresetSeedParts);
    // Runs of three huge floats (mix and pans of a damaged merge, say).
    for (size_t i = s.part; i < 12; i += kPresetSeedParts) {
        const size_t at = 2 + (seed.size() > 14 ? (seed.size() - 14) * i / 12 / 4 * 4 : 0);
        if (at + 12 > seed.size())
            break;
        Bytes b = seed;
        const uint32_t huge[3] = {0x7031b6efu /* 2.2e29 */, 0x7838e3a8u /* 1.5e34 */, 0xf838e3a8u /* -1.5e34 */};
        for (size_t w = 0; w < 3; ++w)
            for (int k = 0; k < 4; ++k)
                b[at + 4 * w + size_t(k)] = char(huge[w] >> (8 * k));
        feed(&qvxFuzzModulePreset, b);
    }
    if (s.part == 0) {
        feed(&qvxFuzzModulePreset, seed + Bytes(4, '\0'));
        feed(&qvxFuzzModulePreset, seed.substr(0, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(StoredFuzzReplay, PresetSeed,
                         ::testing::Range(size_t(0), kPresetSeedParts * qvxFuzzPresetSeedCount()),
                         seedPartName<kPresetSeedParts>);

class ChunkSeed : public ::testing::TestWithParam<size_t> {};

TEST_P(ChunkSeed, DamagedVariants)
{
    const SeedPart s = seedPart<kChunkSeedParts>(GetParam());
    damageSpread(&qvxFuzzProductChunk, qvxFuzzStoredSeeds("chunk").at(s.seed), 0, 8, s.part, kChunkSeedParts);
}

INSTANTIATE_TEST_SUITE_P(StoredFuzzReplay, ChunkSeed,
                         ::testing::Range(size_t(0), kChunkSeedParts * qvxFuzzChunkSeedCount()),
                         seedPartName<kChunkSeedParts>);

TEST(StoredFuzzReplay, EmptyChunk)
{
    feed(&qvxFuzzProductChunk, Bytes());
}

// vsthost records naming the recorder plug-in, listed on the system: a
// record is loaded, its plug-in loaded at the prepare and handed the data.
TEST(StoredFuzzReplay, HostedRecords)
{
    const Outcomes outcomes;
    for (const Bytes& seed : qvxFuzzStoredSeeds("hosted"))
        damageSpread(&qvxFuzzHostedRecord, seed, 1, 12);
    feed(&qvxFuzzHostedRecord, Bytes());
    feed(&qvxFuzzHostedRecord, Bytes(1, '\1'));
    EXPECT_GT(qvxFuzzHostedChunksHandedOver(), 0u) << "no record reached the plug-in";
    EXPECT_GT(outcomes.accepted(), 0u);
    EXPECT_GT(outcomes.refused(), 0u);
}

// The inputs kept from the fuzzing runs: each target's minimised corpus and
// its past findings. A module record or a rack is prepared and played for
// each input, so those targets' inputs are dealt out to several cases that
// run side by side (under the sanitizers the racks alone took minutes).
struct KeptShard {
    const char* target;
    Entry entry;
    size_t shard, shards;
};

std::vector<KeptShard> keptShards()
{
    const struct {
        const char* target;
        Entry entry;
        size_t shards;
    } targets[] = {{"textFile", &qvxFuzzTextFile, 1},
                   {"storedPath", &qvxFuzzStoredPath, 1},
                   {"hostedRecord", &qvxFuzzHostedRecord, 1},
                   {"modulePreset", &qvxFuzzModulePreset, 2},
                   {"productChunk", &qvxFuzzProductChunk, 6}};
    std::vector<KeptShard> shards;
    for (const auto& t : targets)
        for (size_t k = 0; k < t.shards; ++k)
            shards.push_back({t.target, t.entry, k, t.shards});
    return shards;
}

void PrintTo(const KeptShard& s, std::ostream* os)
{
    *os << s.target << ", part " << s.shard + 1 << " of " << s.shards;
}

class KeptInputs : public ::testing::TestWithParam<KeptShard> {};

TEST_P(KeptInputs, Replay)
{
    const KeptShard& s = GetParam();
    EXPECT_GT(qvxFuzzReplay::feedKept(s.entry, s.target, s.shard, s.shards), 0u) << "no kept input";
}

INSTANTIATE_TEST_SUITE_P(StoredFuzzReplay, KeptInputs, ::testing::ValuesIn(keptShards()),
                         [](const ::testing::TestParamInfo<KeptShard>& info) {
                             return std::string(info.param.target) + "_" + std::to_string(info.param.shard);
                         });
