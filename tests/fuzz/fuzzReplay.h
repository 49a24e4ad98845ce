// The replay tests' side of fuzzCheck.h: feeding one input to an entry,
// with a broken rule reported as a test failure that shows the rule and the
// input, and the outcomes of a group of inputs counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzCheck.h"

namespace qvxFuzzReplay {

using Entry = void (*)(const uint8_t*, size_t);

// The first bytes of an input in hex, enough to rebuild a short one.
inline std::string hexOf(const std::string& b)
{
    std::string out;
    char two[4];
    for (size_t i = 0; i < b.size() && i < 96; ++i) {
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(b[i])));
        out += two;
    }
    if (b.size() > 96)
        out += "... (" + std::to_string(b.size()) + " bytes)";
    return out;
}

inline void feed(Entry entry, const std::string& b)
{
    qvxFuzzReplaying();
    try {
        entry(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    } catch (const qvxFuzzBroken& broken) {
        ADD_FAILURE_AT(broken.file, broken.line) << "broken: " << broken.condition << "\n  input: " << hexOf(b);
    }
}

// The outcomes of the inputs fed while it lives.
class Outcomes {
public:
    Outcomes() : m_start(qvxFuzzOutcomes()) {}
    size_t accepted() const { return qvxFuzzOutcomes().accepted - m_start.accepted; }
    size_t refused() const { return qvxFuzzOutcomes().refused - m_start.refused; }

private:
    qvxFuzzTally m_start;
};

// The inputs kept for a target under tests/fuzz/seeds/<target> (its
// minimised corpus and past findings), in name order. A replay test that
// names QVX_FUZZ_SEED_DIR feeds them all.
inline std::vector<std::string> keptInputs(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file())
            names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> inputs;
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        inputs.push_back(bytes.str());
    }
    return inputs;
}

#ifdef QVX_FUZZ_SEED_DIR
inline std::vector<std::string> keptInputsOf(const std::string& target)
{
    return keptInputs(std::string(QVX_FUZZ_SEED_DIR) + "/" + target);
}

// Feeds the target's kept inputs, every one or, dealt out to `shards` test
// cases, every shards-th from the shard-th; how many it fed.
inline size_t feedKept(Entry entry, const std::string& target, size_t shard = 0, size_t shards = 1)
{
    const std::vector<std::string> inputs = keptInputsOf(target);
    size_t fed = 0;
    for (size_t k = shard; k < inputs.size(); k += shards, ++fed)
        feed(entry, inputs[k]);
    return fed;
}
#endif

}  // namespace qvxFuzzReplay
