// The panels of the compressors, the limiter, the wah, tremolo, vibrato,
// flanger, phaser, auto swell and octave effect, made as the rack makes them
// in both engines from the shipped skin: each control's table worked through
// the toolkit's simulated user, the button groups and their host notices,
// the tremolo's greying by mode, and the gain-reduction meters, first against
// a module that answers what the test says and then under audio fed at the
// stream's pace, where the meter must show the gain measured at the output.
#include "tests/support/qvxAllocationCounter.h"

#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

#include "CorvaneTrion/modules/dynamics/compressor2.h"
#include "CorvaneTrion/modules/dynamics/compressor_tube.h"
#include "CorvaneTrion/modules/dynamics/fx_auto_swell.h"
#include "CorvaneTrion/modules/dynamics/limiter.h"
#include "CorvaneTrion/modules/modulation/flanger.h"
#include "CorvaneTrion/modules/modulation/fx_03.h"
#include "CorvaneTrion/modules/modulation/fx_octapus.h"
#include "CorvaneTrion/modules/modulation/fx_tremolo.h"
#include "CorvaneTrion/modules/modulation/vibrato.h"
#include "CorvaneTrion/modules/modulation/wah.h"
#include "CorvaneTrionGui/panels/dynamics/compressor2_gui.h"
#include "CorvaneTrionGui/panels/dynamics/compressor_tube_gui.h"
#include "CorvaneTrionGui/panels/dynamics/limiter_gui.h"
#include "CorvaneTrionGui/panels/dynamics/qvxGainMeterPanel.h"
#include "widgets/bitmaps/qvxBitmap.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

const char* const kKinds[] = {"compressor2", "compressor_tube", "limiter", "wah", "fx_tremolo",
                              "vibrato", "flanger", "fx_03", "fx_auto_swell", "fx_octapus"};

// A module of kind M whose reading (kReadingId) is what the test puts in answer;
// it counts the reads.
template <class M>
class Answering : public M {
public:
    using M::M;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override
    {
        if (id != qvxGainMeterPanel::kReadingId)
            return M::getParameter(id, f, i, b);
        ++reads;
        *f = answer.load();
        return false;
    }
    std::atomic<float> answer{0.0f};
    std::atomic<int> reads{0};
};

template <typename E>
class DynamicsPanelsTest : public FamilyBench<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    qvxControl* knob(const char* xrcId) { return this->template control<qvxControl>(xrcId); }
    qvxPushButton* button(const char* xrcId) { return this->template control<qvxPushButton>(xrcId); }
    int32_t getInt(int32_t id)
    {
        int32_t v = -12345;
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->getParameterInt(id, &v);
        return v;
    }
    void setInt(int32_t id, int32_t v)
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterInt(id, v);
    }

    // A panel of class P on a module made here (not in the chain), set up in
    // a slot below the others as the rack sets its slots up.
    template <class P, class M>
    P* panelOn(M& module)
    {
        this->start();
        CvxLoadPanelSkins();
        auto* made = new P(this->holder, &module, this->engine.get(), wxPoint(0, 0));
        made->setUpPanel();
        made->Show();
        qvxGuiPump::pumpUntil([made] { return made->IsShownOnScreen(); }, 20000);
        return made;
    }

    // The meter after the timer's next tick (it ticks by itself every 100 ms).
    static float nextTick(qvxGainMeterPanel* panel, const std::atomic<int>& reads)
    {
        const int before = reads.load();
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return reads.load() > before + 1; }, 20000)) << "no tick";
        return panel->meter()->getValue();
    }

    // The mean difference from the face over the panel's bare face: every
    // pixel outside its child windows (two pixels round each kept clear of
    // their anti-aliased edges).
    double bareFaceDifference(const char* kind)
    {
        const wxImage face = this->face(kind);
        wxImage shot;
        double mean = 1e9;
        qvxGuiPump::pumpUntil(
            [&] {
                shot = this->screen();
                if (!shot.IsOk() || shot.GetSize() != face.GetSize())
                    return false;
                std::vector<wxRect> covered;
                for (wxWindow* child : this->panel->GetChildren())
                    covered.push_back(child->GetRect().Inflate(2, 2));
                double sum = 0.0;
                long count = 0;
                for (int y = 0; y < face.GetHeight(); ++y)
                    for (int x = 0; x < face.GetWidth(); ++x) {
                        bool inside = false;
                        for (const wxRect& r : covered)
                            inside = inside || r.Contains(x, y);
                        if (inside)
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sum += std::abs(int(shot.GetData()[3 * (y * face.GetWidth() + x) + c]) -
                                            int(face.GetData()[3 * (y * face.GetWidth() + x) + c]));
                        ++count;
                    }
                mean = count ? sum / double(3 * count) : 1e9;
                return mean < 1.0;
            },
            20000);
        return mean;
    }
};
TYPED_TEST_SUITE(DynamicsPanelsTest, Engines);

// The meter's picture where the value v cuts it: the "max" picture before the
// cut, "min" after it, away from the one blended line and the rounded ends.
// The largest channel difference found.
int meterPictureDifference(qvxControl* meter, float v)
{
    auto composed = meter->composed();
    const std::string skins = qvxDataFolder() + "/skins/";
    const qvxBitmap full(wxString::FromUTF8(skins + "progress_max_1.png"), qvxBitmap::kAnyType);
    const qvxBitmap empty(wxString::FromUTF8(skins + "progress_min_1.png"), qvxBitmap::kAnyType);
    if (!composed || full.getWidth() != composed->getWidth() || empty.getWidth() != composed->getWidth())
        return 1000;
    const int width = composed->getWidth();
    const float cut = std::clamp(v, 0.0f, 1.0f) * float(width);
    int worst = 0;
    for (int y = 3; y < composed->getHeight() - 3; ++y)
        for (int x = 4; x < width - 4; ++x) {
            if (std::abs(float(x) + 0.5f - cut) < 3.0f)
                continue;
            const qvxBitmap& want = float(x) < cut ? full : empty;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(composed->pixel(x, y)[c]) - int(want.pixel(x, y)[c])));
        }
    return worst;
}

}  // namespace

TYPED_TEST(DynamicsPanelsTest, EveryPanelIsMadeFromTheShippedSkinWithAllItsControlsOnItsFace)
{
    this->makesEveryPanel({"compressor2", "compressor_tube", "limiter", "wah", "fx_tremolo", "vibrato", "flanger",
                           "fx_03", "fx_auto_swell", "fx_octapus"});
    // Outside its controls each panel shows its face as drawn.
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        wxUIActionSimulator().MouseMove(this->panel->GetScreenPosition() + wxPoint(745, 120));
        qvxControl::destroyTipWindow();
        EXPECT_LT(this->bareFaceDifference(kind), 1.0);
    }
}

TYPED_TEST(DynamicsPanelsTest, EveryKnobDragSetsItsOwnParameterAndTellsTheHostAsListed)
{
    struct Table {
        const char* kind;
        std::vector<KnobRow> knobs;
        std::vector<int32_t> others;   // further parameters that must stay
    };
    const Table tables[] = {
        {"compressor2",
         {{"IDS_COMPRESSION", compressor2Ids::kCompression, "Compression"},
          {"IDS_THRESHOLD", compressor2Ids::kThreshold, "Threshold"}, {"IDS_ATTACK", compressor2Ids::kAttack, "Attack"},
          {"IDS_RELEASE", compressor2Ids::kRelease, "Release"},
          {"IDS_VOLUME", compressor2Ids::kOutputLevel, "Output level"}},
         {}},
        {"compressor_tube",
         {{"IDS_COMPRESSION", compressor_tubeIds::kCompression, "Compression"},
          {"IDS_THRESHOLD", compressor_tubeIds::kThreshold, "Threshold"},
          {"IDS_ATTACK", compressor_tubeIds::kAttack, "Attack"},
          {"IDS_RELEASE", compressor_tubeIds::kRelease, "Release"},
          {"IDS_VOLUME", compressor_tubeIds::kOutputLevel, "Output level"},
          {"IDS_SATURATION", compressor_tubeIds::kSaturation, "Saturation"}},
         {compressor_tubeIds::kBassCut}},
        {"limiter",
         {{"IDS_THRESHOLD", limiterIds::kThreshold, "Threshold"},
          {"IDS_ATTACK_MS", limiterIds::kAttack, "Attack speed (ms)"},
          {"IDS_VOLUME", limiterIds::kOutputLevel, "Output level 2"}},
         {limiterIds::kCompression}},
        {"wah",
         {{"IDS_MIN_FREQ", wahIds::kMinFrequency, "Frequency (1st)"},
          {"IDS_MIN_Q", wahIds::kMinQ, "Q-value, sharpness (1st)"},
          {"IDS_MAX_FREQ", wahIds::kMaxFrequency, "Frequency (2nd)"},
          {"IDS_MAX_Q", wahIds::kMaxQ, "Q-value, sharpness (2nd)"},
          {"IDS_AMOUNT", wahIds::kWahAmount, "Wow-Wah Amount/Position"},
          {"IDS_MIX", wahIds::kWahMix, "Wow-Wah Mix"}, {"IDS_OVERTONES", wahIds::kOvertones, "Overtones"}},
         {}},
        {"fx_tremolo",
         {{"IDS_SPEED", fx_tremoloIds::kTremoloSpeed, "Tremolo speed"},
          {"IDS_DEPTH", fx_tremoloIds::kTremoloDepth, "Tremolo depth"}, {"IDS_UP", fx_tremoloIds::kSpeedUp, nullptr},
          {"IDS_DOWN", fx_tremoloIds::kSpeedDown, nullptr}},
         {fx_tremoloIds::kTubeSwitch}},
        {"vibrato",
         {{"IDS_SPEED", vibratoIds::kSpeed, "Speed"}, {"IDS_DEPTH", vibratoIds::kDepth, "Depth"},
          {"IDS_DELAY", vibratoIds::kDelay, "Delay"}},
         {vibratoIds::kTubeSwitch}},
        {"flanger",
         {{"IDS_DELAY", flangerIds::kDelay, "Delay"}, {"IDS_FEEDBACK", flangerIds::kFeedback, "Feedback"},
          {"IDS_SPEED", flangerIds::kSpeed, "Speed"}, {"IDS_DEPTH", flangerIds::kDepth, "Depth"},
          {"IDS_MIX", flangerIds::kMix, "Dry/wet mix"}, {"IDS_MIX2", flangerIds::kMix2, "Dry/wet mix (No 2)"},
          {"IDS_OUTPUT", flangerIds::kOutputLevel, "Output level"}},
         {}},
        {"fx_03",
         {{"IDS_FROM_FREQ", fx_03Ids::kFromFrequency, "From frequency"},
          {"IDS_TO_FREQ", fx_03Ids::kToFrequency, "To frequency"}, {"IDS_RATE", fx_03Ids::kLfoRate, "LFO rate"},
          {"IDS_FEEDBACK", fx_03Ids::kFeedback, "Feedback"}, {"IDS_DEPTH", fx_03Ids::kDepth, "Depth"},
          {"IDS_COLORING_AMOUNT", fx_03Ids::kFilterAmount, "Filter amount"},
          {"IDS_STEREO", fx_03Ids::kStereoWidth, "Stereo width"}},
         {fx_03Ids::kSine}},
        {"fx_auto_swell",
         {{"IDS_SENS", fx_auto_swellIds::kSensitivity, "Sensitivity"},
          {"IDS_ATTACK", fx_auto_swellIds::kAttack, "Attack"},
          {"IDS_DELAY", fx_auto_swellIds::kTriggerDelay, "Trigger delay"},
          {"IDS_MODULATION", fx_auto_swellIds::kFilterColoring, "Filter coloring"}},
         {}},
        // The two levels have no stock record: the host hears them without a name.
        {"fx_octapus",
         {{"IDS_DB1", fx_octapusIds::kOctaveLevel, ""}, {"IDS_DB_ORIGINAL", fx_octapusIds::kDryLevel, ""},
          {"IDS_FREQ", fx_octapusIds::kToneFrequency, "Frequency (1st)"},
          {"IDS_Q", fx_octapusIds::kToneQ, "Q-value, sharpness (1st)"}},
         {}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.kind);
        this->openAlone(t.kind);
        if (std::string(t.kind) == "fx_tremolo") {
            // The speed-up and speed-down times work in the digital mode only.
            this->setBool(fx_tremoloIds::kTubeSwitch, false);
            this->reflect();
        }
        std::vector<int32_t> all = this->ids(t.knobs, {});
        all.insert(all.end(), t.others.begin(), t.others.end());
        // Each knob from the middle of its range, so a drag either way moves it.
        for (const KnobRow& row : t.knobs) {
            qvxControl* c = this->knob(row.xrcId);
            ASSERT_NE(c, nullptr) << row.xrcId;
            this->setFloat(row.id, c->positionToValue(0.5f));
        }
        this->reflect();
        this->knobTable(t.knobs, all);
        // With Ctrl held a knob sends the whole number below its value.
        const qvxControl* first = this->knob(t.knobs.front().xrcId);
        const float value = first->positionToValue(0.37f);
        held() = true;
        this->moveTo(t.knobs.front().xrcId, value);
        held() = false;
        EXPECT_FLOAT_EQ(this->getFloat(t.knobs.front().id), std::max(std::ceil(first->fMin), std::floor(value)));
    }
}

TYPED_TEST(DynamicsPanelsTest, KnobsFollowProgramsHostAutomationAndMappedControllers)
{
    const std::pair<const char*, int32_t> knobs[] = {
        {"IDS_RELEASE", compressor2Ids::kRelease}, {"IDS_SATURATION", compressor_tubeIds::kSaturation},
        {"IDS_ATTACK_MS", limiterIds::kAttack},
        {"IDS_MAX_FREQ", wahIds::kMaxFrequency},
        {"IDS_DEPTH", fx_tremoloIds::kTremoloDepth},
        {"IDS_DELAY", vibratoIds::kDelay},
        {"IDS_MIX2", flangerIds::kMix2},
        {"IDS_COLORING_AMOUNT", fx_03Ids::kFilterAmount},
        {"IDS_MODULATION", fx_auto_swellIds::kFilterColoring},
        {"IDS_DB_ORIGINAL", fx_octapusIds::kDryLevel}};
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        SCOPED_TRACE(kKinds[k]);
        this->openAlone(kKinds[k]);
        // The octave effect's dry level has no stock record, so no host
        // offers it of its own accord.
        this->followsTheModule(knobs[k].first, knobs[k].second, same,
                               std::string(kKinds[k]) != "fx_octapus");
    }
}

TYPED_TEST(DynamicsPanelsTest, TheBassCutIsASwitchAndItsReflectWritesNothingBack)
{
    this->openAlone("compressor_tube");
    this->clicksButton("IDS_BASSCUT", compressor_tubeIds::kBassCut, false, true);
    for (bool on : {true, false}) {
        this->setBool(compressor_tubeIds::kBassCut, on);
        this->clearNotified();
        this->reflect();
        EXPECT_EQ(this->button("IDS_BASSCUT")->isPressed(), on);
        EXPECT_EQ(this->getBool(compressor_tubeIds::kBassCut), on);
        EXPECT_EQ(this->notified(), 0u);
    }
}

TYPED_TEST(DynamicsPanelsTest, WahModesKeepTheirPositionsUntoldAndFilterTypesAreTold)
{
    this->openAlone("wah");
    const char* modes[] = {"IDS_TYPE_BPM", "IDS_TYPE_MIDI", "IDS_TYPE_SMART", "IDS_TYPE_AUTO"};
    const float positions[] = {1.5f, 3.0f, 6.5f, 8.0f};
    for (int32_t m = 0; m < 4; ++m) {
        this->setInt(wahIds::kMode, m);
        this->setFloat(wahIds::kWahAmount, positions[m]);
    }
    this->setInt(wahIds::kMode, 0);
    this->reflect();
    // Each mode, chosen twice: the mode set without a notice, the position
    // knob at what the module keeps for it, the group showing it alone.
    for (int32_t m : {2, 2, 1, 3, 0, 3}) {
        SCOPED_TRACE(m);
        this->clearNotified();
        this->click(this->button(modes[m]));
        EXPECT_EQ(this->getInt(wahIds::kMode), m);
        EXPECT_EQ(this->notified(), 0u);
        EXPECT_FLOAT_EQ(this->knob("IDS_AMOUNT")->fValue, positions[m]);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(this->button(modes[k])->isPressed(), k == m) << modes[k];
    }
    const char* filters[] = {"IDS_LP", "IDS_BP", "IDS_HP"};
    for (int32_t t : {1, 2, 2, 0}) {
        SCOPED_TRACE(t);
        this->clearNotified();
        this->click(this->button(filters[t]));
        EXPECT_EQ(this->getInt(wahIds::kFilterType), t);
        EXPECT_EQ(this->notified(), 1u);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(this->button(filters[k])->isPressed(), k == t) << filters[k];
    }
    // Values no button stands for release the whole group.
    this->setInt(wahIds::kFilterType, 3);
    this->setInt(wahIds::kMode, 7);
    this->reflect();
    for (const char* id : {"IDS_LP", "IDS_BP", "IDS_HP", "IDS_TYPE_BPM", "IDS_TYPE_MIDI", "IDS_TYPE_SMART",
                           "IDS_TYPE_AUTO"})
        EXPECT_FALSE(this->button(id)->isPressed()) << id;
}

TYPED_TEST(DynamicsPanelsTest, TremoloSpeedTimesAreUsableOnlyInTheDigitalModeOfAnActiveModule)
{
    this->openAlone("fx_tremolo");
    auto usable = [this] {
        const bool up = this->knob("IDS_UP")->IsEnabled(), down = this->knob("IDS_DOWN")->IsEnabled();
        EXPECT_EQ(up, down);
        return up;
    };
    // The stored mode is tube.
    EXPECT_TRUE(this->getBool(fx_tremoloIds::kTubeSwitch));
    EXPECT_FALSE(usable());
    this->clearNotified();
    this->click(this->button("IDS_DIGITAL"));
    EXPECT_FALSE(this->getBool(fx_tremoloIds::kTubeSwitch));
    EXPECT_TRUE(usable());
    EXPECT_TRUE(this->button("IDS_DIGITAL")->isPressed());
    EXPECT_FALSE(this->button("IDS_TUBE")->isPressed());
    this->click(this->button("IDS_TUBE"));
    EXPECT_TRUE(this->getBool(fx_tremoloIds::kTubeSwitch));
    EXPECT_FALSE(usable());
    EXPECT_EQ(this->notified(), 0u);

    // Bypassed in the digital mode: greyed; back on: usable again. Bypassed
    // and back on in the tube mode: greyed throughout.
    this->click(this->button("IDS_DIGITAL"));
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    EXPECT_FALSE(usable());
    // A click on digital while bypassed asks the module, which is not active.
    this->buttonEvent(this->button("IDS_DIGITAL"));
    EXPECT_FALSE(usable());
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    this->panel->OnEnableDisable();
    EXPECT_TRUE(usable());
    this->click(this->button("IDS_TUBE"));
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    this->panel->OnEnableDisable();
    EXPECT_FALSE(usable());
    EXPECT_TRUE(this->knob("IDS_SPEED")->IsEnabled());
}

TYPED_TEST(DynamicsPanelsTest, VibratoModesAreUntoldAndPhaserShapesAreToldEachClick)
{
    struct Pair {
        const char* kind;
        int32_t id;        // the switch the pair sets
        const char* yes;   // the button for true
        const char* no;
        bool notify;
    };
    for (const Pair& p : {Pair{"vibrato", vibratoIds::kTubeSwitch, "IDS_TUBE", "IDS_DIGITAL", false},
                          Pair{"fx_03", fx_03Ids::kSine, "IDS_SINE", "IDS_RAMP", true}}) {
        SCOPED_TRACE(p.kind);
        this->openAlone(p.kind);
        EXPECT_TRUE(this->button(p.yes)->isPressed());
        EXPECT_FALSE(this->button(p.no)->isPressed());
        // The chosen one clicked again tells the host the same value again.
        for (bool value : {false, false, true, true}) {
            this->clearNotified();
            this->click(this->button(value ? p.yes : p.no));
            EXPECT_EQ(this->getBool(p.id), value);
            EXPECT_EQ(this->button(p.yes)->isPressed(), value);
            EXPECT_EQ(this->button(p.no)->isPressed(), !value);
            EXPECT_EQ(this->notified(), p.notify ? 1u : 0u);
        }
        // The vibrato reflects after the base has enabled its controls, so
        // the pair shows a mode changed meanwhile.
        this->setBool(p.id, false);
        this->panel->OnEnableDisable();
        EXPECT_EQ(this->button(p.no)->isPressed(), !p.notify);
        EXPECT_TRUE(this->button(p.no)->IsEnabled());
    }
}

TYPED_TEST(DynamicsPanelsTest, TheMeterShowsTheReadingOverItsDivisorWhileTheModuleIsActive)
{
    using Tube = Answering<compressor_tube<typename TestFixture::T, TestFixture::Q>>;
    using Comp = Answering<compressor2<typename TestFixture::T, TestFixture::Q>>;
    using Lim = Answering<limiter<typename TestFixture::T, TestFixture::Q>>;
    this->start();
    Tube tube(this->engine.get());
    Comp comp(this->engine.get());
    Lim lim(this->engine.get());
    for (Xi_miscCoreAccess* m : {static_cast<Xi_miscCoreAccess*>(&tube), static_cast<Xi_miscCoreAccess*>(&comp),
                                 static_cast<Xi_miscCoreAccess*>(&lim)}) {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        m->prepare();
    }
    const float huge = -3.4028235e38f, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    struct Case {
        float answer;
        float shown;
    };
    auto run = [this](qvxGainMeterPanel* panel, auto& module, std::initializer_list<Case> cases) {
        ASSERT_NE(panel->meter(), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << panel->divisor() << " answering " << c.answer);
            module.answer = c.answer;
            EXPECT_FLOAT_EQ(this->nextTick(panel, module.reads), c.shown);
            // A tick arms the timer again, once, for 100 ms.
            EXPECT_TRUE(panel->meterTimer()->IsOneShot());
            EXPECT_EQ(panel->meterTimer()->GetInterval(), qvxGainMeterPanel::kTickMs);
        }
        // Disabled, then not prepared: 0 whatever the module says.
        module.answer = 0.5f * panel->divisor();
        module.setEnabled(false);
        EXPECT_FLOAT_EQ(this->nextTick(panel, module.reads), 0.0f);
        module.setEnabled(true);
        EXPECT_FLOAT_EQ(this->nextTick(panel, module.reads), 0.5f);
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            module.unprepare();
        }
        EXPECT_FLOAT_EQ(this->nextTick(panel, module.reads), 0.0f);
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            module.prepare();
        }
    };
    auto* tubePanel = this->template panelOn<compressor_tube_gui>(tube);
    run(tubePanel, tube, {{12.0f, 0.25f}, {48.0f, 1.0f}, {0.0f, 0.0f}, {96.0f, 1.0f}, {1e-9f, 0.0f}});
    delete tubePanel;
    auto* compPanel = this->template panelOn<compressor2_gui>(comp);
    // What is no number reaches the meter's setter, which shows 0.5 for it.
    run(compPanel, comp, {{12.0f, 0.5f}, {24.0f, 1.0f}, {36.0f, 1.0f}, {-6.0f, 0.0f}, {nan, 0.5f}, {inf, 0.5f},
                          {huge, 0.0f}});
    delete compPanel;
    auto* limPanel = this->template panelOn<limiter_gui>(lim);
    run(limPanel, lim, {{-6.0f, 0.25f}, {0.0f, 0.0f}, {-24.0f, 1.0f}, {huge, 1.0f}, {3.0f, 0.0f}, {nan, 0.5f},
                        {-inf, 0.5f}});
    // Destroyed, the panel reads nothing more.
    delete limPanel;
    const int reads = lim.reads.load();
    qvxGuiPump::dispatchFor(400);
    EXPECT_EQ(lim.reads.load(), reads);
}

TYPED_TEST(DynamicsPanelsTest, ATickBeforeTheControlsExistReadsNothingAndArmsAgain)
{
    using Comp = Answering<compressor2<typename TestFixture::T, TestFixture::Q>>;
    this->start();
    Comp comp(this->engine.get());
    comp.answer = 12.0f;
    CvxLoadPanelSkins();
    {
        auto* panel = new compressor2_gui(this->holder, &comp, this->engine.get(), wxPoint(0, 0));
        EXPECT_TRUE(panel->meterTimer()->IsRunning());
        EXPECT_TRUE(panel->meterTimer()->IsOneShot());
        EXPECT_EQ(panel->meterTimer()->GetInterval(), qvxGainMeterPanel::kFirstTickMs);
        // Ticks come and go; the module is never asked.
        qvxGuiPump::dispatchFor(400);
        EXPECT_EQ(comp.reads.load(), 0);
        EXPECT_TRUE(panel->meterTimer()->IsRunning());
        EXPECT_EQ(panel->meterTimer()->GetInterval(), qvxGainMeterPanel::kTickMs);
        // Once the slot is set up the meter is read.
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            comp.prepare();
        }
        panel->setUpPanel();
        panel->Show();
        EXPECT_FLOAT_EQ(this->nextTick(panel, comp.reads), 0.5f);
        delete panel;
    }
    // A face without the meter: the knobs still work, the timer only re-arms.
    this->startLog();
    std::string skin = this->sourceSkin("panels_dynamics.xrc");
    const std::string key = "name=\"IDS_PROGRESS_COMPRESSION\"";
    const size_t meter = skin.find(key);
    ASSERT_NE(meter, std::string::npos);
    skin.replace(meter, key.size(), "name=\"IDS_NOT_THE_METER\"");
    this->replaceSkinFile("panels_dynamics.xrc", skin);
    Comp bare(this->engine.get());
    CvxForgetPanelSkins();
    auto* panel = this->template panelOn<compressor2_gui>(bare);
    EXPECT_EQ(panel->meter(), nullptr);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "no control IDS_PROGRESS_COMPRESSION"), 1u);
    qvxGuiPump::dispatchFor(300);
    EXPECT_EQ(bare.reads.load(), 0);
    delete panel;
}

namespace {

// The host's audio: blocks of a 1 kHz sine at 0.5 fed from a thread of its
// own at the stream's pace, the output's RMS over the latest 100 ms kept for
// the test, and what the thread allocated once it had run for a while.
template <class Engine>
class StreamPacedSine {
public:
    explicit StreamPacedSine(Engine& engine) : m_engine(engine), m_thread([this] { run(); }) {}
    ~StreamPacedSine()
    {
        m_stop = true;
        m_thread.join();
    }
    // The output's RMS over the latest 100 ms played.
    float rms() const { return m_rms.load(); }
    double played() const { return double(m_frames.load()) / kRate; }
    long allocationsSinceWarm() const { return m_allocations.load(); }
    void waitFor(double seconds) const
    {
        const double until = played() + seconds;
        qvxGuiPump::pumpUntil([&] { return played() >= until; }, int(seconds * 1000.0) + 20000);
    }

    static constexpr double kRate = 44100.0;
    static constexpr int kBlock = 256;

private:
    void run()
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* io[2] = {l.data(), r.data()};
        const auto start = std::chrono::steady_clock::now();
        int64_t done = 0;
        double sum = 0.0;
        int64_t summed = 0;
        long warm = -1;
        while (!m_stop) {
            for (int i = 0; i < kBlock; ++i)
                l[size_t(i)] = r[size_t(i)] = float(0.5 * std::sin(6.283185307179586 * 1000.0 * double(done + i) / kRate));
            m_engine.processHostBlock(io, io, kBlock);
            for (int i = 0; i < kBlock; ++i)
                sum += double(l[size_t(i)]) * l[size_t(i)];
            summed += kBlock;
            if (summed >= int64_t(kRate / 10)) {
                m_rms = float(std::sqrt(sum / double(summed)));
                sum = 0.0;
                summed = 0;
            }
            done += kBlock;
            m_frames = done;
            // Half a second in, the engine's buffers have their size.
            if (warm < 0 && done >= int64_t(kRate / 2))
                warm = t_allocations;
            if (warm >= 0)
                m_allocations = t_allocations - warm;
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(double(done) * 1e6 / kRate)));
        }
    }

    Engine& m_engine;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_frames{0};
    std::atomic<float> m_rms{0.0f};
    std::atomic<long> m_allocations{0};
    std::thread m_thread;
};

}  // namespace

TYPED_TEST(DynamicsPanelsTest, UnderAudioTheMeterShowsTheGainMeasuredAtTheOutput)
{
    struct Case {
        const char* kind;
        // The reading the module should give for a gain ratio measured at the output.
        float (*reading)(double ratio);
    };
    const Case cases[] = {
        // compression 2: the reading is the excess over the threshold, twice
        // the reduction in dB (20 log10).
        {"compressor2", [](double ratio) { return float(-2.0 * 20.0 * std::log10(ratio)); }},
        // the limiter reports its gain in the system's own dB (8.656 ln).
        {"limiter", [](double ratio) { return float(8.656 * std::log(ratio)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        this->openAlone(c.kind);
        auto* panel = dynamic_cast<qvxGainMeterPanel*>(this->panel);
        ASSERT_NE(panel, nullptr);
        if (std::string(c.kind) == "compressor2") {
            this->setFloat(compressor2Ids::kCompression, 2.0f);
            this->setFloat(compressor2Ids::kThreshold, -24.0f);
        }
        StreamPacedSine<typename TestFixture::Engine> audio(*this->engine);
        // Bypassed: the output is the reference and the meter rests at 0.
        this->setBool(QVX_PARAM_MODULE_ENABLE, false);
        audio.waitFor(1.0);
        const double reference = audio.rms();
        ASSERT_NEAR(reference, 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return panel->meter()->getValue() == 0.0f; }, 20000));
        // On: the gain settles, the meter follows within half a dB.
        this->setBool(QVX_PARAM_MODULE_ENABLE, true);
        audio.waitFor(1.5);
        const double ratio = audio.rms() / reference;
        const float want = c.reading(ratio) / panel->divisor();
        ASSERT_GT(want, 0.1f);
        ASSERT_LT(want, 0.9f);
        qvxGuiPump::dispatchFor(250);
        const float shown = panel->meter()->getValue();
        EXPECT_NEAR(shown, want, 0.5f / std::fabs(panel->divisor())) << "gain ratio " << ratio;
        std::printf("%s: gain at the output %.3f dB (20 log10), reading %.3f, meter %.4f for %.4f\n", c.kind,
                    20.0 * std::log10(ratio), double(c.reading(ratio)), double(shown), double(want));
        // Its picture is the meter's two images cut there.
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return !panel->meter()->m_dirty; }, 20000));
        EXPECT_LE(meterPictureDifference(panel->meter(), want), 3);
        // The audio thread allocated nothing while the meter polled.
        EXPECT_EQ(audio.allocationsSinceWarm(), 0);
        // Off again: 0 at the next tick.
        this->setBool(QVX_PARAM_MODULE_ENABLE, false);
        EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return panel->meter()->getValue() == 0.0f; }, 20000));
        this->setBool(QVX_PARAM_MODULE_ENABLE, true);
        // Deleted while its panel ticks and the audio runs: the slot goes
        // with it and nothing reads the module any more.
        audio.waitFor(0.3);
        this->engine->deleteModule(this->module);
        this->panel = nullptr;
        this->module = nullptr;
        EXPECT_TRUE(this->sink->live.empty());
        audio.waitFor(0.5);
        EXPECT_EQ(audio.allocationsSinceWarm(), 0);
    }
}

TYPED_TEST(DynamicsPanelsTest, WithoutItsFaceAMeterPanelIsAnEmptySlotWhoseTimerOnlyRearms)
{
    this->startLog();
    this->removeSkinFile("limiter_background.jpg");
    qvxModulePanel* slot = this->openAlone("limiter");
    ASSERT_NE(slot, nullptr);
    auto* panel = dynamic_cast<qvxGainMeterPanel*>(slot);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->hasFace());
    EXPECT_EQ(panel->meter(), nullptr);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "Bitmap not ok"), 1u);
    // Ticks, reflects and the enable step find nothing to show.
    qvxGuiPump::dispatchFor(300);
    this->reflect();
    panel->OnEnableDisable();
    EXPECT_TRUE(panel->meterTimer()->IsRunning());
}

TYPED_TEST(DynamicsPanelsTest, APanelWhoseModuleLeftTheChainReadsItNoMore)
{
    // The rack tells a slot its module has gone and destroys the slot later,
    // on the GUI thread; meanwhile the module may be deleted and the timer
    // tick.
    using Comp = Answering<compressor2<typename TestFixture::T, TestFixture::Q>>;
    this->start();
    auto* comp = new Comp(this->engine.get());
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        comp->prepare();
    }
    comp->answer = 12.0f;
    auto* panel = this->template panelOn<compressor2_gui>(*comp);
    EXPECT_FLOAT_EQ(this->nextTick(panel, comp->reads), 0.5f);
    panel->moduleGone();
    delete comp;
    EXPECT_TRUE(qvxGuiPump::pumpUntil([panel] { return panel->meter()->getValue() == 0.0f; }, 20000));
    qvxGuiPump::dispatchFor(250);
    panel->reflectPresetOnGUI(true);
    delete panel;
}
