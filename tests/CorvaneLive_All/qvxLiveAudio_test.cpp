// The audio service on made-up PortAudio device tables: the first run, a
// changed hardware configuration, host APIs this build has not, a failed
// open naming devices PortAudio does not know, the stored settings, the
// splash lines; and the stream callback's CPU guard and its allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CorvaneLive_All/qvxHostApiNames.h"
#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxMd5Text.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"

#include "tests/support/qvxAllocationCounter.h"

using namespace qvxLiveTest;
using qvxEngineTest::MessageLog;

namespace {

// Tests compare this text as a whole with what the device choice receives, so the line break and
// the single space at its end count as well.
const char* const CHANGED_TEXT =
    "Please select a device for audio input and output.\nThe number of available devices has changed.\n ";

// The service under test gets plain pointers to host, prefs and devices. They are fixture members
// so that they outlive the services created inside the test bodies.
class LiveAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::record();
        // The path points into the test's own temporary directory, so a test can tell from the
        // file's presence whether the preferences were saved.
        prefs.setPath(dir.file("preferences.dat"));
        jackWithDevices({"system"});
    }
    // The path is taken away while the directory still exists: members are destroyed in reverse
    // order, prefs before dir.
    void TearDown() override { prefs.setPath(""); }

    // Rebuilds the table from nothing, which also drops earlier settings such as a changed answer
    // or load. Each device is added after the host API it belongs to. The order fixes the indices:
    // hw:0 is device 0 and the first name is device 1. With no names the JACK host API is still
    // listed, but has no devices.
    void jackWithDevices(const std::vector<std::string>& names)
    {
        devices = FakeDeviceTable();
        devices.addHostApi(paALSA, "ALSA");
        devices.addDevice("hw:0");
        devices.addHostApi(paJACK, "JACK Audio Connection Kit");
        for (const std::string& name : names)
            devices.addDevice(name);
    }
    // The audio service whose device choice records its calls and then
    // applies choice (when set).
    std::unique_ptr<qvxLiveAudio> makeAudio(std::function<void(qvxAudioSettings&)> choice = nullptr)
    {
        auto audio = std::make_unique<qvxLiveAudio>(&host, &prefs, &devices);
        audio->setDeviceChoice([this, choice](qvxAudioSettings& s, const std::string& message) {
            // Text and settings are recorded before choice may change them, so seen holds what the
            // service offered and not what was picked.
            messages.push_back(message);
            seen.push_back(s);
            if (choice)
                choice(s);
        });
        return audio;
    }
    // Computed from the table as it is at the call, so a test that alters the table must ask for
    // it afterwards.
    std::string fingerprint() { return qvxMd5Text(qvxLiveAudio::configurationText(devices)); }

    qvxTest::TempDir dir;
    qvxPref prefs;
    FakeDeviceTable devices;
    LiveHost host;
    std::vector<std::string> messages;      // texts the device choice was given
    std::vector<qvxAudioSettings> seen;     // settings the device choice was given
};

}  // namespace

TEST(LiveAudioHelpers, HostApiNamesAndMd5TestVectors)
{
    // The position in the list is PortAudio's host API type number, for example 8 for paALSA and
    // 12 for paJACK. The loop reads names without a bounds check, so a longer table needs more
    // entries here.
    const std::vector<std::string> names = {"Unknown", "DirectSound", "MME",  "ASIO",  "SoundManager",
                                            "CoreAudio", "Unknown",  "OSS",  "ALSA",  "AL",
                                            "BeOS",    "WDMKS",      "JACK", ""};
    for (int32_t t = 0; t < QVX_HOST_API_NAME_COUNT; ++t)
        EXPECT_EQ(qvxHostApiTypeNames[t], names[size_t(t)]) << t;
    EXPECT_STREQ(qvxHostApiName(12), "JACK");
    // Numbers that stand for no known type, past the last one or negative, get a readable name
    // instead of an empty text.
    EXPECT_STREQ(qvxHostApiName(13), "Unknown");
    EXPECT_STREQ(qvxHostApiName(-1), "Unknown");
    // RFC 1321's test suite.
    EXPECT_EQ(qvxMd5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(qvxMd5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // These 80 bytes are more than MD5's block of 64, so the digest has to carry its state into a
    // second block; the two shorter inputs fit into one.
    EXPECT_EQ(qvxMd5Text("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST_F(LiveAudioTest, FirstRunAsksWithoutTextStoresTheFingerprintAndFallsBackToJack)
{
    auto audio = makeAudio();
    EXPECT_TRUE(audio->prepareAudioSubSystem());
    // Exactly one call with an empty text: a missing fingerprint counts as a first run, not as
    // changed hardware, which would bring CHANGED_TEXT.
    ASSERT_EQ(messages, std::vector<std::string>{""});
    EXPECT_EQ(seen[0].technology, 12);
    EXPECT_EQ(seen[0].inputDevice, -1);
    EXPECT_EQ(seen[0].sampleRate, 44100);
    EXPECT_FALSE(audio->isStreamOpen());   // nothing chosen: "No devices selected!"
    EXPECT_EQ(prefs.getString("audio configuration md5", ""), fingerprint());
    // The fingerprint's source is the version text followed by the device names in table order,
    // with nothing between them.
    EXPECT_EQ(qvxLiveAudio::configurationText(devices), "PortAudio V19-fakehw:0system");
    EXPECT_EQ(prefs.getInt("audio tech", 0), 12);
    EXPECT_EQ(devices.initializeCalls, 1);
    // Once prepared, a second preparation changes nothing.
    EXPECT_TRUE(audio->prepareAudioSubSystem());
    EXPECT_EQ(devices.initializeCalls, 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(audio->unprepareAudioSubSystem());
    EXPECT_EQ(devices.terminateCalls, 1);
    EXPECT_FALSE(audio->isPrepared());
}

TEST_F(LiveAudioTest, FallbackTechnologyIsAlsaWithoutJackDevices)
{
    // JACK is listed here without a device, so the host API alone must not be enough to prefer it;
    // the settings offered then carry 8, PortAudio's number for ALSA.
    jackWithDevices({});
    auto audio = makeAudio();
    audio->prepareAudioSubSystem();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].technology, 8);
}

TEST_F(LiveAudioTest, ChangedConfigurationResetsTheDevicesAndExplains)
{
    struct Case {
        const char* name;
        // When false, the store gets the digest of some other text, so the fingerprint differs
        // while the indices themselves are valid.
        bool sameFingerprint;
        int32_t in, out;
        bool changed;
    };
    // The fake lists 2 devices: hw:0 and system.
    const Case cases[] = {
        {"another device list", false, 0, 1, true},
        {"input index equal to the count", true, 2, 1, true},
        {"output index past the count, with a channel code", true, 0, (3 << 16) | 7, true},
        {"same list, devices present", true, 1, (3 << 16) | 1, false},
        {"same list, no devices", true, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        seen.clear();
        // Each case gets its own preferences, so what one case writes back cannot decide the next.
        qvxPref store;
        store.setString("audio configuration md5", c.sameFingerprint ? fingerprint() : qvxMd5Text("old list"));
        store.setInt("audio device in", c.in);
        store.setInt("audio device out", c.out);
        qvxLiveAudio audio(&host, &store, &devices);
        // This choice only records and picks nothing, so the -1 expected below in the store comes
        // from the service's own reset.
        audio.setDeviceChoice([this](qvxAudioSettings& s, const std::string& message) {
            messages.push_back(message);
            seen.push_back(s);
        });
        audio.prepareAudioSubSystem();
        if (c.changed) {
            ASSERT_EQ(messages, std::vector<std::string>{CHANGED_TEXT});
            EXPECT_EQ(seen[0].inputDevice, -1);
            EXPECT_EQ(seen[0].outputDevice, -1);
            // The fallback 0 differs from the expected -1, so a key that was never written fails
            // the check too.
            EXPECT_EQ(store.getInt("audio device in", 0), -1);
            EXPECT_EQ(store.getInt("audio device out", 0), -1);
            EXPECT_EQ(store.getString("audio configuration md5", ""), fingerprint());
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(audio.getSettings().inputDevice, c.in);
            EXPECT_EQ(audio.getSettings().outputDevice, c.out);
        }
    }
}

TEST_F(LiveAudioTest, StoredHostApisOfOtherSystemsAndUnknownOnesOpenNoStream)
{
    // DirectSound, MME, ASIO, WDM-KS: not built here, whatever the table says.
    devices.addHostApi(paASIO, "ASIO");
    struct Case {
        int32_t technology;
        // The message boxes expected from startAudio; an empty list means that the start fails
        // without a word.
        std::vector<std::string> boxes;
    };
    const Case cases[] = {{1, {"*msg->driver type not available"}}, {2, {"*msg->driver type not available"}},
                          {3, {"*msg->driver type not available"}}, {11, {"*msg->driver type not available"}},
                          {5, {}}, {0, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technology);
        // Recording starts anew for each case, because the texts are compared with this case's
        // boxes alone.
        MessageLog::record();
        prefs.setInt("audio tech", c.technology);
        prefs.setInt("audio device in", 0);
        prefs.setInt("audio device out", 1);
        // A matching fingerprint and valid indices keep the device choice out of the way, so the
        // stored technology reaches startAudio unchanged.
        prefs.setString("audio configuration md5", fingerprint());
        auto audio = makeAudio();
        EXPECT_TRUE(audio->prepareAudioSubSystem());
        EXPECT_TRUE(messages.empty());   // nothing changed: no device choice
        EXPECT_FALSE(audio->startAudio());
        EXPECT_FALSE(audio->isStreamOpen());
        EXPECT_EQ(MessageLog::texts(), c.boxes);
        // Unknown numbers stop before the engines are touched: no channels.
        EXPECT_EQ(audio->getStreamContext().processChannels, c.boxes.empty() ? -1 : 2);
    }
}

TEST_F(LiveAudioTest, AFailedOpenNamesTheDevicesAndTakesTheJackServersRate)
{
    // PortAudio itself is not initialised under the fake table: the open fails.
    auto audio = makeAudio([](qvxAudioSettings& s) {
        s.technology = 12;
        // The table has devices 0 and 1 only. The index is not corrected after the choice; it
        // reaches the failed open, whose box then shows a placeholder for the name.
        s.inputDevice = 99;
        s.outputDevice = 1;
        s.sampleRate = 44100;
        s.bufferMultiplier = 7;
    });
    audio->prepareAudioSubSystem();
    EXPECT_FALSE(audio->isStreamOpen());
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    const std::string box = MessageLog::texts()[0];
    EXPECT_NE(box.find("\nInput device = (no device 99) (99)\nOutput device = system (1)\nDriver mode = JACK\n"
                       "PortAudioChannels = 2->2\nProcessChannels = 2"),
              std::string::npos)
        << box;
    // The engines were prepared at the server's rate, not the stored one.
    ASSERT_FALSE(host.floatEngine->ratesSet.empty());
    EXPECT_EQ(host.floatEngine->ratesSet.back(), 48000.0f);
    // Both precisions are given the rate, not just the engine that is selected at the moment.
    EXPECT_EQ(host.doubleEngine->ratesSet.back(), 48000.0f);
    EXPECT_EQ(host.floatEngine->getChannels(), 2);
    EXPECT_EQ(audio->getStreamContext().sampleRate, 48000.0);
    // The choice is stored as made; the stored rate stays the user's.
    EXPECT_EQ(prefs.getInt("audio device in", 0), 99);
    EXPECT_EQ(prefs.getInt("audio device out", 0), 1);
    EXPECT_EQ(prefs.getInt("audio samplerate", 0), 44100);
    EXPECT_EQ(prefs.getInt("audio buffer multiplier", 0), 7);
    EXPECT_FALSE(qvxTest::fileExists(dir.file("preferences.dat")));   // saved only after a start
}

TEST_F(LiveAudioTest, InitialisationFailureKeepsTheProgramGoing)
{
    devices.initializeAnswer = paInsufficientMemory;
    auto audio = makeAudio();
    EXPECT_FALSE(audio->prepareAudioSubSystem());
    EXPECT_EQ(MessageLog::texts(), std::vector<std::string>{"Could not init audio!"});
    // The service counts as prepared although the call answered false, so start and stop can be
    // called and simply answer false, and the closing unprepare still succeeds.
    EXPECT_TRUE(audio->isPrepared());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(audio->startAudio());
    EXPECT_FALSE(audio->stopAudio());
    EXPECT_TRUE(audio->unprepareAudioSubSystem());
}

TEST_F(LiveAudioTest, SplashLinesOnlyWhileASplashIsSet)
{
    std::vector<std::string> lines;
    std::vector<int> pauses;
    auto audio = makeAudio();
    qvxSplashLines splash;
    splash.addLine = [&](const std::string& s) { lines.push_back(s); };
    // Writing to back() needs a line that is already there, so the service must add one before it
    // replaces any.
    splash.replaceLastLine = [&](const std::string& s) { lines.back() = s; };
    splash.pause = [&](int ms) { pauses.push_back(ms); };
    // The splash has to be set before the preparation, since the lines and pauses come from within
    // that call.
    audio->setSplash(splash);
    audio->prepareAudioSubSystem();
    EXPECT_EQ(lines, (std::vector<std::string>{"Finding audio devices...", "2 audio devices found"}));
    // The pauses are milliseconds, recorded here instead of waited for, so the test takes no time
    // over them.
    EXPECT_EQ(pauses, (std::vector<int>{15, 15, 100}));
}

namespace {

// Two channels of a block as PortAudio hands them over, non-interleaved.
struct Block {
    // The outputs start at 7, a value the silenced path cannot leave behind: zeros found after a
    // call were written by the callback.
    explicit Block(int n) : inL(size_t(n)), inR(size_t(n)), outL(size_t(n), 7.0f), outR(size_t(n), 7.0f)
    {
        for (int k = 0; k < n; ++k)
            inL[size_t(k)] = inR[size_t(k)] = 0.25f * float(std::sin(0.13 * k));
    }
    int call(qvxAudioStreamContext& context)
    {
        // The callback gets one pointer per channel and a length in frames, not in samples over
        // both channels. It gets no time information and no status flags.
        return qvxPaStreamCallback(in, out, outL.size(), nullptr, 0, &context);
    }
    // The vectors must stay declared before the pointer arrays, which are initialised from their
    // data(). A copied Block would still point into the buffers of the first one, so blocks are
    // used where they are made.
    std::vector<float> inL, inR, outL, outR;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
};

// Builds by hand what a successful start would leave, so the callback can run without an open
// stream. The rate and the channel count are set before the processing is prepared.
void useStream(qvxAudioStreamContext& context, LiveHost& host, FakeDeviceTable& devices)
{
    context.host = &host;
    context.devices = &devices;
    context.processChannels = context.streamInputChannels = context.streamOutputChannels = 2;
    host.setExternalSampleRate(48000.0f);
    host.setChannels(2);
    host.prepareProcessing();
}

}  // namespace

TEST_F(LiveAudioTest, CallbackSilencesBlocksAboveNinetyFivePercentAndCountsThem)
{
    qvxAudioStreamContext context;
    useStream(context, host, devices);
    for (int precision : {0, 1}) {
        SCOPED_TRACE(precision);
        host.selectEngine(0, precision);
        // The host's count goes on across both rounds, so each round compares with its own
        // starting value.
        const int before = host.processCalls();
        devices.cpuLoad = 0.96;
        Block loud(256);
        EXPECT_EQ(loud.call(context), paContinue);
        EXPECT_EQ(loud.outL, std::vector<float>(256, 0.0f));
        EXPECT_EQ(loud.outR, std::vector<float>(256, 0.0f));
        EXPECT_EQ(host.processCalls(), before);
        // Frames are counted once for both channels: 256, not 512.
        EXPECT_EQ(context.zeroedFrames.load(), 256);

        // The limit itself still passes: 0.95 is processed and only a load above it is silenced,
        // so the count stays at 256.
        devices.cpuLoad = 0.95;
        Block fine(256);
        EXPECT_EQ(fine.call(context), paContinue);
        EXPECT_EQ(host.processCalls(), before + 1);
        EXPECT_EQ(context.zeroedFrames.load(), 256);
        // The context is shared by both rounds, so the second one needs the count back at 0.
        context.zeroedFrames = 0;
    }
}

TEST_F(LiveAudioTest, CallbackAllocatesNothing)
{
    qvxAudioStreamContext context;
    useStream(context, host, devices);
    for (int precision : {0, 1}) {
        SCOPED_TRACE(precision);
        host.selectEngine(0, precision);
        Block warmUp(512);
        warmUp.call(context);   // the engine grows its scratch buffers to the longest block once
        Block block(512);
        // Read after both blocks exist, because their vectors allocate; from here on only the
        // callback may be measured.
        const long before = g_allocations.load();
        for (int k = 0; k < 50; ++k) {
            // Every fifth call takes the silencing path, 10 of the 50, so neither that path nor
            // the processing may allocate.
            devices.cpuLoad = k % 5 == 0 ? 0.99 : 0.5;
            block.call(context);
        }
        EXPECT_EQ(g_allocations.load(), before);
    }
}

// The start makes room in every engine for the longest block a stream hands
// over, so even the first callback, of any length up to that, allocates nothing.
TEST_F(LiveAudioTest, FirstCallbacksAfterAStartAllocateNothing)
{
    for (int precision : {0, 1}) {
        SCOPED_TRACE(precision);
        host.selectEngine(0, precision);
        // Under the fake table the open fails, after the engines were readied.
        auto audio = makeAudio([](qvxAudioSettings& s) {
            s.technology = 12;
            s.inputDevice = s.outputDevice = 1;
        });
        audio->prepareAudioSubSystem();
        EXPECT_FALSE(audio->startAudio());
        const qvxAudioStreamContext& started = audio->getStreamContext();
        ASSERT_EQ(started.processChannels, 2);
        // started is const and the callback needs a context it may change, so the fields it uses
        // are carried over into one of the test's own.
        qvxAudioStreamContext context;
        context.host = started.host;
        context.devices = started.devices;
        context.processChannels = started.processChannels;
        context.streamInputChannels = started.streamInputChannels;
        context.streamOutputChannels = started.streamOutputChannels;

        // Both blocks are made before the counter is read. There is no warm-up call here: the
        // longest block would show at once if the start had reserved too little.
        Block first(256), longest(QVX_AUDIO_RESERVED_FRAMES);
        const int calls = host.processCalls();
        const long before = g_allocations.load();
        first.call(context);
        longest.call(context);
        EXPECT_EQ(g_allocations.load(), before);
        // Without this check the test could pass on silenced blocks, which never reach the engine
        // and so say nothing about its buffers.
        EXPECT_EQ(host.processCalls(), calls + 2) << "the chain ran";
    }
}
