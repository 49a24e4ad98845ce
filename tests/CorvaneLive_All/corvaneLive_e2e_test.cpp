// CorvaneLive end to end, as a user runs it: a copy of the program with its
// own registry.ini and data folder, on the JACK dummy server and the X server
// CTest starts around this test. The test stores the devices (JACK, with the
// current fingerprint, so no dialog opens) and a rack, plays a sine into the
// program's ports through a JACK client of its own, measures what comes out,
// looks at the screen, ends the program with SIGTERM and reads what it left.
//
// The rack is one utl_levels at -3 dB with the engine's output level at
// -6 dB. Both stages multiply by exp(dB / 8.656), so the program's output RMS
// over its input RMS is exp(-9 / 8.656) = 0.35355 in either engine; without
// the module it would be 0.49999, without the output level 0.70709. The
// limiter the program switches on acts only above a peak of 0.75, and the
// sine's peak at the output is 0.25 x 0.354. The 64-bit engine runs
// oversampled; its resampler's passband costs a few hundredths of a dB at
// 1 kHz, well inside the 0.1 dB the test allows.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <dlfcn.h>

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneLive_All/qvxLiveAudio.h"
#include "CorvaneLive_All/qvxMd5Text.h"
#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "base/preferences/qvxPref.h"
#include "tests/CorvaneLive_All/jackSineProbe.h"
#include "tests/CorvaneLive_All/liveE2eProgram.h"
#include "tests/CorvaneLive_All/liveE2eScreen.h"
#include "tests/CorvaneLive_All/ownJackServer.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace liveE2e;
using qvxJackTest::SineProbe;

namespace {

constexpr float MODULE_LEVEL_DB = -3.0f;
constexpr float OUTPUT_LEVEL_DB = -6.0f;
const double EXPECTED_RATIO = std::exp(double(MODULE_LEVEL_DB) / 8.656) * std::exp(double(OUTPUT_LEVEL_DB) / 8.656);

// The JACK client PortAudio opens in the program.
const std::string PROGRAM_CLIENT = "CorvaneLive";

struct StoredDevices {
    int32_t input = -1;         // JACK's default input device, as PortAudio numbers it
    int32_t output = -1;        // and its default output device
    std::string fingerprint;    // the device configuration's digest
};

// What the program will find when it prepares audio: PortAudio's devices in
// this process, with the same JACK clients present (the probe's included).
StoredDevices currentDevices()
{
    StoredDevices found;
    qvxPaDeviceTableReal devices;
    if (devices.initialize() != paNoError)
        return found;
    found.fingerprint = qvxMd5Text(qvxLiveAudio::configurationText(devices));
    const PaHostApiIndex jack = devices.hostApiTypeIdToHostApiIndex(paJACK);
    if (const PaHostApiInfo* info = jack >= 0 ? devices.hostApiInfo(jack) : nullptr) {
        found.input = info->defaultInputDevice;
        found.output = info->defaultOutputDevice;
    }
    devices.terminate();
    return found;
}

// The rack's program chunk, made by the product engine in a scratch data
// folder; the engine's vendor and product name (the frame's title) too.
std::string makeRackChunk(std::string& title)
{
    std::string chunk;
    {
        cvxTest::DataFolder scratch;
        cvxTest::RecordingWrapper host;
        cvxTest::ProductEngine<float, 0> engine(&host);
        engine.postCtor(-1, -1);
        engine.clearPreset(true);
        engine.insertModuleLast(engine.findModuleCore("utl_levels"));
        Xi_miscCoreAccess* module = engine.findModuleByName("utl_levels");
        if (!module || engine.getModuleCount() != 1)
            return chunk;
        module->setParameterFloat(28, MODULE_LEVEL_DB);
        engine.setParameterFloat(28, OUTPUT_LEVEL_DB);
        uint8_t* data = nullptr;
        int32_t length = 0;
        if (engine.getPreset(&data, &length))
            chunk.assign(reinterpret_cast<const char*>(data), size_t(length));
        delete[] data;
        title = engine.getVendorAndProductName();
    }
    unsetenv("QVX_REGISTRY");
    return chunk;
}

// The keys the audio devices dialog stores, and the fingerprint.
struct AudioKeys {
    int32_t tech, in, out, rate, multiplier;
    std::string md5;
    bool operator==(const AudioKeys&) const = default;
};

std::ostream& operator<<(std::ostream& os, const AudioKeys& k)
{
    return os << "tech " << k.tech << ", in " << k.in << ", out " << k.out << ", rate " << k.rate
              << ", multiplier " << k.multiplier << ", md5 " << k.md5;
}

void writePreferences(const std::string& path, const AudioKeys& keys)
{
    qvxPref prefs;
    prefs.setPath(path);
    prefs.setInt("audio tech", keys.tech);
    prefs.setInt("audio device in", keys.in);
    prefs.setInt("audio device out", keys.out);
    prefs.setInt("audio samplerate", keys.rate);
    prefs.setInt("audio buffer multiplier", keys.multiplier);
    prefs.setString("audio configuration md5", keys.md5);
    prefs.save();
    prefs.setPath("");
}

AudioKeys readPreferences(const std::string& path)
{
    qvxPref prefs;
    prefs.setPath(path);
    prefs.load();
    prefs.setPath("");   // read only: the destructor must not write
    return {prefs.getInt("audio tech", -100),      prefs.getInt("audio device in", -100),
            prefs.getInt("audio device out", -100), prefs.getInt("audio samplerate", -100),
            prefs.getInt("audio buffer multiplier", -100), prefs.getString("audio configuration md5", "(none)")};
}

// Output RMS over input RMS in windows of ten periods of the sine (the RMS
// of whole periods is exact); the median over the windows, so that a block
// the dummy server dropped under a loaded machine does not decide the
// result, and the share of windows within tolerance of it.
struct Gain {
    double median = 0.0;
    double shareNear = 0.0;
};

Gain measureGain(const std::vector<float>& recorded, uint32_t rate, double toleranceDb)
{
    const size_t window = rate / 100;
    const double inputRms = SineProbe::AMPLITUDE / std::sqrt(2.0);
    std::vector<double> ratios;
    for (size_t at = 0; window > 0 && at + window <= recorded.size(); at += window) {
        double sum = 0.0;
        for (size_t k = at; k < at + window; ++k)
            sum += double(recorded[k]) * recorded[k];
        ratios.push_back(std::sqrt(sum / double(window)) / inputRms);
    }
    Gain gain;
    if (ratios.empty())
        return gain;
    std::vector<double> sorted = ratios;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    gain.median = sorted[sorted.size() / 2];
    const auto near = std::count_if(ratios.begin(), ratios.end(), [&](double r) {
        return r > 0.0 && std::fabs(20.0 * std::log10(r / gain.median)) <= toleranceDb;
    });
    gain.shareNear = double(near) / double(ratios.size());
    return gain;
}

double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

std::vector<ScreenWindow> windowsTitled(const std::string& prefix)
{
    std::vector<ScreenWindow> found;
    for (const ScreenWindow& w : titledWindows())
        if (w.title.rfind(prefix, 0) == 0)
            found.push_back(w);
    return found;
}

// Waits until the program's frame is on screen with the CPU load in its
// title; the last frame seen otherwise (the program ended, or it hung).
std::optional<ScreenWindow> frameWithCpuLoad(RunningProgram& program, const std::string& title)
{
    std::optional<ScreenWindow> last;
    program.waitUntil([&] {
        for (const ScreenWindow& w : windowsTitled(title))
            if (w.viewable) {
                last = w;
                if (w.title.find(" - CPU: ") != std::string::npos)
                    return true;
            }
        return false;
    });
    return last;
}

// The first viewable window of that title; none when the program ended or
// hung before one showed.
std::optional<ScreenWindow> windowShown(RunningProgram& program, const std::string& title)
{
    std::optional<ScreenWindow> found;
    program.waitUntil([&] {
        for (const ScreenWindow& w : windowsTitled(title))
            if (w.viewable) {
                found = w;
                return true;
            }
        return false;
    });
    return found;
}

// Whether the client's stream ports are there (two inputs, two outputs).
bool streamOpen(const SineProbe& probe, const std::string& client)
{
    return probe.portsOf(client, JackPortIsInput).size() >= 2 && probe.portsOf(client, JackPortIsOutput).size() >= 2;
}

// Whether the process has a handler of its own for the signal.
bool catchesSignal(int pid, int number)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    return false;
}

// The temporary files a replacing write leaves behind when it fails.
std::vector<std::string> temporaryFiles(const ProgramCopy& copy)
{
    std::vector<std::string> left;
    for (const std::string& name : copy.dataEntries())
        if (name.find(".tmp") != std::string::npos)
            left.push_back(name);
    return left;
}

void expectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = text.find(line, from);
        EXPECT_NE(at, std::string::npos) << "\"" << line << "\" missing or out of order in the session log";
        if (at != std::string::npos)
            from = at + line.size();
    }
}

// Makes the data folder's skins a folder of its own, linking every shipped
// file but one, which holds the first bytes of the shipped one only.
void damageSkinFile(const ProgramCopy& copy, const std::string& name)
{
    const std::filesystem::path skins = copy.dataFile("skins");
    const std::filesystem::path shipped = std::filesystem::read_symlink(skins);
    std::filesystem::remove(skins);
    std::filesystem::create_directory(skins);
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename() != name)
            std::filesystem::create_symlink(entry.path(), skins / entry.path().filename());
    qvxTest::writeFile((skins / name).string(), qvxTest::readFile((shipped / name).string()).substr(0, 300));
}

// Takes one shipped file out of the data folder: the shipped folders on its
// path become folders of their own that link every other entry.
void removeShippedFile(const ProgramCopy& copy, const std::string& relative)
{
    std::filesystem::path here = copy.data();
    const std::filesystem::path path(relative);
    for (auto part = path.begin(); part != path.end(); ++part) {
        const std::filesystem::path entry = here / *part;
        if (std::next(part) == path.end()) {
            std::filesystem::remove(entry);
            break;
        }
        if (std::filesystem::is_symlink(entry)) {
            const std::filesystem::path shipped = std::filesystem::canonical(entry);
            std::filesystem::remove(entry);
            std::filesystem::create_directory(entry);
            for (const auto& item : std::filesystem::directory_iterator(shipped))
                std::filesystem::create_symlink(item.path(), entry / item.path().filename());
        }
        here = entry;
    }
}

// The file's node: a file replaced by a rename gets a new one.
ino_t fileNode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Presses keys in the window through the X server's test extension, as the
// player does: each chord's keys down in order, then up in reverse (GTK
// reads the keyboard through the input extension, which sent events do not
// reach). The library is loaded at run time (the build has no headers of
// it). False without a display or the extension.
bool pressKeys(unsigned long window, const std::vector<std::vector<KeySym>>& chords)
{
    using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    const auto fakeKey = library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    Display* display = fakeKey ? XOpenDisplay(nullptr) : nullptr;
    bool sent = display != nullptr;
    if (display) {
        IgnoredXErrors ignored(display);
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const std::vector<KeySym>& chord : chords) {
            for (const KeySym key : chord)
                sent = fakeKey(display, XKeysymToKeycode(display, key), True, 0) && sent;
            for (auto key = chord.rbegin(); key != chord.rend(); ++key)
                sent = fakeKey(display, XKeysymToKeycode(display, *key), False, 0) && sent;
            XSync(display, False);
            // One toolkit round between keys, as a hand takes.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    if (display)
        XCloseDisplay(display);
    if (library)
        dlclose(library);
    return sent;
}

// Return, as the player takes a box's default button (OK).
bool pressReturn(unsigned long window)
{
    return pressKeys(window, {{XK_Return}});
}

// How often the text holds the piece.
size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

class CorvaneLiveEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_probe = new SineProbe;
        s_chunk = new std::string(makeRackChunk(s_title));
        s_devices = currentDevices();
        s_copy = new ProgramCopy;
    }
    static void TearDownTestSuite()
    {
        delete s_copy;
        delete s_chunk;
        delete s_probe;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_probe->ok()) << "no JACK server";
        ASSERT_FALSE(s_chunk->empty()) << "the product engine gave no chunk";
        ASSERT_GE(s_devices.input, 0) << "PortAudio lists no JACK input device";
        ASSERT_GE(s_devices.output, 0) << "PortAudio lists no JACK output device";
        // A program an earlier case had to kill leaves its client until the server notices.
        const auto deadline = std::chrono::steady_clock::now() + HANG_CAP;
        while (!s_probe->portsOf(PROGRAM_CLIENT, 0).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(s_probe->portsOf(PROGRAM_CLIENT, 0).empty()) << "a program of an earlier case is still there";
    }

    // A fresh data folder holding the rack, the devices and the options.
    AudioKeys prepareData(const std::string& options) const
    {
        s_copy->freshData(options);
        qvxTest::writeFile(s_copy->dataFile("live_preset.dat"), *s_chunk);
        const AudioKeys keys{12, s_devices.input, s_devices.output, int32_t(s_probe->rate()), 4, s_devices.fingerprint};
        writePreferences(s_copy->dataFile("preferences.dat"), keys);
        return keys;
    }

    // Starts the program on the stored devices, measures the rack's gain,
    // looks at the screen, ends it with SIGTERM and checks what it left.
    void playSession(const std::string& options, const std::string& artefact)
    {
        const AudioKeys stored = prepareData(options);
        RunningProgram program(*s_copy);
        ASSERT_TRUE(program.started());

        // Audio starts 2.5 s after the frame; the fingerprint matches, so no dialog waits.
        ASSERT_TRUE(program.waitUntil([] { return streamOpen(*s_probe, PROGRAM_CLIENT); }))
            << "CorvaneLive opened no JACK stream (a device dialog would mean the fingerprint did not match)\n"
            << program.output();
        const auto streaming = std::chrono::steady_clock::now();
        ASSERT_EQ(s_probe->connectTo(PROGRAM_CLIENT), 4);

        // Past the engine's fade-in and the first blocks after connecting.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::vector<std::vector<float>> recorded = s_probe->record(s_probe->rate() / 2);
        for (int c = 0; c < 2; ++c) {
            ASSERT_FALSE(recorded[size_t(c)].empty()) << "the JACK server stopped delivering";
            const Gain gain = measureGain(recorded[size_t(c)], s_probe->rate(), 0.1);
            EXPECT_NEAR(dB(gain.median), dB(EXPECTED_RATIO), 0.1) << "channel " << c << ": ratio " << gain.median;
            EXPECT_GE(gain.shareNear, 0.9) << "channel " << c << ": level unsteady";
            std::printf("%s channel %d: output/input %.6f (expected %.6f), %.4f dB off, %.0f %% of windows within "
                        "0.1 dB\n",
                        artefact.c_str(), c, gain.median, EXPECTED_RATIO, dB(gain.median / EXPECTED_RATIO),
                        100.0 * gain.shareNear);
        }

        // The splash appeared about 2.5 s before the stream started and closes
        // 6 s after it appeared.
        const auto splashGone = std::max(program.startTime() + std::chrono::milliseconds(6500),
                                         streaming + std::chrono::milliseconds(4000));
        std::this_thread::sleep_until(splashGone);
        const std::optional<ScreenWindow> frame = frameWithCpuLoad(program, s_title);
        ASSERT_TRUE(frame.has_value()) << "no frame titled \"" << s_title << "\" on screen";
        EXPECT_NE(frame->title.find(" - CPU: "), std::string::npos) << frame->title;
        EXPECT_EQ(frame->title.find(" - CPU: "), s_title.size()) << frame->title;

        const std::string shot = std::string(QVX_E2E_ARTEFACTS) + "/" + artefact + ".xwd";
        ASSERT_EQ(std::system(("xwd -root -silent -out '" + shot + "'").c_str()), 0) << "xwd failed";
        // The lower half of the frame lies inside the rack, below the menu bar.
        const std::optional<size_t> colours = xwdColoursIn(qvxTest::readFile(shot), frame->x,
                                                           frame->y + frame->height / 2, frame->width, frame->height / 2);
        ASSERT_TRUE(colours.has_value()) << "xwd wrote a file this test cannot read: " << shot;
        EXPECT_GT(*colours, 1u) << "the rack shows a single colour: " << shot;
        std::printf("%s: frame %dx%d at %d,%d, %zu colours, screenshot %s\n", artefact.c_str(), frame->width,
                    frame->height, frame->x, frame->y, *colours, shot.c_str());

        program.signal(SIGTERM);
        const std::optional<int> exit = program.waitForExit();
        ASSERT_TRUE(exit.has_value()) << "still running long after SIGTERM\n" << program.output();
        EXPECT_EQ(*exit, 0) << program.output();
        EXPECT_TRUE(s_probe->portsOf(PROGRAM_CLIENT, 0).empty());

        EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk)
            << "the rack written at exit differs from the one it started with";
        EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
        EXPECT_TRUE(temporaryFiles(*s_copy).empty());

        const std::string log = qvxTest::readFile(s_copy->dataFile("Session.htm"));
        expectInOrder(log, {"Reached zero after 36 iterations.", "Reached 32 bit denormal after 36 iteration.",
                            "Reached zero after 294 iterations.", "Reached 64 bit denormal after 294 iteration."});
        EXPECT_EQ(log.find("Algorithm error!"), std::string::npos);
        EXPECT_EQ(log.find("MD5 does not match"), std::string::npos);
    }

    static inline SineProbe* s_probe = nullptr;
    static inline std::string* s_chunk = nullptr;
    static inline std::string s_title;
    static inline StoredDevices s_devices;
    static inline ProgramCopy* s_copy = nullptr;
};

TEST_F(CorvaneLiveEndToEnd, ThirtyTwoBitEnginePlaysTheStoredRackAndKeepsItAtExit)
{
    playSession("log=true\n", "corvaneLive_e2e_32bit");
}

TEST_F(CorvaneLiveEndToEnd, SixtyFourBitEnginePlaysTheStoredRackAndKeepsItAtExit)
{
    playSession("log=true\nqualitymode=true\n", "corvaneLive_e2e_64bit");
}

// A first run: no preferences, so the audio start asks for the devices. The
// dialog offers JACK with its default devices chosen; ending it (by its close
// box, which the program treats as "Done") starts the sound through the rack
// and stores the choice with the configuration's fingerprint.
TEST_F(CorvaneLiveEndToEnd, FirstRunAsksForDevicesWithTheDefaultsChosen)
{
    prepareData("log=true\n");
    std::remove(s_copy->dataFile("preferences.dat").c_str());
    RunningProgram program(*s_copy);
    ASSERT_TRUE(program.started());

    const std::optional<ScreenWindow> dialog = windowShown(program, "Audio devices");
    ASSERT_TRUE(dialog.has_value()) << "no \"Audio devices\" dialog on a first run\n" << program.output();
    EXPECT_TRUE(s_probe->portsOf(PROGRAM_CLIENT, 0).empty()) << "the stream waits for the choice";
    ASSERT_TRUE(closeAsByCloseBox(dialog->id));

    ASSERT_TRUE(program.waitUntil([] { return streamOpen(*s_probe, PROGRAM_CLIENT); }))
        << "no JACK stream after the dialog ended\n" << program.output();
    ASSERT_EQ(s_probe->connectTo(PROGRAM_CLIENT), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<std::vector<float>> recorded = s_probe->record(s_probe->rate() / 2);
    ASSERT_FALSE(recorded[0].empty()) << "the JACK server stopped delivering";
    EXPECT_NEAR(dB(measureGain(recorded[0], s_probe->rate(), 0.1).median), dB(EXPECTED_RATIO), 0.1);

    program.signal(SIGTERM);
    const std::optional<int> exit = program.waitForExit();
    ASSERT_TRUE(exit.has_value()) << "still running long after SIGTERM\n" << program.output();
    EXPECT_EQ(*exit, 0) << program.output();
    const AudioKeys chosen = readPreferences(s_copy->dataFile("preferences.dat"));
    EXPECT_EQ(chosen.tech, 12);
    EXPECT_EQ(chosen.in, s_devices.input);
    EXPECT_EQ(chosen.out, s_devices.output);
    EXPECT_EQ(chosen.md5, s_devices.fingerprint);
}

// SIGTERM while the start timer has not fired yet: no stream was ever
// opened, the audio stop reports it had nothing prepared, and the program
// still exits cleanly with the rack and the devices kept.
TEST_F(CorvaneLiveEndToEnd, ClosingBeforeTheStartTimerLeavesNoStreamAndExitsCleanly)
{
    const AudioKeys stored = prepareData("log=true\n");
    RunningProgram program(*s_copy);
    ASSERT_TRUE(program.started());

    // wx turns SIGTERM into a close once the application has set up; before
    // that the signal would kill the program, which is no clean exit to test.
    program.waitUntil([&] { return catchesSignal(program.pid(), SIGTERM); });
    ASSERT_TRUE(program.running()) << program.output();
    ASSERT_TRUE(catchesSignal(program.pid(), SIGTERM)) << "CorvaneLive never took SIGTERM over";
    std::this_thread::sleep_until(
        std::max(program.startTime() + std::chrono::seconds(1), std::chrono::steady_clock::now()));
    const double signalledAt = program.secondsSinceStart();
    EXPECT_TRUE(s_probe->portsOf(PROGRAM_CLIENT, 0).empty());
    program.signal(SIGTERM);

    const std::optional<int> exit = program.waitForExit();
    ASSERT_TRUE(exit.has_value()) << "still running long after SIGTERM\n" << program.output();
    EXPECT_EQ(*exit, 0) << program.output();
    std::printf("SIGTERM at %.2f s\n", signalledAt);

    const std::string log = qvxTest::readFile(s_copy->dataFile("Session.htm"));
    EXPECT_NE(log.find("Audio not prepared"), std::string::npos);
    EXPECT_EQ(log.find("Audio subsystem prepared."), std::string::npos) << "the start timer fired before SIGTERM";
    EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk);
    EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
    EXPECT_TRUE(temporaryFiles(*s_copy).empty());
}

}  // namespace

namespace {

// Ctrl-C or SIGTERM while a box or a dialog waits for the player: the
// program ends them, ends as "Exit" does (the rack and the devices kept) and
// leaves nothing on screen. A damaged skin makes the rack report at start;
// each report is one box, never a pile of the same box.
TEST_F(CorvaneLiveEndToEnd, SignalWhileABoxOrDialogWaitsEndsTheProgramAndKeepsTheRack)
{
    const struct {
        const char* what;
        int signal;
        bool firstRun;              // no devices stored: the devices dialog asks
        const char* damagedSkin;    // a skin file cut short, or none
        const char* window;         // the title of what waits
    } cases[] = {
        {"a start-up error box, SIGTERM", SIGTERM, false, "CorvaneTrion.xrc", "Corvane Trion"},
        {"a start-up error box, Ctrl-C", SIGINT, false, "CorvaneTrion.xrc", "Corvane Trion"},
        {"the audio devices dialog", SIGTERM, true, nullptr, "Audio devices"},
        // The rack's boxes wait their turn from idle time while the devices
        // dialog asks: neither the boxes nor the start timer may go on.
        {"the audio devices dialog over the rack's boxes", SIGTERM, true, "CorvaneTrion.xrc", "Audio devices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const AudioKeys stored = prepareData("log=true\n");
        if (c.firstRun)
            std::remove(s_copy->dataFile("preferences.dat").c_str());
        if (c.damagedSkin)
            damageSkinFile(*s_copy, c.damagedSkin);
        RunningProgram program(*s_copy);
        ASSERT_TRUE(program.started());

        ASSERT_TRUE(windowShown(program, c.window).has_value())
            << "no window \"" << c.window << "\" showed\n" << program.output();
        if (!c.firstRun) {
            // Audio starts after every start-up report has been made.
            ASSERT_TRUE(program.waitUntil([] { return streamOpen(*s_probe, PROGRAM_CLIENT); })) << program.output();
            std::vector<std::string> texts;
            for (const ScreenWindow& w : windowsTitled(c.window))
                if (w.viewable)
                    texts.push_back(w.title);
            EXPECT_EQ(texts.size(), 1u) << "boxes of the same report pile up";
        }

        const auto signalled = std::chrono::steady_clock::now();
        program.signal(c.signal);
        const std::optional<int> exit = program.waitForExit();
        ASSERT_TRUE(exit.has_value()) << "still running long after the signal\n" << program.output();
        EXPECT_EQ(*exit, 0) << program.output();
        std::printf("%s: exit %.2f s after the signal\n", c.what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
        EXPECT_TRUE(windowsTitled(c.window).empty());
        EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk)
            << "the rack was not kept";
        if (!c.firstRun) {
            EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
        }
        EXPECT_TRUE(temporaryFiles(*s_copy).empty());
    }
}

}  // namespace

namespace {

// A second CorvaneLive on the same data folder asks before it starts; ended
// without a Yes it does not start, and the first one keeps and saves as
// always.
TEST_F(CorvaneLiveEndToEnd, ASecondProgramAsksAndLeavesTheFirstOnesFilesAlone)
{
    const AudioKeys stored = prepareData("log=true\n");
    RunningProgram first(*s_copy);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntil([] { return streamOpen(*s_probe, PROGRAM_CLIENT); })) << first.output();

    RunningProgram second(*s_copy);
    ASSERT_TRUE(second.started());
    const std::optional<ScreenWindow> box = windowShown(second, "Corvane Trion");
    ASSERT_TRUE(box.has_value()) << "the second program did not ask\n" << second.output();
    ASSERT_TRUE(closeAsByCloseBox(box->id));
    const std::optional<int> secondExit = second.waitForExit();
    ASSERT_TRUE(secondExit.has_value()) << "the second program went on without a Yes";
    EXPECT_EQ(*secondExit, 0) << "not starting is the player's choice, no failure\n" << second.output();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk);

    first.signal(SIGTERM);
    const std::optional<int> exit = first.waitForExit();
    ASSERT_TRUE(exit.has_value()) << first.output();
    EXPECT_EQ(*exit, 0) << first.output();
    EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk);
    EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
}

}  // namespace

namespace {

// The program plays on a JACK server of its own, which dies under it: the
// title says the sound has gone, and SIGTERM still ends the program as
// "Exit" does, the rack kept.
TEST_F(CorvaneLiveEndToEnd, ASoundServerThatDiesUnderThePlayingProgramIsSaidAndSurvived)
{
    qvxJackTest::OwnJackServer server("qvxe2elost");
    ASSERT_TRUE(server.waitUntilUp(HANG_CAP)) << "jackd did not start";
    prepareData("log=true\n");
    std::remove(s_copy->dataFile("preferences.dat").c_str());   // its devices are chosen in the dialog
    RunningProgram program(*s_copy, {"JACK_DEFAULT_SERVER=" + server.name()});
    ASSERT_TRUE(program.started());

    const std::optional<ScreenWindow> dialog = windowShown(program, "Audio devices");
    ASSERT_TRUE(dialog.has_value()) << program.output();
    ASSERT_TRUE(closeAsByCloseBox(dialog->id));
    const std::optional<ScreenWindow> playing = frameWithCpuLoad(program, s_title);
    ASSERT_TRUE(playing && playing->title.find(" - CPU: ") != std::string::npos) << program.output();

    server.kill();
    std::optional<ScreenWindow> told;
    program.waitUntil([&] {
        for (const ScreenWindow& w : windowsTitled(s_title))
            if (w.title.find("the sound server went away") != std::string::npos)
                told = w;
        return told.has_value();
    });
    ASSERT_TRUE(told.has_value()) << "the frame still shows the CPU load of a dead stream\n" << program.output();
    ASSERT_TRUE(windowShown(program, "Corvane Trion").has_value()) << "no box says the sound has gone";

    const auto signalled = std::chrono::steady_clock::now();
    program.signal(SIGTERM);
    const std::optional<int> exit = program.waitForExit();
    ASSERT_TRUE(exit.has_value()) << "still running long after SIGTERM\n" << program.output();
    EXPECT_EQ(*exit, 0) << program.output();
    std::printf("exit %.2f s after SIGTERM with the server gone\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
    EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk);
    EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")).tech, 12);
    EXPECT_TRUE(temporaryFiles(*s_copy).empty());
}

}  // namespace

namespace {

// Exit with a rack that cannot be written (a folder stands where the file
// goes): the player is told in a box before the program ends, and what can
// be written (the devices) is.
TEST_F(CorvaneLiveEndToEnd, ARackThatCannotBeWrittenAtExitIsSaidInABox)
{
    const AudioKeys stored = prepareData("log=true\n");
    const std::string preset = s_copy->dataFile("live_preset.dat");
    std::remove(preset.c_str());
    std::filesystem::create_directory(preset);
    RunningProgram program(*s_copy);
    ASSERT_TRUE(program.started());
    const std::optional<ScreenWindow> frame = frameWithCpuLoad(program, s_title);
    ASSERT_TRUE(frame.has_value()) << program.output();

    ASSERT_TRUE(closeAsByCloseBox(frame->id));
    const std::optional<ScreenWindow> box = windowShown(program, "Corvane Trion");
    ASSERT_TRUE(box.has_value()) << "the program ended without a word\n" << program.output();
    EXPECT_TRUE(program.running()) << "the box must show before the program ends";
    ASSERT_TRUE(closeAsByCloseBox(box->id));
    const std::optional<int> exit = program.waitForExit();
    ASSERT_TRUE(exit.has_value()) << "still running after the box was closed\n" << program.output();
    EXPECT_EQ(*exit, 0) << program.output();

    EXPECT_TRUE(std::filesystem::is_directory(preset));
    EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
    EXPECT_TRUE(temporaryFiles(*s_copy).empty());
    const std::string log = qvxTest::readFile(s_copy->dataFile("Session.htm"));
    EXPECT_NE(log.find("CorvaneLive could not save:"), std::string::npos);
    // Each file with the reason it was not written.
    EXPECT_NE(log.find("Could not write " + preset + " (a folder of that name stands there)"), std::string::npos);
    EXPECT_NE(program.output().find("could not write " + preset + " (a folder of that name stands there)"),
              std::string::npos)
        << program.output();
}

}  // namespace

namespace {

// A box at start that is still up once the splash has closed (about 8 s in):
// its parent must outlive it. OK leaves the program playing; Ctrl-C or
// SIGTERM ends it within a second, the rack kept. A missing impulse is said
// by a box posted from the rack's start, a damaged skin by one asked while
// the frame is built; both while the splash shows.
TEST_F(CorvaneLiveEndToEnd, AStartUpBoxStillUpAfterTheSplashEndsAsThePlayerAsks)
{
    // The rack: an amp and the cabinet it asks for, whose impulse is taken away below.
    std::string rack;
    {
        cvxTest::DataFolder scratch;
        cvxTest::RecordingWrapper host;
        cvxTest::ProductEngine<float, 0> engine(&host);
        engine.postCtor(-1, -1);
        engine.clearPreset(true);
        engine.insertModuleLast(engine.findModuleCore("amp_09"));
        engine.insertModuleLast(engine.findModuleCore("convolver"));
        ASSERT_EQ(engine.getModuleCount(), 2);
        const std::string cabinet = engine.getChain().front()->getDefaultCabinet();
        ASSERT_EQ(cabinet, "Misc/Fox 2x12 AlNiCo.ewav");
        engine.getChain().back()->loadDefaultCabinet(cabinet);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        rack.assign(reinterpret_cast<const char*>(data), size_t(length));
        delete[] data;
    }
    unsetenv("QVX_REGISTRY");
    const AudioKeys stored = prepareData("log=true\n");

    const struct {
        const char* what;
        const char* removedImpulse;   // or none
        const char* damagedSkin;      // or none
        int signal;                   // 0: the player presses OK
    } cases[] = {
        {"a missing impulse, OK", "impulses/Misc/Fox 2x12 AlNiCo.ewav", nullptr, 0},
        {"a missing impulse, SIGTERM", "impulses/Misc/Fox 2x12 AlNiCo.ewav", nullptr, SIGTERM},
        {"a damaged skin, OK", nullptr, "CorvaneTrion.xrc", 0},
        {"a damaged skin, Ctrl-C", nullptr, "CorvaneTrion.xrc", SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        prepareData("log=true\n");
        qvxTest::writeFile(s_copy->dataFile("live_preset.dat"), rack);
        const ino_t startRack = fileNode(s_copy->dataFile("live_preset.dat"));
        if (c.removedImpulse)
            removeShippedFile(*s_copy, c.removedImpulse);
        if (c.damagedSkin)
            damageSkinFile(*s_copy, c.damagedSkin);
        RunningProgram program(*s_copy);
        ASSERT_TRUE(program.started());

        const std::optional<ScreenWindow> box = windowShown(program, "Corvane Trion");
        ASSERT_TRUE(box.has_value()) << "no box at start\n" << program.output();
        // Past the splash: it closes 6 s after it showed, some 2.5 s in.
        program.waitUntil([] { return windowsTitled("Splash").empty(); });
        std::this_thread::sleep_until(program.startTime() + std::chrono::milliseconds(9000));
        ASSERT_TRUE(windowsTitled("Splash").empty()) << "the splash is still there";
        ASSERT_TRUE(program.running()) << program.output();
        ASSERT_FALSE(windowsTitled("Corvane Trion").empty()) << "the box went by itself";

        const auto answered = std::chrono::steady_clock::now();
        if (c.signal) {
            program.signal(c.signal);
        } else {
            ASSERT_TRUE(pressReturn(box->id));
            ASSERT_TRUE(program.waitUntil([] { return windowsTitled("Corvane Trion").empty(); }, std::chrono::seconds(10)))
                << "the box did not close on OK\n" << program.output();
            // The rack plays on after the box: the frame shows the stream's load.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            ASSERT_TRUE(program.running()) << "OK ended the program\n" << program.output();
            const std::optional<ScreenWindow> frame = frameWithCpuLoad(program, s_title);
            ASSERT_TRUE(frame && frame->title.find(" - CPU: ") != std::string::npos) << program.output();
            program.signal(SIGTERM);
        }
        const std::optional<int> exit = program.waitForExit();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
        ASSERT_TRUE(exit.has_value()) << "still running long after the end was asked\n" << program.output();
        EXPECT_EQ(*exit, 0) << program.output();
        std::printf("%s: exit %.2f s after the %s\n", c.what, took, c.signal ? "signal" : "OK and SIGTERM");
        // Written again at the end (a new file renamed over the old one), the same rack.
        EXPECT_NE(fileNode(s_copy->dataFile("live_preset.dat")), startRack) << "the rack was not saved";
        EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == rack) << "the rack was not kept";
        EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
        EXPECT_TRUE(temporaryFiles(*s_copy).empty());
    }
}

}  // namespace

namespace {

// File > Save snapshots with the log on (the menu opened from the keyboard):
// the rack plays on while every kind's page is written and its CPU load
// measured, and Ctrl-C or SIGTERM during it waits for the command to unwind,
// then ends the program as Exit does, the rack kept.
TEST_F(CorvaneLiveEndToEnd, SaveSnapshotsPlaysOnAndASignalDuringItEndsTheProgramAsExitDoes)
{
    const struct {
        const char* what;
        const char* options;
        int signal;   // 0: left alone
    } cases[] = {
        {"32-bit engine, left alone", "log=true\n", 0},
        {"64-bit engine, left alone", "log=true\nqualitymode=true\n", 0},
        {"SIGTERM during it", "log=true\n", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int signal = c.signal;
        SetUp();
        const AudioKeys stored = prepareData(c.options);
        const ino_t startRack = fileNode(s_copy->dataFile("live_preset.dat"));
        RunningProgram program(*s_copy);
        ASSERT_TRUE(program.started());
        const std::optional<ScreenWindow> frame = frameWithCpuLoad(program, s_title);
        ASSERT_TRUE(frame && frame->title.find(" - CPU: ") != std::string::npos) << program.output();
        ASSERT_EQ(s_probe->connectTo(PROGRAM_CLIENT), 4);
        program.waitUntil([] { return windowsTitled("Splash").empty(); });

        // File is the first menu, Save snapshots its fourth entry.
        ASSERT_TRUE(pressKeys(frame->id, {{XK_Alt_L, XK_f}, {XK_Down}, {XK_Down}, {XK_Down}, {XK_Return}}));
        const std::string log = s_copy->dataFile("Session.htm");
        ASSERT_TRUE(program.waitUntil([&] { return qvxTest::readFile(log).find("writeModuleSnapshots") != std::string::npos; }))
            << "the command did not start\n" << program.output();
        const auto started = std::chrono::steady_clock::now();

        if (!signal) {
            // Half a second at a time until the measuring has ended: the
            // longest stretch of digital silence in the rack's output.
            size_t longestZeros = 0, zeros = 0, run = 0, frames = 0;
            bool ended = false;
            while (!ended && program.running() &&
                   std::chrono::steady_clock::now() < started + std::chrono::seconds(60)) {
                const std::vector<std::vector<float>> part = s_probe->record(s_probe->rate() / 2);
                ASSERT_FALSE(part[0].empty()) << "the JACK server stopped delivering";
                for (const float x : part[0]) {
                    run = x == 0.0f ? run + 1 : 0;
                    zeros += x == 0.0f;
                    longestZeros = std::max(longestZeros, run);
                }
                frames += part[0].size();
                ended = countOf(qvxTest::readFile(log), "measureModuleLoad") >= 2;   // its scope entered and left
            }
            ASSERT_TRUE(ended) << "the command did not end\n" << program.output();
            const double longest = double(longestZeros) / s_probe->rate();
            std::printf("%s: %.2f s recorded, %zu zero samples, the longest silence %.3f s\n",
                        c.what, double(frames) / s_probe->rate(), zeros, longest);
            // A block the dummy server dropped on a loaded machine is a few
            // milliseconds; the rack held silent was seconds.
            EXPECT_LT(longest, 0.5) << "the rack went silent while the command ran";
            ASSERT_TRUE(program.running()) << program.output();
            program.signal(SIGTERM);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ASSERT_TRUE(program.running()) << program.output();
            program.signal(signal);
        }
        const std::optional<int> exit = program.waitForExit();
        ASSERT_TRUE(exit.has_value()) << "still running long after the signal\n" << program.output();
        EXPECT_EQ(*exit, 0) << program.output();
        std::printf("%s: exit %.2f s after the command began\n", c.what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        EXPECT_NE(fileNode(s_copy->dataFile("live_preset.dat")), startRack) << "the rack was not saved";
        EXPECT_TRUE(qvxTest::readFile(s_copy->dataFile("live_preset.dat")) == *s_chunk) << "the rack was not kept";
        EXPECT_EQ(readPreferences(s_copy->dataFile("preferences.dat")), stored);
        EXPECT_TRUE(temporaryFiles(*s_copy).empty());
    }
}

}  // namespace
