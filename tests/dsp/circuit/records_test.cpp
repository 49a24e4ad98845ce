// Stored records: sizes and the exact bytes their defaults write. Each record
// is first filled with a pattern so that words a default must not touch show
// up as the pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"

namespace
{
template <typename R>
std::string hexOf(const R& record)
{
    static const char digits[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(&record);
    std::string s;
    for (size_t i = 0; i < sizeof(R); ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}
}

TEST(ComponentRecords, Sizes)
{
    EXPECT_EQ(sizeof(qvxcTonestackParams), 148u);
    EXPECT_EQ(sizeof(qvxcPowerSupplyParams), 80u);
    EXPECT_EQ(sizeof(qvxcSignalIOParams), 244u);
}

TEST(ComponentRecords, TonestackLayoutAsTheToolModuleFillsIt)
{
    qvxcTonestackParams p;
    std::memset(&p, 0, sizeof(p));
    p.bass = p.mid = p.treble = p.control4 = 5.0f;
    p.modelId = 1;
    EXPECT_EQ(hexOf(p), repeat("0000a040", 4) + "01000000" + repeat("00", 128));
}

TEST(ComponentRecords, PowerSupplyTemplateBytes)
{
    qvxcPowerSupplyParams p;
    std::memset(&p, 0xab, sizeof(p));
    qvxcPowerSupply<float, 0>::loadTemplate(3, &p);
    // index 3, reserved 0, drain 0.04, charge 0.0008, 15 uF, 2006, influence 0.1,
    // then the 13 reserved words untouched
    EXPECT_EQ(hexOf(p), "03000000" "00000000" "0ad7233d" "17b7513a" "00007041" "d6070000" "cdcccc3d" +
                            repeat("ab", 52));
}

TEST(ComponentRecords, SignalIODefaultBytes)
{
    qvxcSignalIOParams p;
    std::memset(&p, 0xcd, sizeof(p));
    qvxcSignalIO<float, 0>::loadDefaults(&p);
    const std::string untouched = repeat("cd", 16);
    auto section = [&](const char* frequency, const char* q, const char* type) {
        return std::string(frequency) + "00000000" + q + "00000000" + type + untouched;
    };
    const std::string expected = std::string("9a2dcb3d") +                    // exp(-20 / 8.656)
                                 section("00002043", "0000003f", "02000000") + // 160 Hz low shelf
                                 section("00800944", "cdcccc3e", "01000000") + // 550 Hz peaking, q 0.4
                                 section("00d08445", "0000003f", "03000000") + // 4250 Hz high shelf
                                 section("00004842", "0000003f", "02000000") + // 50 Hz low shelf
                                 section("00803b44", "cdcccc3e", "01000000") + // 750 Hz peaking
                                 section("00d08445", "0000003f", "03000000") + // 4250 Hz high shelf
                                 repeat("00000000", 6);                        // every switch off
    EXPECT_EQ(hexOf(p), expected);
}
