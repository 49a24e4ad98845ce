// Runs the text-file fuzz entries on their seeds and on damaged variants
// (cuts, flipped bytes, line ends, numbers too large or not numbers at all).
// A broken rule fails the test with the input.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzzReplay.h"
#include "tests/fuzz/text_fuzz.h"

namespace {

using Bytes = std::string;
using qvxFuzzReplay::Entry;
using qvxFuzzReplay::feed;

void damage(Entry entry, const Bytes& valid)
{
    feed(entry, valid);
    for (size_t i = 0; i < 16; ++i) {
        const size_t at = valid.size() * i / 16;
        feed(entry, valid.substr(0, at));
        Bytes b = valid;
        b[at] = char(b[at] ^ 0x5a);
        feed(entry, b);
        for (const char* insert : {"\0", "\r", "\n\r", "=", "1e999", "-1e999", "nan", "inf", "0x1p3", "(", "d",
                                   "99999999999999999999"}) {
            Bytes c = valid;
            c.insert(at, insert, insert[0] ? std::char_traits<char>::length(insert) : 1);
            feed(entry, c);
        }
    }
}

}  // namespace

TEST(TextFuzzReplay, ShellSettings)
{
    for (const Bytes& seed : qvxFuzzTextSeeds("settings"))
        damage(&qvxFuzzShellSettings, seed);
    feed(&qvxFuzzShellSettings, "");
    feed(&qvxFuzzShellSettings, Bytes(5000, '\n'));
    feed(&qvxFuzzShellSettings, Bytes(5000, '='));
    // A long file reads in one pass: each line taken where it stands.
    Bytes many;
    for (int k = 0; k < 200000; ++k)
        many += "key" + std::to_string(k % 1000) + "=" + std::to_string(k) + (k % 2 ? "\r\n" : "\n");
    feed(&qvxFuzzShellSettings, many);
}

TEST(TextFuzzReplay, PluginList)
{
    for (const Bytes& seed : qvxFuzzTextSeeds("plugins"))
        damage(&qvxFuzzPluginList, seed);
    feed(&qvxFuzzPluginList, "");
    feed(&qvxFuzzPluginList, Bytes(3000, '\n'));
    feed(&qvxFuzzPluginList, Bytes(3000, '='));
}

TEST(TextFuzzReplay, ProbeFiles)
{
    for (const Bytes& seed : qvxFuzzTextSeeds("probe"))
        damage(&qvxFuzzProbeFile, seed);
    feed(&qvxFuzzProbeFile, "");
    Bytes many;
    for (int k = 1; k <= 2500; ++k)
        many += std::to_string(k) + "\t(-1dB,0°)\n";
    feed(&qvxFuzzProbeFile, many);
}

// The inputs kept from the fuzzing runs: each target's minimised corpus and
// its past findings.
TEST(TextFuzzReplay, KeptInputs)
{
    const std::pair<const char*, Entry> targets[] = {
        {"shellSettings", &qvxFuzzShellSettings}, {"probeFile", &qvxFuzzProbeFile}, {"pluginList", &qvxFuzzPluginList}};
    for (const auto& [name, entry] : targets) {
        SCOPED_TRACE(name);
        qvxFuzzReplay::feedKept(entry, name);
    }
}
