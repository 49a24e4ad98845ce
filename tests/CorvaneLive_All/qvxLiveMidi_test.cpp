// The MIDI service: PortMidi without devices (what CI has), a made-up
// PortMidi source for the poll, the default device, a failed open and the
// device choice, and a virtual ALSA sequencer port where the machine has a
// sequencer.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "CorvaneLive_All/qvxDeviceCountLine.h"
#include "CorvaneLive_All/qvxLiveMidi.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"

using namespace qvxLiveTest;
using qvxEngineTest::MessageLog;

// PortMidi's default-device lookup keeps the names it reads from the
// environment (not ours); sanitizer builds read this list.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its unmangled name, hence the C linkage. The entry
    // covers leaks whose call stack passes through the PortMidi library; others are still
    // reported.
    return "leak:libportmidi.so\n";
}

namespace {

using Midi = std::vector<std::array<int32_t, 3>>;

// The service holds pointers to these members, which therefore outlive the one made in each test
// body. wx comes first so that the toolkit is up before the other members are built and goes down
// after them.
class LiveMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::record();
        // An output takes index 0, so the inputs are devices 1 and 2, and a service that took the
        // first device of any kind would be caught.
        source.addDevice("Through out", false);
        source.addDevice("Keyboard", true);
        source.addDevice("Pads", true);
    }
    // Reads what reached the float engine, as a copy, so a later poll does not change a result
    // already taken.
    Midi received() const { return host.floatEngine->midi; }

    wxInitializer wx;        // timers need the toolkit's base
    wxEvtHandler owner;      // stands for the frame
    qvxPref prefs;
    FakeMidiSource source;
    LiveHost host;
};

}  // namespace

TEST(LiveMidiNoDevices, RealPortMidiWithoutInputsDisablesMidi)
{
    wxInitializer wx;
    MessageLog::record();
    qvxPmSourceReal source;
    LiveHost host;
    qvxPref prefs;
    // A stored index must not survive when there is no input at all: getDevice() is expected to
    // give -1 further down.
    prefs.setInt("midi device in", 3);
    qvxLiveMidi midi(&host, &prefs, &source, nullptr);
    EXPECT_TRUE(midi.prepareMidiSubSystem());
    // This has to come after the preparation, which starts PortMidi and with it the device list.
    // The remaining checks hold only on a machine without inputs.
    for (int i = 0; i < source.countDevices(); ++i)
        if (source.deviceInfo(i) && source.deviceInfo(i)->input)
            GTEST_SKIP() << "this machine has MIDI input devices";
    EXPECT_EQ(midi.getDevice(), -1);
    EXPECT_FALSE(midi.startMidi());
    EXPECT_FALSE(midi.isInputOpen());
    EXPECT_EQ(midi.getPollTimer(), nullptr);
    EXPECT_FALSE(midi.stopMidi());
    EXPECT_TRUE(midi.unprepareMidiSubSystem());
    // Having no device is no error: the start answers false but shows no box, unlike a stored
    // device that fails to open.
    EXPECT_TRUE(MessageLog::texts().empty());
}

TEST_F(LiveMidiTest, WithoutAStoredDeviceTheDefaultInputOpensWithItsPollTimer)
{
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    EXPECT_TRUE(midi.prepareMidiSubSystem());
    // Device 1 is the first input, as index 0 is an output.
    EXPECT_EQ(midi.getDevice(), 1);
    EXPECT_TRUE(midi.startMidi());
    EXPECT_EQ(source.opened, std::vector<PmDeviceID>{1});
    EXPECT_EQ(source.openedBuffer, 100);
    EXPECT_EQ(source.timeStarts, 1);
    wxTimer* timer = midi.getPollTimer();
    ASSERT_NE(timer, nullptr);
    // wxTimer sends its events to the owner under this id, so a handler in the owner has to be
    // bound to the same number.
    EXPECT_EQ(timer->GetId(), 100);
    EXPECT_EQ(timer->GetOwner(), &owner);
    EXPECT_TRUE(timer->IsRunning());
    // The first shot is single; only OnTimerMidi, once it has drained the input, starts the timer
    // again as a periodic one.
    EXPECT_TRUE(timer->IsOneShot());
    EXPECT_EQ(timer->GetInterval(), 20);
    EXPECT_TRUE(midi.startMidi());   // already open: nothing more
    EXPECT_EQ(source.opened.size(), 1u);

    EXPECT_TRUE(midi.stopMidi());
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(midi.getPollTimer(), nullptr);
    EXPECT_FALSE(midi.stopMidi());
    EXPECT_TRUE(midi.unprepareMidiSubSystem());
    EXPECT_EQ(source.terminateCalls, 1);
}

TEST_F(LiveMidiTest, OnePollDrainsEveryWaitingEventInOrderUnchanged)
{
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    midi.prepareMidiSubSystem();
    ASSERT_TRUE(midi.startMidi());
    Midi sent;
    // A note-on of velocity 0, clock and active sensing go through as they are.
    for (auto m : Midi{{0x90, 0x3C, 0x00}, {0xF8, 0, 0}, {0xFE, 0, 0}})
        sent.push_back(m);
    // Fills up to 100 messages, as many as the input buffer is opened for, with channel,
    // controller and value all varying. For k = 18 this gives 0xB2, 18, 126, so a lost or swapped
    // message shows in the comparison.
    for (int k = 0; sent.size() < 100; ++k)
        sent.push_back({0xB0 | (k % 16), k % 128, (k * 7) % 128});
    for (const auto& m : sent)
        source.send(m[0], m[1], m[2], 1000);
    // Called directly, since no event loop runs in the test to deliver the timer's events.
    midi.OnTimerMidi();
    EXPECT_EQ(received(), sent);
    EXPECT_TRUE(source.waiting.empty());
    EXPECT_FALSE(midi.isBusy());
    // Restarted after the drain, now periodic.
    ASSERT_NE(midi.getPollTimer(), nullptr);
    EXPECT_TRUE(midi.getPollTimer()->IsRunning());
    EXPECT_FALSE(midi.getPollTimer()->IsOneShot());
    EXPECT_EQ(midi.getPollTimer()->GetInterval(), 20);
}

TEST_F(LiveMidiTest, AnErrorEndsTheDrainAndTheNextPollGoesOn)
{
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    midi.prepareMidiSubSystem();
    ASSERT_TRUE(midi.startMidi());
    for (int k = 0; k < 10; ++k)
        source.send(0x90, 60 + k, 100);
    // The source gives three events and then an error. The poll must keep those three and leave
    // the timer running, or the input would stay silent from then on.
    source.errorAfter = 3;
    midi.OnTimerMidi();
    EXPECT_EQ(received().size(), 3u);
    EXPECT_TRUE(midi.getPollTimer()->IsRunning());
    source.errorAfter = -1;
    midi.OnTimerMidi();
    // The seven events left over arrive with the second poll, none lost or repeated; the last is
    // note 60 + 9 = 69.
    ASSERT_EQ(received().size(), 10u);
    EXPECT_EQ(received().back(), (std::array<int32_t, 3>{0x90, 69, 100}));
}

TEST_F(LiveMidiTest, WithoutATimerOwnerTheInputStaysOpenAndNoTimerRuns)
{
    qvxLiveMidi midi(&host, &prefs, &source, nullptr);
    midi.prepareMidiSubSystem();
    EXPECT_TRUE(midi.startMidi());
    EXPECT_TRUE(midi.isInputOpen());
    // Without an owner there is nobody to receive timer events, so no timer is made, yet a poll
    // called by hand still drains the input.
    EXPECT_EQ(midi.getPollTimer(), nullptr);
    source.send(0xC0, 5, 0);
    midi.OnTimerMidi();
    EXPECT_EQ(received(), (Midi{{0xC0, 5, 0}}));
}

TEST_F(LiveMidiTest, AStoredDeviceThatIsGoneIsReportedAndTheChoiceReopens)
{
    prefs.setInt("midi device in", 99);
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    midi.prepareMidiSubSystem();
    // A stored index is kept even if no such device exists; the default input is only for
    // preferences that hold none.
    EXPECT_EQ(midi.getDevice(), 99);
    EXPECT_FALSE(midi.startMidi());
    EXPECT_FALSE(midi.isInputOpen());
    EXPECT_EQ(MessageLog::texts(), std::vector<std::string>{"Could not open MIDI device (no device 99).\nError code " +
                                                            std::to_string(int(pmInvalidDeviceId))});
    midi.OnTimerMidi();   // nothing open: nothing happens
    EXPECT_TRUE(received().empty());

    // The program goes on: the user picks another device, twice the same.
    midi.setDeviceChoice([](int32_t& device) { device = 2; });
    midi.OnMidiDevices();
    EXPECT_TRUE(midi.isInputOpen());
    EXPECT_EQ(prefs.getInt("midi device in", -1), 2);
    midi.OnMidiDevices();
    // The first choice found nothing open to close. The second closes device 2 before it opens it
    // again, even though the device is the same. The list of opened devices includes the failed
    // attempt with 99.
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(source.opened, (std::vector<PmDeviceID>{99, 2, 2}));
}

TEST_F(LiveMidiTest, SplashLinesNameTheInputDevices)
{
    std::vector<std::string> lines;
    std::vector<int> pauses;
    qvxSplashLines splash;
    splash.addLine = [&](const std::string& s) { lines.push_back(s); };
    splash.replaceLastLine = [&](const std::string& s) { lines.back() = s; };
    splash.pause = [&](int ms) { pauses.push_back(ms); };
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    midi.setSplash(splash);
    midi.prepareMidiSubSystem();
    // Only inputs are counted, so the output in the source's list of three is left out.
    EXPECT_EQ(lines, std::vector<std::string>{"2 MIDI input devices found"});
    EXPECT_EQ(pauses, (std::vector<int>{15, 15, 100}));
}

TEST(DeviceCountLine, NumberAndNounAgree)
{
    struct Case {
        int count;
        const char* line;
    };
    // A negative count reads like zero, and only exactly 1 takes the singular.
    for (const Case& c : {Case{0, "No MIDI input device found"}, Case{1, "1 MIDI input device found"},
                          Case{2, "2 MIDI input devices found"}, Case{-1, "No MIDI input device found"}})
        EXPECT_EQ(qvxDeviceCountLine(c.count, "MIDI input device"), c.line) << c.count;
    EXPECT_EQ(qvxDeviceCountLine(1, "audio device"), "1 audio device found");
}

TEST(LiveMidiAlsa, VirtualSequencerPortArrivesInOnePoll)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/snd/seq on this machine: the ALSA sequencer test does not run";
    wxInitializer wx;
    MessageLog::record();
    snd_seq_t* seq = nullptr;
    ASSERT_EQ(snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(seq, "qvxtest");
    const char* portName = "qvx virtual keyboard";
    // Both capabilities are needed for another client to subscribe to this port and read from it,
    // which is how PortMidi opens it as an input.
    const int port = snd_seq_create_simple_port(seq, portName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);

    // PortMidi lists the sequencer's ports when it starts: after the port exists.
    qvxPmSourceReal source;
    LiveHost host;
    qvxPref prefs;
    wxEvtHandler owner;
    qvxLiveMidi midi(&host, &prefs, &source, &owner);
    // Started here ahead of the service, because the port's index must be looked up and stored
    // before the service reads its preferences.
    source.initialize();
    int found = -1;
    for (int i = 0; i < source.countDevices(); ++i) {
        const PmDeviceInfo* info = source.deviceInfo(i);
        if (info && info->input && info->name && std::strstr(info->name, portName))
            found = i;
    }
    ASSERT_GE(found, 0) << "PortMidi does not list " << portName;
    prefs.setInt("midi device in", found);
    midi.prepareMidiSubSystem();
    ASSERT_TRUE(midi.startMidi());

    // Clearing comes first, as it wipes the whole event. The event goes to the port's subscribers
    // at once, without a queue, so it arrives only if the service's input is already open.
    const auto send = [&](auto set) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        set(ev);
        snd_seq_event_output_direct(seq, &ev);
    };
    send([](snd_seq_event_t& ev) { snd_seq_ev_set_noteon(&ev, 0, 60, 100); });
    send([](snd_seq_event_t& ev) { snd_seq_ev_set_controller(&ev, 2, 7, 90); });
    send([](snd_seq_event_t& ev) { snd_seq_ev_set_pgmchange(&ev, 15, 5); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The loop ends with the first poll that brings anything, so all three events must be waiting
    // by then; the sleep ahead of each poll gives them time. The deadline of two seconds keeps a
    // lost event from hanging the test.
    while (host.floatEngine->midi.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        midi.OnTimerMidi();
    }
    // The channel is the low half of the status byte: controller on channel 2 gives 0xB2, program
    // change on channel 15 gives 0xCF. A program change has one data byte, so the third value is
    // 0.
    EXPECT_EQ(host.floatEngine->midi, (Midi{{0x90, 60, 100}, {0xB2, 7, 90}, {0xCF, 5, 0}}));
    midi.stopMidi();
    midi.unprepareMidiSubSystem();
    snd_seq_close(seq);
}
