// A JACK client of the audio tests: plays a 1 kHz sine at -12 dBFS on two
// outputs from the moment it starts, and on request records its two inputs.
// The end-to-end test keeps it active while the program comes and goes, so
// the set of JACK clients PortAudio lists (and with it the device
// fingerprint) is the same for the test and for every run of the program.
#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace qvxJackTest {

class SineProbe {
public:
    static constexpr double FREQUENCY = 1000.0;
    static inline const double AMPLITUDE = std::pow(10.0, -12.0 / 20.0);

    SineProbe()
    {
        jack_status_t status;
        m_client = jack_client_open("qvxe2eprobe", JackNoStartServer, &status);
        if (!m_client)
            return;
        m_rate = jack_get_sample_rate(m_client);
        for (int c = 0; c < 2; ++c) {
            const std::string n = std::to_string(c + 1);
            m_out[c] = jack_port_register(m_client, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            m_in[c] = jack_port_register(m_client, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            m_recorded[c].assign(size_t(m_rate) * 2, 0.0f);
        }
        jack_set_process_callback(m_client, &SineProbe::process, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~SineProbe()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    SineProbe(const SineProbe&) = delete;
    SineProbe& operator=(const SineProbe&) = delete;

    bool ok() const { return m_client != nullptr; }
    uint32_t rate() const { return m_rate; }

    // The audio ports of the client with the given name, inputs or outputs.
    std::vector<std::string> portsOf(const std::string& client, unsigned long flags) const
    {
        std::vector<std::string> names;
        const char** ports = jack_get_ports(m_client, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, flags);
        for (int k = 0; ports && ports[k]; ++k)
            names.emplace_back(ports[k]);
        jack_free(ports);
        return names;
    }
    // Waits until the client has two inputs and two outputs; false at the deadline.
    bool waitForPorts(const std::string& client, std::chrono::steady_clock::time_point deadline) const
    {
        while (std::chrono::steady_clock::now() < deadline) {
            if (portsOf(client, JackPortIsInput).size() >= 2 && portsOf(client, JackPortIsOutput).size() >= 2)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Our outputs to the client's first two inputs, its first two outputs to
    // our inputs; the number of links that stand afterwards.
    int connectTo(const std::string& client)
    {
        int links = 0;
        const std::vector<std::string> inputs = portsOf(client, JackPortIsInput);
        const std::vector<std::string> outputs = portsOf(client, JackPortIsOutput);
        for (size_t c = 0; c < 2 && c < inputs.size(); ++c) {
            const int r = jack_connect(m_client, jack_port_name(m_out[c]), inputs[c].c_str());
            links += r == 0 || r == EEXIST;
        }
        for (size_t c = 0; c < 2 && c < outputs.size(); ++c) {
            const int r = jack_connect(m_client, outputs[c].c_str(), jack_port_name(m_in[c]));
            links += r == 0 || r == EEXIST;
        }
        return links;
    }
    // Records frames frames of both inputs from the next period on; empty
    // channels when the server did not deliver them within five seconds.
    std::vector<std::vector<float>> record(size_t frames)
    {
        startRecording(frames);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_written.load() < m_wanted.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return takeRecording();
    }
    // record in two calls, for a caller that acts while it runs: the first
    // starts it, the second takes what it holds (empty channels unless all
    // of it came).
    void startRecording(size_t frames)
    {
        m_wanted = 0;
        m_written = 0;
        m_wanted = std::min(frames, m_recorded[0].size());
    }
    std::vector<std::vector<float>> takeRecording()
    {
        const size_t frames = m_wanted.load();
        const bool complete = m_written.load() >= frames;
        m_wanted = 0;
        std::vector<std::vector<float>> out(2);
        for (int c = 0; c < 2 && complete; ++c)
            out[size_t(c)].assign(m_recorded[c].begin(), m_recorded[c].begin() + long(frames));
        return out;
    }

    // Frames of the recording under way taken so far: where in it a step
    // made now falls, to a period.
    size_t recordedSoFar() const { return m_written.load(); }

    // The RMS of each recorded channel; 0 for a channel not delivered.
    static std::vector<double> rms(const std::vector<std::vector<float>>& recording)
    {
        std::vector<double> levels;
        for (const std::vector<float>& channel : recording) {
            double sum = 0.0;
            for (float x : channel)
                sum += double(x) * x;
            levels.push_back(channel.empty() ? 0.0 : std::sqrt(sum / double(channel.size())));
        }
        return levels;
    }

private:
    static int process(jack_nframes_t n, void* self) { return static_cast<SineProbe*>(self)->run(n); }
    int run(jack_nframes_t n)
    {
        auto* left = static_cast<float*>(jack_port_get_buffer(m_out[0], n));
        auto* right = static_cast<float*>(jack_port_get_buffer(m_out[1], n));
        for (jack_nframes_t k = 0; k < n; ++k) {
            // The phase from a wrapped sample count, so it never drifts.
            const double phase = 2.0 * M_PI * FREQUENCY * double(m_sample) / double(m_rate);
            left[k] = right[k] = float(AMPLITUDE * std::sin(phase));
            m_sample = (m_sample + 1) % m_rate;
        }
        const size_t at = m_written.load();
        const size_t wanted = m_wanted.load();
        const size_t take = std::min<size_t>(n, wanted > at ? wanted - at : 0);
        for (int c = 0; c < 2 && take > 0; ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(m_in[c], n));
            std::copy(in, in + take, m_recorded[c].begin() + long(at));
        }
        m_written = at + take;
        return 0;
    }

    jack_client_t* m_client = nullptr;
    uint32_t m_rate = 48000;               // the server's rate
    jack_port_t* m_out[2] = {};
    jack_port_t* m_in[2] = {};
    std::vector<float> m_recorded[2];      // two seconds per input, made before activation
    std::atomic<size_t> m_written{0};      // frames recorded so far
    std::atomic<size_t> m_wanted{0};       // frames asked for; 0 while not recording
    uint32_t m_sample = 0;                 // sample count of the sine, wrapped at one second
};

}  // namespace qvxJackTest
