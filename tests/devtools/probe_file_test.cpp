// Probe files as the circuit simulator exports them: one run named by the
// file, stepped runs named by their step text, the line ends, runs split by
// any other line, and the capacity of a curve.
#include <gtest/gtest.h>

#include "tests/devtools/devtoolsTestSupport.h"

using namespace devtoolsTest;

namespace {

// The response 1 / (1 + j f/fc) of a first-order RC low-pass, with fc = 1 / (2 pi R C), about 1592
// Hz for 1000 ohms and 100 nF. At fc the level is about -3 dB.
std::complex<double> rcLowPass(double f)
{
    const double fc = 1.0 / (2.0 * M_PI * 1000.0 * 100e-9);
    return 1.0 / std::complex<double>(1.0, f / fc);
}

}  // namespace

TEST(ProbeFile, OneRunNamedByTheFile)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("rc_lowpass.txt");
    qvxTest::writeFile(path, "Freq.\tV(out)\n" + exportRun(50, 10.0, 22000.0, rcLowPass));
    ReadCurves r(path);
    ASSERT_EQ(r.curves.size(), 1u);
    const qvxProbeCurve& c = *r.curves[0];
    EXPECT_EQ(c.name, "rc_lowpass");
    ASSERT_EQ(c.count, 50);
    // room for its points and no more
    EXPECT_EQ(c.frequencies.count, 50);
    EXPECT_EQ(c.levels.count, 50);
    for (int i = 0; i < 50; ++i) {
        // The 50 points are spaced by a constant ratio: i = 0 gives 10 Hz and i = 49 gives 10 *
        // 2200 = 22000 Hz. The tolerance scales with the frequency to suit that range.
        const double f = 10.0 * std::pow(2200.0, i / 49.0);
        EXPECT_NEAR(c.frequencies.data[i], f, f * 1e-12);
        EXPECT_NEAR(c.levels.data[i], 20.0 * std::log10(std::abs(rcLowPass(f))), 1e-12);
    }
}

TEST(ProbeFile, SteppedRunsLineEndsAndSeparators)
{
    auto stepped = [](const std::string& end) {
        std::string text = "Freq.\tV(out)" + end;
        for (int run = 1; run <= 3; ++run) {
            text += "Step Information: R1=" + std::to_string(run) + "k  (Run: " + std::to_string(run) + "/3)" + end;
            // The real part is the run number and the imaginary part stays small, so the runs
            // start near 0, 6.02 and 9.54 dB. Runs swapped or merged would show in the levels as
            // well as in the names.
            text += exportRun(20, 10.0, 20000.0, [run](double f) { return std::complex<double>(run, f / 1e5); }, end);
        }
        return text;
    };
    qvxTest::TempDir dir;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        // Just the last extension is dropped from the name, so the curves are called "steps.asc".
        // The text in brackets is the step line's, without its run mark.
        const std::string path = dir.file("steps.asc.txt");
        qvxTest::writeFile(path, stepped(end));
        ReadCurves r(path);
        ASSERT_EQ(r.curves.size(), 3u);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(r.curves[size_t(run)]->name, "steps.asc (R1=" + std::to_string(run + 1) + "k)");
            ASSERT_EQ(r.curves[size_t(run)]->count, 20);
            EXPECT_NEAR(r.curves[size_t(run)]->levels.data[0], 20.0 * std::log10(std::abs(std::complex<double>(run + 1, 1e-4))), 1e-12);
        }
    }
}

TEST(ProbeFile, LinesThatEndARunOrNameTheNext)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, int>> curves;   // name, points
    };
    // Two data lines make one run of two points, so the expected counts show where a run was cut.
    const std::string a = exportLine(100, -1, 0) + "\n" + exportLine(200, -2, 0) + "\n";
    // In the step line cases, one line lacks the run mark and another starts with a space: neither
    // names a curve, but the second still splits the data in two. A valid name stays in force
    // across a blank line. The line "x100" is no data and so ends the run before it, which is why
    // 100 and 1e2 land in separate curves.
    const Case cases[] = {
        {"a blank line splits a run; both keep the file's name", a + "\n" + a, {{"f", 2}, {"f", 2}}},
        {"a zero frequency ends the run and adds no point", a + exportLine(0, -3, 0) + "\n" + a, {{"f", 2}, {"f", 2}}},
        {"a step line without its run mark names nothing",
         "Step Information: X=1\n" + a + " Step Information: X=2 (Run: 2/2)\n" + a, {{"f", 2}, {"f", 2}}},
        {"a step line names every later curve", "Step Information:  Rk=3.3k \t(Run: 1/1)\n" + a + "\n" + a,
         {{"f (Rk=3.3k)", 2}, {"f (Rk=3.3k)", 2}}},
        {"white space before the frequency; a letter first is no data", "  \t100 (1dB)\nx100 (1dB)\n1e2(2dB)\n",
         {{"f", 1}, {"f", 1}}},
        {"no hexadecimal, no inf", "0x10 (1dB)\ninf (1dB)\n", {}},
        {"a level that does not convert is 0 dB", "100\t(abc)\n", {{"f", 1}}},
        {"no data at all", "Freq.\tV(out)\n\n", {}},
    };
    qvxTest::TempDir dir;
    const std::string path = dir.file("f.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvxTest::writeFile(path, c.text);
        ReadCurves r(path);
        // Stops the test on a wrong count, as the loop below indexes both lists.
        ASSERT_EQ(r.curves.size(), c.curves.size());
        for (size_t i = 0; i < c.curves.size(); ++i) {
            EXPECT_EQ(r.curves[i]->name, c.curves[i].first);
            EXPECT_EQ(r.curves[i]->count, c.curves[i].second);
        }
    }
    // The level read is the number before the unit, after the first "(".
    qvxTest::writeFile(path, "  \t100 (1dB)\nx100 (1dB)\n1e2(2.5e0dB,3)\n");
    ReadCurves r(path);
    ASSERT_EQ(r.curves.size(), 2u);
    EXPECT_EQ(r.curves[0]->levels.data[0], 1.0);
    EXPECT_EQ(r.curves[1]->frequencies.data[0], 100.0);
    EXPECT_EQ(r.curves[1]->levels.data[0], 2.5);
}

// The 500 points past the limit are dropped and do not open another curve: the second curve is the
// ten-point run after the blank line. The last point kept is number 1999 of 0 to 2499, about 3814
// Hz, which shows that the run was cut and not thinned out.
TEST(ProbeFile, RunBeyondCapacityKeepsItsFirst2000Points)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("long.txt");
    qvxTest::writeFile(path, exportRun(2500, 1.0, 30000.0, rcLowPass) + "\n" + exportRun(10, 1.0, 30000.0, rcLowPass));
    ReadCurves r(path);
    ASSERT_EQ(r.curves.size(), 2u);
    EXPECT_EQ(r.curves[0]->count, 2000);
    EXPECT_NEAR(r.curves[0]->frequencies.data[1999], std::pow(30000.0, 1999.0 / 2499.0), 1e-6);
    EXPECT_EQ(r.curves[1]->count, 10);

    // A file that cannot be opened gives an empty list.
    ReadCurves none(dir.file("missing.txt"));
    EXPECT_TRUE(none.curves.empty());
}

// A file of many one-point runs: each curve has room for its one point, and
// the runs past the most curves a file gives are dropped, the first ones kept
// in order.
TEST(ProbeFile, ManyShortRunsCostWhatTheyHold)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("points.txt");
    const int32_t runs = qvxProbeCurve::MAX_CURVES + 500;
    std::string text;
    // Counting starts at 1 because a frequency of 0 would add no point. The blank line after each
    // data line ends its run.
    for (int32_t k = 1; k <= runs; ++k)
        text += std::to_string(k) + "	(-" + std::to_string(k % 7) + "dB,0)\n\n";
    qvxTest::writeFile(path, text);
    ReadCurves r(path);
    ASSERT_EQ(r.curves.size(), size_t(qvxProbeCurve::MAX_CURVES));
    for (int32_t k = 0; k < qvxProbeCurve::MAX_CURVES; ++k) {
        const qvxProbeCurve& c = *r.curves[size_t(k)];
        ASSERT_EQ(c.count, 1) << k;
        EXPECT_EQ(c.frequencies.count, 1) << k;
        // The curve at index k came from line k + 1, so index 7 must hold 8 Hz and -1 dB.
        // Frequencies that rise by one prove both the order and that the surplus was dropped from
        // the end.
        EXPECT_EQ(c.frequencies.data[0], double(k + 1)) << k;
        EXPECT_EQ(c.levels.data[0], -double((k + 1) % 7)) << k;
    }
}

// Reading stops at the first character that cannot continue a decimal number. An exponent counts
// only with digits after it, so "7e" is 7 and "1e+" is 1. The comma ends "3,5" at 3, "0x1p3" ends
// after its 0, and text with no leading digits gives 0.
TEST(ProbeFile, LeadingNumbersInEveryLocale)
{
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"1.0e+003", 1000.0}, Case{" -2.5dB", -2.5}, Case{"+.5x", 0.5}, Case{"5.", 5.0},
                          Case{"7e", 7.0}, Case{"1e+", 1.0}, Case{"abc", 0.0}, Case{".", 0.0}, Case{"-", 0.0},
                          Case{"nan", 0.0}, Case{"0x1p3", 0.0}, Case{"", 0.0}, Case{"3,5", 3.0}})
        EXPECT_EQ(qvxLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}
