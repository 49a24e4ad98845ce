// The tool panels (tuner, six-string tuner, level meters, spectrum analyser)
// made as the rack makes them in both engines from the shipped skin: their
// controls as the user works them, and their read-outs while a host thread
// plays a known signal through the engine at stream pace. The read-outs are
// checked against the signal: the note and cents of a sine, the level of a
// peak in the program's dB, the magnitude of a Hann-windowed bin.
#include "tests/support/qvxAllocationCounter.h"

#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

#include "CorvaneTrion/modules/tools/utl_fanalyzer.h"
#include "CorvaneTrion/modules/tools/utl_levels.h"
#include "CorvaneTrion/modules/tools/utl_multi_tuner.h"
#include "CorvaneTrion/modules/tools/utl_stereo_levels.h"
#include "CorvaneTrion/modules/tools/utl_tuner.h"
#include "CorvaneTrionGui/panels/tools/utl_fanalyzer_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_levels_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_multi_tuner_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_stereo_levels_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"
#include "widgets/bitmaps/qvxMemoryDC.h"
#include "widgets/bitmaps/qvxFontBunch.h"
#include "widgets/graph/qvxGraph.h"
#include "widgets/controls/qvxSimpleProgress.h"
#include "widgets/controls/qvxStaticText.h"

#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

// A host that plays blocks through the engine at the pace of a stream: a
// sine (with a DC part) per channel, each block 256 frames, the next one
// when its time has come. It counts what its own thread allocates while
// counting is on.
class PacedHost {
public:
    static constexpr int kBlock = 256;

    PacedHost(Xi_miscNativeAccess& engine, double rate) : m_engine(engine), m_rate(rate) {}
    ~PacedHost() { stop(); }

    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Blocks played from now on.
    void waitBlocks(int n)
    {
        const int target = blocks.load() + n;
        qvxGuiPump::pumpUntil([&] { return blocks.load() >= target; }, 60000);
    }

    std::atomic<double> frequency{110.0};
    std::atomic<double> left{0.5}, right{0.5};   // amplitudes
    std::atomic<double> dc{0.0};
    std::atomic<bool> counting{false};
    std::atomic<long> allocations{0};
    std::atomic<int> blocks{0};

private:
    void run()
    {
        // As an audio callback runs: denormals flushed.
        _mm_setcsr(_mm_getcsr() | 0x8040);
        std::vector<float> l(kBlock), r(kBlock);
        float* io[2] = {l.data(), r.data()};
        int64_t n = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kBlock / m_rate));
        while (!m_stop.load()) {
            const double f = frequency.load(), a = left.load(), b = right.load(), d = dc.load();
            for (int k = 0; k < kBlock; ++k, ++n) {
                const double s = std::sin(2.0 * M_PI * f / m_rate * double(n));
                l[size_t(k)] = float(d + a * s);
                r[size_t(k)] = float(d + b * s);
            }
            const long before = t_allocations;
            m_engine.processHostBlock(io, io, kBlock);
            if (counting.load())
                allocations += t_allocations - before;
            ++blocks;
            next += period;
            // A loaded machine falls behind: it plays on at once, never in a burst.
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(next);
        }
    }

    Xi_miscNativeAccess& m_engine;
    double m_rate;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double brightness(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3.0;
}

wxImage grabControl(wxWindow* w)
{
    // No pointer over a control and no value tip in the picture.
    wxUIActionSimulator().MouseMove(wxPoint(2, 2));
    qvxGuiPump::dispatchFor(40);
    qvxControl::destroyTipWindow();
    w->Refresh(false);
    w->Update();
    qvxGuiPump::dispatchFor(60);
    return qvxScreen::grab(wxRect(w->GetScreenPosition(), w->GetSize()));
}

// Counts the clicks of one button that reach its panel, and lets them on to
// the panel's own handler.
struct ClickArrivals {
    int count = 0;
    void seen(wxCommandEvent& event)
    {
        ++count;
        event.Skip();
    }
};

template <typename E>
class ToolPanelsTest : public FamilyBench<E> {
protected:
    void TearDown() override
    {
        m_host.reset();
        FamilyBench<E>::TearDown();
    }
    qvxControl* knob(const char* xrcId) { return this->template control<qvxControl>(xrcId); }
    qvxPushButton* button(const char* xrcId) { return this->template control<qvxPushButton>(xrcId); }
    qvxStaticText* text(const char* xrcId) { return this->template control<qvxStaticText>(xrcId); }

    // Clicks the button and waits until the click has reached the panel's
    // handler. The simulated user's click travels through the display server
    // and the toolkit's queues; on a busy machine it can arrive well after
    // click() has returned, and what the test reads next must not overtake it.
    void clickArrived(qvxPushButton* b)
    {
        ASSERT_NE(b, nullptr);
        ClickArrivals arrivals;
        b->GetParent()->Bind(wxEVT_BUTTON, &ClickArrivals::seen, &arrivals, b->GetId());
        this->click(b);
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return arrivals.count > 0; }, 20000)) << "the click never arrived";
        b->GetParent()->Unbind(wxEVT_BUTTON, &ClickArrivals::seen, &arrivals, b->GetId());
    }

    // The kind alone at the host rate, with audio playing.
    template <class P>
    P* openPlaying(const char* kind, double rate = 48000.0)
    {
        this->hostRate = float(rate);
        auto* p = dynamic_cast<P*>(this->openAlone(kind));
        EXPECT_NE(p, nullptr);
        if (!m_host) {
            m_host = std::make_unique<PacedHost>(*this->engine, rate);
            m_host->start();
        }
        return p;
    }
    PacedHost& audio() { return *m_host; }

    // A module-private parameter (no stock record, so neither host nor MIDI
    // map reaches it): a reflect and a program load move its knob.
    void followsWithoutHost(const char* xrcId, int32_t id, float a, float b)
    {
        SCOPED_TRACE(xrcId);
        auto* c = knob(xrcId);
        ASSERT_NE(c, nullptr);
        auto shows = [&] { return std::abs(c->fValue - this->getFloat(id)) < 1e-3f; };
        this->setFloat(id, a);
        this->reflect();
        EXPECT_TRUE(shows()) << "reflect";
        this->setFloat(id, b);
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(this->engine->getPreset(&bytes, &length));
        this->setFloat(id, a);
        ASSERT_TRUE(this->engine->setPreset(bytes, length, false));
        delete[] bytes;
        this->reopenLast();
        c = knob(xrcId);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return std::abs(this->getFloat(id) - b) < 1e-3f; }, 20000));
        EXPECT_TRUE(shows()) << "program load";
    }

    std::unique_ptr<PacedHost> m_host;
};
TYPED_TEST_SUITE(ToolPanelsTest, Engines);

}  // namespace

TEST(ToolPanelRules, StringCentsTextsGainsAndTheNeedlesGeometry)
{
    // The six-string read-out: truncated toward zero, hidden while dim.
    struct Cents {
        float cents, clarity;
        const char* text;
    } cents[] = {{-3.7f, 30, "(-3)"}, {0.4f, 30, "(0)"}, {-0.4f, 30, "(0)"}, {12.9f, 9, "(12)"},
                 {12.9f, 8, ""},      {5.0f, 0, ""},     {1e30f, 50, "(1000000)"}};
    for (const Cents& c : cents)
        EXPECT_EQ(qvxStringCentsText(c.cents, qvxStringBrightness(c.clarity)), c.text) << c.cents << " " << c.clarity;
    EXPECT_FLOAT_EQ(qvxStringBrightness(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(qvxStringBrightness(8.0f), 0.24f);

    // Learn: the held maximum negated and clamped; nothing from silence.
    struct Gain {
        float held;
        bool learns;
        float gain;
    } gains[] = {{-12.0f, true, 12.0f}, {40.0f, true, -32.0f}, {-50.0f, true, 32.0f}, {-191.0f, true, 32.0f}, {qvxSilenceDb, false, 0},
                 {-192.0f, false, 0}, {-345.0f, false, 0},
                 {std::numeric_limits<float>::quiet_NaN(), false, 0}};
    for (const Gain& g : gains) {
        float out = 0.0f;
        EXPECT_EQ(qvxLearnedGain(g.held, &out), g.learns) << g.held;
        if (g.learns) {
            EXPECT_FLOAT_EQ(out, g.gain);
        }
    }

    // 0 cents points straight up, +-50 cents 72.5 degrees aside (pi as 3.1415).
    EXPECT_NEAR(qvxTunerAngle(0.0f), -3.1415f / 2.0f, 1e-6f);
    EXPECT_NEAR(qvxTunerAngle(50.0f) - qvxTunerAngle(0.0f), 72.5f * 3.1415f / 180.0f, 1e-5f);
    float x = 0, y = 0;
    qvxTunerPoint(201, 110, qvxTunerAngle(0.0f), 90.0f, &x, &y);
    EXPECT_NEAR(x, 100.0f, 0.01f);   // W / 2 truncates
    EXPECT_NEAR(y, 15.0f, 0.01f);
}

TYPED_TEST(ToolPanelsTest, EveryToolPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels", "utl_fanalyzer"});
    for (const char* kind : {"utl_tuner", "utl_multi_tuner", "utl_fanalyzer"}) {
        EXPECT_EQ(this->openAlone(kind)->getButtonFlags(), 43) << kind;
    }
    for (const char* kind : {"utl_levels", "utl_stereo_levels"}) {
        EXPECT_EQ(this->openAlone(kind)->getButtonFlags(), 40) << kind;
    }
}

TYPED_TEST(ToolPanelsTest, TunerKnobAndButtonsSetTheirParametersWithoutTellingTheHost)
{
    for (const char* kind : {"utl_tuner", "utl_multi_tuner"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        auto whole = [](float v) { return std::floor(v); };
        this->dragsKnob("IDS_A", utl_tunerIds::kReferenceA, whole, false);
        EXPECT_EQ(this->getFloat(utl_tunerIds::kReferenceA), std::floor(this->getFloat(utl_tunerIds::kReferenceA)));
        // Whole whatever the knob holds: 440.7 sends 440.
        this->moveTo("IDS_A", 440.7f);
        EXPECT_FLOAT_EQ(this->getFloat(utl_tunerIds::kReferenceA), 440.0f);
        this->clicksButton("IDS_SILENCE", utl_tunerIds::kMute, false, false);
        // The noise request is sent, the button does not stay down.
        this->clearNotified();
        this->click(this->button("IDS_NOISE"));
        EXPECT_EQ(this->panel->m_lastParameter, utl_tunerIds::kNoise);
        // On a busy machine the X server may hand the release over after
        // the click's own wait: the button is up once it has arrived.
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return !this->button("IDS_NOISE")->isPressed(); }, 20000))
            << "the noise button stayed down";
        EXPECT_EQ(this->notified(), 0u);
        // A reflect shows the mute and always releases the noise button.
        this->setBool(utl_tunerIds::kMute, true);
        this->button("IDS_NOISE")->setPressed(true, false);
        this->reflect();
        EXPECT_TRUE(this->button("IDS_SILENCE")->isPressed());
        if (std::string(kind) == "utl_tuner") {
            EXPECT_FALSE(this->button("IDS_NOISE")->isPressed());
        }
        this->followsWithoutHost("IDS_A", utl_tunerIds::kReferenceA, 436.0f, 445.0f);
    }
}

TYPED_TEST(ToolPanelsTest, SixStringArrowsStepTheTargetWithinTheTable)
{
    auto* p = dynamic_cast<utl_multi_tuner_gui*>(this->openAlone("utl_multi_tuner"));
    ASSERT_NE(p, nullptr);
    auto target = [&](int n) {
        int32_t v = -1;
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->getParameterInt(utl_multi_tunerIds::kTarget[n - 1], &v);
        return v;
    };
    auto setTarget = [&](int n, int32_t v) {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterInt(utl_multi_tunerIds::kTarget[n - 1], v);
    };
    const char* names[] = {"E 1", "A 2", "D 2", "G 2", "B 3", "E 3"};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string up = wxString::Format("IDS_UP_%d", n).ToStdString();
        const std::string down = wxString::Format("IDS_DOWN_%d", n).ToStdString();
        const std::string say = wxString::Format("IDS_SAY_%d", n).ToStdString();
        ASSERT_NE(this->text(say.c_str()), nullptr);
        EXPECT_EQ(this->text(say.c_str())->m_text, names[n - 1]);
        const int32_t before = target(n);
        this->clearNotified();
        this->clickArrived(this->button(up.c_str()));
        EXPECT_EQ(target(n), before + 1);
        this->clickArrived(this->button(down.c_str()));
        this->clickArrived(this->button(down.c_str()));
        EXPECT_EQ(target(n), before - 1);
        EXPECT_EQ(this->notified(), 0u);
        setTarget(n, before);
    }
    // String 1 on E 1 (19): up shows F 1 at once.
    setTarget(1, 19);
    this->clickArrived(this->button("IDS_UP_1"));
    EXPECT_EQ(target(1), 20);
    EXPECT_EQ(this->text("IDS_SAY_1")->m_text, "F 1");
    // The ends of the table hold; "-" (96) and a stored 200 step into it.
    struct Step {
        int32_t from;
        const char* button;
        int32_t to;
        const char* shown;
    } steps[] = {{95, "IDS_UP_1", 95, "G# 7"}, {0, "IDS_DOWN_1", 0, "A 0"}, {96, "IDS_DOWN_1", 95, "G# 7"},
                 {200, "IDS_UP_1", 95, "G# 7"}, {-7, "IDS_UP_1", 0, "A 0"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        setTarget(1, s.from);
        this->reflect();
        this->clickArrived(this->button(s.button));
        EXPECT_EQ(target(1), s.to);
        EXPECT_EQ(this->text("IDS_SAY_1")->m_text, s.shown);
    }
    // A stored 200 reads as not tuned.
    setTarget(2, 200);
    this->reflect();
    EXPECT_EQ(this->text("IDS_SAY_2")->m_text, "-");
}

TYPED_TEST(ToolPanelsTest, LevelKnobsNotifyLearnSendsItsClearAndAKnobStopsIt)
{
    for (const char* kind : {"utl_levels", "utl_stereo_levels"}) {
        SCOPED_TRACE(kind);
        auto* p = dynamic_cast<qvxLevelsPanel*>(this->openAlone(kind));
        ASSERT_NE(p, nullptr);
        const bool stereo = std::string(kind) == "utl_stereo_levels";
        this->dragsKnob("IDS_LEVEL_ADJUST", utl_levelsIds::kOutputLevel);
        if (stereo)
            this->dragsKnob("IDS_LEVEL_ADJUST2", utl_stereo_levelsIds::kOutputLevel2);
        // Learn: pressed, the clear sent without the host hearing of it.
        this->clearNotified();
        this->click(this->button("IDS_LEARN"));
        EXPECT_TRUE(this->button("IDS_LEARN")->isPressed());
        // A tick may have come between the click and this line.
        EXPECT_GE(p->m_iLearnCountdown, qvxLevelsPanel::kLearnTicks - 2);
        EXPECT_EQ(this->panel->m_lastParameter, utl_levelsIds::kResetHeldMaximum);
        EXPECT_EQ(this->notified(), 0u);
        // A second click stops learning.
        this->click(this->button("IDS_LEARN"));
        EXPECT_FALSE(this->button("IDS_LEARN")->isPressed());
        EXPECT_LT(p->m_iLearnCountdown, 0);
        // A knob moved while learning stops it and releases the button.
        this->click(this->button("IDS_LEARN"));
        ASSERT_TRUE(this->button("IDS_LEARN")->isPressed());
        const int32_t lastKnob = stereo ? utl_stereo_levelsIds::kOutputLevel2 : utl_levelsIds::kOutputLevel;
        this->dragsKnob(stereo ? "IDS_LEVEL_ADJUST2" : "IDS_LEVEL_ADJUST", lastKnob);
        EXPECT_FALSE(this->button("IDS_LEARN")->isPressed());
        EXPECT_LT(p->m_iLearnCountdown, 0);
        this->followsTheModule("IDS_LEVEL_ADJUST", utl_levelsIds::kOutputLevel);
        if (stereo)
            this->followsTheModule("IDS_LEVEL_ADJUST2", utl_stereo_levelsIds::kOutputLevel2);
    }
}

TYPED_TEST(ToolPanelsTest, AnalyserControlsSetTheirParametersAndTheGraphsScales)
{
    auto* p = dynamic_cast<utl_fanalyzer_gui*>(this->openAlone("utl_fanalyzer"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_pGraph, nullptr);
    // The module's defaults: bend 6, offset 0, mean off, slow on, live shown.
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].xLinearity, 6.0f);
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMin, -96.0f);
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMax, 0.0f);
    EXPECT_EQ(p->m_pGraph->m_axes[0].xTitle, "Hz");
    EXPECT_EQ(p->m_pGraph->m_axes[0].yTitle, "dB");
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].xMax, p->moduleRate() * 0.5f);
    EXPECT_TRUE(this->button("IDS_REALTIME")->isPressed());
    EXPECT_TRUE(this->button("IDS_SLOW")->isPressed());
    EXPECT_FALSE(this->button("IDS_BUILD_MEAN")->isPressed());

    this->dragsKnob("IDS_ALINEARITY", utl_fanalyzerIds::kAlinearity, same, false);
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].xLinearity, this->getFloat(utl_fanalyzerIds::kAlinearity));
    this->dragsKnob("IDS_DB_OFFSET", utl_fanalyzerIds::kDbOffset, same, false);
    const float o = this->getFloat(utl_fanalyzerIds::kDbOffset);
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMin, -96.0f - o);
    EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMax, -o);
    this->clicksButton("IDS_BUILD_MEAN", utl_fanalyzerIds::kBuildMean, false, false);
    this->clicksButton("IDS_SLOW", utl_fanalyzerIds::kSlow, false, false);

    // A hold before any spectrum copies the floor; released, its curve goes.
    const struct {
        const char* id;
        int curve;
        wxColour colour;
    } holds[] = {{"IDS_HOLD1", 1, {22, 22, 122}}, {"IDS_HOLD2", 2, {122, 22, 22}}, {"IDS_HOLD3", 3, {22, 122, 22}}};
    for (const auto& h : holds) {
        SCOPED_TRACE(h.id);
        this->click(this->button(h.id));
        ASSERT_TRUE(this->button(h.id)->isPressed());
        const qvxGraphCurve& c = p->m_pGraph->m_curves[h.curve];
        ASSERT_EQ(c.count, 2048);
        EXPECT_EQ(c.values[0], -192.0f);
        EXPECT_EQ(c.colour, h.colour);
        this->click(this->button(h.id));
        EXPECT_FALSE(p->m_pGraph->m_curves[h.curve].shown);
    }

    // Offsets shift the 96 dB window; a reflect presses the live button.
    struct Offset {
        float o, low, high;
    } offsets[] = {{12.0f, -108.0f, -12.0f}, {-20.0f, -76.0f, 20.0f}};
    this->click(this->button("IDS_REALTIME"));
    ASSERT_FALSE(this->button("IDS_REALTIME")->isPressed());
    for (const Offset& c : offsets) {
        this->setFloat(utl_fanalyzerIds::kDbOffset, c.o);
        this->reflect();
        EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMin, c.low);
        EXPECT_FLOAT_EQ(p->m_pGraph->m_axes[0].yMax, c.high);
    }
    EXPECT_TRUE(this->button("IDS_REALTIME")->isPressed());
    // Alinearity 0 draws a linear axis.
    this->setFloat(utl_fanalyzerIds::kAlinearity, 0.0f);
    this->reflect();
    EXPECT_NEAR(p->m_pGraph->xToPixel(0, p->moduleRate() * 0.25f), p->m_pGraph->plotWidth(0) * 0.5f, 1.0f);
    this->followsWithoutHost("IDS_ALINEARITY", utl_fanalyzerIds::kAlinearity, 3.0f, 9.0f);
}

TYPED_TEST(ToolPanelsTest, AnalyserSkinsStereoControlIsRemoved)
{
    std::string skin = this->sourceSkin("panels_tools.xrc");
    const std::string graph = "<object class=\"qvxGraph\" name=\"IDS_GRAPH\">";
    ASSERT_NE(skin.find(graph), std::string::npos);
    skin.replace(skin.find(graph), 0,
                 "<object class=\"qvxPushButton\" name=\"IDS_STEREODIFF\"><pos>10,10</pos><size>20,20</size>"
                 "<BITMAP_PATH>skins</BITMAP_PATH><Type>4708</Type></object>\n  ");
    this->replaceSkinFile("panels_tools.xrc", skin);
    this->openAlone("utl_fanalyzer");
    qvxGuiPump::dispatchFor(50);
    EXPECT_EQ(this->panel->FindWindow(XRCID("IDS_STEREODIFF")), nullptr);
}

TYPED_TEST(ToolPanelsTest, TunerShowsASineItsNoteNeedleAndStrobeAtTwoReferences)
{
    auto* p = this->template openPlaying<utl_tuner_gui>("utl_tuner");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->m_pGraphBackground, nullptr);
    ASSERT_NE(p->m_pStrobeBackground, nullptr);
    this->audio().frequency = 110.0;
    this->audio().left = this->audio().right = 0.5;
    for (float a : {440.0f, 442.0f}) {
        SCOPED_TRACE(a);
        this->setFloat(utl_tunerIds::kReferenceA, a);
        this->reflect();
        const float want = a == 440.0f ? 0.0f : float(1200.0 * std::log2(110.0 / 110.5));
        // Three seconds of the tone, the panel ticking.
        p->m_pTimer->Start(100, wxTIMER_ONE_SHOT);
        qvxGuiPump::dispatchFor(3000);
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return std::fabs(p->m_fNeedleCents - want) < 0.5f; }, 20000))
            << p->m_fNeedleCents;
        int32_t note = -1;
        this->panel->getParameterInt(utl_tunerIds::kNoteIndex, note);
        EXPECT_EQ(note, 24);

        // Ticks by hand from here, so each picture is known.
        p->m_pTimer->Stop();
        std::vector<std::vector<int>> edges;
        for (int k = 0; k < 12; ++k) {
            p->displayTick();
            p->m_pTimer->Stop();
            EXPECT_NEAR(p->m_fNeedleCents, want, 0.5f);
            // The strobe's fresh bars (the older ones fade): their left edges in row 55.
            const qvxBitmap& s = *p->m_pStrobe->composed();
            std::vector<int> row;
            for (int x = 4; x < s.getWidth() - 3; ++x) {
                const bool red = s.pixel(x, 55)[2] > 200 && s.pixel(x, 55)[1] < 100;
                const bool before = s.pixel(x - 1, 55)[2] > 200 && s.pixel(x - 1, 55)[1] < 100;
                if (red && !before)
                    row.push_back(x);
            }
            edges.push_back(row);
            qvxGuiPump::dispatchFor(60);
        }
        // The bars move 0.5 px per cent per tick (truncated to pixels, so on average).
        double moved = 0;
        int counted = 0;
        for (size_t k = 1; k < edges.size(); ++k)
            for (int x : edges[k])
                for (int before : edges[k - 1])
                    if (std::abs(x - before) < 30) {
                        moved += x - before;
                        ++counted;
                    }
        ASSERT_GT(counted, 20);
        EXPECT_NEAR(moved / counted, 0.5 * want, 0.5);

        // The needle's darkest pixels on the screen lie on its line.
        const wxImage dial = grabControl(p->m_pGraph);
        ASSERT_TRUE(dial.IsOk());
        const int W = dial.GetWidth(), H = dial.GetHeight();
        const double cx = W / 2, cy = H - 5;
        const double theta = qvxTunerAngle(want);
        double darkest = 255;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (r > 25 && r < 80 && y < cy - 8)
                    darkest = std::min(darkest, brightness(dial, x, y));
            }
        EXPECT_LT(darkest, 140);
        int dark = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double px = x + 0.5 - cx, py = y + 0.5 - cy, r = std::hypot(px, py);
                if (r <= 25 || r >= 80 || y >= cy - 8 || brightness(dial, x, y) > darkest + 15)
                    continue;
                ++dark;
                EXPECT_LE(std::fabs(px * std::sin(theta) - py * std::cos(theta)), 1.0) << x << "," << y;
            }
        EXPECT_GE(dark, 8);
        if (a == 442.0f) {
            EXPECT_NEAR(theta * 180.0 / 3.1415, -101.4, 0.05);
        }

        // "A 2" composed on the settled face: nearer to that text drawn on
        // the face than to its neighbours' names.
        auto withName = [&](const char* name) {
            qvxBitmap face(*p->m_pGraphBackground);
            qvxFontBunch fonts{wxString()};
            {
                qvxMemoryDC dc(&face);
                dc.SetFont(*fonts.getFont(14, false));
                dc.DrawText(name, W / 2 - 7, H - 16);
            }
            return face.toImage();
        };
        const wxRect box(W / 2 - 7, H - 16, 30, 14);
        std::map<std::string, double> apart;
        for (const char* name : {"A 2", "A 1", "A 3", "A# 2", "G# 1"})
            apart[name] = FamilyBench<TypeParam>::difference(dial, withName(name), box);
        for (const auto& [name, d] : apart)
            if (name != "A 2") {
                EXPECT_LT(apart["A 2"] * 2, d) << name;
            }
        if (TypeParam::kQ == 0 && a == 442.0f) {
            std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
            const wxImage shot = grabControl(this->panel);
            EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/utl_tuner_playing.png", wxBITMAP_TYPE_PNG));
        }
    }
}

TYPED_TEST(ToolPanelsTest, SixStringTunerReadsAStringTenCentsSharp)
{
    auto* p = this->template openPlaying<utl_multi_tuner_gui>("utl_multi_tuner");
    ASSERT_NE(p, nullptr);
    this->audio().frequency = 82.884;   // E 1 + 10 cents
    this->audio().left = this->audio().right = 0.5;
    this->audio().waitBlocks(400);
    qvxStaticText* cents = this->text("IDS_SAY_CENTS_1");
    ASSERT_NE(cents, nullptr);
    const auto tenCents = [&] { return cents->m_text == "(9)" || cents->m_text == "(10)" || cents->m_text == "(11)"; };
    EXPECT_TRUE(qvxGuiPump::pumpUntil(tenCents, 30000)) << cents->m_text;
    // Still there a second later.
    qvxGuiPump::dispatchFor(1000);
    EXPECT_TRUE(tenCents()) << cents->m_text;
    if (TypeParam::kQ == 0) {
        std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
        const wxImage shot = grabControl(this->panel);
        EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/utl_multi_tuner_playing.png", wxBITMAP_TYPE_PNG));
    }
    // The arrows under audio: F 1 at once, and nothing above the table's top.
    this->clickArrived(this->button("IDS_UP_1"));
    EXPECT_EQ(this->text("IDS_SAY_1")->m_text, "F 1");
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterInt(utl_multi_tunerIds::kTarget[0], 95);
    }
    this->reflect();
    this->clickArrived(this->button("IDS_UP_1"));
    int32_t v = 0;
    this->panel->getParameterInt(utl_multi_tunerIds::kTarget[0], v);
    EXPECT_EQ(v, 95);
}

TYPED_TEST(ToolPanelsTest, LevelMetersShowThePeakAndLearnBringsItToZero)
{
    auto* p = this->template openPlaying<utl_levels_gui>("utl_levels");
    ASSERT_NE(p, nullptr);
    // 750 Hz at 48 kHz: a period of 64 samples that meets its peaks exactly.
    this->audio().frequency = 750.0;
    this->audio().left = this->audio().right = 0.25;
    this->setFloat(utl_levelsIds::kOutputLevel, -6.0f);
    this->reflect();
    const float want = float(8.656 * std::log(0.25) - 6.0);
    auto* left = dynamic_cast<qvxSimpleProgress*>(p->m_pLeft);
    auto* right = dynamic_cast<qvxSimpleProgress*>(p->m_pRight);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] { return std::fabs(left->fValue - want) < 0.5f && std::fabs(right->fValue - want) < 0.5f; }, 20000))
        << left->fValue << " " << right->fValue;
    // The bar on the screen is cut there: its "max" picture above, "min" below.
    {
        const wxImage shown = grabControl(left);
        const wxImage min(wxString::FromUTF8(qvxDataFolder() + "/skins/progress_min_4700.png"));
        const wxImage max(wxString::FromUTF8(qvxDataFolder() + "/skins/progress_max_4700.png"));
        ASSERT_TRUE(min.IsOk() && max.IsOk());
        const float pos = (left->fValue + 48.0f) / 54.0f;
        const int cut = int(std::floor((1.0f - pos) * float(shown.GetHeight())));
        EXPECT_LT(FamilyBench<TypeParam>::difference(shown, max, wxRect(0, 0, shown.GetWidth(), cut - 1)), 3.0);
        EXPECT_LT(FamilyBench<TypeParam>::difference(shown, min,
                                                     wxRect(0, cut + 2, shown.GetWidth(), shown.GetHeight() - cut - 2)),
                  3.0);
        EXPECT_GT(FamilyBench<TypeParam>::difference(min, max, wxRect(0, 0, min.GetWidth(), min.GetHeight())), 10.0);
    }
    // Learn: +12 dB brings the peak to 0 dB; the host hears nothing of it.
    this->clearNotified();
    this->click(this->button("IDS_LEARN"));
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] { return std::fabs(this->getFloat(utl_levelsIds::kOutputLevel) - 12.0f) < 0.1f; }, 20000))
        << this->getFloat(utl_levelsIds::kOutputLevel);
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return std::fabs(left->fValue) < 0.5f; }, 20000)) << left->fValue;
    EXPECT_NEAR(p->m_pLevelAdjust->fValue, this->getFloat(utl_levelsIds::kOutputLevel), 1e-4f);
    EXPECT_EQ(this->notified(), 0u);
    // Its five seconds end with the button released.
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return !this->button("IDS_LEARN")->isPressed(); }, 20000));
    EXPECT_NEAR(this->getFloat(utl_levelsIds::kOutputLevel), 12.0f, 0.1f);

    // In silence Learn keeps the gain: no first note 32 dB too loud.
    this->audio().left = this->audio().right = 0.0;
    this->audio().waitBlocks(40);
    this->click(this->button("IDS_LEARN"));
    qvxGuiPump::dispatchFor(1500);
    EXPECT_NEAR(this->getFloat(utl_levelsIds::kOutputLevel), 12.0f, 0.1f);
    EXPECT_NEAR(p->m_pLevelAdjust->fValue, 12.0f, 0.1f);
    this->click(this->button("IDS_LEARN"));

    // The stereo meter learns each channel from its own peak.
    auto* s = this->template openPlaying<utl_stereo_levels_gui>("utl_stereo_levels");
    ASSERT_NE(s, nullptr);
    this->audio().left = 0.25;
    this->audio().right = 0.5;
    this->audio().waitBlocks(40);
    this->click(this->button("IDS_LEARN"));
    EXPECT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            return std::fabs(this->getFloat(utl_stereo_levelsIds::kOutputLevel) - 12.0f) < 0.1f &&
                   std::fabs(this->getFloat(utl_stereo_levelsIds::kOutputLevel2) - 6.0f) < 0.1f;
        },
        20000))
        << this->getFloat(utl_stereo_levelsIds::kOutputLevel) << " "
        << this->getFloat(utl_stereo_levelsIds::kOutputLevel2);
    EXPECT_TRUE(qvxGuiPump::pumpUntil(
        [&] { return std::fabs(s->m_pLeft->fValue) < 0.5f && std::fabs(s->m_pRight->fValue) < 0.5f; }, 20000));
    EXPECT_NEAR(s->m_pLevelAdjust2->fValue, 6.0f, 0.1f);
    if (TypeParam::kQ == 0) {
        std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
        const wxImage shot = grabControl(this->panel);
        EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/utl_stereo_levels_playing.png", wxBITMAP_TYPE_PNG));
    }
}

TYPED_TEST(ToolPanelsTest, AnalyserShowsASinesBinSilenceAndDirectCurrent)
{
    auto* p = this->template openPlaying<utl_fanalyzer_gui>("utl_fanalyzer");
    ASSERT_NE(p, nullptr);
    const float fs = p->moduleRate();
    ASSERT_FLOAT_EQ(fs, TypeParam::kQ == 0 ? 48000.0f : 192000.0f);
    const int bin = TypeParam::kQ == 0 ? 40 : 10;
    // Normal rate, and a shown window that holds the peak.
    this->setBool(utl_fanalyzerIds::kSlow, false);
    this->setFloat(utl_fanalyzerIds::kDbOffset, -70.0f);
    this->reflect();
    struct Case {
        double frequency, amplitude, dc;
        const char* what;
    } cases[] = {{468.75, 1.0, 0.0, "sine"}, {468.75, 0.0, 0.0, "silence"}, {468.75, 0.0, 1.0, "direct current"}};
    const double peak = 8.656 * std::log(2047.5 / 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->audio().frequency = c.frequency;
        this->audio().left = this->audio().right = c.amplitude;
        this->audio().dc = c.dc;
        // The ring filled with the new signal, then a computation.
        this->audio().waitBlocks(int(4096.0 / PacedHost::kBlock) + 8);
        p->m_pDisplay[size_t(bin)] = 12345.0f;
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return p->m_pDisplay[size_t(bin)] != 12345.0f; }, 20000));
        const float* d = p->m_pDisplay.get();
        if (c.amplitude > 0) {
            EXPECT_NEAR(d[bin], peak, 0.2);
            EXPECT_NEAR(d[bin - 1], peak - 8.656 * std::log(2.0), 0.3);
            EXPECT_NEAR(d[bin + 1], peak - 8.656 * std::log(2.0), 0.3);
            // Drawn where the bent axis puts 468.75 Hz.
            p->m_pGraph->redraw(1);
            qvxGuiPump::dispatchFor(100);
            const wxImage g = grabControl(p->m_pGraph);
            const int mx = p->m_pGraph->m_axes[0].marginX, my = p->m_pGraph->m_axes[0].marginY;
            const int W = p->m_pGraph->plotWidth(0), H = p->m_pGraph->plotHeight(0);
            // Inside the plot's frame: the mean column of the curve's top rows.
            int top = H;
            for (int x = 3; x < W - 3; ++x)
                for (int y = 3; y < top; ++y)
                    if (brightness(g, mx + x, my + y) < 140)
                        top = y;
            double sum = 0;
            int count = 0;
            for (int x = 3; x < W - 3; ++x)
                for (int y = top; y <= top + 2; ++y)
                    if (brightness(g, mx + x, my + y) < 140) {
                        sum += x;
                        ++count;
                    }
            const double column = count ? sum / count : -1;
            ASSERT_GE(column, 0);
            EXPECT_NEAR(column, (TypeParam::kQ == 0 ? 0.363 : 0.181) * W, 2.0);
            if (TypeParam::kQ == 0) {
                std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
                const wxImage shot = grabControl(this->panel);
                EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/utl_fanalyzer_playing.png", wxBITMAP_TYPE_PNG));
            }
        } else if (c.dc > 0) {
            EXPECT_NEAR(d[0], 8.656 * std::log(2047.5), 0.2);
            EXPECT_NEAR(d[1], 8.656 * std::log(2047.5 / 2.0), 0.3);
        } else {
            for (int j = 0; j < 2048; ++j)
                ASSERT_EQ(d[j], -192.0f) << j;
        }
    }
    this->audio().dc = 0.0;

    // A computation allocates nothing once its buffer exists.
    const long before = g_allocations.load();
    p->computeSpectrum();
    EXPECT_EQ(g_allocations.load() - before, 0);
}

TYPED_TEST(ToolPanelsTest, AnalyserMeanIsTheMeanOfDecibelsAndHoldsCopyTheShownSpectrum)
{
    auto* p = this->template openPlaying<utl_fanalyzer_gui>("utl_fanalyzer");
    ASSERT_NE(p, nullptr);
    p->m_pTimer->Stop();
    const int bin = TypeParam::kQ == 0 ? 40 : 10;
    this->audio().frequency = 468.75;
    this->audio().left = this->audio().right = 1.0;
    this->audio().waitBlocks(int(4096.0 / PacedHost::kBlock) + 8);
    this->click(this->button("IDS_BUILD_MEAN"));
    ASSERT_TRUE(this->button("IDS_BUILD_MEAN")->isPressed());
    p->computeSpectrum();
    const float loud = p->m_pDisplay[size_t(bin)];
    EXPECT_EQ(p->m_iMeanCount, 1);
    this->audio().left = this->audio().right = 0.5;
    this->audio().waitBlocks(int(4096.0 / PacedHost::kBlock) + 8);
    p->computeSpectrum();
    // Half the amplitude is 6 dB less; the mean of the two dB values lies between.
    EXPECT_NEAR(p->m_pDisplay[size_t(bin)], loud - 0.5f * float(8.656 * std::log(2.0)), 0.3f);
    // A hold copies the mean shown now.
    this->click(this->button("IDS_HOLD2"));
    EXPECT_FLOAT_EQ(p->m_pGraph->m_curves[2].values[size_t(bin)], p->m_pDisplay[size_t(bin)]);
    // A click on the mean starts it afresh.
    this->click(this->button("IDS_BUILD_MEAN"));
    EXPECT_EQ(p->m_iMeanCount, 0);
    EXPECT_EQ(p->m_pMeanSum[size_t(bin)], 0.0f);
}

TYPED_TEST(ToolPanelsTest, ReadOutsThatAreNoNumberOrMissingPicturesDrawNothingWrong)
{
    // The tuner without its pictures: empty slots, ticks go on.
    this->removeSkinFile("utl_tuner_dial.png");
    this->removeSkinFile("utl_tuner_strobe.png");
    auto* t = this->template openPlaying<utl_tuner_gui>("utl_tuner");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_pGraphBackground, nullptr);
    EXPECT_EQ(t->m_pStrobeBackground, nullptr);
    for (int k = 0; k < 5; ++k)
        t->displayTick();
    qvxGuiPump::dispatchFor(300);

    // Answers that are no number, and a note far outside the table.
    using Tuner = utl_tuner<typename TypeParam::Sample, TypeParam::kQ>;
    t = this->template openPlaying<utl_tuner_gui>("utl_tuner");
    ASSERT_NE(t, nullptr);
    qvxGuiPump::dispatchFor(300);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e30}) {
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            auto* m = dynamic_cast<Tuner*>(this->module);
            ASSERT_NE(m, nullptr);
            m->m_cents = typename TypeParam::Sample(bad);
            m->m_clarity = typename TypeParam::Sample(bad);
            m->m_noteIndex = std::numeric_limits<int32_t>::max();
        }
        for (int k = 0; k < 3; ++k)
            t->displayTick();
        EXPECT_TRUE(std::isfinite(t->m_fNeedleCents));
        EXPECT_TRUE(std::isfinite(t->m_fStrobeOffset));
        EXPECT_LE(t->m_fStrobeOffset, 0.0f);
    }

    // Level meters fed no number show a finite value.
    using Levels = utl_levels<typename TypeParam::Sample, TypeParam::kQ>;
    auto* l = this->template openPlaying<utl_levels_gui>("utl_levels");
    ASSERT_NE(l, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        auto* m = dynamic_cast<Levels*>(this->module);
        ASSERT_NE(m, nullptr);
        this->module->setEnabled(false);   // the block keeps its NaN
        m->m_meter[0] = m->m_meter[1] = std::numeric_limits<typename TypeParam::Sample>::quiet_NaN();
        m->m_heldMaximum = std::numeric_limits<typename TypeParam::Sample>::quiet_NaN();
    }
    l->levelsTick();
    EXPECT_TRUE(std::isfinite(l->m_pLeft->fValue));
    EXPECT_TRUE(std::isfinite(l->m_pRight->fValue));

    // Analyser samples that are no number enter the transform as 0.5, and
    // are logged one line each.
    using Analyser = utl_fanalyzer<typename TypeParam::Sample, TypeParam::kQ>;
    auto* a = this->template openPlaying<utl_fanalyzer_gui>("utl_fanalyzer");
    ASSERT_NE(a, nullptr);
    a->m_pTimer->Stop();
    this->startLog();
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setEnabled(false);
        auto* m = dynamic_cast<Analyser*>(this->module);
        ASSERT_NE(m, nullptr);
        std::fill_n(m->m_ring[0].m_pBuffer.get(), m->m_ring[0].m_length, typename TypeParam::Sample(0));
        m->m_ring[0].m_pBuffer[100] = std::numeric_limits<typename TypeParam::Sample>::quiet_NaN();
    }
    a->computeSpectrum();
    for (int j = 0; j < 2048; ++j)
        ASSERT_TRUE(std::isfinite(a->m_pDisplay[size_t(j)])) << j;
    EXPECT_GT(a->m_pDisplay[0], -192.0f);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "Number was not finite"), 1u);
}

TYPED_TEST(ToolPanelsTest, ModulesDeletedWhileTheirPanelsTickUnderAudioAndTheAudioThreadAllocatesNothing)
{
    this->hostRate = 48000.0f;
    this->start();
    PacedHost host(*this->engine, 48000.0);
    host.frequency = 110.0;
    host.left = host.right = 0.5;
    host.start();
    const char* kinds[] = {"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels", "utl_fanalyzer"};
    for (const char* kind : kinds)
        ASSERT_NE(this->open(kind), nullptr) << kind;
    // Every panel polls; the analyser at its normal rate.
    this->setBool(utl_fanalyzerIds::kSlow, false);
    this->reflect();
    qvxGuiPump::dispatchFor(2500);
    host.counting = true;
    qvxGuiPump::dispatchFor(3000);
    host.counting = false;
    EXPECT_EQ(host.allocations.load(), 0);
    // Each module goes while its panel ticks and the audio plays.
    while (this->engine->getModuleCount() > 0) {
        this->engine->deleteModule(this->engine->getChain()[0]);
        qvxGuiPump::dispatchFor(400);
    }
    this->module = nullptr;
    this->panel = nullptr;
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return this->sink->live.empty(); }, 20000));
    host.waitBlocks(20);
    host.stop();
}

TYPED_TEST(ToolPanelsTest, SwitchedOffToolsFreezeTheirPicturesAndPollSlowly)
{
    auto* t = this->template openPlaying<utl_tuner_gui>("utl_tuner");
    ASSERT_NE(t, nullptr);
    qvxGuiPump::dispatchFor(1500);
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    t->m_pTimer->Stop();
    const int32_t note = t->m_iLastNote;
    const float offset = t->m_fStrobeOffset;
    t->displayTick();
    EXPECT_TRUE(t->m_pTimer->IsRunning());
    EXPECT_TRUE(t->m_pTimer->IsOneShot());
    EXPECT_EQ(t->m_pTimer->GetInterval(), 1000);
    EXPECT_EQ(t->m_iLastNote, note);
    EXPECT_EQ(t->m_fStrobeOffset, offset);
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    t->displayTick();
    EXPECT_EQ(t->m_pTimer->GetInterval(), 100);

    // The analyser: nothing computed while off, the countdown held at 15;
    // back on, the first spectrum after 14 ticks.
    auto* a = this->template openPlaying<utl_fanalyzer_gui>("utl_fanalyzer");
    ASSERT_NE(a, nullptr);
    a->m_pTimer->Stop();
    // It counts down from its first countdown; on a busy machine its timer
    // may tick a few times while the panel opens, before it is stopped.
    EXPECT_LE(a->m_iCountdown, utl_fanalyzer_gui::kFirstCountdown);
    EXPECT_GT(a->m_iCountdown, utl_fanalyzer_gui::kFirstCountdown - 10);
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    a->m_pDisplay[0] = 12345.0f;
    for (int k = 0; k < 40; ++k)
        a->spectrumTick();
    EXPECT_EQ(a->m_pDisplay[0], 12345.0f);
    EXPECT_EQ(a->m_iCountdown, utl_fanalyzer_gui::kIdleCountdown - 1);
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    this->panel->OnEnableDisable();
    int ticks = 0;
    while (a->m_pDisplay[0] == 12345.0f && ticks < 40) {
        a->spectrumTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 14);
}
