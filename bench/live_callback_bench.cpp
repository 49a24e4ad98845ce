// live_callback_bench: CorvaneLive's audio callback timed on a real
// PortAudio stream over JACK. The audio service opens and starts its stream
// as the program does (product engine, JACK's default devices, the server's
// rate and period); a JACK client of our own plays a plucked-string signal
// into the stream's inputs, so the chain runs rather than resting on
// silence; every callback is timed and its record kept in a preallocated
// array, nothing of it printed until the stream has stopped.
//
//   live_callback_bench [--rack kind,kind,...] [--callbacks N] [--quality] [--gui]
//
// Beside a JACK server, for instance the dummy backend of the tests:
//   tests/with_jack_dummy build/bin/live_callback_bench --rack amp_tolvikHexan
//
// --rack the module kinds in the rack (default: none); --callbacks how many
// callbacks to record (default 5000, 27 s at 256 frames and 48 kHz);
// --quality the 64-bit engine; --gui the main thread does what the frame's
// timers do meanwhile (the CPU display every 250 ms, the meters every 50 ms).
//
// Per callback: the wall time (CLOCK_MONOTONIC) and the thread's CPU time
// around the callback, its voluntary and involuntary context switches and
// minor page faults (getrusage of the thread), the memory it asked for, and
// the gap since the previous callback began. A voluntary switch means the
// callback waited (a lock, a sleep); an involuntary one that it was
// preempted; wall time well above CPU time says the same.
#include <jack/jack.h>
#include <portaudio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneLive_All/qvxFormatWrapperLive.h"
#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "base/preferences/qvxPref.h"

// ---------------------------------------------------------------- allocations

namespace {
thread_local bool t_inCallback = false;      // set around the timed callback
std::atomic<long> g_callbackAllocations{0};  // operator new calls made inside it
}  // namespace

void* operator new(std::size_t size)
{
    if (t_inCallback)
        g_callbackAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
// The replacement pair is malloc/free underneath, which GCC cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// ---------------------------------------------------------------- records

struct Record {
    int64_t start;          // ns, CLOCK_MONOTONIC
    int32_t wall;           // ns inside the callback
    int32_t cpu;            // ns of the thread's CPU time inside it
    int32_t frames;         // frames of the block
    int16_t voluntary;      // context switches the callback asked for (waits)
    int16_t involuntary;    // context switches forced on it (preemption)
    int16_t faults;         // minor page faults
    int16_t allocations;    // operator new calls
};

std::vector<Record> g_records;         // sized before the stream starts
std::atomic<size_t> g_recorded{0};     // records written

int64_t nanoseconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int timedCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* timeInfo,
                  PaStreamCallbackFlags status, void* userData)
{
    rusage before;
    getrusage(RUSAGE_THREAD, &before);
    const long allocations = g_callbackAllocations.load(std::memory_order_relaxed);
    const int64_t cpu0 = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    const int64_t t0 = nanoseconds(CLOCK_MONOTONIC);
    t_inCallback = true;
    const int result = qvxPaStreamCallback(input, output, frames, timeInfo, status, userData);
    t_inCallback = false;
    const int64_t t1 = nanoseconds(CLOCK_MONOTONIC);
    const int64_t cpu1 = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    rusage after;
    getrusage(RUSAGE_THREAD, &after);

    const size_t k = g_recorded.load(std::memory_order_relaxed);
    if (k < g_records.size()) {
        Record& r = g_records[k];
        r.start = t0;
        r.wall = int32_t(std::min<int64_t>(t1 - t0, INT32_MAX));
        r.cpu = int32_t(std::min<int64_t>(cpu1 - cpu0, INT32_MAX));
        r.frames = int32_t(std::min<unsigned long>(frames, INT32_MAX));
        r.voluntary = int16_t(after.ru_nvcsw - before.ru_nvcsw);
        r.involuntary = int16_t(after.ru_nivcsw - before.ru_nivcsw);
        r.faults = int16_t(after.ru_minflt - before.ru_minflt);
        r.allocations = int16_t(g_callbackAllocations.load(std::memory_order_relaxed) - allocations);
        g_recorded.store(k + 1, std::memory_order_release);
    }
    return result;
}

// ---------------------------------------------------------------- signal

// A JACK client of our own: plucked strings (Karplus-Strong) at about
// -12 dBFS, a new open-string note every half second, on both outputs.
class PluckSource {
public:
    PluckSource()
    {
        m_client = jack_client_open("qvxcallbackbench", JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_rate = jack_get_sample_rate(m_client);
        m_line.assign(4096, 0.0f);
        for (int c = 0; c < 2; ++c)
            m_out[c] = jack_port_register(m_client, c == 0 ? "out_1" : "out_2", JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &PluckSource::process, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~PluckSource()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    PluckSource(const PluckSource&) = delete;
    PluckSource& operator=(const PluckSource&) = delete;

    bool ok() const { return m_client != nullptr; }
    uint32_t period() const { return m_client ? jack_get_buffer_size(m_client) : 0; }

    // Connects our outputs to the named client's inputs; the connections made.
    int connectTo(const char* client)
    {
        const std::string pattern = std::string("^") + client + ":";
        const char** ports = jack_get_ports(m_client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        int made = 0;
        for (int k = 0; ports && ports[k] && k < 2; ++k)
            made += jack_connect(m_client, jack_port_name(m_out[k]), ports[k]) == 0;
        jack_free(ports);
        return made;
    }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* source = static_cast<PluckSource*>(self);
        auto* left = static_cast<float*>(jack_port_get_buffer(source->m_out[0], frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(source->m_out[1], frames));
        source->fill(left, frames);
        std::memcpy(right, left, frames * sizeof(float));
        return 0;
    }
    void fill(float* out, jack_nframes_t frames)
    {
        static constexpr double notes[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
        for (jack_nframes_t i = 0; i < frames; ++i, ++m_time) {
            if (m_time % (m_rate / 2) == 0) {
                const double f = notes[(m_time / (m_rate / 2)) % std::size(notes)];
                m_length = std::clamp(size_t(m_rate / f), size_t(2), m_line.size());
                for (size_t k = 0; k < m_length; ++k) {
                    m_seed = m_seed * 1664525u + 1013904223u;
                    m_line[k] = 0.5f * (float(m_seed >> 8) / float(1 << 24) * 2.0f - 1.0f);
                }
                m_at = 0;
            }
            const size_t next = (m_at + 1) % m_length;
            const float y = m_line[m_at];
            m_line[m_at] = 0.996f * 0.5f * (y + m_line[next]);
            m_at = next;
            out[i] = y;
        }
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_out[2] = {};
    uint32_t m_rate = 48000;
    std::vector<float> m_line;   // the string's delay line; sized before activation
    size_t m_length = 2;
    size_t m_at = 0;
    uint64_t m_time = 0;
    uint32_t m_seed = 12345;
};

// ---------------------------------------------------------------- report

double percentile(std::vector<int32_t> sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    const size_t k = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[k] / 1000.0;
}

void report(const std::vector<Record>& records, double period)
{
    std::vector<int32_t> walls;
    for (const Record& r : records)
        walls.push_back(r.wall);
    std::vector<int32_t> sorted = walls;
    std::sort(sorted.begin(), sorted.end());

    const double periodUs = period * 1e6;
    const double edges[] = {10, 20, 50, 100, 200, 500, 1000, 2000, periodUs, 1e12};
    size_t counts[std::size(edges)] = {};
    for (int32_t w : walls)
        for (size_t b = 0; b < std::size(edges); ++b)
            if (w / 1000.0 < edges[b]) {
                ++counts[b];
                break;
            }
    std::printf("callback wall time histogram (%zu callbacks):\n", walls.size());
    double low = 0.0;
    for (size_t b = 0; b < std::size(edges); ++b) {
        char range[64];
        if (b + 1 == std::size(edges))
            std::snprintf(range, sizeof range, ">= %.0f us (a period)", low);
        else
            std::snprintf(range, sizeof range, "%5.0f - %5.0f us", low, edges[b]);
        std::printf("  %-26s %7zu\n", range, counts[b]);
        low = edges[b];
    }
    std::printf("median %.1f us, p99 %.1f us, p99.9 %.1f us, worst %.1f us (period %.0f us)\n",
                percentile(sorted, 0.5), percentile(sorted, 0.99), percentile(sorted, 0.999),
                sorted.empty() ? 0.0 : sorted.back() / 1000.0, periodUs);

    // The worst few, with what the thread did meanwhile.
    std::vector<size_t> order(records.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return records[a].wall > records[b].wall; });
    std::printf("worst callbacks: index wall/cpu us, waits, preemptions, page faults, allocations\n");
    for (size_t k = 0; k < std::min<size_t>(5, order.size()); ++k) {
        const Record& r = records[order[k]];
        std::printf("  #%-5zu %8.1f / %8.1f  %d %d %d %d\n", order[k], r.wall / 1000.0, r.cpu / 1000.0,
                    r.voluntary, r.involuntary, r.faults, r.allocations);
    }
    long waits = 0, waited = 0, preempted = 0, faults = 0, faulted = 0, allocations = 0, allocating = 0;
    for (const Record& r : records) {
        waits += r.voluntary;
        waited += r.voluntary > 0;
        preempted += r.involuntary > 0;
        faults += r.faults;
        faulted += r.faults > 0;
        allocations += r.allocations;
        allocating += r.allocations > 0;
    }
    std::printf("callbacks that waited (voluntary switch): %ld (%ld switches); preempted: %ld\n", waited, waits,
                preempted);
    std::printf("callbacks with page faults: %ld (%ld faults); allocating: %ld (%ld allocations)\n", faulted, faults,
                allocating, allocations);
    std::printf("first callbacks (wall us, faults, allocations):");
    for (size_t k = 0; k < std::min<size_t>(4, records.size()); ++k)
        std::printf("  %.1f %d %d", records[k].wall / 1000.0, records[k].faults, records[k].allocations);
    std::printf("\n");

    // Late starts: the gap since the previous callback began, against the period.
    size_t late = 0;
    double worstGap = 0.0;
    std::string where;
    for (size_t k = 1; k < records.size(); ++k) {
        const double gap = double(records[k].start - records[k - 1].start) * 1e-9;
        worstGap = std::max(worstGap, gap);
        if (gap > 1.5 * period && ++late <= 12)
            where += " #" + std::to_string(k) + ":" + std::to_string(int(gap * 1e6));
    }
    std::printf("callback starts more than 1.5 periods apart: %zu; longest gap %.0f us\n", late, worstGap * 1e6);
    if (late > 0)
        std::printf("  first of them (index:gap us):%s\n", where.c_str());
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!part.empty())
            parts.push_back(part);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return parts;
}

int usage()
{
    std::fprintf(stderr, "usage: live_callback_bench [--rack kind,kind,...] [--callbacks N] [--quality] [--gui]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> rack;
    size_t callbacks = 5000;
    bool quality = false;
    bool gui = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rack" && i + 1 < argc)
            rack = split(argv[++i]);
        else if (a == "--callbacks" && i + 1 < argc)
            callbacks = size_t(std::max(1L, std::atol(argv[++i])));
        else if (a == "--quality")
            quality = true;
        else if (a == "--gui")
            gui = true;
        else
            return usage();
    }

    PluckSource source;
    if (!source.ok()) {
        std::fprintf(stderr, "live_callback_bench: no JACK server (run it beside one, e.g. tests/with_jack_dummy)\n");
        return 1;
    }

    qvxFormatWrapperLive host;
    createOurNativePlug(&host);
    if (quality && !host.getDoubleEngine(0)) {
        // As createOurNativePlug makes it when the options ask for quality.
        auto* made = new CvxNative_regular<double, 1>(&host);
        host.setDoubleEngine(0, made);
        made->postCtor(-1, -1);
    }
    host.selectEngine(0, quality ? 1 : 0);
    Xi_miscNativeAccess* engine = host.getCurrentEngine();
    if (!engine) {
        std::fprintf(stderr, "live_callback_bench: no engine\n");
        return 1;
    }
    host.setLimiter(true);
    for (const std::string& kind : rack) {
        const int32_t index = engine->findModuleCore(kind.c_str());
        if (index < 0) {
            std::fprintf(stderr, "live_callback_bench: no module kind %s\n", kind.c_str());
            return 1;
        }
        engine->insertModuleLast(index);
    }

    // Preferences of the run's own: the program's stay untouched.
    char folder[] = "/tmp/qvxcallbackbench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string prefsPath = std::string(folder) + "/preferences.dat";
    qvxPref prefs(prefsPath);
    qvxPaDeviceTableReal devices;
    qvxLiveAudio audio(&host, &prefs, &devices);
    audio.setStreamCallback(&timedCallback);
    audio.setDeviceChoice([&devices](qvxAudioSettings& s, const std::string&) {
        const PaHostApiIndex api = devices.hostApiTypeIdToHostApiIndex(paJACK);
        if (const PaHostApiInfo* jack = api >= 0 ? devices.hostApiInfo(api) : nullptr) {
            s.technology = paJACK;
            s.inputDevice = jack->defaultInputDevice;
            s.outputDevice = jack->defaultOutputDevice;
        }
    });

    g_records.assign(callbacks, Record{});   // every page touched before the stream runs
    if (!audio.prepareAudioSubSystem() || !audio.isStreamOpen()) {
        std::fprintf(stderr, "live_callback_bench: the stream did not start\n");
        return 1;
    }
    const int connected = source.connectTo("CorvaneLive");
    const double rate = audio.getStreamContext().sampleRate;
    const double period = source.period() / rate;
    std::printf("live_callback_bench: %s engine, rack [", quality ? "64-bit" : "32-bit");
    for (size_t k = 0; k < rack.size(); ++k)
        std::printf("%s%s", k ? "," : "", rack[k].c_str());
    std::printf("], JACK at %.0f Hz, %u frames, %d inputs fed%s\n", rate, source.period(), connected,
                gui ? ", GUI timers running" : "");

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(double(callbacks) * period * 3.0 + 10.0);
    auto nextCpu = std::chrono::steady_clock::now();
    double loadSum = 0.0;
    int loadReadings = 0;
    while (g_recorded.load(std::memory_order_acquire) < callbacks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gui ? 50 : 100));
        if (gui) {
            // The rack's meters, then every 250 ms the frame's CPU display.
            engine->getInputLevelDb();
            engine->getOutputLevelDb();
            engine->getLimiterLamp();
            if (std::chrono::steady_clock::now() >= nextCpu) {
                const double load = audio.pollCpuUsage();
                host.showCpuLoad(float(load));
                loadSum += load;
                ++loadReadings;
                nextCpu += std::chrono::milliseconds(250);
            }
        }
    }
    audio.unprepareAudioSubSystem();
    prefs.setPath("");
    std::remove(prefsPath.c_str());
    rmdir(folder);

    const size_t recorded = std::min(g_recorded.load(), g_records.size());
    g_records.resize(recorded);
    if (gui && loadReadings > 0)
        std::printf("PortAudio's CPU load, mean of %d readings: %.1f %%\n", loadReadings, loadSum / loadReadings);
    report(g_records, period);
    destroyOurNativePlug(&host);
    return recorded == callbacks ? 0 : 1;
}
