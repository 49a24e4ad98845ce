// The replay tests' side of fuzzCheck.h: feeding one input to an entry,
// with a broken rule reported as a test failure that shows the rule and the
// input, and the outcomes of a group of inputs counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace qvxFuzzReplay
