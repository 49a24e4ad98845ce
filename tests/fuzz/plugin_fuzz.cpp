/*
 * Feeds untrusted chunks to the built plug-in library and its RTAS shell, and aborts when the
 * state that results cannot be saved, reloaded and played. One scratch folder, one effect and one
 * shell are made on first use and serve the whole process, so state carries from input to input.
 * Each entry therefore ends by loading the chunk taken at start-up and checking that it reads back
 * the same. The seeds come from that same start-up chunk and from the stored racks.
 */
#include "tests/fuzz/plugin_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/rtas/qvxRtasHostDriver.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "tests/fuzz/stored_fuzz.h"

namespace {

using Bytes = std::string;

constexpr OSType kProgramChunk = 0x746B7073;   // 'tkps'
constexpr size_t kChunkHeader = 56;            // the host's chunk header before the program
constexpr int32_t kBlock = 256;

void writeFile(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), std::streamsize(b.size()));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The rate and block size answered here match what Plugin sets through the dispatcher, so the
// effect hears one story from both sides. Every other request gets 0.
intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 48000;
    case audioMasterGetBlockSize:
        return kBlock;
    default:
        return 0;
    }
}

// A folder of the fuzzer's own: a copy of the library with registry.ini
// beside it naming an empty data folder, the user's config folder inside it,
// and the shell (with the shipped ".bax") whose ".bin" is a second copy.
struct Folder {
    std::string path;
    Folder()
    {
        // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer,
        // and path is copied only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvxfuzz-plugin.XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()));
        path = pattern;
        // The environment is settled before any library loads, because Plugin and Shell both reach
        // their file through folder(). A value inherited from the caller must not lead the copies
        // to other data.
        unsetenv("QVX_REGISTRY");
        unsetenv("DISPLAY");
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        std::filesystem::create_directory(path + "/config");
        std::filesystem::create_directory(path + "/data");
        writeFile(path + "/registry.ini",
                  "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + path + "/data\n");
        std::filesystem::copy_file(QVX_VST_LIBRARY, path + "/CorvaneVst.so");
        std::filesystem::copy_file(QVX_RTAS_SHELL, path + "/CorvaneRtas.so");
        std::filesystem::copy_file(QVX_VST_LIBRARY, path + "/CorvaneRtas.so.bin");
        writeFile(path + "/CorvaneRtas.so.bax", readFile(QVX_RTAS_BAX));
    }
};

Folder& folder()
{
    static Folder* f = new Folder;
    return *f;
}

bool finite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// One block of a sine at half scale, 0.05 radians a sample: about 126 samples a cycle, so roughly
// two cycles in 256 samples.
std::vector<float> sine()
{
    std::vector<float> s(kBlock);
    for (int32_t k = 0; k < kBlock; ++k)
        s[size_t(k)] = float(0.5 * std::sin(0.05 * k));
    return s;
}

// ------------------------------------------------------------------ the effect

class Plugin {
public:
    // Rate and block size are set before effMainsChanged switches the effect on. The first chunk
    // is taken last, from the running effect, since every later input is rolled back to it.
    Plugin()
    {
        FUZZ_CHECK(m_loader.open(folder().path + "/CorvaneVst.so"));
        m_effect = m_loader.createEffect(&quietHost);
        FUZZ_CHECK(m_effect);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, kBlock);
        dispatch(effMainsChanged, 0, 1);
        m_first = chunk();
        FUZZ_CHECK(!m_first.empty());
    }

    // Index 1 asks for the current program, where 0 would ask for the whole bank. The memory
    // belongs to the effect, so the bytes are copied out at once. No data gives an empty string.
    Bytes chunk() const
    {
        void* data = nullptr;
        const intptr_t n = dispatch(effGetChunk, 1, 0, &data);
        if (n <= 0 || !data)
            return Bytes();
        return Bytes(static_cast<const char*>(data), size_t(n));
    }
    void setChunk(const uint8_t* data, size_t size) const
    {
        // The dispatcher's answer is dropped, so qvxFuzzPluginChunk judges acceptance by comparing
        // chunks instead.
        dispatch(effSetChunk, 1, intptr_t(size), const_cast<uint8_t*>(data));
    }
    void setChunk(const Bytes& b) const { setChunk(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }
    bool playsFinite() const
    {
        std::vector<float> l = sine(), r = sine();
        // The same buffers serve as input and output, so the second and third blocks process the
        // output of the one before. A value that grows with each pass gets three chances to show.
        float* io[2] = {l.data(), r.data()};
        for (int block = 0; block < 3; ++block) {
            m_effect->processReplacing(m_effect, io, io, kBlock);
            if (!finite(l) || !finite(r))
                return false;
        }
        return true;
    }
    const Bytes& first() const { return m_first; }

private:
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const
    {
        return qvxVst2Dispatch(m_effect, opcode, index, value, ptr, opt);
    }

    qvxVst2Loader m_loader;
    AEffect* m_effect = nullptr;
    Bytes m_first;
};

Plugin& plugin()
{
    static Plugin* p = new Plugin;
    return *p;
}

// ------------------------------------------------------------------ the shell

class Shell {
public:
    Shell()
    {
        FUZZ_CHECK(m_driver.open(folder().path + "/CorvaneRtas.so"));
        m_process = m_driver.createProcess(2, 48000);
        FUZZ_CHECK(m_process);
        m_first = chunk();
        // There must be at least one byte of program behind the header; behindHeader also cuts its
        // 56 header bytes from this chunk.
        FUZZ_CHECK(m_first.size() > kChunkHeader);
    }

    Bytes chunk()
    {
        const std::vector<uint8_t> c = m_driver.saveChunk(m_process, kProgramChunk);
        return Bytes(c.begin(), c.end());
    }
    // The bytes go over with their true length, whatever the size word inside them claims.
    ComponentResult restore(const uint8_t* data, size_t size)
    {
        return m_driver.restoreChunk(m_process, kProgramChunk, std::vector<uint8_t>(data, data + size));
    }
    ComponentResult restore(const Bytes& b) { return restore(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }
    bool playsFinite()
    {
        std::vector<std::vector<float>> audio{sine(), sine()};
        m_driver.render(m_process, audio, kBlock / 2);
        return finite(audio[0]) && finite(audio[1]);
    }
    const Bytes& first() const { return m_first; }

private:
    qvxRtasHostDriver m_driver;
    CEffectProcessRTAS* m_process = nullptr;
    Bytes m_first;
};

Shell& shell()
{
    static Shell* s = new Shell;
    return *s;
}

// Borrows the header of the shell's first chunk and rewrites its size word, which counts the
// header too: a program of 100 bytes gives 156.
Bytes behindHeader(const Bytes& program)
{
    Bytes chunk = shell().first().substr(0, kChunkHeader) + program;
    const int32_t size = int32_t(chunk.size());
    std::memcpy(&chunk[0], &size, sizeof size);   // fSize leads the header
    return chunk;
}

}  // namespace

void qvxFuzzPluginChunk(const uint8_t* data, size_t size)
{
    Plugin& p = plugin();
    // The shift binds before the comparison: inputs above 1048576 bytes are skipped, one of
    // exactly that size still runs.
    if (size > 1 << 20)
        return;
    const Bytes before = p.chunk();
    p.setChunk(data, size);
    const Bytes after = p.chunk();
    // Taken when it changed the program, or was the program already.
    qvxFuzzNote(after != before || Bytes(reinterpret_cast<const char*>(data), size) == before);
    FUZZ_CHECK(!after.empty());
    FUZZ_CHECK(p.playsFinite());
    // What it answers now is a program it takes back as it stands.
    const Bytes again = p.chunk();
    // Compared with the effect's own answer and not with the input, which may be written back in
    // another form.
    p.setChunk(again);
    FUZZ_CHECK(p.chunk() == again);
    p.setChunk(p.first());
    FUZZ_CHECK(p.chunk() == p.first());
}

void qvxFuzzRtasChunk(const uint8_t* data, size_t size)
{
    Shell& s = shell();
    if (size > 1 << 20)
        return;
    const Bytes before = s.chunk();
    const ComponentResult result = s.restore(data, size);
    qvxFuzzNote(result == noErr);
    const Bytes after = s.chunk();
    FUZZ_CHECK(after.size() > kChunkHeader);
    // Unlike the effect, the shell reports a result, so a refusal can be held to leaving the chunk
    // byte for byte as it was.
    if (result != noErr)
        FUZZ_CHECK(after == before);
    FUZZ_CHECK(s.playsFinite());
    const Bytes again = s.chunk();
    FUZZ_CHECK(s.restore(again) == noErr);
    FUZZ_CHECK(s.chunk() == again);
    FUZZ_CHECK(s.restore(s.first()) == noErr);
    FUZZ_CHECK(s.chunk() == s.first());
}

std::vector<std::string> qvxFuzzPluginSeeds(const std::string& which)
{
    std::vector<Bytes> programs{plugin().first()};
    for (const Bytes& rack : qvxFuzzStoredSeeds("chunk"))
        programs.push_back(rack);
    // Only "rtas" starts the shell, through behindHeader; any other name returns the bare
    // programs.
    if (which == "rtas")
        for (Bytes& program : programs)
            program = behindHeader(program);
    return programs;
}
