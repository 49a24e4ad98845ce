// Every kind of the registry against the stock catalogue, over the whole id
// space: an id a kind answers is a stock row, a value in the row's range set
// through the row's type reads back as set, and a value past the range is
// kept as sent, clamped into the range or refused (the frame's rule:
// parameters keep what they were sent, the circuit takes them sanitised).
// An alias row and its base are one knob, for the families the alias table
// names only. The lists of known
// exceptions are the kinds' behaviour as it stands: an entry that goes, or a
// new one, fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "CorvaneTrion/params/CvxIdAliases.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

namespace {

using namespace qvxModuleHarness;

const CvxStockParameter* stockRow(int32_t id)
{
    for (const CvxStockParameter& s : cvxStockParameters())
        if (s.id == id)
            return &s;
    return nullptr;
}

// Ids kinds answer that the catalogue has no row for: meters, learn and
// audition switches, the pedals' unlisted twins, the impulse options.
const std::set<std::string> g_answeredWithoutRow = {
    "fx_02 70", "reverb_3 118", "stereo_delay 129", "stereo_delay 130", "power_02 121", "convolver 117",
    "convolver 118", "convolver 119", "ped_screamer 51", "ped_screamer 52", "ped_screamer 60", "ped_screamer 109",
    "ped_guvnor 149", "treblebooster 149", "treblebooster 154", "fx_noisegate 45", "fx_noisegate 47",
    "fx_noisegate 48", "ped_qvs01 153", "ped_qvs01 154", "ped_qvs03 154", "wah 185", "fx_tremolo 185",
    "vibrato 185", "fx_03 185", "fx_octapus 38", "fx_octapus 40", "utl_levels 129", "utl_levels 130",
    "utl_levels 133", "utl_stereo_levels 129", "utl_stereo_levels 130", "utl_stereo_levels 133",
    "utl_stereo_levels 134", "utl_fanalyzer 41", "utl_fanalyzer 49", "utl_fanalyzer 50", "utl_fanalyzer 137",
};

// Stock ids whose value in range does not read back as set.
const std::set<std::string> g_noRoundTrip = {
    // a channel button of a radio group: false leaves it set
    "amp_07 180", "amp_07 181", "amp_07 182", "amp_07 183", "amp_07 198",
    // the ratio's lower end is 0.01, not the row's 0
    "compressor_simple 110", "limiter 110",
    // tap tempo and the tuner's switch are actions, read as their state
    "delay 197", "delay2 197", "utl_tuner 20",
    // read only: the bands' frequencies, the switch
    "fx_gr8 11", "fx_gr8 15", "fx_gr8 64", "fx_gr8 77", "fx_gr8 83", "fx_gr8 89", "fx_gr8 95", "fx_gr8 101",
    "utl_multi_tuner 20",
    // the speaker's adjusts and stresses take the value but answer false
    "speaker_01 150", "speaker_01 152", "speaker_01 173", "speaker_01 174",
};
const std::set<std::string> g_takenButAnsweredFalse = {"speaker_01 150", "speaker_01 152", "speaker_01 173",
                                                       "speaker_01 174"};

template <typename E>
class StockIds : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = typename Bench<T, Q>::Module;
    StockIds() { bench.setRate(48000.0f); }

    static bool answers(Module& m, int32_t id)
    {
        float f = 0.0f;
        int32_t i = 0;
        bool b = false;
        return m.getParameter(id, &f, &i, &b);
    }
    // Sets v through the row's type and reads it back the same way; false
    // when the setter refuses or the getter does not answer.
    static bool setThenGet(Module& m, const CvxStockParameter& row, double v, double* read)
    {
        if (row.type == bIsBool) {
            bool r = false;
            if (!m.setParameterBool(row.id, v != 0.0) || !m.getParameterBool(row.id, &r))
                return false;
            *read = r ? 1.0 : 0.0;
        } else if (row.type == bIsInt) {
            int32_t r = 0;
            if (!m.setParameterInt(row.id, int32_t(v)) || !m.getParameterInt(row.id, &r))
                return false;
            *read = r;
        } else {
            float r = 0.0f;
            if (!m.setParameterFloat(row.id, float(v)) || !m.getParameterFloat(row.id, &r))
                return false;
            *read = r;
        }
        return true;
    }
    // What the kind reads for the row now, through the row's type.
    static double reading(Module& m, const CvxStockParameter& row)
    {
        float f = 0.0f;
        int32_t i = 0;
        bool b = false;
        m.getParameter(row.id, &f, &i, &b);
        return row.type == bIsInt ? double(i) : row.type == bIsBool ? double(b) : double(f);
    }
    static bool same(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b)); }

    // Runs f(kind, module) for every kind the registry builds, prepared;
    // the splitter's halves come only with their group.
    template <typename F>
    void forEveryKind(F f)
    {
        qvxModuleHarness::Engine<T, Q> names;
        int32_t kinds = 0;
        for (const MODULE_CORE_INFO& core : names.getModuleCores()) {
            if (!core.allocFloat || core.sname.rfind("utl_splitter", 0) == 0)
                continue;
            auto m = bench.create(core.sname.c_str());
            ASSERT_NE(m, nullptr) << core.sname;
            bench.prepare(*m);
            f(core.sname, *m);
            ++kinds;
        }
        EXPECT_GT(kinds, 70);
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(StockIds, Engines);

TYPED_TEST(StockIds, EveryAnsweredIdIsAStockRowThatReadsBackThroughItsType)
{
    std::set<std::string> withoutRow, noRoundTrip;
    int32_t checked = 0;
    this->forEveryKind([&](const std::string& kind, auto& m) {
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id) {
            if (id == QVX_PARAM_MODULE_ENABLE || !this->answers(m, id))
                continue;
            const std::string name = kind + " " + std::to_string(id);
            const CvxStockParameter* row = stockRow(id);
            if (!row) {
                withoutRow.insert(name);
                continue;
            }
            // Both ends and a quarter of the way, a whole number for an int
            // row: a kind that reads another slot of the call than the row's
            // type gives reads back 0.
            const double lo = row->minimum, hi = row->maximum, quarter = lo + 0.25 * (hi - lo);
            for (double v : {hi, lo, row->type == bIsFloat ? quarter : std::round(quarter)}) {
                double r = 0.0;
                if (!this->setThenGet(m, *row, v, &r) || !this->same(r, v))
                    noRoundTrip.insert(name);
            }
            ++checked;
        }
    });
    EXPECT_EQ(withoutRow, g_answeredWithoutRow);
    EXPECT_EQ(noRoundTrip, g_noRoundTrip);
    EXPECT_GT(checked, 400);
}

TYPED_TEST(StockIds, AValuePastTheRangeIsKeptClampedOrRefused)
{
    int32_t kept = 0;
    this->forEveryKind([&](const std::string& kind, auto& m) {
        for (const CvxStockParameter& row : cvxStockParameters()) {
            if (row.type == bIsBool || row.id == QVX_PARAM_MODULE_ENABLE || !this->answers(m, row.id))
                continue;
            const double span = row.maximum - row.minimum;
            for (double past : {double(row.maximum) + span, double(row.minimum) - span}) {
                double r = 0.0;
                this->setThenGet(m, row, row.maximum, &r);
                const double before = this->reading(m, row);
                if (this->setThenGet(m, row, past, &r)) {
                    // As sent, or clamped into the row's range (the ratio of
                    // the simple compressor and the limiter stops at 0.01).
                    const bool inRange = r >= row.minimum && r <= row.maximum;
                    EXPECT_TRUE(this->same(r, past) || inRange) << kind << " " << row.id << ": " << past << " reads " << r;
                    kept += this->same(r, past);
                } else {
                    // A refusal leaves the value where it was.
                    const bool taken = g_takenButAnsweredFalse.count(kind + " " + std::to_string(row.id)) > 0;
                    const double now = this->reading(m, row);
                    EXPECT_TRUE(this->same(now, taken ? past : before)) << kind << " " << row.id << " reads " << now;
                }
            }
        }
    });
    EXPECT_GT(kept, 400);
}

TYPED_TEST(StockIds, AnAliasRowAndItsBaseAreOneKnob)
{
    int32_t pairs = 0;
    this->forEveryKind([&](const std::string& kind, auto& m) {
        for (const CvxIdAlias& a : kCvxIdAliases) {
            if (!this->answers(m, a.id) || !this->answers(m, a.baseId))
                continue;
            const CvxStockParameter* row = stockRow(a.baseId);
            ASSERT_NE(row, nullptr);
            const float v = row->minimum + 0.3f * (row->maximum - row->minimum);
            const float w = row->minimum + 0.7f * (row->maximum - row->minimum);
            float r = 0.0f;
            ASSERT_TRUE(m.setParameterFloat(a.id, v));
            ASSERT_TRUE(m.getParameterFloat(a.baseId, &r));
            EXPECT_FLOAT_EQ(r, v) << kind << " " << a.id << " -> " << a.baseId;
            ASSERT_TRUE(m.setParameterFloat(a.baseId, w));
            ASSERT_TRUE(m.getParameterFloat(a.id, &r));
            EXPECT_FLOAT_EQ(r, w) << kind << " " << a.baseId << " -> " << a.id;
            ++pairs;
        }
    });
    EXPECT_GT(pairs, 30);
}

TYPED_TEST(StockIds, AnAliasIsReadOnlyByTheFamiliesItNames)
{
    // An amplifier answers the power amp's output row as its output level,
    // never the preamp's; a preamp the other way round.
    struct Case {
        const char* kind;
        int32_t answered;
        int32_t unanswered;
    } cases[] = {
        {"amp_03", CvxStockIds::kPowerampOutputLevel, CvxStockIds::kPreampOutputLevel},
        {"amp_09", CvxStockIds::kAmpPresence, CvxStockIds::kPreampOutputLevel},
        {"pre_01", CvxStockIds::kPreampOutputLevel, CvxStockIds::kPowerampOutputLevel},
        {"pre_06", CvxStockIds::kAmpBass, CvxStockIds::kAmpPresence},
    };
    for (const Case& c : cases) {
        auto m = this->bench.create(c.kind);
        ASSERT_NE(m, nullptr) << c.kind;
        EXPECT_TRUE(this->answers(*m, c.answered)) << c.kind;
        EXPECT_FALSE(this->answers(*m, c.unanswered)) << c.kind;
        EXPECT_FALSE(m->setParameterFloat(c.unanswered, 1.0f)) << c.kind;
    }
}

}  // namespace
