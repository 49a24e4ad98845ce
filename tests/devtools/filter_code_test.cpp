// The source text byte for byte (in the C locale and under de_DE.UTF-8),
// and the generated text compiled into this test: the filters it sets up
// give the preview filters' impulse responses.
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>

#include "dsp/filters/qvxcTaper.h"
#include "tests/devtools/filterCodeCases.h"
#include "tests/support/qvxTestSupport.h"

using namespace devtoolsTest;

namespace {

// Each case starts from default settings and its callback changes just the fields the case is
// about, so the expected text also shows what the defaults leave out.
std::string oneShot(const std::function<void(qvxBodeSettings&)>& set)
{
    qvxBodeSettings s;
    set(s);
    return qvxOneShotFilterCode(s);
}

// One settings object is carried through all the steps, so an entry holds its own change plus
// those of the steps before it. A step that sets just a frequency therefore keeps the type chosen
// earlier, as when a user turns one control and enters the next position.
std::vector<qvxPotEntry> entered(const std::vector<std::pair<double, std::function<void(qvxBodeSettings&)>>>& steps)
{
    std::vector<qvxPotEntry> entries;
    qvxBodeSettings s;
    for (const auto& [position, set] : steps) {
        set(s);
        entries.push_back(qvxMakePotEntry(position, s));
    }
    return entries;
}

// Both locale tests call this. The expected strings have decimal points, so a number formatted
// with the locale's comma fails here.
void checkTexts()
{
    EXPECT_EQ(oneShot([](qvxBodeSettings&) {}), "");
    // The coarse and fine parts are summed before printing: -4 + 0.5 gives the -3.500 of the
    // set-up call, and 1 - 0.25 gives the 0.750 of the separate gain call.
    EXPECT_EQ(oneShot([](qvxBodeSettings& s) {
                  s.type[0] = 3;
                  s.frequency[0] = 120;
                  s.coarseDb[0] = -4;
                  s.fineDb[0] = 0.5f;
                  s.coarseGain = 1;
                  s.fineGain = -0.25f;
              }),
              "FILTER1.setupLSm(getSampleRate(), 120.0, -3.500);\nFILTER1.setGainDB(0.750);\n");
    // This type takes a frequency and q but no level, and a total gain left at its default adds no
    // setGainDB line.
    EXPECT_EQ(oneShot([](qvxBodeSettings& s) {
                  s.type[1] = 6;
                  s.frequency[1] = 8000;
                  s.q = 0.7f;
              }),
              "FILTER2.setupLP(getSampleRate(), 8000.0, 0.700);\n");
    // A gain with no filter type chosen produces no text, since there is no filter to carry it.
    EXPECT_EQ(oneShot([](qvxBodeSettings& s) { s.coarseGain = 3; }), "");
    // With three filters in use the gain call appears once, straight after the first filter's
    // set-up.
    EXPECT_EQ(qvxOneShotFilterCode(oneShotSettings()),
              "FILTER1.setupLSm(getSampleRate(), 120.0, -3.500);\n"
              "FILTER1.setGainDB(0.750);\n"
              "FILTER2.setupEQ(getSampleRate(), 1000.0, 4.250, 0.750);\n"
              "FILTER3.setupHP(getSampleRate(), 80.0);\n");

    // No type is set here, yet the table is filled: qvxArrayTable writes the quantity asked for,
    // under the name it is given. The index 0 counts from zero, while the names in the text count
    // from one.
    const auto freq1 = entered({{0.25, [](qvxBodeSettings& s) { s.frequency[0] = 1000; }},
                                {0.75, [](qvxBodeSettings& s) { s.frequency[0] = 2000; }}});
    EXPECT_EQ(qvxArrayTable("freq1", qvxPotQuantity::Frequency, 0, freq1),
              "static iARRAY freq1[] = { {0.250, 1000.000}, {0.750, 2000.000} };\n");

    const auto eq = entered({{0.5, [](qvxBodeSettings& s) {
                                  s.type[1] = 5;
                                  s.frequency[1] = 700;
                                  s.coarseDb[1] = -3;
                                  s.q = 2;
                              }}});
    EXPECT_EQ(qvxDynamicFilterCode(eq),
              "static iARRAY freq2[] = { {0.500, 700.000} };\n"
              "static iARRAY db2[] = { {0.500, -3.000} };\n"
              "static iARRAY q2[] = { {0.500, 2.000} };\n"
              "\n"
              "FILTERNAME2.setupEQ(getSampleRate(), getInterArrayValue(freq2, fNormalizedPotValue), "
              "getInterArrayValue(db2, fNormalizedPotValue), getInterArrayValue(q2, fNormalizedPotValue));\n\n");

    // Three entries, a repeated position, and a type changed after the first.
    const auto three = entered({{0.0, [](qvxBodeSettings& s) { s.type[0] = 1; }},
                                {0.5, [](qvxBodeSettings& s) { s.frequency[0] = 1500; }},
                                {0.5, [](qvxBodeSettings& s) {
                                     s.type[0] = 4;
                                     s.coarseGain = -1.5f;
                                 }}});
    // The set-up call follows the first entry's type, so the later change to 4 leaves setupLP in
    // place. One gain other than 0 is enough for a tg1 table, which then lists every entry, zeros
    // included. Both entries at 0.500 stay, in the order entered.
    EXPECT_EQ(qvxDynamicFilterCode(three),
              "static iARRAY freq1[] = { {0.000, 1000.000}, {0.500, 1500.000}, {0.500, 1500.000} };\n"
              "static iARRAY tg1[] = { {0.000, 0.000}, {0.500, 0.000}, {0.500, -1.500} };\n"
              "\n"
              "FILTERNAME1.setupLP(getSampleRate(), getInterArrayValue(freq1, fNormalizedPotValue));\n"
              "FILTERNAME1.setGainDB(getInterArrayValue(tg1, fNormalizedPotValue));\n\n");
    // Types all 0 in the first entry: nothing, whatever follows.
    EXPECT_EQ(qvxDynamicFilterCode(entered({{0.0, [](qvxBodeSettings&) {}},
                                            {1.0, [](qvxBodeSettings& s) { s.type[2] = 2; }}})),
              "");
    EXPECT_EQ(qvxDynamicFilterCode({}), "");
}

}  // namespace

// A C++ program starts in the "C" locale, so no set-up is needed.
TEST(FilterCode, TextsInTheCLocale) { checkTexts(); }

TEST(FilterCode, TextsUnderAGermanLocale)
{
    // A locale of our own, made by localedef into a folder of the test.
    qvxTest::TempDir dir;
    const int made = std::system(("localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' 2>/dev/null").c_str());
    // The variable has to be set before setlocale, which searches that folder when it loads the
    // locale.
    setenv("LOCPATH", dir.path().c_str(), 1);
    // Whether the locale loads decides, not the exit status of localedef, which is just reported
    // in the skip message.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 could not be made (localedef answered " << made << ")";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");   // the locale is in force
    checkTexts();
    // The locale belongs to the whole process, so later tests would otherwise print and parse with
    // a comma.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

// ---------------------------------------------------------------- the text compiled

namespace {

// What a module offers the text: its rate, the table lookup, three filters
// for each form.
double getInterArrayValueOf(const iARRAY* table, int count, double position)
{
    return interpolateTable(table, count, float(position));
}
// A macro, because std::size needs the array itself; once passed to a function as a pointer, the
// table has lost its entry count. It must be defined before array.inc is included below.
#define getInterArrayValue(table, position) getInterArrayValueOf(table, int(std::size(table)), position)

// The generated text is pasted into member functions, so its unqualified names resolve to these
// members. The one-shot text uses the FILTER names and the array text the FILTERNAME ones, which
// lets one object hold both results.
struct Target {
    qvxcGenfilter<double, 1> FILTER1, FILTER2, FILTER3;
    qvxcGenfilter<double, 1> FILTERNAME1, FILTERNAME2, FILTERNAME3;
    // Must equal the rate given to the previews' setUp, or the coefficients differ.
    double getSampleRate() const { return 44100.0; }

    void oneShot()
    {
#include "one_shot.inc"
    }
// For a second-order low-pass the text declares the table db2 as well,
// which its set-up line does not read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
    void array(double fNormalizedPotValue)
    {
#include "array.inc"
    }
#pragma GCC diagnostic pop
};
#undef getInterArrayValue

// Clearing the history first makes the output depend on the coefficients alone. That matters for
// the FILTERNAME filters, which are set up and run again at each pot position. The caller picks
// the order, since the two are run through different methods.
std::vector<double> impulseResponse(qvxcGenfilter<double, 1>& f, bool secondOrder)
{
    f.clearHistory();
    std::vector<double> y(4096);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = secondOrder ? f.processSecondOrder(i == 0 ? 1.0 : 0.0, 0) : f.processFirstOrder(i == 0 ? 1.0 : 0.0, 0);
    return y;
}

// Nothing is cleared here, so the callers ask a newly set up preview for each filter once.
std::vector<double> previewResponse(qvxBodeFilters& preview, int n)
{
    std::vector<double> y(4096);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = preview.step(n, i == 0 ? 1.0 : 0.0);
    return y;
}

// Expects b to be at least as long as a; both responses here have 4096 samples.
double worst(const std::vector<double>& a, const std::vector<double>& b)
{
    double w = 0;
    for (size_t i = 0; i < a.size(); ++i)
        w = std::max(w, std::abs(a[i] - b[i]));
    return w;
}

}  // namespace

// In both groups of settings the middle filter is the second-order one, hence n == 1 in the calls
// below.
TEST(FilterCode, CompiledTextReproducesThePreviewFilters)
{
    Target t;
    t.oneShot();
    qvxBodeFilters preview;
    preview.setUp(oneShotSettings(), 44100.0f);
    qvxcGenfilter<double, 1>* compiled[3] = {&t.FILTER1, &t.FILTER2, &t.FILTER3};
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> expected = previewResponse(preview, n);
        EXPECT_LT(worst(impulseResponse(*compiled[n], n == 1), expected), 1e-12) << "one-shot filter " << n + 1;
        // Two filters that merely pass the signal would also agree; their second sample would be
        // 0.
        EXPECT_GT(std::abs(expected[1]), 1e-6);   // a filter, not a wire
    }

    const std::vector<qvxBodeSettings> settings = arraySettings();
    for (size_t p = 0; p < settings.size(); ++p) {
        // Positions 0, 0.5 and 1 fall on the table's own entries, so each lookup should return the
        // value entered for settings[p].
        t.array(0.5 * double(p));
        qvxBodeFilters atPosition;
        atPosition.setUp(settings[p], 44100.0f);
        qvxcGenfilter<double, 1>* named[3] = {&t.FILTERNAME1, &t.FILTERNAME2, &t.FILTERNAME3};
        for (int n = 0; n < 3; ++n)
            EXPECT_LT(worst(impulseResponse(*named[n], n == 1), previewResponse(atPosition, n)), 1e-12)
                << "position " << p << " filter " << n + 1;
    }
}
