// Runs the programs and banks fuzz entries on damaged inputs made from valid
// ones: every cut, every word of the heads (and of the chunk) set to sizes
// and counts that point nowhere, and flipped bytes. Each entry checks its
// rules (a refused input leaves the rack, the banks and every file as they
// were; an accepted one reads back as written); a broken rule fails the test
// with the input. The valid input must be accepted and the damage refused
// somewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/programs_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::Entry;
using qvxFuzzReplay::feed;
using qvxFuzzReplay::Outcomes;

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(v >> (8 * i));
}

const uint32_t kWords[] = {0, 1, 2, 10, 11, 40, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xfffffff0u};

// Cuts at every `step`-th length, and every word at the offsets given set to
// each troublesome value.
void damage(Entry entry, const Bytes& valid, size_t step, const std::vector<size_t>& words)
{
    {
        const Outcomes whole;
        feed(entry, valid);
        EXPECT_GT(whole.accepted(), 0u) << "the valid input refused";
        EXPECT_EQ(whole.refused(), 0u) << "the valid input refused";
    }
    const Outcomes damaged;
    for (size_t n = 0; n < valid.size(); n += step)
        feed(entry, valid.substr(0, n));
    for (size_t at : words)
        for (uint32_t v : kWords) {
            Bytes b = valid;
            put32(b, at, v);
            feed(entry, b);
        }
    for (size_t at = 0; at < valid.size(); at += step * 3) {
        Bytes b = valid;
        b[at] = char(b[at] ^ 0xa5);
        feed(entry, b);
    }
    feed(entry, valid + Bytes(40, '\0'));
    EXPECT_GT(damaged.refused(), 0u);
}

std::vector<size_t> everyWord(size_t from, size_t to)
{
    std::vector<size_t> at;
    for (size_t k = from; k + 4 <= to; k += 4)
        at.push_back(k);
    return at;
}

}  // namespace

TEST(ProgramsFuzzReplay, ProgramChunks)
{
    const Bytes chunk = qvxFuzzSeedChunk();
    ASSERT_GT(chunk.size(), 76u);
    damage(&qvxFuzzProgramChunk, chunk, 1, everyWord(0, chunk.size()));
    feed(&qvxFuzzProgramChunk, Bytes());
}

TEST(ProgramsFuzzReplay, BankFiles)
{
    const Bytes bank = qvxFuzzSeedBank();
    ASSERT_GT(bank.size(), 1032u + 2 * 520);
    // The header words and both record heads (index and size).
    const size_t second = 1032 + 520 + size_t(uint8_t(bank[1032 + 516])) + (size_t(uint8_t(bank[1032 + 517])) << 8);
    std::vector<size_t> words = {0, 4, 1032, 1032 + 516, second, second + 516};
    damage(&qvxFuzzBankFile, bank, 9, words);
}

TEST(ProgramsFuzzReplay, ProgramFiles)
{
    const Bytes file = qvxFuzzSeedProgramFile();
    ASSERT_GT(file.size(), 520u + 76);
    std::vector<size_t> words = {0, 516};
    for (size_t at : everyWord(520, file.size()))
        words.push_back(at);
    damage(&qvxFuzzProgramFile, file, 3, words);
}

// The inputs kept from the fuzzing runs: each target's minimised corpus and
// its past findings.
TEST(ProgramsFuzzReplay, KeptInputs)
{
    const std::pair<const char*, qvxFuzzReplay::Entry> targets[] = {
        {"programChunk", &qvxFuzzProgramChunk}, {"bankFile", &qvxFuzzBankFile}, {"programFile", &qvxFuzzProgramFile}};
    for (const auto& [name, entry] : targets) {
        SCOPED_TRACE(name);
        qvxFuzzReplay::feedKept(entry, name);
    }
}
