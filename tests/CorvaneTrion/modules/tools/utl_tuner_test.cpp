// utl_tuner on the module bench with a stand-in panel attached: its record,
// its note table, its readings on sines against the equal-tempered truth
// 1200 log2(f / F) at three rates, on a tone whose second harmonic dominates
// and on sox's plucked strings, its mute and its text request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "CorvaneTrion/modules/tools/utl_tuner.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;

namespace {

// The tuner with a panel pointer that stands for an open panel; it is
// dropped before the module goes, so nothing tries to destroy it.
template <typename T, int Q>
struct PanelledTuner : utl_tuner<T, Q> {
    explicit PanelledTuner(qvxcGenericNative<T, Q>* engine) : utl_tuner<T, Q>(engine) {}
    ~PanelledTuner() override { this->forgetGUI(); }
    void attach() { this->m_pGUI.store(qvxPanelHandle(&m_standIn)); }
    int m_standIn = 0;
};

// The equal-tempered truth: nearest note of f at reference a (index from
// A/16) and the deviation in cents.
struct Reading {
    int32_t note;
    double cents;
};
Reading truth(double f, double a)
{
    const double steps = 12 * std::log2(f / (a / 16));
    const int32_t note = int32_t(std::lround(steps));
    return {note, 1200 * std::log2(f / (a / 16 * std::pow(2.0, note / 12.0)))};
}

template <typename E>
class Tuner : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    std::unique_ptr<PanelledTuner<T, Q>> make(float rate, bool panel = true)
    {
        bench.setRate(Q == 1 ? rate / 4 : rate);
        auto m = std::make_unique<PanelledTuner<T, Q>>(&bench.engine());
        if (panel)
            m->attach();
        bench.prepare(*m);
        EXPECT_EQ(bench.internalRate(), rate);
        return m;
    }
    Reading read(utl_tuner<T, Q>& m)
    {
        int32_t note = -7;
        float cents = -1000;
        m.getParameterInt(utl_tunerIds::kNoteIndex, &note);
        m.getParameterFloat(utl_tunerIds::kCents, &cents);
        return {note, double(cents)};
    }
    static std::vector<double> tone(double f, double fs, double seconds, double second = 0)
    {
        std::vector<double> x(size_t(seconds * fs));
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / fs;
            // rounded to the engine's sample type, so passing it is bit-exact
            x[i] = double(T((second > 0 ? 0.3 : 0.5) * std::sin(2 * M_PI * f * t) + second * std::sin(4 * M_PI * f * t)));
        }
        return x;
    }
};
TYPED_TEST_SUITE(Tuner, Engines);

}  // namespace

TEST(TunerRecord, DefaultsLongerRecordsAndNoteTable)
{
    Bench<float, 0> bench;
    auto m = bench.create("utl_tuner");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 44);
    EXPECT_EQ(m->getCategory(), 6);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    const std::vector<uint8_t> rec = bench.record(*m);
    const uint8_t head[12] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x7b, 0x40, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(head, head + 12, rec.begin()));

    // A 48-byte record loads by its first 44 bytes; 49 is refused untouched.
    EXPECT_TRUE(m->hasStateSize(48));
    EXPECT_FALSE(m->hasStateSize(49));
    std::vector<uint8_t> longer(48);
    for (size_t k = 0; k < 48; ++k)
        longer[k] = uint8_t(k + 1);
    EXPECT_EQ(bench.load(*m, longer), 1);
    EXPECT_EQ(bench.record(*m), std::vector<uint8_t>(longer.begin(), longer.begin() + 44));
    longer.push_back(0);
    EXPECT_EQ(bench.load(*m, longer), 0);
    EXPECT_EQ(bench.record(*m), std::vector<uint8_t>(longer.begin(), longer.begin() + 44));

    qvxTunerNote notes[96];
    qvxTunerFillNotes(440.0, notes);
    struct Row {
        int index;
        const char* name;
        double hz;
    };
    for (const Row& r : {Row{0, "A 0", 27.5}, Row{3, "C 0", 32.703}, Row{19, "E 1", 82.407},
                         Row{48, "A 4", 440.0}, Row{95, "G# 7", 6644.875}}) {
        EXPECT_STREQ(notes[r.index].name, r.name);
        EXPECT_NEAR(notes[r.index].frequency, r.hz, 1e-3) << r.name;
    }
    EXPECT_EQ(qvxTunerNearestNote(notes, 110.0), 24);
    EXPECT_EQ(qvxTunerNearestNote(notes, 7000.0), -1);
}

TYPED_TEST(Tuner, SinesReadTheirNoteAndCents)
{
    const double freqs[] = {41.2, 82.407, 110, 196, 329.63, 440, 523.25};
    for (float fs : {44100.0f, 48000.0f, 192000.0f}) {
        for (double f : freqs) {
            SCOPED_TRACE(testing::Message() << f << " Hz at " << fs);
            auto m = this->make(fs);
            const std::vector<double> x = this->tone(f, fs, 3.0);
            EXPECT_EQ(this->bench.render(*m, x, 512), x);  // measuring leaves the audio alone
            const Reading r = this->read(*m), t = truth(f, 440);
            EXPECT_EQ(r.note, t.note);
            EXPECT_NEAR(r.cents, t.cents, 0.5);
        }
    }
}

TYPED_TEST(Tuner, ReferenceHarmonicsAndBlocks)
{
    // 110 Hz against A = 442: note 24, 1200 log2(110 / 110.5) = -7.85 cents.
    auto m = this->make(44100);
    this->bench.setFloat(*m, utl_tunerIds::kReferenceA, 442.0f);
    this->bench.render(*m, this->tone(110, 44100, 3.0), 256);
    Reading r = this->read(*m);
    EXPECT_EQ(r.note, 24);
    EXPECT_NEAR(r.cents, -7.85, 0.1);
    EXPECT_NEAR(r.cents, truth(110, 442).cents, 0.1);

    // The second harmonic three times the fundamental's level: the octave
    // check still finds 110 Hz.
    for (int32_t block : {1, 7, 256, 4096}) {
        auto h = this->make(44100);
        this->bench.render(*h, this->tone(110, 44100, 3.0, 0.9), block);
        r = this->read(*h);
        EXPECT_EQ(r.note, 24) << block;
        EXPECT_NEAR(r.cents, 0.0, 0.5) << block;
        float clarity = -1;
        h->getParameterFloat(utl_tunerIds::kClarity, &clarity);
        EXPECT_TRUE(std::isfinite(clarity));
        EXPECT_GT(clarity, 0.0f);
    }
}

TYPED_TEST(Tuner, SoxPluckedStrings)
{
    for (double f : {82.41, 110.0, 196.0}) {
        SCOPED_TRACE(f);
        qvxTest::TempDir dir;
        const std::string path = dir.path() + "/pluck.f32";
        const std::string command = "sox -n -r 44100 -c 1 -t f32 " + path + " synth 4 pluck " + std::to_string(f);
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(path, std::ios::binary);
        std::vector<double> x;
        float v;
        while (in.read(reinterpret_cast<char*>(&v), 4))
            x.push_back(v);
        ASSERT_EQ(x.size(), 176400u);
        auto m = this->make(44100);
        this->bench.render(*m, x, 256);
        const Reading r = this->read(*m), t = truth(f, 440);
        EXPECT_EQ(r.note, t.note);
        EXPECT_NEAR(r.cents, t.cents, 1.0);
    }
}

TYPED_TEST(Tuner, MuteTextAndNoPanel)
{
    const std::vector<double> x = this->tone(440, 44100, 0.5);
    // No panel: the audio passes even with mute on, and nothing is measured.
    auto bare = this->make(44100, false);
    this->bench.setBool(*bare, utl_tunerIds::kMute, true);
    EXPECT_EQ(this->bench.render(*bare, x, 256), x);
    EXPECT_EQ(bare->m_sampleCount, 0.0);
    // With the panel, mute silences every channel while measuring goes on.
    auto m = this->make(44100);
    this->bench.setBool(*m, utl_tunerIds::kMute, true);
    std::vector<double> a = x, b = x;
    this->bench.renderStereo(*m, a, b, 256);
    EXPECT_EQ(a, std::vector<double>(x.size(), 0.0));
    EXPECT_EQ(b, std::vector<double>(x.size(), 0.0));
    EXPECT_GT(m->m_sampleCount, 0.0);
    EXPECT_TRUE(this->bench.getBool(*m, utl_tunerIds::kMute));

    // Text kNoteName: the pending note once, then nothing; out of range: nothing.
    std::string text = "x";
    m->setParameterInt(utl_tunerIds::kPendingNote, 24);
    EXPECT_FALSE(m->getParameterTextLocked(utl_tunerIds::kNoteName, &text));
    EXPECT_EQ(text, "A 2");
    m->getParameterTextLocked(utl_tunerIds::kNoteName, &text);
    EXPECT_EQ(text, "");
    for (int32_t bad : {96, -3, 1 << 30}) {
        m->setParameterInt(utl_tunerIds::kPendingNote, bad);
        text = "x";
        m->getParameterTextLocked(utl_tunerIds::kNoteName, &text);
        EXPECT_EQ(text, "") << bad;
    }
    // A NaN reference leaves the audio untouched and the readings finite.
    auto n = this->make(44100);
    this->bench.setFloat(*n, utl_tunerIds::kReferenceA, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(this->bench.render(*n, x, 256), x);
    EXPECT_TRUE(std::isfinite(this->read(*n).cents));
    this->bench.setFloat(*n, utl_tunerIds::kReferenceA, 440.0f);
    this->bench.render(*n, std::vector<double>(512, std::numeric_limits<double>::quiet_NaN()), 256);
    this->bench.prepare(*n);
    this->bench.render(*n, this->tone(440, 44100, 3.0), 256);
    EXPECT_EQ(this->read(*n).note, 48);
}
