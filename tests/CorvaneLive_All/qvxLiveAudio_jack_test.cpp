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
#include "tests/CorvaneLive_All/liveTestSupport.h"

using namespace qvxLiveTest;

namespace {

// Plays the sine on two outputs and, while asked to, records two inputs.
class SineProbe {
public:
    static constexpr double FREQUENCY = 1000.0;
    static inline const double AMPLITUDE = std::pow(10.0, -12.0 / 20.0);

    SineProbe()
    {
        jack_status_t status;
        m_client = jack_client_open("qvxprobe", JackNoStartServer, &status);
        if (!m_client)
            return;
        for (int c = 0; c < 2; ++c) {
            const std::string n = std::to_string(c + 1);
            m_out[c] = jack_port_register(m_client, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            m_in[c] = jack_port_register(m_client, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            m_recorded[c].assign(size_t(jack_get_sample_rate(m_client)) * 2, 0.0f);
        }
        jack_set_process_callback(m_client, &SineProbe::process, this);
        jack_activate(m_client);
    }
    ~SineProbe()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    bool ok() const { return m_client != nullptr; }
    double rate() const { return jack_get_sample_rate(m_client); }

    // Connects the probe to every port the stream's client "CorvaneLive" has.
    int connectToStream()
    {
        int links = 0;
        for (unsigned long flags : {JackPortIsInput, JackPortIsOutput}) {
            const char** ports = jack_get_ports(m_client, "^CorvaneLive:", JACK_DEFAULT_AUDIO_TYPE, flags);
            for (int c = 0; ports && ports[c] && c < 2; ++c) {
                const bool toStream = flags == JackPortIsInput;
                const char* ours = jack_port_name(toStream ? m_out[c] : m_in[c]);
                const int r = toStream ? jack_connect(m_client, ours, ports[c]) : jack_connect(m_client, ports[c], ours);
                links += r == 0 || r == EEXIST;
            }
            jack_free(ports);
        }
        return links;
    }
    // Records frames frames after waiting settle seconds; the RMS of each channel.
    std::vector<double> recordRms(double settle, size_t frames)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        m_written = 0;
        m_wanted = std::min(frames, m_recorded[0].size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_written.load() < m_wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_wanted = 0;
        std::vector<double> rms;
        for (const auto& channel : m_recorded) {
            double sum = 0.0;
            for (size_t k = 0; k < frames; ++k)
                sum += double(channel[k]) * channel[k];
            rms.push_back(std::sqrt(sum / double(frames)));
        }
        return rms;
    }

private:
    static int process(jack_nframes_t n, void* self) { return static_cast<SineProbe*>(self)->run(n); }
    int run(jack_nframes_t n)
    {
        const double step = 2.0 * M_PI * FREQUENCY / rate();
        auto* left = static_cast<float*>(jack_port_get_buffer(m_out[0], n));
        auto* right = static_cast<float*>(jack_port_get_buffer(m_out[1], n));
        for (jack_nframes_t k = 0; k < n; ++k) {
            left[k] = right[k] = float(AMPLITUDE * std::sin(m_phase));
            m_phase = std::fmod(m_phase + step, 2.0 * M_PI);
        }
        const size_t at = m_written.load();
        const size_t take = std::min<size_t>(n, m_wanted.load() > at ? m_wanted.load() - at : 0);
        for (int c = 0; c < 2; ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(m_in[c], n));
            std::copy(in, in + take, m_recorded[c].begin() + long(at));
        }
        m_written = at + take;
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_out[2] = {};
    jack_port_t* m_in[2] = {};
    std::vector<float> m_recorded[2];
    std::atomic<size_t> m_written{0};
    std::atomic<size_t> m_wanted{0};
    double m_phase = 0.0;
};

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
    // The fingerprint is md5sum's digest of the version text and device names.
    std::string configuration = Pa_GetVersionText();
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i))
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
        ASSERT_EQ(probe.connectToStream(), 4);
        const std::vector<double> rms = probe.recordRms(1.0, size_t(probe.rate() / 2));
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
