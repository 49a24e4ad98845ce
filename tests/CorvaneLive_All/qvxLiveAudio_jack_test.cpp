// The audio service on a real JACK server (the dummy backend CTest starts
// beside this test): a JACK client of the test's own plays a 1 kHz sine at
// -12 dBFS into the stream's inputs and records its outputs while the rack
// (test_stereo at gain 0.5) runs in the 32-bit and then the 64-bit engine.
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "tests/CorvaneLive_All/jackSineProbe.h"
#include "tests/CorvaneLive_All/liveTestSupport.h"

using namespace qvxLiveTest;

namespace {

using qvxJackTest::SineProbe;

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

}  // namespace

TEST(LiveAudioOnJack, SineThroughTheRackInBothEnginesWithStopAndStart)
{
    qvxEngineTest::MessageLog::record();
    SineProbe probe;
    ASSERT_TRUE(probe.ok()) << "no JACK server";
    const double inputRms = SineProbe::AMPLITUDE / std::sqrt(2.0);

    qvxTest::TempDir dir;
    const std::string path = dir.file("preferences.dat");
    qvxPref prefs(path);
    qvxPaDeviceTableReal devices;
    LiveHost host;
    qvxLiveAudio audio(&host, &prefs, &devices);
    audio.setDeviceChoice([&devices](qvxAudioSettings& s, const std::string&) {
        const PaHostApiInfo* jack = devices.hostApiInfo(devices.hostApiTypeIdToHostApiIndex(paJACK));
        ASSERT_NE(jack, nullptr);
        EXPECT_EQ(s.technology, 12);   // the fallback while JACK has a device
        s.inputDevice = jack->defaultInputDevice;
        s.outputDevice = jack->defaultOutputDevice;
    });

    ASSERT_TRUE(audio.prepareAudioSubSystem());
    ASSERT_TRUE(audio.isStreamOpen()) << "the first run's choice started the stream";
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());

    // Saved right after the start, with the choice.
    ASSERT_TRUE(qvxTest::fileExists(path));
    {
        qvxPref saved;
        saved.setPath(path);
        EXPECT_TRUE(saved.load());
        EXPECT_EQ(saved.getInt("audio tech", 0), 12);
        EXPECT_EQ(saved.getInt("audio device out", -1), audio.getSettings().outputDevice);
        saved.setPath("");
    }
    // The fingerprint is md5sum's digest of the version text and the sound
    // hardware's device names: of JACK's clients only the server's own
    // ("system"), so the probe's client and other programs' are left out.
    std::string configuration = Pa_GetVersionText();
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            info && (info->hostApi != jack || std::string(info->name) == "system"))
            configuration += info->name;
    qvxTest::writeFile(dir.file("configuration.txt"), configuration);
    const std::string md5sum = qvxTest::run("md5sum '" + dir.file("configuration.txt") + "'").substr(0, 32);
    EXPECT_EQ(prefs.getString("audio configuration md5", ""), md5sum);

    // JACK's rate, not the stored 44100.
    EXPECT_EQ(host.floatEngine->getSampleRate(), float(probe.rate()));
    EXPECT_EQ(audio.getStreamContext().sampleRate, probe.rate());

    for (int precision : {0, 1}) {
        SCOPED_TRACE(precision == 0 ? "32-bit engine" : "64-bit engine");
        if (precision == 1) {
            ASSERT_TRUE(audio.stopAudio());
            host.selectEngine(0, 1);
            ASSERT_TRUE(audio.startAudio());
        }
        ASSERT_EQ(probe.connectTo("CorvaneLive"), 4);
        std::this_thread::sleep_for(std::chrono::seconds(1));   // past the ramps
        const std::vector<double> rms = SineProbe::rms(probe.record(size_t(probe.rate() / 2)));
        for (double r : rms) {
            EXPECT_NEAR(db(r / inputRms), -6.02, 0.1) << "output RMS " << r;
            std::printf("%s: output/input %.4f dB\n", precision == 0 ? "float" : "double", db(r / inputRms));
        }
    }

    EXPECT_TRUE(audio.stopAudio());
    EXPECT_FALSE(audio.isStreamOpen());
    EXPECT_FALSE(audio.stopAudio());   // no stream
    EXPECT_TRUE(audio.startAudio());
    EXPECT_TRUE(audio.stopAudio());
    EXPECT_TRUE(audio.unprepareAudioSubSystem());
    EXPECT_TRUE(qvxEngineTest::MessageLog::texts().empty());
    prefs.setPath("");
}
