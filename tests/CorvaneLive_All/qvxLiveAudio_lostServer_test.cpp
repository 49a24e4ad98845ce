// The audio service when its JACK server dies while it plays: a dummy server
// of the test's own, started for this process alone, is killed under a
// running stream. PortAudio cannot be stopped, closed or terminated after
// that without waiting for the dead server for minutes, and it cannot be
// brought back in the same process, which is why this test has a binary of
// its own.
#include <gtest/gtest.h>

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"
#include "tests/CorvaneLive_All/ownJackServer.h"

using namespace qvxLiveTest;

namespace {

constexpr auto CAP = std::chrono::seconds(60);

// Runs the call on a thread of its own and answers whether it came back
// before the cap: a call that waits for the dead server fails the test
// instead of holding it.
template <class Call>
bool returnsInTime(Call call)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    std::thread([done, call]() mutable {
        call();
        done->set_value();
    }).detach();
    return result.wait_for(CAP) == std::future_status::ready;
}

}  // namespace

TEST(LiveAudioLosesItsServer, TheLossIsNoticedSaidAndSurvived)
{
    qvxJackTest::OwnJackServer server("qvxlost");
    ASSERT_TRUE(server.waitUntilUp(CAP)) << "jackd did not start";
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);   // before PortAudio starts
    qvxEngineTest::MessageLog::record();

    qvxTest::TempDir dir;
    qvxPref prefs(dir.file("preferences.dat"));
    qvxPaDeviceTableReal devices;
    LiveHost host;
    auto* audio = new qvxLiveAudio(&host, &prefs, &devices);   // left behind: its library is stuck
    int choices = 0;
    audio->setDeviceChoice([&](qvxAudioSettings& s, const std::string&) {
        ++choices;
        const PaHostApiInfo* jack = devices.hostApiInfo(devices.hostApiTypeIdToHostApiIndex(paJACK));
        ASSERT_NE(jack, nullptr);
        s.inputDevice = jack->defaultInputDevice;
        s.outputDevice = jack->defaultOutputDevice;
    });
    ASSERT_TRUE(audio->prepareAudioSubSystem());
    ASSERT_TRUE(audio->isStreamOpen());
    const auto playing = std::chrono::steady_clock::now() + CAP;
    while (host.processCalls() == 0 && std::chrono::steady_clock::now() < playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(host.processCalls(), 0) << "the stream never played";
    EXPECT_TRUE(audio->checkStream());
    EXPECT_FALSE(audio->serverLost());
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());

    server.kill();
    bool stillRunning = true;
    const auto deadline = std::chrono::steady_clock::now() + CAP;
    while ((stillRunning = audio->checkStream()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(stillRunning) << "the lost server went unnoticed";
    EXPECT_TRUE(audio->serverLost());
    EXPECT_FALSE(audio->isStreamOpen());
    EXPECT_TRUE(audio->checkStream()) << "only the first check reports the loss";
    ASSERT_EQ(qvxEngineTest::MessageLog::texts().size(), 1u);
    EXPECT_EQ(qvxEngineTest::MessageLog::texts()[0], QVX_AUDIO_SERVER_LOST_TEXT);
    const int processed = host.processCalls();

    // The devices dialog opens at once; the start after it says why no sound comes.
    ASSERT_TRUE(returnsInTime([audio] { audio->OnAudioDevices(); })) << "the devices menu waited for the dead server";
    EXPECT_EQ(choices, 2);
    EXPECT_FALSE(audio->isStreamOpen());
    ASSERT_EQ(qvxEngineTest::MessageLog::texts().size(), 2u);
    EXPECT_EQ(qvxEngineTest::MessageLog::texts()[1], QVX_AUDIO_SERVER_LOST_TEXT);

    // The program's exit: nothing waits.
    ASSERT_TRUE(returnsInTime([audio] {
        audio->stopAudio();
        audio->unprepareAudioSubSystem();
    })) << "closing waited for the dead server";
    EXPECT_FALSE(audio->isPrepared());
    EXPECT_EQ(host.processCalls(), processed);
    prefs.setPath("");
}
