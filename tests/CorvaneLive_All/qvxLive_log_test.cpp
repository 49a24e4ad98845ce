// What the audio and MIDI services and the preference store write to the
// session log: refusals and failures with their texts, and the silenced
// blocks reported by the CPU display instead of the audio callback. One
// session log per process, hence an executable of its own.
#include <gtest/gtest.h>

#include <string>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxLiveMidi.h"
#include "base/message/qvxLog.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxLiveTest;

TEST(LiveLog, FailuresAndSilencedBlocks)
{
    qvxEngineTest::MessageLog::record();
    LiveHost host;   // sets the test's data folder
    ASSERT_TRUE(qvxStartSessionLog("live"));
    qvxPref prefs;

    // A stored ASIO: no stream, the line and the box.
    FakeDeviceTable devices;
    devices.addHostApi(paJACK, "JACK Audio Connection Kit");
    devices.addDevice("system");
    prefs.setInt("audio tech", 3);
    qvxLiveAudio audio(&host, &prefs, &devices);
    audio.setDeviceChoice([](qvxAudioSettings& s, const std::string&) { s.inputDevice = s.outputDevice = 0; });
    audio.prepareAudioSubSystem();

    // Blocks silenced for load are told by the CPU display, once per report.
    qvxAudioStreamContext context;
    context.host = &host;
    context.devices = &devices;
    context.processChannels = context.streamInputChannels = context.streamOutputChannels = 2;
    devices.cpuLoad = 0.97;
    std::vector<float> l(256), r(256);
    float* io[2] = {l.data(), r.data()};
    qvxPaStreamCallback(io, io, 256, nullptr, 0, &context);
    qvxPaStreamCallback(io, io, 256, nullptr, 0, &context);
    EXPECT_EQ(qvxAudioCpuUsage(context), 0.0);   // no stream: no load to show
    EXPECT_EQ(context.zeroedFrames.load(), 0);
    qvxAudioCpuUsage(context);                   // nothing silenced since: no line

    // MIDI without input devices, and a stored device that is gone.
    FakeMidiSource noInputs;
    qvxLiveMidi midi(&host, &prefs, &noInputs, nullptr);
    midi.prepareMidiSubSystem();
    midi.startMidi();
    FakeMidiSource one;
    one.addDevice("Keyboard", true);
    prefs.setInt("midi device in", 99);
    qvxLiveMidi gone(&host, &prefs, &one, nullptr);
    gone.prepareMidiSubSystem();
    gone.startMidi();

    // A key stored with the other type.
    prefs.setString("audio samplerate", "48000");
    prefs.getString("audio tech", "");

    qvxStopSessionLog();
    const std::string log = qvxTest::readFile(qvxEngineTest::dataFolder() + "/Session.htm");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(qvxTest::occurrences(log, "Configuring ASIO stream."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "Technology \"ASIO\" not available."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "MD5 does not match. New configuration, or PortAudio version. Reseting user data..."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "Audio subsystem prepared."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "CPU usage: 0.000000 %. Zeroing 512 samples"), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "Zeroing"), 1u) << "the callback logged";
    EXPECT_EQ(qvxTest::occurrences(log, "No midi input devices, disabling midi..."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "No midi device selected. Will not use midi."), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "Could not open MIDI device (no device 99)"), 2u);   // the line and the box
    // Once per lookup (the setter's and then its define's, and the getter's):
    // the same row three times in a row, written once and counted.
    EXPECT_EQ(qvxTest::occurrences(log, "Requested preference had wrong type"), 1u);
    EXPECT_EQ(qvxTest::occurrences(log, "Last message repeated 2 times"), 1u);
}
