// The audio and MIDI devices dialogs on a real X server, over made-up
// PortAudio and PortMidi tables: what the lists offer, what they select, and
// that every pick lands in the caller's variables at once.
#include "CorvaneLive_All/Audiodevices.h"
#include "CorvaneLive_All/Mididevices.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

using qvxLiveTest::FakeDeviceTable;
using qvxLiveTest::FakeMidiSource;

namespace {

// The namespace-scope initializer registers the environment before main runs, so the GUI session
// is set up ahead of the first test. Googletest takes ownership of the object, so it must not be
// deleted here.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A list value is the device number plus a multiple of this step: 6 + 3 * 65536 = 196614 is
// channels 1 + 2 of device 6, and multiple 0 is the whole device.
constexpr int32_t kCh = 65536;   // one step of the channel code

template <typename T>
T* child(wxWindow& dialog, wxWindowID id)
{
    // The cast gives null both for a missing id and for a control of another class, so the one
    // expectation covers both.
    T* window = wxDynamicCast(dialog.FindWindow(id), T);
    EXPECT_NE(window, nullptr) << "no control of the expected class with id " << id;
    return window;
}

// The class is registered under its name as a dialog, and the toolkit's
// create-by-name factory makes one.
template <typename T>
void expectMadeByName(const char* name)
{
    const wxClassInfo* info = wxClassInfo::FindClass(name);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
    // The factory hands back a wxObject that the caller owns. The dynamic_cast proves its real
    // type, and the virtual destructor lets it be deleted through the base pointer.
    wxObject* made = wxCreateDynamicObject(name);
    EXPECT_NE(dynamic_cast<T*>(made), nullptr);
    delete made;
}

std::vector<std::string> texts(const wxChoice* list)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetString(i).ToStdString());
    return out;
}

std::vector<int32_t> values(const wxChoice* list)
{
    std::vector<int32_t> out;
    // Each entry carries its number in the untyped client data pointer itself, not in memory it
    // points to, hence the cast through intptr_t before narrowing.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.push_back(int32_t(reinterpret_cast<intptr_t>(list->GetClientData(i))));
    return out;
}

std::string selectedText(const wxChoice* list)
{
    // With no selection the toolkit returns an empty string, so a marker of its own keeps that
    // case apart from an entry with empty text.
    return list->GetSelection() == wxNOT_FOUND ? "(none)" : list->GetStringSelection().ToStdString();
}

// What the user does: the list shows the entry, then tells the dialog.
void pick(wxChoice* list, const std::string& text)
{
    const int entry = list->FindString(text, true);
    // A fatal assertion in a helper leaves just the helper: the test goes on, with nothing picked
    // and the failure recorded.
    ASSERT_NE(entry, wxNOT_FOUND) << text << " is not offered";
    // SetSelection sends no event, so without the hand-made one below the list would change and
    // the dialog would not hear of it.
    list->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, list->GetId());
    event.SetEventObject(list);
    event.SetInt(entry);
    // ProcessEvent runs the handlers before it returns, so a test can check the variables straight
    // after a pick. As a command event it also travels up from the list to the dialog.
    list->GetEventHandler()->ProcessEvent(event);
}

void device(FakeDeviceTable& table, const std::string& name, int inputs, int outputs)
{
    table.addDevice(name);
    // A count of 0 keeps the device out of the list for that direction.
    table.devices.back().maxInputChannels = inputs;
    table.devices.back().maxOutputChannels = outputs;
}

// Host APIs in an order unlike the dialog's, devices with one direction
// only, and defaults that are not the first device.
struct LinuxTable : FakeDeviceTable {
    // Device numbers run on across the host APIs: JACK has 0, ALSA 1 to 4, OSS 5. Tests below use
    // these numbers, and also reach for devices[0] as JACK's and apis[1] as ALSA's, so a new entry
    // belongs at the end.
    LinuxTable()
    {
        addHostApi(paJACK, "JACK Audio Connection Kit");
        device(*this, "system", 2, 2);                  // 0
        apis.back().defaultInputDevice = 0;
        apis.back().defaultOutputDevice = 0;
        addHostApi(paALSA, "ALSA");
        device(*this, "HDA Intel: ALC (hw:0,0)", 2, 2);  // 1
        device(*this, "HDA Intel: HDMI (hw:0,3)", 0, 8); // 2
        device(*this, "default", 32, 32);               // 3
        device(*this, "USB Mic (hw:1,0)", 1, 0);        // 4
        // ALSA's first device is 1, so a default of 3 tells a fallback to the default from a
        // fallback to the first entry.
        apis.back().defaultInputDevice = 3;
        apis.back().defaultOutputDevice = 3;
        addHostApi(paOSS, "OSS");
        device(*this, "/dev/dsp", 0, 2);                // 5
    }
};

// Tests fill this by position, and members left out keep the values given here. Settings{12, -1,
// -1, 44100} thus still has multiplier 4, which TearDown checks; a new member should go last.
struct Settings {
    int32_t technology = 8;
    int32_t in = -1;
    int32_t out = -1;
    int32_t rate = 44100;
    int32_t multiplier = 4;
};

// The dialog is given the addresses of the members of s and a reference to a device table, so the
// fixture holds both for as long as a dialog is open and lets tests read the results from s.
class AudiodevicesTest : public ::testing::Test {
protected:
    void open(const wxString& message = wxString())
    {
        // Tests open several dialogs in one loop, so the previous one is let go first. The list
        // pointers are then looked up anew, since each dialog has its own controls.
        drop();
        dialog = new Audiodevices(nullptr, 10000, "Audio devices", wxDefaultPosition, wxSize(300, 16),
                                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog->init(*devices, &s.technology, &s.in, &s.out, &s.rate, &s.multiplier, message);
        technology = child<wxChoice>(*dialog, 10001);
        input = child<wxChoice>(*dialog, 10002);
        output = child<wxChoice>(*dialog, 10003);
        rate = child<wxChoice>(*dialog, 10007);
    }
    // Top-level windows go at idle time.
    void drop()
    {
        if (dialog)
            dialog->Destroy();
        // Clearing the pointer makes a second call harmless, as when a test drops the dialog
        // itself and TearDown does so again.
        dialog = nullptr;
    }
    void TearDown() override
    {
        drop();
        EXPECT_EQ(s.multiplier, 4) << "the buffer multiplier is never the dialog's to change";
    }

    LinuxTable table;
    // A test may point this at a table of its own. That table is a local, so the test must call
    // drop() before it goes out of scope.
    FakeDeviceTable* devices = &table;
    Settings s;
    Audiodevices* dialog = nullptr;
    // The lists belong to the dialog: the fixture does not delete them, and the pointers are stale
    // from drop() until the next open().
    wxChoice* technology = nullptr;
    wxChoice* input = nullptr;
    wxChoice* output = nullptr;
    wxChoice* rate = nullptr;
};

TEST_F(AudiodevicesTest, ControlsAndRegistration)
{
    open();
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetTitle(), "Audio devices");
    EXPECT_TRUE(dialog->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);

    const struct {
        wxWindowID id;
        const char* label;
    } buttons[] = {{10004, "Done"}, {10005, "Control panel..."}};
    for (const auto& b : buttons) {
        auto* button = child<wxButton>(*dialog, b.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), b.label);
    }
    // The fixture's default technology is ALSA, for which the control panel button is present but
    // greyed.
    EXPECT_FALSE(child<wxButton>(*dialog, 10005)->IsEnabled());
    EXPECT_EQ(child<wxStaticText>(*dialog, 10006)->GetLabel(), "");

    EXPECT_EQ(texts(rate), (std::vector<std::string>{"32.000", "44.100", "48.000", "88.200", "96.000"}));
    EXPECT_EQ(values(rate), (std::vector<int32_t>{32000, 44100, 48000, 88200, 96000}));
    EXPECT_EQ(rate->GetToolTipText(), "Please select one of the standard sample rates.");

    expectMadeByName<Audiodevices>("Audiodevices");
}

TEST_F(AudiodevicesTest, TechnologiesInTableOrderOnlyThosePresent)
{
    open();
    EXPECT_EQ(texts(technology), (std::vector<std::string>{"OSS", "ALSA", "JACK"}));
    // The values are PortAudio's host API type ids. The list ascends by them, although the table
    // holds JACK first and OSS last.
    EXPECT_EQ(values(technology), (std::vector<int32_t>{7, 8, 12}));
    EXPECT_EQ(selectedText(technology), "ALSA");
}

TEST_F(AudiodevicesTest, DeviceListsHoldDevicesWithChannelsInThatDirection)
{
    open();
    EXPECT_EQ(texts(input), (std::vector<std::string>{"HDA Intel: ALC (hw:0,0)", "default", "USB Mic (hw:1,0)"}));
    // Positions and device numbers differ: the second input entry is device 3, because the HDMI
    // device 2 has no inputs.
    EXPECT_EQ(values(input), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(texts(output), (std::vector<std::string>{"HDA Intel: ALC (hw:0,0)", "HDA Intel: HDMI (hw:0,3)", "default"}));
    EXPECT_EQ(values(output), (std::vector<int32_t>{1, 2, 3}));
}

// What init selects, and writes back, for stored selections.
TEST_F(AudiodevicesTest, StoredSelectionOrFallback)
{
    // The rule the rows trace: keep the stored value if an entry carries it, else take the host
    // API's default if it is listed in that direction, else the first entry. With defaults 2 and
    // 4, device 2 has no inputs and device 4 no outputs, so both lists fall back to device 1. The
    // code 1 + 3 * 65536 names an existing device, but ALSA offers no channel entries, so the
    // default 3 wins.
    const struct {
        const char* what;
        int32_t technology, in, out;
        PaDeviceIndex defaultIn, defaultOut;   // ALSA's
        int32_t wantIn, wantOut;
    } cases[] = {
        {"both still present", 8, 4, 2, 3, 3, 4, 2},
        {"first run: the defaults", 8, -1, -1, 3, 3, 3, 3},
        {"devices gone: the defaults", 8, 40, 41, 3, 3, 3, 3},
        {"a channel code no entry carries", 8, 1 + 3 * kCh, 1 + kCh, 3, 3, 3, 3},
        {"input-only device as output", 8, 4, 4, 3, 3, 4, 3},
        {"default not listed in that direction: first", 8, -1, -1, 2, 4, 1, 1},
        {"no default: first", 8, -1, -1, paNoDevice, paNoDevice, 1, 1},
        {"JACK's default", 12, -1, -1, 3, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The defaults must be in the table before open(), because init reads them while it makes
        // its selection. The JACK row changes ALSA's as well and still expects JACK's own device
        // 0.
        table.apis[1].defaultInputDevice = c.defaultIn;
        table.apis[1].defaultOutputDevice = c.defaultOut;
        s = Settings{c.technology, c.in, c.out};
        open();
        EXPECT_EQ(s.technology, c.technology);
        EXPECT_EQ(s.in, c.wantIn);
        EXPECT_EQ(s.out, c.wantOut);
        // The written variable and the visible selection must agree. Without a selection the index
        // becomes a huge size_t, and at() throws, which fails the test instead of reading out of
        // bounds.
        EXPECT_EQ(values(input).at(size_t(input->GetSelection())), c.wantIn);
        EXPECT_EQ(values(output).at(size_t(output->GetSelection())), c.wantOut);
    }
}

TEST_F(AudiodevicesTest, EmptyListLeavesNoDevice)
{
    s = Settings{7, 5, 5};   // OSS: /dev/dsp plays but does not record
    open();
    EXPECT_TRUE(texts(input).empty());
    // With no entry to fall back on, the stored 5 is replaced by -1, though device 5 stays valid
    // as the output.
    EXPECT_EQ(s.in, -1);
    EXPECT_EQ(texts(output), (std::vector<std::string>{"/dev/dsp"}));
    EXPECT_EQ(s.out, 5);

    FakeDeviceTable bare;
    bare.addHostApi(paJACK, "JACK");
    devices = &bare;
    s = Settings{12, 0, 0};
    open();
    EXPECT_EQ(selectedText(technology), "JACK");
    EXPECT_TRUE(texts(input).empty());
    EXPECT_TRUE(texts(output).empty());
    EXPECT_EQ(s.in, -1);
    EXPECT_EQ(s.out, -1);
    drop();   // before the table it reads goes
}

// A stored technology this machine has not: nothing selected, nothing listed,
// nothing written until the user picks one.
TEST_F(AudiodevicesTest, TechnologyNotPresentKeepsTheVariables)
{
    // The table holds technologies 7, 8 and 12, so each of these matches no entry.
    for (int32_t missing : {3, 6, 13, 99, -1}) {
        SCOPED_TRACE(missing);
        // Neither device value is one a refill would keep: 1 + 2 * 65536 is a channel code ALSA
        // does not offer, and the table ends at device 5. Finding both unchanged shows that no
        // fallback ran.
        s = Settings{missing, 1 + 2 * kCh, 7};
        open();
        EXPECT_EQ(technology->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(texts(input).empty());
        EXPECT_TRUE(texts(output).empty());
        EXPECT_EQ(s.technology, missing);
        EXPECT_EQ(s.in, 1 + 2 * kCh);
        EXPECT_EQ(s.out, 7);
    }
    s = Settings{3, 1, 7};
    open();
    // Once a technology is picked the usual fallback applies: devices 1 and 7 are not JACK's, so
    // both variables become its default, 0.
    pick(technology, "JACK");
    EXPECT_EQ(s.technology, 12);
    EXPECT_EQ(s.in, 0);
    EXPECT_EQ(s.out, 0);
}

TEST_F(AudiodevicesTest, PicksWriteTheVariablesAtOnce)
{
    s = Settings{8, 1, 1};
    open();
    // An input pick also refills the output list. Device 1 is still offered there, so the output
    // stays.
    pick(input, "USB Mic (hw:1,0)");
    EXPECT_EQ(s.in, 4);
    EXPECT_EQ(s.out, 1) << "the output refill keeps a selection that is still offered";
    pick(output, "HDA Intel: HDMI (hw:0,3)");
    EXPECT_EQ(s.out, 2);

    // Input 4 and output 2 are ALSA devices. OSS has no input, which gives -1, and its one output,
    // 5, replaces the other.
    pick(technology, "OSS");
    EXPECT_EQ(s.technology, 7);
    EXPECT_EQ(s.in, -1);
    EXPECT_EQ(s.out, 5);
    EXPECT_EQ(texts(output), (std::vector<std::string>{"/dev/dsp"}));

    pick(technology, "ALSA");
    EXPECT_EQ(s.in, 3) << "a device the last technology stored is no ALSA input: the default";
    EXPECT_EQ(s.out, 3);
}

TEST_F(AudiodevicesTest, SampleRates)
{
    // A stored rate outside the list selects nothing and is left as it is, unlike a missing
    // device, which is replaced.
    const struct {
        int32_t stored;
        const char* shown;
    } cases[] = {{48000, "48.000"}, {96000, "96.000"}, {22050, "(none)"}, {0, "(none)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        s.rate = c.stored;
        open();
        EXPECT_EQ(selectedText(rate), c.shown);
        // Refills from other picks leave an unlisted rate alone as well.
        pick(technology, "JACK");
        // Ending on ALSA also resets the technology in s, which the next round reuses with just
        // the rate changed.
        pick(technology, "ALSA");
        EXPECT_EQ(s.rate, c.stored);
        EXPECT_EQ(selectedText(rate), c.shown);
    }
    open();
    pick(rate, "88.200");
    EXPECT_EQ(s.rate, 88200);
}

// Under JACK the stream runs at the server's rate, which PortAudio gives as
// every JACK device's default rate: the list shows that one, in its own
// form, and takes no pick; the chosen rate stays for the host APIs that
// open at it.
TEST_F(AudiodevicesTest, UnderJackTheListShowsTheServersRate)
{
    const std::vector<std::string> standard = {"32.000", "44.100", "48.000", "88.200", "96.000"};
    // A rate the standard list lacks is appended, not sorted in: 8.000 comes after 96.000.
    const struct {
        double server;
        const char* shown;
        const char* added;   // an entry of its own for a rate the list lacks
    } cases[] = {{48000.0, "48.000", nullptr},
                 {44100.0, "44.100", nullptr},
                 {22050.0, "22.050", "22.050"},
                 {192000.0, "192.000", "192.000"},
                 {8000.0, "8.000", "8.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // Device 0 is JACK's "system", and its default rate plays the part of the server's rate.
        table.devices[0].defaultSampleRate = c.server;
        s = Settings{12, -1, -1, 44100};
        open();
        std::vector<std::string> listed = standard;
        if (c.added)
            listed.push_back(c.added);
        EXPECT_EQ(texts(rate), listed);
        EXPECT_EQ(selectedText(rate), c.shown);
        EXPECT_FALSE(rate->IsEnabled());
        // What is shown and what is stored part ways here: with a server at 48000 the list reads
        // 48.000 while the variable stays 44100.
        EXPECT_EQ(s.rate, 44100);

        pick(technology, "ALSA");
        // Leaving JACK must take the added entry out again, or a rate such as 22.050 would be
        // offered to ALSA.
        EXPECT_EQ(texts(rate), standard);
        EXPECT_EQ(selectedText(rate), "44.100");
        EXPECT_TRUE(rate->IsEnabled());
        // A rate picked under ALSA has to survive the return to JACK: the list goes back to the
        // server's rate, but 96000 stays stored.
        pick(rate, "96.000");
        pick(technology, "JACK");
        EXPECT_EQ(selectedText(rate), c.shown);
        EXPECT_FALSE(rate->IsEnabled());
        EXPECT_EQ(s.rate, 96000);
    }

    // A JACK without devices opens no stream; nor does a device PortAudio
    // gives no rate: the chosen rate shows, and can be picked.
    for (double server : {48000.0, 0.0}) {
        // The first round has an input device but no output, the second a device whose default
        // rate is 0. In the first round 48000 just chooses the branch and is not passed to the
        // table.
        FakeDeviceTable jack;
        jack.addHostApi(paJACK, "JACK");
        if (server > 0.0)
            device(jack, "capture only", 2, 0);
        else
            jack.addDevice("no rate", 0.0);
        devices = &jack;
        s = Settings{12, -1, -1, 44100};
        open();
        EXPECT_EQ(selectedText(rate), "44.100");
        EXPECT_TRUE(rate->IsEnabled());
        drop();   // before the table it reads goes
    }
}

// Channels are offered only where the host API names them; this one does
// from the device name.
TEST_F(AudiodevicesTest, ChannelEntriesFollowTheInputKind)
{
    // Added after the Linux entries, so the numbers 0 to 5 stay put and this device becomes 6.
    table.addHostApi(paCoreAudio, "Core Audio");
    device(table, "Duo", 3, 3);   // 6
    const int32_t d = 6;
    s = Settings{5, d, d};
    open();
    EXPECT_EQ(texts(input),
              (std::vector<std::string>{"Duo", "Duo (Ch 1)", "Duo (Ch 2)", "Duo (Ch 1 + 2)", "Duo (Mono)"}));
    // Worked out, the values are 6, 65542, 131078, 196614 and 262150. The device has three
    // channels, yet the entries name the first two alone.
    EXPECT_EQ(values(input), (std::vector<int32_t>{d, d + kCh, d + 2 * kCh, d + 3 * kCh, d + 4 * kCh}));
    EXPECT_EQ(texts(output), (std::vector<std::string>{"Duo", "Duo (Ch 1 + 2)"}));
    EXPECT_EQ(values(output), (std::vector<int32_t>{d, d + 3 * kCh}));

    // The input's width decides what the output offers: a one-channel input brings the one-channel
    // outputs, a whole device or a pair brings the whole device and the pair. The stored output 6
    // is therefore gone, and the first entry, 65542, takes its place.
    pick(input, "Duo (Mono)");
    EXPECT_EQ(s.in, d + 4 * kCh);
    EXPECT_EQ(texts(output), (std::vector<std::string>{"Duo (Ch 1)", "Duo (Ch 2)", "Duo (Mono)"}));
    EXPECT_EQ(s.out, d + kCh) << "the whole device is no longer offered: the first entry";

    pick(output, "Duo (Mono)");
    // Channel 2 is one channel wide like Mono, so the output list has the same entries and the
    // selection holds.
    pick(input, "Duo (Ch 2)");
    EXPECT_EQ(s.out, d + 4 * kCh) << "still offered, so still selected";

    // Back to two channels, the Mono output 262150 is no longer offered and the output returns to
    // 6.
    pick(input, "Duo (Ch 1 + 2)");
    EXPECT_EQ(texts(output), (std::vector<std::string>{"Duo", "Duo (Ch 1 + 2)"}));
    EXPECT_EQ(s.out, d);
}

TEST_F(AudiodevicesTest, MessageShowsItsLinesAndTheDialogGrows)
{
    open();
    // The height is kept as a number because the next open() lets this dialog go.
    const int plain = dialog->GetSize().GetHeight();

    const wxString message = "Please select a device for audio input and output.\nThe number of available devices "
                             "has changed.\n ";
    open(message);
    EXPECT_EQ(child<wxStaticText>(*dialog, 10006)->GetLabel(), message);
    EXPECT_GT(dialog->GetSize().GetHeight(), plain);
}

// The modal loop ends with 0 on "Done" and ends as well by the close box.
TEST_F(AudiodevicesTest, DoneAndCloseEndTheModalLoop)
{
    open();
    // The call is queued before ShowModal, which blocks, and runs once the modal loop handles
    // events. Queued afterwards, it would not run until the loop had ended.
    dialog->CallAfter([this] {
        pick(rate, "32.000");
        wxCommandEvent done(wxEVT_BUTTON, 10004);
        done.SetEventObject(dialog->FindWindow(10004));
        dialog->FindWindow(10004)->GetEventHandler()->ProcessEvent(done);
    });
    EXPECT_EQ(dialog->ShowModal(), 0);
    EXPECT_EQ(s.rate, 32000);

    // ShowModal hides the dialog when it returns and does not destroy it, so the same one can be
    // shown again. The return value for the close box is left unchecked.
    dialog->CallAfter([this] { dialog->Close(); });
    dialog->ShowModal();
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_FALSE(dialog->IsShown());
}

// PortMidi numbers inputs and outputs together.
struct MidiTable : FakeMidiSource {
    // The inputs are numbers 1 and 3, at list positions 0 and 1, so a mix-up of position and
    // device number would show.
    MidiTable()
    {
        addDevice("Midi Through Port-0 out", false);   // 0
        addDevice("Keys", true);                       // 1
        addDevice("Synth", false);                     // 2
        addDevice("Pads", true);                       // 3
    }
};

// Each test passes its own source to open(). The dialog writes its pick through the address of
// number, so that member outlives the dialogs opened on it.
class MididevicesTest : public ::testing::Test {
protected:
    void open(FakeMidiSource& source)
    {
        drop();
        dialog = new Mididevices(nullptr, 10000, "MIDI devices", wxDefaultPosition, wxSize(300, -1),
                                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog->init(source, &number);
        list = child<wxChoice>(*dialog, 10002);
    }
    void drop()
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
    }
    void TearDown() override { drop(); }

    int32_t number = -1;
    Mididevices* dialog = nullptr;
    wxChoice* list = nullptr;
};

TEST_F(MididevicesTest, ControlsAndRegistration)
{
    MidiTable source;
    open(source);
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_TRUE(dialog->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
    EXPECT_EQ(child<wxButton>(*dialog, 10004)->GetLabel(), "Done");
    EXPECT_GE(dialog->GetSize().GetWidth(), 250);

    expectMadeByName<Mididevices>("Mididevices");
}

TEST_F(MididevicesTest, ListsInputsWithTheirNumbers)
{
    // Number 2 is an output, 4 is past the end and -1 is no device. For these the list selects
    // nothing and the number stays, with no fallback to a default as in the audio dialog.
    const struct {
        int32_t stored;
        const char* shown;
    } cases[] = {{3, "Pads"}, {1, "Keys"}, {2, "(none)"}, {4, "(none)"}, {-1, "(none)"}};
    MidiTable source;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        number = c.stored;
        open(source);
        EXPECT_EQ(texts(list), (std::vector<std::string>{"Keys", "Pads"}));
        EXPECT_EQ(values(list), (std::vector<int32_t>{1, 3}));
        EXPECT_EQ(selectedText(list), c.shown);
        EXPECT_EQ(number, c.stored);
    }
}

TEST_F(MididevicesTest, NoInputsLeaveTheNumber)
{
    FakeMidiSource none;
    FakeMidiSource outputsOnly;
    outputsOnly.addDevice("Synth", false);
    // An empty table and one with outputs alone must behave alike: an empty list, and a stored 2
    // that survives both opening and closing.
    for (FakeMidiSource* source : {&none, &outputsOnly}) {
        number = 2;
        open(*source);
        EXPECT_EQ(list->GetCount(), 0u);
        dialog->CallAfter([this] { dialog->Close(); });
        dialog->ShowModal();
        EXPECT_EQ(number, 2);
    }
}

TEST_F(MididevicesTest, PickWritesTheNumberAndDoneEndsWithZero)
{
    MidiTable source;
    number = 1;
    open(source);
    dialog->CallAfter([this] {
        pick(list, "Pads");
        // Checked inside the modal loop, before "Done" is sent, which shows that the pick itself
        // writes the number and not the end of the dialog.
        EXPECT_EQ(number, 3);
        wxCommandEvent done(wxEVT_BUTTON, 10004);
        done.SetEventObject(dialog->FindWindow(10004));
        dialog->FindWindow(10004)->GetEventHandler()->ProcessEvent(done);
    });
    EXPECT_EQ(dialog->ShowModal(), 0);
    EXPECT_EQ(number, 3);
}

}  // namespace
