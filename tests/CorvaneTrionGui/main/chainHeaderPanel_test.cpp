// The chain header on a real product engine, in a window of its own (no
// rack): its face and controls from the product skin, the level knobs and
// the engine's levels, meters that follow audio driven from another thread,
// the limiter's lamp and converter meter, the normalize countdown, the CPU
// read-out, the bank and program lists and their operations (a bank renamed
// with no program chosen keeps every program byte, a program is deleted only
// after a Yes), help, about, options, and a skin that lacks the panel or
// its images.
#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneTrionGui/main/qvxRunsStandalone.h"

#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxDropDownEditable.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "widgets/controls/qvxKnob.h"
#include "base/message/qvxLog.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"
#include "widgets/controls/qvxSimpleProgress.h"
#include "storage/programs/qvxPresetManager.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/engine/core/bankTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

const std::string kSkinFile = std::string(QVX_SOURCE_DIR) + "/data/skins/CorvaneTrion.xrc";
const std::string kSkinImages = std::string(QVX_TEST_INSTALL_DIR) + "/skins";

// What the toolkit would have shown in its error box.
class ToolkitErrors : public wxLog {
public:
    std::vector<std::string> texts;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Warning)
            texts.push_back(message.utf8_string());
    }
};

// Message boxes answered without a user: the answer given, every text kept.
struct Answers {
    static int32_t& answer()
    {
        static int32_t a = 0;
        return a;
    }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }
    static int32_t present(int32_t flags, const char* text, const char*, bool, wxWindow*)
    {
        texts().push_back(text ? text : "");
        return answer() ? answer() : qvxMessageDefaultAnswer(flags);
    }
};

// Types text into the drop-down's edit dialog once it shows, as a user
// would, and confirms it.
void typeIntoTheEdit(const wxString& text, int tries = 2000)
{
    wxTheApp->CallAfter([text, tries] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* edit = dynamic_cast<qvxDropDownEditable*>(w); edit && edit->IsModal()) {
                edit->m_pTextCtrl->SetValue(text);
                edit->assimilate();
                edit->EndModal(1);
                return;
            }
        if (tries > 0) {
            wxMilliSleep(5);
            typeIntoTheEdit(text, tries - 1);
        }
    });
}

bool g_ctrl = false;
bool ctrlProbe()
{
    return g_ctrl;
}

std::vector<wxString>& launched()
{
    static std::vector<wxString> paths;
    return paths;
}
bool g_launchWorks = true;
bool recordLaunch(const wxString& path)
{
    launched().push_back(path);
    return g_launchWorks;
}

// The product engine, with what the header asks of it for the auto-level and
// the about box recorded.
template <typename T, int Q>
class HeaderEngine : public cvxTest::ProductEngine<T, Q> {
public:
    using cvxTest::ProductEngine<T, Q>::ProductEngine;
    void setInputAutoLevel(bool on) override
    {
        inputAutoLevel = on;
        cvxTest::ProductEngine<T, Q>::setInputAutoLevel(on);
    }
    void setOutputAutoLevel(bool on) override
    {
        outputAutoLevel = on;
        cvxTest::ProductEngine<T, Q>::setOutputAutoLevel(on);
    }
    void resetInputHeldPeak() override
    {
        ++inputResets;
        cvxTest::ProductEngine<T, Q>::resetInputHeldPeak();
    }
    void resetOutputHeldPeak() override
    {
        ++outputResets;
        cvxTest::ProductEngine<T, Q>::resetOutputHeldPeak();
    }
    void OnOpenAbout(qvxWindowHandle parent) override { aboutParents.push_back(qvxWindowOf(parent)); }
    // What the rack does with these hooks: the header's lists follow.
    void OnBankChanged() override
    {
        cvxTest::ProductEngine<T, Q>::OnBankChanged();
        if (listsOn)
            listsOn->refreshPresetList();
    }
    void OnProgramChanged() override
    {
        cvxTest::ProductEngine<T, Q>::OnProgramChanged();
        if (listsOn)
            listsOn->refreshPresetList();
    }
    chainHeaderPanel* listsOn = nullptr;

    bool inputAutoLevel = false;
    bool outputAutoLevel = false;
    int inputResets = 0;
    int outputResets = 0;
    std::vector<wxWindow*> aboutParents;
};

template <typename T, int Q>
struct HeaderType {
    using Engine = HeaderEngine<T, Q>;
};
using HeaderTypes = ::testing::Types<HeaderType<float, 0>, HeaderType<double, 1>>;

enum class Skin { whole, noPanel, onlyTheFace, allButTheFace, noImages };

// Runs the event loop until the condition holds; false after the deadline.
bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (!condition()) {
        if (wxGetLocalTimeMillis() > end)
            return false;
        qvxGuiTest::pump(10);
    }
    return true;
}

template <typename P>
class ChainHeaderTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;

    static void SetUpTestSuite()
    {
        // What the main panel registers before it loads the skin.
        wxXmlResource* resources = wxXmlResource::Get();
        static bool registered = false;
        if (!registered) {
            resources->AddHandler(new qvxKnobXmlHandler);
            resources->AddHandler(new qvxStaticTextXmlHandler);
            resources->AddHandler(new qvxPushButtonXmlHandler);
            resources->AddHandler(new qvxSimpleProgressXmlHandler);
            resources->AddHandler(new qvxDropDownXmlHandler);
            resources->AddHandler(new wxPanelXmlHandler2);
            registered = true;
        }
    }

    void SetUp() override
    {
        m_previousLog = wxLog::SetActiveTarget(&errors);
        Answers::texts().clear();
        Answers::answer() = 0;
        qvxMessageSetPresenter(&Answers::present);
        g_ctrl = false;
        qvxSetCtrlQuery(&ctrlProbe);
        launched().clear();
        g_launchWorks = true;
        chainHeaderPanel::setHelpLauncher(&recordLaunch);
        data = std::make_unique<cvxTest::DataFolder>("unit_height = 4\n");
        frame = new wxFrame(nullptr, wxID_ANY, "chain header", wxDefaultPosition, wxSize(800, 300));
        rack = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(750, 256));
        frame->Show();
    }
    void TearDown() override
    {
        // The header goes before its engine, as it does with the rack.
        frame->Destroy();
        wxTheApp->ProcessIdle();
        header = nullptr;
        engine.reset();
        if (manager)
            releasePresetManager(manager);
        wxXmlResource::Get()->Unload(kSkinFile);
        chainHeaderPanel::setHelpLauncher(nullptr);
        qvxSetCtrlQuery(nullptr);
        qvxMessageSetPresenter(nullptr);
        // A target the toolkit made on its own meanwhile (after a session log
        // closed) belongs to nobody else.
        wxLog* current = wxLog::SetActiveTarget(m_previousLog);
        if (current != &errors && current != m_previousLog)
            delete current;
    }

    // The engine, made after the banks are on disk: the bank manager reads
    // them when it is made. The tests of the lists and buttons lay their
    // banks from id 0 on, so their manager has no factory bank; the factory
    // bank's own test asks for the product's.
    Engine& makeEngine(int32_t factoryBanks = 0)
    {
        if (!manager)
            manager = createPresetManager(factoryBanks);
        engine = std::make_unique<Engine>(&host);
        return *engine;
    }
    void laySkin(Skin skin)
    {
        namespace fs = std::filesystem;
        const std::string skins = data->dir.file("skins");
        if (skin == Skin::whole || skin == Skin::noPanel) {
            fs::create_directory_symlink(kSkinImages, skins);
        } else {
            fs::create_directory(skins);
            if (skin == Skin::onlyTheFace)
                fs::copy_file(kSkinImages + "/chainHeader_background.jpg", skins + "/chainHeader_background.jpg");
            if (skin == Skin::allButTheFace)
                for (const auto& entry : fs::directory_iterator(kSkinImages))
                    if (entry.path().filename() != "chainHeader_background.jpg")
                        fs::create_symlink(entry.path(), skins + "/" + entry.path().filename().string());
        }
        if (skin != Skin::noPanel) {
            ASSERT_TRUE(wxXmlResource::Get()->Load(kSkinFile));
        }
    }
    chainHeaderPanel* openHeader(Skin skin = Skin::whole)
    {
        laySkin(skin);
        if (!engine)
            makeEngine();
        header = new chainHeaderPanel(rack, nullptr, engine.get(), wxPoint(0, 0));
        header->setUpPanel();
        return header;
    }
    // Turns a knob as the user would: a new value, then its event.
    void turn(qvxControl* knob, float value)
    {
        knob->setValue(value);
        knob->sendValueEvent();
    }
    void choose(qvxDropDown* list, int data)
    {
        ASSERT_TRUE(list->selectByData(data));
        wxCommandEvent event(wxEVT_COMMAND_COMBOBOX_SELECTED, list->GetId());
        header->GetEventHandler()->ProcessEvent(event);
    }
    void click(const char* id)
    {
        wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, wxXmlResource::GetXRCID(id));
        header->GetEventHandler()->ProcessEvent(event);
    }
    void tick() { header->meterTick(); }
    static std::vector<std::pair<std::string, int>> items(const qvxDropDown* list)
    {
        std::vector<std::pair<std::string, int>> out;
        for (const qvxDropDownItem& i : list->m_items)
            out.emplace_back(i.m_text.utf8_string(), i.m_data);
        return out;
    }
    std::string bankFile(int id) const { return data->dir.file("banks/" + std::to_string(id) + ".bank"); }

    // Bank 0 "Rhythm" holds "Clean" (0) and "Crunch" (1), bank 1 "Solo"
    // holds "Lead" (0); bank 0 and "Crunch" are current.
    void twoBanks()
    {
        Engine& e = makeEngine();
        ASSERT_EQ(e.newBank(), 0);
        e.setParameterFloat(chainHeaderPanel::kInputLevel, -1.0f);
        ASSERT_EQ(e.saveProgram("Rhythm", 0, "Clean", -1), 0);
        e.setParameterFloat(chainHeaderPanel::kInputLevel, -2.0f);
        ASSERT_EQ(e.saveProgram("", 0, "Crunch", -1), 1);
        ASSERT_EQ(e.newBank(), 1);
        ASSERT_EQ(e.saveProgram("Solo", 1, "Lead", -1), 0);
        ASSERT_TRUE(e.selectBank(0));
        ASSERT_TRUE(e.loadProgram(1));
    }

    ToolkitErrors errors;
    wxLog* m_previousLog = nullptr;
    qvxEngineTest::TestWrapper host;
    std::unique_ptr<cvxTest::DataFolder> data;
    std::unique_ptr<Engine> engine;
    qvxPresetManager* manager = nullptr;   // held from before the engine, so it decides the factory banks
    wxFrame* frame = nullptr;
    wxPanel* rack = nullptr;
    chainHeaderPanel* header = nullptr;
};
TYPED_TEST_SUITE(ChainHeaderTest, HeaderTypes);

template <typename P>
using FloatHeaderTest = ChainHeaderTest<P>;
using FloatOnly = ::testing::Types<HeaderType<float, 0>>;
TYPED_TEST_SUITE(FloatHeaderTest, FloatOnly);

}  // namespace

// ---------------------------------------------------------------- face, knobs and levels

TYPED_TEST(ChainHeaderTest, BuiltFromTheSkinWithEveryControlAndTheEngineOptionsButton)
{
    chainHeaderPanel* h = this->openHeader();
    ASSERT_NE(h->GetHandle(), nullptr);
    EXPECT_EQ(h->GetParent(), this->rack);
    EXPECT_EQ(h->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(h->GetSize(), wxSize(750, 128));   // its face: two rack units
    EXPECT_EQ(h->getButtonFlags(), 0);
    for (const void* control : {static_cast<const void*>(h->m_pInputLevel), static_cast<const void*>(h->m_pOutputLevel),
                                static_cast<const void*>(h->m_pNormalizeInput),
                                static_cast<const void*>(h->m_pNormalizeOutput),
                                static_cast<const void*>(h->m_pProgramList), static_cast<const void*>(h->m_pBankList),
                                static_cast<const void*>(h->m_pInputMeter), static_cast<const void*>(h->m_pOutputMeter),
                                static_cast<const void*>(h->m_pLimitLamp), static_cast<const void*>(h->m_pDacMeter),
                                static_cast<const void*>(h->m_pCpuLoad)})
        EXPECT_NE(control, nullptr);
    for (const char* id : {"IDS_SAVE_PROGRAM", "IDS_NEW_PROGRAM", "IDS_EXPORT_PROGRAM", "IDS_IMPORT_PROGRAM",
                           "IDS_DELETE_PROGRAM", "IDS_HELP_FILE", "IDS_ABOUT", "IDS_OPTIONS", "IDS_SAVE_BANK",
                           "IDS_DELETE_BANK", "IDS_NEW_BANK", "IDS_EXPORT_BANK", "IDS_IMPORT_BANK", "IDS_CLEAR_PRESET"})
        EXPECT_NE(dynamic_cast<qvxPushButton*>(h->FindWindow(wxXmlResource::GetXRCID(id))), nullptr) << id;
    EXPECT_TRUE(h->m_pNormalizeInput->m_sticky);
    EXPECT_TRUE(h->m_pNormalizeOutput->m_sticky);

    auto* options = dynamic_cast<qvxPushButton*>(h->FindWindow(XRCID("IDS_OPTIONS")));
    ASSERT_NE(options, nullptr);
    if (this->engine->isOversampling()) {
        EXPECT_EQ(options->Type, 96);
        EXPECT_EQ(options->m_toolTipFormat, "Program options.\n\nCurrent processing engine: Mix down quality\n"
                                            "(CPU usage may be too great for Live usage.)");
    } else {
        EXPECT_EQ(options->Type, 88);
        EXPECT_EQ(options->m_toolTipFormat, "Program options.\n\nCurrent processing engine: Real-time");
    }
    EXPECT_TRUE(options->m_bitmapsReady);
    EXPECT_EQ(options->m_pBitmapOff->getWidth(), 40);

    ASSERT_NE(h->m_pMeterTimer, nullptr);
    EXPECT_TRUE(h->m_pMeterTimer->IsRunning());
    EXPECT_EQ(h->m_pMeterTimer->GetInterval(), 100);
    EXPECT_EQ(h->m_pMeterTimer->GetId(), 101);
    EXPECT_EQ(h->m_iNormalizeInputCountdown, -1);
    EXPECT_EQ(h->m_iNormalizeOutputCountdown, -1);

    // Shown and painted, every control composes its face from the header's.
    qvxGuiTest::pump(200);
    for (qvxControl* c : {h->m_pInputLevel, h->m_pOutputMeter, static_cast<qvxControl*>(h->m_pBankList)}) {
        ASSERT_TRUE(c->composed());
        EXPECT_TRUE(c->composed()->isUsable());
    }
    EXPECT_TRUE(this->errors.texts.empty()) << this->errors.texts.front();
    EXPECT_TRUE(Answers::texts().empty());
}

TYPED_TEST(ChainHeaderTest, KnobsSetTheEngineLevelsAndFollowThemBack)
{
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    float level = 99.0f;

    this->turn(h->m_pInputLevel, 5.5f);
    ASSERT_TRUE(e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level));
    EXPECT_FLOAT_EQ(level, 5.5f);
    EXPECT_EQ(h->m_lastParameter, QVX_PARAM_INPUT_LEVEL);
    this->turn(h->m_pOutputLevel, -7.25f);
    ASSERT_TRUE(e.getParameterFloat(QVX_PARAM_OUTPUT_LEVEL, &level));
    EXPECT_FLOAT_EQ(level, -7.25f);
    EXPECT_EQ(h->m_lastParameter, QVX_PARAM_OUTPUT_LEVEL);
    EXPECT_TRUE(this->host.automated.empty());   // no automation for the engine's own levels

    // Integer mode (Ctrl held): whole numbers, pulled inside the range.
    g_ctrl = true;
    struct Case {
        float knob, set;
    };
    for (const Case& c : {Case{3.7f, 3.0f}, Case{-3.2f, -4.0f}, Case{40.0f, 32.0f}, Case{-40.0f, -32.0f}}) {
        this->turn(h->m_pInputLevel, c.knob);
        ASSERT_TRUE(e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level));
        EXPECT_EQ(level, c.set) << c.knob;
    }
    g_ctrl = false;

    // The engine changes its levels (a program, the auto-level): the header
    // is told from any thread and the knobs follow.
    e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, -12.5f);
    e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, 4.0f);
    std::thread([h] { h->reflectPresetOnGUI(false); }).join();
    EXPECT_TRUE(pumpUntil([h] { return h->m_pInputLevel->getValue() == -12.5f; }));
    EXPECT_EQ(h->m_pOutputLevel->getValue(), 4.0f);
}

// The direction the knob's amber pointer shows on its composed face, in
// degrees counter-clockwise from 3 o'clock; NaN when no pointer shows.
static double pointerDegrees(qvxControl& knob)
{
    knob.Refresh();
    knob.Update();
    qvxGuiTest::pump(50);
    const std::shared_ptr<qvxBitmap> face = knob.composed();
    if (!face || !face->isUsable())
        return std::nan("");
    const double cx = face->getWidth() / 2.0, cy = face->getHeight() / 2.0;
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (int y = 0; y < face->getHeight(); ++y)
        for (int x = 0; x < face->getWidth(); ++x) {
            const uint8_t* p = face->pixel(x, y);
            if (std::abs(int(p[0]) - int(p[2])) > 90 && std::max(p[0], p[2]) > 150) {   // amber, whatever the order
                sx += x + 0.5 - cx;
                sy += cy - (y + 0.5);
                ++n;
            }
        }
    return n < 4 ? std::nan("") : std::atan2(sy, sx) * 180.0 / M_PI;
}

TYPED_TEST(FloatHeaderTest, LevelKnobsPointAlongTheirPrintedScale)
{
    chainHeaderPanel* h = this->openHeader();
    qvxGuiTest::pump(200);
    // The scale runs from 7:30 (-32 dB) over 12 o'clock (0 dB) to 4:30 (+32 dB).
    struct Case {
        float db;
        double degrees;
    };
    for (qvxControl* knob : {h->m_pInputLevel, h->m_pOutputLevel})
        for (const Case& c : {Case{-32.0f, -135.0}, Case{0.0f, 90.0}, Case{32.0f, -45.0}}) {
            SCOPED_TRACE(c.db);
            knob->setValue(c.db);
            const double shown = pointerDegrees(*knob);
            ASSERT_FALSE(std::isnan(shown));
            const double off = std::remainder(shown - c.degrees, 360.0);
            EXPECT_LT(std::abs(off), 12.0) << "points at " << shown << " degrees";
        }
}

// ---------------------------------------------------------------- meters

TYPED_TEST(ChainHeaderTest, MetersFollowAudioFromAnotherThread)
{
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    e.setLimiter(true);
    // -6 dB in, +3 dB out: the three meters read three different levels.
    this->turn(h->m_pInputLevel, -6.0f);
    this->turn(h->m_pOutputLevel, 3.0f);
    for (qvxControl* meter : {h->m_pDacMeter, h->m_pInputMeter, h->m_pOutputMeter})
        EXPECT_EQ(meter->getValue(), meter->fMin);

    // Half a second of a -12 dBFS sine, in host blocks from an audio thread.
    const double rate = e.getSampleRate();
    ASSERT_GT(rate, 0.0);
    auto play = [&e, rate](double amplitude, double seconds) {
        std::thread audio([&e, rate, amplitude, seconds] {
            const int32_t n = 256;
            std::vector<float> l(n), r(n);
            float* io[2] = {l.data(), r.data()};
            const int64_t total = int64_t(seconds * rate);
            for (int64_t done = 0; done < total; done += n) {
                for (int32_t i = 0; i < n; ++i)
                    l[size_t(i)] = r[size_t(i)] = float(amplitude * std::sin(6.283185307 * 997.0 * double(done + i) / rate));
                e.processHostBlock(io, io, n);
            }
        });
        audio.join();
    };
    const double minus12 = std::pow(10.0, -12.0 / 20.0);
    play(minus12, 0.5);
    // The meters' own timer shows it, on the GUI thread ...
    EXPECT_TRUE(pumpUntil([h] {
        return h->m_pDacMeter->getValue() > h->m_pDacMeter->fMin && h->m_pInputMeter->getValue() > h->m_pInputMeter->fMin &&
               h->m_pOutputMeter->getValue() > h->m_pOutputMeter->fMin;
    }));
    // ... and after half a second each reads its level within 1 dB.
    this->tick();
    EXPECT_NEAR(h->m_pDacMeter->getValue(), -12.0, 1.0);
    EXPECT_NEAR(h->m_pInputMeter->getValue(), -18.0, 1.0);
    EXPECT_NEAR(h->m_pOutputMeter->getValue(), -15.0, 1.0);
    EXPECT_EQ(h->m_pLimitLamp->getValue(), 0.0f);   // 0.18 at the output: nothing to limit

    // A full-scale sine at -6 + 9 dB goes beyond 0.75: the limiter works, the lamp lights.
    this->turn(h->m_pOutputLevel, 9.0f);
    play(1.0, 0.5);
    this->tick();
    EXPECT_GT(h->m_pLimitLamp->getValue(), 0.5f);
    EXPECT_NEAR(h->m_pDacMeter->getValue(), 0.0, 1.0);

    // Silence arrives as -3.4e38 dB: the meters rest at their minimum.
    play(0.0, 3.0);
    this->tick();
    EXPECT_LT(h->m_pInputMeter->getValue(), -50.0f);
}

TYPED_TEST(ChainHeaderTest, LampAndConverterMeterShowOnlyWhileTheLimiterIsOn)
{
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    ASSERT_FALSE(e.getLimiter());
    EXPECT_FALSE(h->m_pLimitLamp->IsShown());
    EXPECT_FALSE(h->m_pDacMeter->IsShown());
    EXPECT_TRUE(h->m_pInputMeter->IsShown());

    // The host switches it at any time; the meter timer follows.
    e.setLimiter(true);
    EXPECT_TRUE(pumpUntil([h] { return h->m_pLimitLamp->IsShown() && h->m_pDacMeter->IsShown(); }));
    e.setLimiter(false);
    EXPECT_TRUE(pumpUntil([h] { return !h->m_pLimitLamp->IsShown() && !h->m_pDacMeter->IsShown(); }));
    EXPECT_TRUE(h->m_pOutputMeter->IsShown());
}

TYPED_TEST(ChainHeaderTest, NormalizeButtonsPopUpOnThe51stTickOrWhenTheKnobTurns)
{
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    h->m_pMeterTimer->Stop();   // the test gives the ticks

    h->m_pNormalizeInput->setPressed(true, true);
    ASSERT_TRUE(pumpUntil([&e] { return e.inputAutoLevel; }));
    EXPECT_EQ(e.inputResets, 1);
    EXPECT_EQ(h->m_iNormalizeInputCountdown, 50);
    for (int k = 0; k < 50; ++k)
        this->tick();
    qvxGuiTest::pump(30);
    EXPECT_TRUE(h->m_pNormalizeInput->isPressed());
    EXPECT_TRUE(e.inputAutoLevel);
    EXPECT_EQ(h->m_iNormalizeInputCountdown, 0);
    this->tick();   // the 51st
    EXPECT_FALSE(h->m_pNormalizeInput->isPressed());
    EXPECT_TRUE(pumpUntil([&e] { return !e.inputAutoLevel; }));
    EXPECT_EQ(h->m_iNormalizeInputCountdown, -1);
    this->tick();
    EXPECT_EQ(h->m_iNormalizeInputCountdown, -1);

    // Pressed again and released by the user before its time: idle at once.
    h->m_pNormalizeInput->setPressed(true, true);
    ASSERT_TRUE(pumpUntil([&e] { return e.inputAutoLevel; }));
    h->m_pNormalizeInput->setPressed(false, true);
    ASSERT_TRUE(pumpUntil([&e] { return !e.inputAutoLevel; }));
    EXPECT_EQ(h->m_iNormalizeInputCountdown, -1);

    // Turning the matching knob ends the auto-level at once; the other
    // button is not touched.
    h->m_pNormalizeOutput->setPressed(true, true);
    h->m_pNormalizeInput->setPressed(true, true);
    ASSERT_TRUE(pumpUntil([&e] { return e.outputAutoLevel && e.inputAutoLevel; }));
    EXPECT_EQ(e.outputResets, 1);
    EXPECT_EQ(h->m_iNormalizeOutputCountdown, 50);
    this->turn(h->m_pOutputLevel, 2.0f);
    EXPECT_FALSE(e.outputAutoLevel);
    EXPECT_FALSE(h->m_pNormalizeOutput->isPressed());
    qvxGuiTest::pump(30);
    EXPECT_EQ(h->m_iNormalizeOutputCountdown, -1);
    EXPECT_TRUE(h->m_pNormalizeInput->isPressed());
    EXPECT_TRUE(e.inputAutoLevel);
}

TYPED_TEST(ChainHeaderTest, InAHostTheCpuReadOutIsLeftOut)
{
    // Nothing feeds it there: it is left out rather than saying "--".
    chainHeaderPanel* h = this->openHeader();
    ASSERT_NE(h->m_pCpuLoad, nullptr);
    EXPECT_FALSE(h->m_pCpuLoad->IsShown());
}

TYPED_TEST(ChainHeaderTest, CpuReadOutShowsTheFigureFromAnyThread)
{
    qvxSetRunsStandalone(true);
    chainHeaderPanel* h = this->openHeader();
    qvxSetRunsStandalone(false);
    ASSERT_NE(h->m_pCpuLoad, nullptr);
    EXPECT_TRUE(h->m_pCpuLoad->IsShown());
    EXPECT_EQ(h->m_pCpuLoad->m_text, "CPU: --");
    struct Case {
        float percent;
        const char* text;
    };
    for (const Case& c : {Case{12.5f, "CPU: 12.5 %"}, Case{0.0f, "CPU: 0.0 %"}, Case{-1.0f, "CPU: --"},
                          Case{std::nanf(""), "CPU: --"}, Case{1e30f, "CPU: 999.9 %"}, Case{99.96f, "CPU: 100.0 %"}}) {
        h->showCpuLoad(c.percent);
        EXPECT_EQ(h->m_pCpuLoad->m_text, c.text) << c.percent;
    }
    std::thread([h] { h->showCpuLoad(33.3f); }).join();
    EXPECT_TRUE(pumpUntil([h] { return h->m_pCpuLoad->m_text == "CPU: 33.3 %"; }));
    // Painted, the read-out's picture differs from the bare face under it.
    h->showCpuLoad(87.5f);
    EXPECT_TRUE(pumpUntil([h] { return h->m_pCpuLoad->composed() && !h->m_pCpuLoad->m_dirty; }));
    const auto picture = h->m_pCpuLoad->composed();
    bool lettered = false;
    for (int y = 0; y < picture->getHeight() && !lettered; ++y)
        for (int x = 0; x < picture->getWidth() && !lettered; ++x)
            lettered = picture->pixel(x, y)[2] > 180;   // cream lettering on a dark face
    EXPECT_TRUE(lettered);
}

// ---------------------------------------------------------------- banks and programs

TYPED_TEST(FloatHeaderTest, ListsShowTheBankManagerAndSelectionsReachTheEngine)
{
    this->twoBanks();
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    using Items = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(this->items(h->m_pBankList), (Items{{"Rhythm", 0}, {"Solo", 1}}));
    EXPECT_EQ(this->items(h->m_pProgramList), (Items{{"Clean", 0}, {"Crunch", 1}}));
    EXPECT_EQ(h->m_pBankList->getSelectionData(), 0);
    EXPECT_EQ(h->m_pProgramList->getSelectionData(), 1);

    // Another bank: no program is current until one is chosen.
    this->choose(h->m_pBankList, 1);
    EXPECT_EQ(e.getCurrentBank(), 1);
    EXPECT_EQ(e.getCurrentProgramID(), -1);
    EXPECT_EQ(this->items(h->m_pProgramList), (Items{{"Lead", 0}}));
    EXPECT_EQ(h->m_pProgramList->m_selection, -1);
    this->choose(h->m_pProgramList, 0);
    EXPECT_EQ(e.programsLoaded.back(), 0);
    EXPECT_EQ(e.getCurrentProgramID(), 0);
    EXPECT_EQ(e.getProgramNameString(), "Lead");
    EXPECT_EQ(h->m_pProgramList->getSelectionData(), 0);

    // The engine changes bank and program itself and asks for a refresh
    // from another thread.
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(0));
    std::thread([h] { h->refreshPresetList(); }).join();
    EXPECT_TRUE(pumpUntil([h] { return h->m_pBankList->getSelectionData() == 0; }));
    EXPECT_EQ(this->items(h->m_pProgramList), (Items{{"Clean", 0}, {"Crunch", 1}}));
    EXPECT_EQ(h->m_pProgramList->getSelectionData(), 0);
    float level = 0.0f;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, -1.0f);   // "Clean" was stored at -1 dB
}

// The program arrows clicked as fast as the X server takes the clicks,
// while each click's program loads: every click is one program on.
TYPED_TEST(FloatHeaderTest, EveryQuickClickOnTheProgramArrowsMovesOneProgram)
{
    auto& e = this->makeEngine();
    ASSERT_EQ(e.newBank(), 0);
    for (int k = 0; k < 10; ++k) {
        e.setParameterFloat(chainHeaderPanel::kInputLevel, -float(k));
        ASSERT_EQ(e.saveProgram(k == 0 ? "Steps" : "", 0, "Program " + std::to_string(k), -1), k);
    }
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(0));
    chainHeaderPanel* h = this->openHeader();
    qvxDropDown* list = h->m_pProgramList;
    ASSERT_NE(list, nullptr);
    qvxGuiTest::pump(100);
    const wxSize size = list->GetSize();
    wxUIActionSimulator user;
    const auto clicks = [&](bool next, int count) {
        user.MouseMove(list->ClientToScreen(wxPoint(size.x - 8, next ? size.y * 3 / 4 : size.y / 4)));
        qvxGuiTest::pump(40);
        for (int k = 0; k < count; ++k)
            user.MouseClick();
    };
    clicks(true, 6);
    EXPECT_TRUE(pumpUntil([&] { return e.getCurrentProgramID() == 6; }, 5000)) << e.getCurrentProgramID();
    qvxGuiTest::pump(300);
    EXPECT_EQ(e.getCurrentProgramID(), 6);
    EXPECT_EQ(list->getSelectionData(), 6);
    clicks(false, 4);
    EXPECT_TRUE(pumpUntil([&] { return e.getCurrentProgramID() == 2; }, 5000)) << e.getCurrentProgramID();
    qvxGuiTest::pump(300);
    EXPECT_EQ(list->getSelectionData(), 2);
    float level = 0.0f;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, -2.0f);
}

TYPED_TEST(FloatHeaderTest, NewProgramIsNamedAtOnceAndSavingStoresTheRackUnderItsName)
{
    this->twoBanks();
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    qvxPresetManager& m = *e.getPresetManager();

    // "New program" stored, selected and opened for its name: the user types one.
    typeIntoTheEdit("Fuzz");
    this->click("IDS_NEW_PROGRAM");
    // The new name arrives as the list's edit and is saved.
    EXPECT_TRUE(pumpUntil([&m] { return m.getPresetName(0, 2) == "Fuzz"; }));
    EXPECT_EQ(e.getCurrentProgramID(), 2);
    EXPECT_EQ(h->m_pProgramList->getSelectionText(), "Fuzz");
    EXPECT_EQ(m.getPresetsInBank(0), 3);

    // Save with a program chosen: that program, under the list's name.
    this->choose(h->m_pProgramList, 0);   // loads "Clean" (-1 dB) ...
    this->turn(h->m_pInputLevel, 7.0f);   // ... and changes it
    this->click("IDS_SAVE_PROGRAM");
    std::vector<uint8_t> stored;
    ASSERT_TRUE(m.getPresetContent(0, 0, stored, nullptr));
    ASSERT_TRUE(e.loadProgram(1));
    ASSERT_TRUE(e.loadProgram(0));
    float level = 0.0f;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, 7.0f);
    EXPECT_EQ(m.getPresetName(0, 0), "Clean");
    EXPECT_EQ(m.getPresetsInBank(0), 3);
}

TYPED_TEST(FloatHeaderTest, RenamingABankWithNoProgramChosenChangesOnlyItsName)
{
    this->twoBanks();
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    // Bank 0 again, without a program; a rack that differs from every program.
    this->choose(h->m_pBankList, 1);
    this->choose(h->m_pBankList, 0);
    ASSERT_EQ(e.getCurrentProgramID(), -1);
    ASSERT_EQ(h->m_pProgramList->m_selection, -1);
    this->turn(h->m_pInputLevel, 9.0f);
    const std::string before = qvxTest::readFile(this->bankFile(0));
    ASSERT_GT(before.size(), 1032u + 2 * 520u);

    // The list's edit renames the selected bank item, then reports it.
    h->m_pBankList->m_items[size_t(h->m_pBankList->m_selection)].m_text = "Rhythm guitar";
    wxCommandEvent edited(wxEVT_COMMAND_TEXT_UPDATED, h->m_pBankList->GetId());
    h->GetEventHandler()->ProcessEvent(edited);

    const std::string after = qvxTest::readFile(this->bankFile(0));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
    EXPECT_EQ(after.substr(8, 512), qvxBankTest::nameField("Rhythm guitar"));
    EXPECT_EQ(after.substr(520), before.substr(520)) << "every program, program 0 included, byte for byte";
    EXPECT_EQ(e.getCurrentProgramID(), -1);
    EXPECT_EQ(h->m_pBankList->getSelectionText(), "Rhythm guitar");
    EXPECT_EQ(e.getPresetManager()->getCachedBankNames().front().name, "Rhythm guitar");

    // The same through the Save bank button; an emptied name keeps the old one.
    h->m_pBankList->m_items[size_t(h->m_pBankList->m_selection)].m_text = "";
    this->click("IDS_SAVE_BANK");
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), after);
    EXPECT_EQ(h->m_pBankList->getSelectionText(), "Rhythm guitar");

    // A new bank is named at once; it stays empty: no program is chosen in it.
    typeIntoTheEdit("Clean tones");
    this->click("IDS_NEW_BANK");
    EXPECT_TRUE(pumpUntil([&e] { return e.getPresetManager()->getCachedBankNames().back().name == "Clean tones"; }));
    EXPECT_EQ(e.getCurrentBank(), 2);
    EXPECT_EQ(e.getPresetManager()->getPresetsInBank(2), 0);
    EXPECT_EQ(qvxTest::readFile(this->bankFile(2)).size(), 1032u);
    EXPECT_EQ(h->m_pBankList->getSelectionText(), "Clean tones");
    this->choose(h->m_pBankList, 0);

    // With a program chosen, saving the bank stores the rack as that program.
    this->choose(h->m_pProgramList, 1);
    this->turn(h->m_pInputLevel, 9.0f);
    this->click("IDS_SAVE_BANK");
    ASSERT_TRUE(e.loadProgram(0));
    ASSERT_TRUE(e.loadProgram(1));
    float level = 0.0f;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, 9.0f);
    EXPECT_EQ(e.getPresetManager()->getPresetName(0, 1), "Crunch");
}

TYPED_TEST(FloatHeaderTest, DeletingAProgramOrABankAsksFirstAndNoKeepsIt)
{
    this->twoBanks();
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    qvxPresetManager& m = *e.getPresetManager();
    const std::string bank0 = qvxTest::readFile(this->bankFile(0));

    Answers::answer() = QVX_MSG_NO;
    this->click("IDS_DELETE_PROGRAM");
    ASSERT_EQ(Answers::texts().size(), 1u);
    EXPECT_EQ(Answers::texts()[0], "Do you wish to delete the current program from its bank?\nThis cannot be undone!");
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), bank0);
    EXPECT_EQ(e.getCurrentProgramID(), 1);
    float level = 0.0f;
    e.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, -2.0f);   // the rack is still "Crunch"

    this->click("IDS_DELETE_BANK");
    ASSERT_EQ(Answers::texts().size(), 2u);
    EXPECT_EQ(Answers::texts()[1], "Do you wish to delete the current bank from disk?\nThis cannot be undone!");
    EXPECT_TRUE(qvxTest::fileExists(this->bankFile(0)));
    EXPECT_EQ(m.getCachedBankNames().size(), 2u);

    Answers::answer() = QVX_MSG_YES;
    this->click("IDS_DELETE_PROGRAM");
    EXPECT_EQ(m.getPresetsInBank(0), 1);
    EXPECT_EQ(e.getCurrentProgramID(), -1);
    EXPECT_EQ(this->items(h->m_pProgramList), (std::vector<std::pair<std::string, int>>{{"Clean", 0}}));
    EXPECT_EQ(h->m_pProgramList->m_selection, -1);

    this->click("IDS_DELETE_BANK");
    EXPECT_FALSE(qvxTest::fileExists(this->bankFile(0)));
    EXPECT_EQ(this->items(h->m_pBankList), (std::vector<std::pair<std::string, int>>{{"Solo", 1}}));
    EXPECT_EQ(h->m_pBankList->getSelectionData(), 1);
    EXPECT_EQ(Answers::texts().size(), 4u);

    // Clearing the rack asks nothing and keeps the bank.
    const std::string bank1 = qvxTest::readFile(this->bankFile(1));
    this->click("IDS_CLEAR_PRESET");
    EXPECT_EQ(Answers::texts().size(), 4u);
    EXPECT_EQ(qvxTest::readFile(this->bankFile(1)), bank1);
}

TYPED_TEST(FloatHeaderTest, TheFactoryBankRefusesEveryWriteAndNewMakesTheBankForOwnPrograms)
{
    // Bank 0 as the build makes it: written by a manager without factory banks.
    {
        auto& maker = this->makeEngine();
        ASSERT_EQ(maker.newBank(), 0);
        maker.LoadModuleCoreCategories();
        maker.LoadModuleCoreList();
        maker.insertModuleLast(maker.findModuleCore("fx_volume"));
        ASSERT_EQ(maker.getModuleCount(), 1);
        ASSERT_EQ(maker.saveProgram("Starter", 0, "Clean", 0), 0);
        this->engine.reset();
        releasePresetManager(this->manager);
        this->manager = nullptr;
    }
    auto& e = this->makeEngine(QVX_FACTORY_BANKS);
    e.LoadModuleCoreCategories();
    e.LoadModuleCoreList();
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(0));
    ASSERT_EQ(e.getModuleCount(), 1);
    chainHeaderPanel* h = this->openHeader();
    const std::string starter = qvxTest::readFile(this->bankFile(0));
    const std::string saving = "The bank you tried to save to is a factory bank,\nand cannot be overwritten.\n"
                               "Please save to a bank you have created yourself.";

    // Each refusal says what was refused, and is the only box: a delete the
    // bank will refuse is not asked for first.
    struct Write {
        const char* what;
        std::function<void()> act;
        std::string refused;
    };
    const Write writes[] = {
        {"SAVE", [&] { this->click("IDS_SAVE_PROGRAM"); }, saving},
        {"NEW program", [&] { this->click("IDS_NEW_PROGRAM"); }, saving},
        {"DEL program", [&] { this->click("IDS_DELETE_PROGRAM"); },
         "The program you tried to delete is in a factory bank,\nwhich cannot be changed.\n"
         "Only the programs of a bank you have created yourself can be deleted."},
        {"DEL bank", [&] { this->click("IDS_DELETE_BANK"); },
         "The bank you tried to delete is a factory bank,\nand cannot be deleted.\n"
         "Only a bank you have created yourself can be deleted."},
        {"rename",
         [&] {
             h->m_pBankList->m_items[size_t(h->m_pBankList->m_selection)].m_text = "Mine";
             wxCommandEvent edited(wxEVT_COMMAND_TEXT_UPDATED, h->m_pBankList->GetId());
             h->GetEventHandler()->ProcessEvent(edited);
         },
         saving},   // with a program chosen the new name is saved with it
        {"import", [&] { this->click("IDS_IMPORT_PROGRAM"); }, saving},
    };
    Answers::answer() = QVX_MSG_YES;   // a question asked would be answered Yes
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        Answers::texts().clear();
        w.act();
        ASSERT_FALSE(Answers::texts().empty());
        EXPECT_EQ(Answers::texts().back(), w.refused);
        if (std::string(w.what).rfind("DEL", 0) == 0) {
            EXPECT_EQ(Answers::texts().size(), 1u) << "asked first: " << Answers::texts().front();
        }
        EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), starter);
        EXPECT_EQ(e.getCurrentBank(), 0);
        EXPECT_EQ(e.getCurrentProgramID(), 0);
        EXPECT_EQ(e.getModuleCount(), 1) << "the rack stays as it was";
        EXPECT_EQ(h->m_pBankList->getSelectionText(), "Starter");
    }

    // NEW makes bank 1, named at once; SAVE then goes there.
    Answers::texts().clear();
    typeIntoTheEdit("Mine");
    this->click("IDS_NEW_BANK");
    EXPECT_TRUE(pumpUntil([&e] { return e.getPresetManager()->getCachedBankNames().back().name == "Mine"; }));
    EXPECT_EQ(e.getCurrentBank(), 1);
    typeIntoTheEdit("My clean");
    this->click("IDS_SAVE_PROGRAM");
    EXPECT_TRUE(pumpUntil([&e] { return e.getPresetManager()->getPresetName(1, 0) == "My clean"; }));
    EXPECT_TRUE(Answers::texts().empty());
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), starter);
}

TYPED_TEST(FloatHeaderTest, AFailedWriteSaysSoAndAFailedNewBankOpensNoEditor)
{
    this->twoBanks();
    chainHeaderPanel* h = this->openHeader();
    auto& e = *this->engine;
    const std::string rhythm = qvxTest::readFile(this->bankFile(0));

    // A full disk: SAVE and the bank's rename are told of, and nothing changes.
    this->turn(h->m_pInputLevel, 9.0f);
    {
        qvxBankTest::FileSizeLimit full(100);
        this->click("IDS_SAVE_PROGRAM");
        h->m_pBankList->m_items[size_t(h->m_pBankList->m_selection)].m_text = "Renamed";
        wxCommandEvent edited(wxEVT_COMMAND_TEXT_UPDATED, h->m_pBankList->GetId());
        h->GetEventHandler()->ProcessEvent(edited);
    }
    ASSERT_EQ(Answers::texts().size(), 2u);
    const std::string where = ":\nthe bank file\n" + this->bankFile(0) + "\ncould not be written (";
    EXPECT_EQ(Answers::texts()[0].rfind("The program was not saved" + where, 0), 0u) << Answers::texts()[0];
    EXPECT_EQ(Answers::texts()[1].rfind("The program was not saved" + where, 0), 0u) << Answers::texts()[1];
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), rhythm);
    EXPECT_EQ(h->m_pBankList->getSelectionText(), "Rhythm");
    EXPECT_EQ(e.getCurrentProgramID(), 1);

    // Every bank id taken: NEW says so, and the name typed next renames nothing.
    for (int id = 2; id <= 255; ++id)
        qvxTest::writeFile(this->bankFile(id), "");
    Answers::texts().clear();
    typeIntoTheEdit("Oops", 100);
    this->click("IDS_NEW_BANK");
    qvxGuiTest::pump(600);
    ASSERT_EQ(Answers::texts().size(), 1u);
    EXPECT_EQ(Answers::texts()[0],
              "No new bank was made: all 256 bank numbers are in use.\nDelete a bank you no longer need first.");
    EXPECT_EQ(e.getCurrentBank(), 0);
    EXPECT_EQ(h->m_pBankList->getSelectionText(), "Rhythm");
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), rhythm);
}

TYPED_TEST(FloatHeaderTest, AfterClearSavingAsksBeforeTheEmptyRackReplacesTheProgram)
{
    this->twoBanks();
    auto& e = *this->engine;
    e.LoadModuleCoreCategories();
    e.LoadModuleCoreList();
    e.insertModuleLast(e.findModuleCore("fx_volume"));
    ASSERT_EQ(e.saveProgram("", 0, "Crunch", 1), 1);
    chainHeaderPanel* h = this->openHeader();
    const std::string stored = qvxTest::readFile(this->bankFile(0));
    const std::string question = "The rack is empty. Replace the program \"Crunch\" with the empty rack?\n\n"
                                 "No keeps the stored program as it is.";

    // CLR leaves the program chosen and its bank alone, as before.
    this->click("IDS_CLEAR_PRESET");
    ASSERT_EQ(e.getModuleCount(), 0);
    EXPECT_EQ(h->m_pProgramList->getSelectionText(), "Crunch");
    EXPECT_TRUE(Answers::texts().empty());

    // SAVE, the bank's save and a rename of the program all ask; No keeps it.
    Answers::answer() = QVX_MSG_NO;
    this->click("IDS_SAVE_PROGRAM");
    this->click("IDS_SAVE_BANK");
    h->m_pProgramList->m_items[size_t(h->m_pProgramList->m_selection)].m_text = "Crunch";
    wxCommandEvent edited(wxEVT_COMMAND_TEXT_UPDATED, h->m_pProgramList->GetId());
    h->GetEventHandler()->ProcessEvent(edited);
    EXPECT_EQ(Answers::texts(), (std::vector<std::string>(3, question)));
    EXPECT_EQ(qvxTest::readFile(this->bankFile(0)), stored);

    // Yes stores the empty rack, once; saving again asks nothing.
    Answers::texts().clear();
    Answers::answer() = QVX_MSG_YES;
    this->click("IDS_SAVE_PROGRAM");
    EXPECT_EQ(Answers::texts(), std::vector<std::string>{question});
    EXPECT_NE(qvxTest::readFile(this->bankFile(0)), stored);
    this->click("IDS_SAVE_PROGRAM");
    EXPECT_EQ(Answers::texts().size(), 1u);

    // A program chosen again after CLR is saved without a question.
    this->choose(h->m_pProgramList, 0);
    this->click("IDS_CLEAR_PRESET");
    this->choose(h->m_pProgramList, 0);
    this->click("IDS_SAVE_PROGRAM");
    EXPECT_EQ(Answers::texts().size(), 1u);
}

TYPED_TEST(FloatHeaderTest, AfterARestartTheProgramTheRackCameFromIsShown)
{
    // The last session ends on "Lead" of bank 1; its rack is kept whole.
    this->twoBanks();
    auto rackOf = [](auto& engine) {
        uint8_t* chunk = nullptr;
        int32_t length = 0;
        EXPECT_TRUE(engine.getPreset(&chunk, &length));
        std::vector<uint8_t> rack(chunk, chunk + length);
        delete[] chunk;
        return rack;
    };
    ASSERT_TRUE(this->engine->selectBank(1));
    ASSERT_TRUE(this->engine->loadProgram(0));
    this->engine->setParameterFloat(chainHeaderPanel::kInputLevel, 3.0f);   // unlike "Crunch"
    ASSERT_EQ(this->engine->saveProgram("", 1, "Lead", 0), 0);
    ASSERT_TRUE(this->engine->loadProgram(0));
    const std::vector<uint8_t> lead = rackOf(*this->engine);
    this->engine->setParameterFloat(chainHeaderPanel::kInputLevel, 6.0f);
    const std::vector<uint8_t> edited = rackOf(*this->engine);

    // The next start: the first bank and its program 0, then the kept rack.
    this->engine.reset();
    auto& e = this->makeEngine();
    ASSERT_TRUE(e.selectBank(0));
    ASSERT_TRUE(e.loadProgram(0));
    chainHeaderPanel* h = this->openHeader();
    e.listsOn = h;
    ASSERT_TRUE(e.setPreset(lead.data(), int32_t(lead.size()), false));
    EXPECT_EQ(e.getCurrentBank(), 1);
    EXPECT_EQ(e.getCurrentProgramID(), 0);
    EXPECT_EQ(e.getProgramNameString(), "Lead");
    EXPECT_TRUE(pumpUntil([h] { return h->m_pBankList->getSelectionText() == "Solo"; }));
    EXPECT_TRUE(pumpUntil([h] { return h->m_pProgramList->getSelectionText() == "Lead"; }));

    // A rack changed after its program was loaded is no stored program.
    ASSERT_TRUE(e.setPreset(edited.data(), int32_t(edited.size()), false));
    EXPECT_EQ(e.getCurrentBank(), 1);
    EXPECT_EQ(e.getCurrentProgramID(), -1);
    EXPECT_TRUE(pumpUntil([h] { return h->m_pProgramList->m_selection == -1; }));
}

// ---------------------------------------------------------------- help, about, options

TYPED_TEST(FloatHeaderTest, HelpOpensTheGuideOfTheSystemLanguageThroughTheDesktop)
{
    chainHeaderPanel* h = this->openHeader();
    const std::string folder = this->data->dir.path();
    struct Case {
        const char* language;
        std::vector<const char*> files;
        const char* opened;   // null: nothing opens
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", {"userguide.pdf", "userguide_fr.pdf"}, "userguide_fr.pdf"},
        {"fr_CA.UTF-8", {"userguide.pdf"}, "userguide.pdf"},
        {"es_ES.UTF-8", {"userguide_esp.pdf", "userguide.pdf"}, "userguide_esp.pdf"},
        {"de_DE.UTF-8", {"userguide_fr.pdf", "userguide_esp.pdf", "userguide.pdf"}, "userguide.pdf"},
        {"es_ES.UTF-8", {"userguide_fr.pdf"}, nullptr},
    };
    const char* saved = getenv("LANGUAGE");
    const std::string savedLanguage = saved ? saved : "";
    const char* savedAll = getenv("LC_ALL");
    const std::string savedLcAll = savedAll ? savedAll : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        for (const char* name : {"userguide.pdf", "userguide_fr.pdf", "userguide_esp.pdf"})
            std::remove((folder + "/" + name).c_str());
        for (const char* name : c.files)
            qvxTest::writeFile(folder + "/" + name, "%PDF-1.4\n");
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.language, 1);
        launched().clear();
        Answers::texts().clear();
        this->click("IDS_HELP_FILE");
        if (c.opened) {
            ASSERT_EQ(launched().size(), 1u);
            EXPECT_EQ(launched()[0], folder + "/" + c.opened);
            EXPECT_TRUE(Answers::texts().empty());
        } else {
            // A guide that is not there is named, so the click is never lost.
            EXPECT_TRUE(launched().empty());
            const std::string missing =
                "The user guide is missing:\n" + folder + "/userguide.pdf\n\nInstall the program again to get it.";
            EXPECT_EQ(Answers::texts(), std::vector<std::string>{missing});
        }
    }
    Answers::texts().clear();

    // No program opens it.
    g_launchWorks = false;
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    setenv("LANGUAGE", "en_GB", 1);
    qvxTest::writeFile(folder + "/userguide.pdf", "%PDF-1.4\n");
    this->click("IDS_HELP_FILE");
    ASSERT_EQ(Answers::texts().size(), 1u);
    // The box names the whole path, so the player can open it by hand.
    EXPECT_EQ(Answers::texts()[0], "Could not open the help file:\n" + folder +
                                       "/userguide.pdf\n\nNo program on this system opens PDF files. Install a PDF "
                                       "reader, or open the file above with one you have.");
    if (saved)
        setenv("LANGUAGE", savedLanguage.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    if (savedAll)
        setenv("LC_ALL", savedLcAll.c_str(), 1);
    else
        unsetenv("LC_ALL");
    (void)h;
}

TYPED_TEST(FloatHeaderTest, AboutGoesToTheEngineAndOptionsOpenTheOptionsDialog)
{
    chainHeaderPanel* h = this->openHeader();
    this->click("IDS_ABOUT");
    EXPECT_EQ(this->engine->aboutParents, std::vector<wxWindow*>{h});
    // The options dialog opens modally over the header; its close box ends it.
    wxString opened;
    std::function<void(int)> answer = [&](int tries) {
        wxTheApp->CallAfter([&, tries] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                    opened = d->GetClassInfo()->GetClassName();
                    d->EndModal(wxID_CANCEL);
                    return;
                }
            if (tries > 0) {
                wxMilliSleep(5);
                answer(tries - 1);
            }
        });
    };
    answer(4000);
    this->click("IDS_OPTIONS");
    EXPECT_EQ(opened, "Cvxoptions");
    EXPECT_TRUE(Answers::texts().empty());
}

// ---------------------------------------------------------------- a broken skin

TYPED_TEST(FloatHeaderTest, WithoutItsPanelTheHeaderKeepsItsFaceLogsItAndHasNoControls)
{
    chainHeaderPanel* h = this->openHeader(Skin::noPanel);
    ASSERT_NE(h->GetHandle(), nullptr);
    EXPECT_EQ(h->GetSize(), wxSize(750, 128));
    EXPECT_EQ(h->m_pInputLevel, nullptr);
    EXPECT_EQ(h->m_pBankList, nullptr);
    EXPECT_EQ(h->m_pCpuLoad, nullptr);
    EXPECT_EQ(h->m_pMeterTimer, nullptr);
    EXPECT_TRUE(h->GetChildren().empty());

    // Every entry copes with the missing controls.
    h->meterTick();
    h->refreshPresetList();
    h->showCpuLoad(20.0f);
    h->reflectPresetOnGUI(true);
    wxScrollEvent scroll;
    h->OnInputLevel(scroll);
    h->OnOutputLevel(scroll);
    for (const char* id : {"IDS_NORMALIZE_INPUT", "IDS_NORMALIZE_OUTPUT", "IDS_SAVE_PROGRAM", "IDS_SAVE_BANK",
                           "IDS_NEW_PROGRAM"})
        this->click(id);
    for (wxEventType type : {wxEVT_COMMAND_COMBOBOX_SELECTED, wxEVT_COMMAND_TEXT_UPDATED})
        for (const char* id : {"IDS_DROPDOWN_PROGRAMS", "IDS_DROPDOWN_BANKS"}) {
            wxCommandEvent event(type, wxXmlResource::GetXRCID(id));
            h->GetEventHandler()->ProcessEvent(event);
        }
    qvxGuiTest::pump(50);
    EXPECT_TRUE(this->errors.texts.empty()) << this->errors.texts.front();
    EXPECT_TRUE(Answers::texts().empty());

    // What it says goes to the session log. The log becomes the toolkit's
    // target and deletes the one before it: the test's recorder steps aside.
    wxLog::SetActiveTarget(this->m_previousLog);
    this->m_previousLog = nullptr;
    ASSERT_TRUE(qvxStartSessionLog("chain header"));
    auto* again = new chainHeaderPanel(this->rack, nullptr, this->engine.get(), wxPoint(0, 128));
    again->setUpPanel();
    qvxStopSessionLog();
    const std::string page = qvxTest::readFile(this->data->dir.file("Session.htm"));
    EXPECT_NE(page.find("Could not load the panel IDS_CHAINHEADERPANEL from the skin"), std::string::npos)
        << "no log line for the missing panel";
}

TYPED_TEST(FloatHeaderTest, WithoutItsFaceTheHeaderKeepsItsControlsAfterItsMessage)
{
    for (Skin skin : {Skin::noImages, Skin::allButTheFace}) {
        SCOPED_TRACE(skin == Skin::noImages ? "no images" : "all but the face");
        Answers::texts().clear();
        std::filesystem::remove_all(this->data->dir.file("skins"));
        chainHeaderPanel* h = this->openHeader(skin);
        ASSERT_NE(h->GetHandle(), nullptr);
        EXPECT_EQ(h->GetSize(), wxSize(750, 128));
        ASSERT_NE(h->m_pInputLevel, nullptr);
        ASSERT_NE(h->m_pProgramList, nullptr);
        EXPECT_NE(h->m_pMeterTimer, nullptr);
        EXPECT_EQ(h->m_pInputLevel->m_pCallback, this->engine->getControlCallback());
        ASSERT_FALSE(Answers::texts().empty());
        EXPECT_EQ(Answers::texts()[0].rfind("Could not load file:\n\"", 0), 0u) << Answers::texts()[0];
        EXPECT_NE(Answers::texts()[0].find("chainHeader_background.jpg"), std::string::npos);

        // The level knob still drives its parameter and draws on the slot's colour.
        this->turn(h->m_pInputLevel, -4.0f);
        float level = 0.0f;
        this->engine->getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
        EXPECT_EQ(level, -4.0f);
        h->m_pInputLevel->refresh(true);
        ASSERT_TRUE(pumpUntil([&] { return h->m_pInputLevel->m_pComposed && !h->m_pInputLevel->m_dirty; }));
        const qvxBitmap& face = *h->m_pInputLevel->m_pComposed;
        const wxColour plain = h->m_pInputLevel->GetBackgroundColour();
        int drawn = 0;
        for (int y = 0; y < face.getHeight(); ++y)
            for (int x = 0; x < face.getWidth(); ++x) {
                const uint8_t* p = face.pixel(x, y);
                drawn += std::abs(p[2] - plain.Red()) + std::abs(p[1] - plain.Green()) +
                             std::abs(p[0] - plain.Blue()) > 24;
            }
        if (skin == Skin::allButTheFace)
            EXPECT_GT(drawn, face.getWidth() * face.getHeight() / 4) << "the knob's own layers are drawn";
        else
            EXPECT_EQ(drawn, 0) << "a knob without layers is the slot's colour";
        qvxGuiTest::pump(50);
        EXPECT_TRUE(this->errors.texts.empty()) << this->errors.texts.front();
        h->Destroy();
        qvxGuiTest::pump(20);
        wxXmlResource::Get()->Unload(kSkinFile);
    }
}

TYPED_TEST(FloatHeaderTest, WithoutTheControlsImagesEveryControlStillWorks)
{
    chainHeaderPanel* h = this->openHeader(Skin::onlyTheFace);
    ASSERT_NE(h->m_pInputLevel, nullptr);
    EXPECT_EQ(h->GetSize(), wxSize(750, 128));
    qvxGuiTest::pump(100);
    this->turn(h->m_pInputLevel, -4.0f);
    float level = 0.0f;
    this->engine->getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, -4.0f);
    this->tick();
    h->showCpuLoad(5.0f);
    EXPECT_EQ(h->m_pCpuLoad->m_text, "CPU: 5.0 %");
    qvxGuiTest::pump(50);
    EXPECT_TRUE(this->errors.texts.empty()) << this->errors.texts.front();
    // The knobs say so with their own message; nothing else is shown.
    EXPECT_EQ(Answers::texts(), std::vector<std::string>(2, "Missing knob bitmaps for id 1"));
}
