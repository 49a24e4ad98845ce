// Skin formats never reach printf unchecked.
#include "widgets/controls/qvxValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ValueFormat, FirstNumberTakesTheValueAndStringsTakeTheUnit)
{
    struct Case {
        const char* format;
        double value;
        const char* want;
    } cases[] = {
        {"%.02f %s", 3.14159, "3.14 dB"},
        {"%.0f", 3.7, "4"},
        {"%d Hz", 3.7, "3 Hz"},
        {"%5.1f%%", 2.25, "  2.2%"},
        {"Gain\\n%.1f", 1.0, "Gain\\n1.0"},
        {"%s %s", 1.0, "dB dB"},
        {"%.1f %.1f", 1.0, "1.0 "},            // one number only
        {"%n%p%*d%.*f|%s", 1.0, "|dB"},        // unsafe conversions dropped
        {"%999999.999999f", 1.0, ""},          // cut to 64: a long but bounded text
        {"100%", 1.0, "100%"},                 // a lone percent stays text
        {"%lld %hhx", 42.9, "42 "},
        {"%d", NAN, "0"},
        {"%x", -1.0, "ffffffffffffffff"},
    };
    for (const Case& c : cases) {
        const wxString got = qvxFormatValue(c.format, c.value, "dB");
        if (std::string(c.format) == "%999999.999999f")
            EXPECT_LE(got.length(), 255u);
        else
            EXPECT_EQ(got, wxString::FromUTF8(c.want)) << c.format;
    }
}
