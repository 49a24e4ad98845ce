// The MIDI map dialog in the real rack of a product engine. Single-parameter
// mode from a knob's "Midi learn..." (a right click and a click on the item,
// as the X server delivers them): a controller message sent from another
// thread binds the knob's parameter and closes the dialog, and the next
// message of that controller moves the parameter. List mode: rows bound in
// turn, a message on another channel shown as it came, a second message
// before the first is applied dropped, Clear, and the program chunk saved
// afterwards carrying the bindings. And the options dialog, opened from the
// same rack's header, on the rack's modal-window stack while it shows.
#include "gui/rack/autoParamMidiMap.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "CorvaneTrionGui/main/cvxPanelCaptions.h"
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/stomps/ped_screamer.h"
#include "gui/chooser/qvxKindTexts.h"
#include "CorvaneTrionGui/main/cvxModuleFaceTable.h"
#include "widgets/controls/qvxControl.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "widgets/controls/qvxPopupMenu.h"
#include "storage/programs/qvxProgramChunk.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/rackTestSupport.h"

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

using qvxRackTest::pumpUntil;

namespace {

using Engine = cvxTest::ProductEngine<float, 0>;

template <typename D>
void whenModal(std::function<void(D*)> fn, int tries = 4000)
{
    wxTheApp->CallAfter([fn, tries] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<D*>(w); d && d->IsModal()) {
                fn(d);
                return;
            }
        if (tries > 0) {
            wxMilliSleep(5);
            whenModal<D>(fn, tries - 1);
        }
    });
}

// A MIDI message as an input thread delivers it; answers what the engine said.
int32_t sendFromAnotherThread(Engine& engine, int32_t status, int32_t data1, int32_t data2)
{
    int32_t answer = -1;
    std::thread input([&] { answer = engine.onMidiMessage(status, data1, data2); });
    input.join();
    return answer;
}

// Runs a real event loop (not a yield: a modal dialog opened from inside a
// yield never gets its idle time, so nothing posted to it would arrive)
// until cond holds or the deadline passes; answers cond.
bool runLoopUntil(const std::function<bool()>& cond, int milliseconds = 20000)
{
    struct Watch : wxTimer {
        std::function<void()> tick;
        void Notify() override { tick(); }
    } watch;
    wxGUIEventLoop loop;
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    watch.tick = [&] {
        if ((cond() || wxGetLocalTimeMillis() > end) && loop.IsRunning())
            loop.Exit();
    };
    watch.Start(10);
    loop.Run();
    watch.Stop();
    return cond();
}

std::string cell(wxListCtrl* list, long row, int column)
{
    return list->GetItemText(row, column).utf8_string();
}

class MidiMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        // After the hooks: boxes are answered without a user.
        qvxTest::Messages::record();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(10, 10), wxSize(1000, 800));
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 800));
        frame->Show();

        data = std::make_unique<cvxTest::DataFolder>("unit_height = 6\n");
        const std::string skins = data->dir.file("skins");
        std::filesystem::create_directories(skins);
        // The panels' files too: the map reads its words from the panels.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QVX_TEST_INSTALL_DIR) + "/skins"))
            if (entry.path().filename() != "CorvaneTrion.xrc")
                std::filesystem::copy_file(entry.path(), skins + "/" + entry.path().filename().string());
        std::filesystem::copy_file(qvxRackTest::sourceSkin(), skins + "/CorvaneTrion.xrc");

        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->prepareProcessing();
        // The standalone program's permission: controls offer MIDI learn.
        engine->setMidiMappingEnabled(true);
        module = engine->add<qvxTestModules::test_all>();
        rack = dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
        ASSERT_NE(rack, nullptr);
        qvxGuiTest::pump(50);
        pumpUntil([this] { return !rack->isFrozenOnce(); });
    }
    void TearDown() override
    {
        delete frame;
        engine.reset();
        while (wxXmlResource::Get()->Unload(wxString::FromUTF8(data->dir.file("skins") + "/CorvaneTrion.xrc"))) {
        }
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
        qvxMessageSetPresenter(nullptr);
    }
    const qvxMidiMapEntry* entry(int32_t moduleIndex, int32_t parameter)
    {
        for (const qvxMidiMapEntry& e : engine->getParamMap())
            if (e.module == moduleIndex && e.parameter == parameter)
                return &e;
        return nullptr;
    }

    qvxEngineTest::TestWrapper host;
    std::unique_ptr<cvxTest::DataFolder> data;
    std::unique_ptr<Engine> engine;
    qvxTestModules::test_all<float, 0>* module = nullptr;
    ZtmGUI* rack = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
};

}  // namespace

TEST(MidiMapText, NamesOnlyChannelOneMessagesAndShowsTheRestAsTheyCame)
{
    const struct {
        int32_t status, data1;
        const char* text;
    } cases[] = {{144, 60, "Note On (60)"},        {176, 7, "CC (7)"},
                 {192, 3, "Program Change (3)"},   {224, 0, "Pitch Bend (0)"},
                 {177, 7, "Status=177 (ByteA=7)"}, {-1, -1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(autoParamMidiMap::describeMidiEvent(c.status, c.data1), c.text) << c.status;
}

TEST_F(MidiMapTest, MidiLearnOnAKnobBindsTheNextMessageAndClosesThenTheControllerMovesIt)
{
    auto* header = dynamic_cast<chainHeaderPanel*>(rack->chainHeader());
    ASSERT_NE(header, nullptr);
    qvxControl* knob = header->m_pInputLevel;
    ASSERT_NE(knob, nullptr);
    ASSERT_TRUE(knob->midiAware && knob->m_midiMenuAllowed);

    // The dialog, once it waits, gets a controller 7 on channel 1 from an
    // input thread; what the engine answered and showed is kept.
    std::string title, prompt;
    bool listShown = true;
    int32_t answer = -1;
    // A timer, not a posted call: the dialog opens inside the handling of a
    // posted event, where further posted calls wait until it has closed.
    qvxRackTest::ModalAnswerer answerer([&](wxDialog* dialog) {
        auto* d = dynamic_cast<autoParamMidiMap*>(dialog);
        if (!d)
            return;
        title = d->GetTitle().utf8_string();
        prompt = d->m_pPrompt->GetLabel().utf8_string();
        listShown = d->m_pList != nullptr || d->m_pClear != nullptr || d->m_pCancel != nullptr;
        pumpUntil([d] { return d->IsShownOnScreen(); });
        qvxGuiTest::pump(200);
        const wxSize size = d->GetClientSize();
        qvxRackTest::screenShot(d, size.x, size.y).toImage().SaveFile("midimap_learn.seen.png", wxBITMAP_TYPE_PNG);
        answer = sendFromAnotherThread(*engine, 176, 7, 100);
    });

    // A right click on the knob and a click on "Midi learn...", as a user.
    wxUIActionSimulator user;
    const wxPoint centre = knob->GetScreenPosition() + wxPoint(knob->GetSize().x / 2, knob->GetSize().y / 2);
    user.MouseMove(centre);
    qvxGuiTest::pump(50);
    user.MouseClick(wxMOUSE_BTN_RIGHT);
    qvxPopupMenu* menu = nullptr;
    // The menu is a popup child of the window that asked, not a top-level one.
    std::function<qvxPopupMenu*(wxWindow*)> findMenu = [&](wxWindow* w) -> qvxPopupMenu* {
        if (auto* m = dynamic_cast<qvxPopupMenu*>(w); m && m->IsShown())
            return m;
        for (wxWindow* child : w->GetChildren())
            if (qvxPopupMenu* m = findMenu(child))
                return m;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return (menu = findMenu(frame)) != nullptr; }, 10000));
    qvxGuiTest::pump(100);
    const wxRect item = menu->getItems().at(0);
    user.MouseMove(menu->GetScreenPosition() + wxPoint(item.x + 10, item.y + item.height / 2));
    qvxGuiTest::pump(50);
    user.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return answer != -1; })) << "the dialog never opened";
    EXPECT_TRUE(runLoopUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<autoParamMidiMap*>(w))
                return false;
        return true;
    })) << "the dialog closes after the one message";

    answerer.Stop();
    EXPECT_EQ(title, "MIDI map");
    EXPECT_EQ(prompt, "Waiting for MIDI event...");
    EXPECT_FALSE(listShown);
    EXPECT_EQ(answer, 1);
    const qvxMidiMapEntry* bound = entry(-1, chainHeaderPanel::kInputLevel);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->kind, 176);
    EXPECT_EQ(bound->data1, 7);

    // Closed, the messages go to the rack again: CC 7 at 127 is the top.
    EXPECT_EQ(sendFromAnotherThread(*engine, 176, 7, 127), 1);
    float level = 0.0f;
    ASSERT_TRUE(engine->getParameterFloat(chainHeaderPanel::kInputLevel, &level));
    EXPECT_EQ(level, engine->stock(chainHeaderPanel::kInputLevel).maximum);

    // A module's parameter the same way, checked on the module.
    whenModal<autoParamMidiMap>([&](autoParamMidiMap*) { sendFromAnotherThread(*engine, 176, 8, 1); });
    engine->openMidiMap(qvxWindowHandleOf(frame), 0, qvxTestModules::PARAM_GAIN);
    ASSERT_NE(entry(0, qvxTestModules::PARAM_GAIN), nullptr);
    EXPECT_EQ(entry(0, qvxTestModules::PARAM_GAIN)->kind, 176);
    EXPECT_EQ(entry(0, qvxTestModules::PARAM_GAIN)->data1, 8);
    sendFromAnotherThread(*engine, 176, 8, 127);
    float gain = 0.0f;
    ASSERT_TRUE(module->getParameterFloat(qvxTestModules::PARAM_GAIN, &gain));
    EXPECT_EQ(gain, engine->stock(qvxTestModules::PARAM_GAIN).maximum);
}

TEST_F(MidiMapTest, ListModeBindsRowsInTurnAndTheSavedChunkCarriesThem)
{
    const qvxParamMap before = engine->getParamMap();
    ASSERT_GE(before.size(), 4u) << "test_all's four parameters are mappable";

    std::vector<std::string> rows, prompts;
    std::vector<int32_t> answers;
    bool clearEnabledIdle = true;
    whenModal<autoParamMidiMap>([&](autoParamMidiMap* d) {
        ASSERT_NE(d->m_pList, nullptr);
        EXPECT_EQ(d->m_pList->GetColumnCount(), 4);
        EXPECT_EQ(cell(d->m_pList, 0, 0), "0");
        EXPECT_EQ(cell(d->m_pList, 0, 1), "test_all");
        EXPECT_EQ(d->m_pList->GetItemBackgroundColour(0), wxColour(248, 248, 248));
        EXPECT_EQ(d->m_pList->GetItemBackgroundColour(1), wxColour(255, 255, 255));
        clearEnabledIdle = d->m_pClear->IsEnabled() || d->m_pCancel->IsEnabled();
        auto select = [&](long row) {
            d->m_pList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            pumpUntil([&] { return d->isWaiting(); }, 2000);
            if (!d->isWaiting()) {   // the toolkit sent no event for a selection made in code
                wxListEvent event(wxEVT_LIST_ITEM_SELECTED, autoParamMidiMap::kListId);
                event.m_itemIndex = row;
                d->ProcessWindowEvent(event);
            }
            prompts.push_back(d->m_pPrompt->GetLabel().utf8_string());
        };
        // Three rows, each bound by its own controller on channel 1.
        for (long row = 0; row < 3; ++row) {
            select(row);
            answers.push_back(sendFromAnotherThread(*engine, 176, 20 + int32_t(row), 64));
            pumpUntil([&] { return !cell(d->m_pList, row, 3).empty(); });
            rows.push_back(cell(d->m_pList, row, 3));
        }
        // The fourth from channel 2; a second message before it is applied is dropped.
        select(3);
        answers.push_back(sendFromAnotherThread(*engine, 177, 7, 64));
        answers.push_back(sendFromAnotherThread(*engine, 176, 9, 64));
        pumpUntil([&] { return !cell(d->m_pList, 3, 3).empty(); });
        rows.push_back(cell(d->m_pList, 3, 3));
        prompts.push_back(d->m_pPrompt->GetLabel().utf8_string());
        qvxGuiTest::pump(200);
        const wxSize size = d->GetClientSize();
        qvxRackTest::screenShot(d, size.x, size.y).toImage().SaveFile("midimap_list.seen.png", wxBITMAP_TYPE_PNG);
        // Clear takes the fourth binding away again.
        select(3);
        wxCommandEvent clear(wxEVT_BUTTON, autoParamMidiMap::kClearId);
        d->ProcessWindowEvent(clear);
        rows.push_back(cell(d->m_pList, 3, 3));
        wxCommandEvent doneClick(wxEVT_BUTTON, wxID_OK);
        d->ProcessWindowEvent(doneClick);
    });
    engine->openMidiMap(qvxWindowHandleOf(frame), -1, -1);

    EXPECT_FALSE(clearEnabledIdle);
    EXPECT_EQ(rows, (std::vector<std::string>{"CC (20)", "CC (21)", "CC (22)", "Status=177 (ByteA=7)", ""}));
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 1, 1, 0}));
    ASSERT_EQ(prompts.size(), 6u);
    EXPECT_EQ(prompts[0], "Waiting for MIDI event...");
    EXPECT_EQ(prompts[4], "Please select parameter from list...");

    // The bindings are the engine's, and a program saved now carries them.
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(engine->getPreset(&bytes, &length));
    const std::unique_ptr<uint8_t[]> owned(bytes);
    qvxProgramChunk chunk;
    std::string why;
    ASSERT_TRUE(qvxReadProgramChunk(bytes, length, chunk, why)) << why;
    std::vector<std::array<int32_t, 4>> saved;
    for (const qvxMidiMapEntry& e : chunk.map)
        saved.push_back({e.module, e.parameter, e.kind, e.data1});
    std::vector<std::array<int32_t, 4>> want;
    auto b = before.begin();
    for (int32_t row = 0; row < int32_t(before.size()); ++row, ++b)
        want.push_back({b->module, b->parameter, row < 3 ? 176 : -1, row < 3 ? 20 + row : -1});
    EXPECT_EQ(saved, want);
}

// The list names each parameter as the module's panel prints it: the
// overdrive by the labels of its face, amp 07 by the captions its skin
// shows; a kind whose panel gives no words keeps the stock names, and the
// host still reads the stock names everywhere.
TEST_F(MidiMapTest, ListRowsReadWhatThePanelPrintsBesideTheControl)
{
    engine->insertModuleLast(engine->findModuleCore("ped_screamer"));
    engine->insertModuleLast(engine->findModuleCore("amp_07"));
    engine->insertModuleLast(engine->findModuleCore("compressor2"));
    engine->insertModuleLast(engine->findModuleCore("amp_06"));
    engine->insertModuleLast(engine->findModuleCore("reverb_2"));
    qvxGuiTest::pump(50);
    const auto indexOf = [&](const char* kind) {
        for (int32_t i = 0; i < engine->getModuleCount(); ++i)
            if (std::string(engine->getChain()[size_t(i)]->getModuleName()) == kind)
                return i;
        return int32_t(-1);
    };
    const int32_t ampIndex = indexOf("amp_07"), ownIndex = indexOf("test_all");
    ASSERT_TRUE(ampIndex >= 0 && ownIndex >= 0 && indexOf("ped_screamer") >= 0);
    std::map<std::string, std::vector<std::string>> rows;   // module column -> parameter column
    std::vector<std::string> cutColumns;                     // texts wider than their column
    whenModal<autoParamMidiMap>([&](autoParamMidiMap* d) {
        for (long r = 0; r < d->m_pList->GetItemCount(); ++r) {
            rows[cell(d->m_pList, r, 1)].push_back(cell(d->m_pList, r, 2));
            for (int column : {1, 2})
                if (d->m_pList->GetTextExtent(d->m_pList->GetItemText(r, column)).x + 8 > d->m_pList->GetColumnWidth(column))
                    cutColumns.push_back(cell(d->m_pList, r, column));
        }
        // Each kind's rows in view, kept as artefacts ("midimap_captions_<kind>.seen.png").
        for (const char* kind : {"ped_screamer", "amp_07", "compressor2"}) {
            const wxString shown = qvxKindDisplayName(kind);
            long first = -1;
            for (long r = 0; r < d->m_pList->GetItemCount() && first < 0; ++r)
                if (d->m_pList->GetItemText(r, 1) == shown)
                    first = r;
            if (first < 0)
                continue;
            // From the bottom back up, so that the kind's first row stands at the top.
            d->m_pList->EnsureVisible(d->m_pList->GetItemCount() - 1);
            d->m_pList->EnsureVisible(first);
            qvxGuiTest::pump(200);
            const wxSize size = d->GetClientSize();
            qvxRackTest::screenShot(d, size.x, size.y)
                .toImage()
                .SaveFile(wxString::Format("midimap_captions_%s.seen.png", kind), wxBITMAP_TYPE_PNG);
        }
        wxCommandEvent done(wxEVT_BUTTON, wxID_OK);
        d->ProcessWindowEvent(done);
    });
    engine->openMidiMap(qvxWindowHandleOf(frame), -1, -1);

    EXPECT_EQ(cutColumns, std::vector<std::string>{}) << "names the list cuts";
    // Each knob is one row: where a panel's id and a host's id reach the
    // same knob, its words name one of them.
    for (const auto& [kind, names] : rows)
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::count(names.begin(), names.end(), names[i]), 1) << kind << ": " << names[i];
    const std::vector<std::string>& overdrive = rows["Overdrive"];
    for (const char* shown : {"DRIVE", "TONE", "VOLUME", "BASS", "MIDDLE", "MIX"})
        EXPECT_NE(std::find(overdrive.begin(), overdrive.end(), shown), overdrive.end()) << shown;
    const std::vector<std::string>& amp06 = rows[qvxKindDisplayName("amp_06").utf8_string()];
    for (const char* shown : {"BASS", "MID", "TREBLE", "PRESENCE", "OUTPUT"})
        EXPECT_EQ(std::count(amp06.begin(), amp06.end(), shown), 1) << shown;
    for (const std::string& name : overdrive)
        EXPECT_EQ(name.find("Distpedal"), std::string::npos) << name;
    // A kind that had no words of its own before reads its face too.
    const std::vector<std::string>& compressor = rows[qvxKindDisplayName("compressor2").utf8_string()];
    for (const char* shown : {"COMPRESSION", "THRESHOLD", "ATTACK", "RELEASE", "OUTPUT"})
        EXPECT_NE(std::find(compressor.begin(), compressor.end(), shown), compressor.end()) << shown;
    // The kind of the test's own has no panel words: its stock names stay.
    std::vector<std::string> stock;
    for (auto e = engine->getParamMap().begin(); e != engine->getParamMap().end(); ++e)
        if (e->module == ownIndex && !engine->getMapEntryParameterName(e).empty())
            stock.push_back(engine->getMapEntryParameterName(e));
    EXPECT_EQ(rows["test_all"], stock);
    // The host's names are untouched.
    for (int32_t k = 0; k < engine->getAutomatableCount(); ++k)
        EXPECT_EQ(engine->getAutomatableName(k).find("DRIVE"), std::string::npos);

    // The overdrive's words are the labels drawn on its face.
    const CvxFaceLayout* face = cvxFindFaceLayout("ped_overdrive");
    ASSERT_NE(face, nullptr);
    for (int32_t id : {ped_screamerIds::kDrive, ped_screamerIds::kTone, ped_screamerIds::kVolume,
                       ped_screamerIds::kGermanium, ped_screamerIds::kBass, ped_screamerIds::kMid,
                       ped_screamerIds::kMix}) {
        const wxString caption = cvxPanelCaption("ped_screamer", id);
        EXPECT_TRUE(std::any_of(face->labels.begin(), face->labels.end(),
                                [&](const CvxFaceLabel& l) { return caption == l.text; }))
            << id << " " << caption;
    }
    // Amp 07's are the captions its skin shows.
    wxXmlDocument skin;
    ASSERT_TRUE(skin.Load(std::string(QVX_TEST_INSTALL_DIR) + "/skins/panels_amps.xrc"));
    std::map<wxString, wxString> captions;   // caption control -> its text, in amp 07's panel
    for (wxXmlNode* panel = skin.GetRoot()->GetChildren(); panel; panel = panel->GetNext())
        if (panel->GetAttribute("name") == "IDS_AMP_07_GUI")
            for (wxXmlNode* control = panel->GetChildren(); control; control = control->GetNext())
                for (wxXmlNode* param = control->GetChildren(); param; param = param->GetNext())
                    if (param->GetName() == "SETLABEL")
                        captions[control->GetAttribute("name")] = param->GetNodeContent();
    const auto shown = [&](const char* name) {
        const auto found = captions.find(name);
        return found != captions.end() ? found->second : wxString("(no ") + name + ")";
    };
    struct AmpCase {
        int32_t id;
        wxString expected;
    } ampCases[] = {
        {amp_07Ids::kGain1, shown("IDS_CAPTION_GAIN1")},
        {qvxcGenericAmpIds::kAmpBass, shown("IDS_CAPTION_EQ_BASS")},
        {qvxcGenericAmpIds::kAmpMid, shown("IDS_CAPTION_EQ_MID")},
        {qvxcGenericAmpIds::kAmpTreble, shown("IDS_CAPTION_EQ_TREBLE")},
        {qvxcGenericAmpIds::kAmpPresence, shown("IDS_CAPTION_PRESENCE")},
        {amp_07Ids::kDrive, shown("IDS_CAPTION_DRIVE")},
        {qvxcGenericAmpIds::kOutputAdjust, shown("IDS_CAPTION_OUTPUT_ADJUST")},
        {amp_07Ids::kOrangeNormal, shown("IDS_CAPTION_ORANGE_CHANNEL") + " " + shown("IDS_CAPTION_OR_NORM")},
        {amp_07Ids::kOrangeClean, shown("IDS_CAPTION_ORANGE_CHANNEL") + " " + shown("IDS_CAPTION_OR_CLN")},
        {amp_07Ids::kOrangeModern, shown("IDS_CAPTION_ORANGE_CHANNEL") + " " + shown("IDS_CAPTION_OR_MOD")},
        {amp_07Ids::kRedNormal, shown("IDS_CAPTION_RED_CHANNEL") + " " + shown("IDS_CAPTION_RED_NORM")},
        {amp_07Ids::kRedVintage, shown("IDS_CAPTION_RED_CHANNEL") + " " + shown("IDS_CAPTION_RED_VINT")},
    };
    const std::vector<std::string>& ampRows = rows[qvxKindDisplayName("amp_07").utf8_string()];
    for (const char* stockName : {"Bass (tone control)", "Gain type 1", "Power amp drive", "Type A", "Type E"})
        EXPECT_EQ(std::find(ampRows.begin(), ampRows.end(), stockName), ampRows.end()) << stockName;
    for (const AmpCase& c : ampCases) {
        // The row the panel's id stands for carries the words, an alias none.
        EXPECT_EQ(cvxPanelCaption("amp_07", qvxAmpBaseId(c.id)), c.expected) << c.id;
        if (qvxAmpBaseId(c.id) != c.id) {
            EXPECT_EQ(cvxPanelCaption("amp_07", c.id), "") << c.id;
        }
        if (entry(ampIndex, qvxAmpBaseId(c.id))) {
            EXPECT_NE(std::find(ampRows.begin(), ampRows.end(), c.expected.utf8_string()), ampRows.end())
                << c.expected;
        }
    }
}

// The rack's other dialog opened from its header: while the options show,
// they are on the rack's modal-window stack; closed, they are gone from it.
TEST_F(MidiMapTest, OptionsOpenedFromTheRacksHeaderSitOnItsModalStack)
{
    auto* header = dynamic_cast<chainHeaderPanel*>(rack->chainHeader());
    ASSERT_NE(header, nullptr);
    bool onStack = false;
    std::string opened;
    qvxRackTest::ModalAnswerer answerer([&](wxDialog* d) {
        opened = wxString(d->GetClassInfo()->GetClassName()).utf8_string();
        onStack = rack->hasOpenDialogs();
        d->EndModal(wxID_CANCEL);
    });
    wxCommandEvent click(wxEVT_BUTTON, XRCID("IDS_OPTIONS"));
    header->GetEventHandler()->ProcessEvent(click);
    answerer.Stop();
    EXPECT_EQ(opened, "Cvxoptions");
    EXPECT_TRUE(onStack);
    EXPECT_FALSE(rack->hasOpenDialogs());
}
