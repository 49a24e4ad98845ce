#include "tests/fuzz/stored_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "platform/qvxRegistry.h"
#include "platform/qvxText.h"
#include "base/core/qvxAppPaths.h"
#include "storage/programs/qvxOptions.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "base/message/qvxPathReports.h"
#include "base/textfile/qvxTextFile.h"
#include "dsp/soundfiles/qvxStoredPath.h"
#include "CorvaneTrion/modules/effects/vsthost.h"
#include "engine/vsthost/qvxVstPluginList.h"
#include "tests/engine/vsthost/recorderPlugin.h"
#include "tests/fuzz/switchesInMemory.h"
#include "tests/support/qvxTestModules.h"


namespace {

using Bytes = std::string;

int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

void writeFile(const std::string& path, const Bytes& b)
{
    writeFile(path, b.data(), b.size());
}

// The product engine with the few handles the entries need.
template <typename T, int Q>
class FuzzProduct : public qvxSwitchesInMemory<CvxNative_regular<T, Q>> {
public:
    FuzzProduct() : qvxSwitchesInMemory<CvxNative_regular<T, Q>>(nullptr) {}

    Bytes chunk()
    {
        uint8_t* data = nullptr;
        int32_t length = 0;
        FUZZ_CHECK(this->getPreset(&data, &length));
        Bytes out(reinterpret_cast<const char*>(data), size_t(length));
        delete[] data;
        return out;
    }
    bool load(const uint8_t* data, size_t size) { return this->setPreset(data, int32_t(size), false); }
    bool load(const Bytes& b) { return load(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }
    int32_t stockType(int32_t id) const { return this->m_automatable[size_t(id)].type; }
};

// A module kind both engines can create, as the registry lists it.
struct Kind {
    std::string name;
    qvxModuleAllocator allocFloat;
    qvxModuleAllocator allocDouble;
    bool product;   // a product kind, not a test double (whose gain is stored raw)
};

// One data folder per process (bank folder, options.ini, a folder of stored
// files), the registered kinds and the engines, made once.
struct World {
    std::string root;
    std::string stored;    // folder of stored files, ends in '/'
    std::vector<Kind> kinds;
    std::unique_ptr<FuzzProduct<float, 0>> single;
    std::unique_ptr<FuzzProduct<double, 1>> quality;
    Bytes rackChunk;       // the product rack both engines hold between inputs

    World()
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxstored-fuzz.XXXXXX";
        root = mkdtemp(pattern.data());
        mkdir((root + "/banks").c_str(), 0777);
        const std::string ini = "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + root + "\n";
        writeFile(root + "/registry.ini", ini);
        setenv("QVX_REGISTRY", (root + "/registry.ini").c_str(), 1);
        qvxMessageSetPresenter(&silent);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");

        // Stored names resolve in here: mixed case, a sub folder, a file
        // whose name differs from a folder's only in case.
        stored = root + "/stored/";
        for (const char* folder : {"stored", "stored/Impulses", "stored/Impulses/Sub", "stored/impulses2"})
            mkdir((root + "/" + folder).c_str(), 0777);
        for (const char* file : {"stored/Impulses/Cab A.wav", "stored/Impulses/Sub/x.WAV", "stored/impulses2/y.wav",
                                 "stored/top.wav", "secret.wav"})
            writeFile(root + "/" + file, Bytes("RIFF"));

        // Every kind the product registers and every test kind: kinds that
        // land later are taken in without a change here.
        std::vector<MODULE_CORE_INFO> cores;
        CvxLoadModuleCores(cores);
        const size_t productKinds = cores.size();
        qvxTestModules::registerTestModules(cores);
        for (size_t k = 0; k < cores.size(); ++k)
            if (cores[k].allocFloat && cores[k].allocDouble)
                kinds.push_back({cores[k].sname, cores[k].allocFloat, cores[k].allocDouble, k < productKinds});
        FUZZ_CHECK(!kinds.empty());

        single = std::make_unique<FuzzProduct<float, 0>>();
        quality = std::make_unique<FuzzProduct<double, 1>>();
        single->postCtor(-1, -1);
        quality->postCtor(-1, -1);
        buildRack(*single);
        rackChunk = single->chunk();
        FUZZ_CHECK(quality->load(rackChunk));
        FUZZ_CHECK(quality->chunk() == rackChunk);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(world().root, ec);
        });
    }

    static World& world()
    {
        static World* w = new World;
        return *w;
    }

    // The rack both engines hold between inputs: no module, one MIDI entry
    // for the engine's output level. Kept small, since every input ends by
    // loading it again.
    template <typename E>
    static void buildRack(E& e)
    {
        e.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, 121);
    }

    // A seed rack per kind the chooser offers: one module of the kind (a
    // splitter brings its group), MIDI entries for up to 16 of the float and
    // switch parameters it answers (controllers for floats, note-ons for
    // switches) and for the output level. One rack per kind keeps each input
    // cheap to load however many kinds land, and every kind still seeded.
    template <typename E>
    static std::vector<Bytes> kindRacks(E& e, const Bytes& rack)
    {
        std::vector<Bytes> racks;
        const std::vector<MODULE_CORE_INFO> cores = e.getModuleCores();
        for (size_t k = 0; k < cores.size(); ++k) {
            if (!cores[k].allocFloat || !cores[k].allocDouble || !cores[k].bShowInChooser)
                continue;
            FUZZ_CHECK(e.load(rack));
            e.insertModuleLast(int32_t(k));
            int32_t controller = 1;
            for (int32_t m = 0; m < e.getModuleCount(); ++m) {
                Xi_miscCoreAccess* module = e.getChain()[size_t(m)];
                for (int32_t id = 0; id < QVX_STOCK_PARAMETERS && controller <= 16; ++id) {
                    float f = 0.0f;
                    bool b = false;
                    if (e.stockType(id) == bIsFloat && module->getParameterFloat(id, &f))
                        e.addMidiMapEntry(m, id, 0xb0, controller++);
                    else if (e.stockType(id) == bIsBool && module->getParameterBool(id, &b))
                        e.addMidiMapEntry(m, id, 0x90, controller++);
                }
            }
            racks.push_back(e.chunk());
        }
        FUZZ_CHECK(e.load(rack));
        return racks;
    }
};

// ------------------------------------------------------------------ text files

struct TextInput {
    uint8_t flags = 0;
    Bytes section, key, value, file;
};

TextInput splitTextInput(const uint8_t* data, size_t size)
{
    TextInput in;
    const Bytes all(reinterpret_cast<const char*>(data), size);
    if (all.size() < 4) {
        in.file = all;
        return in;
    }
    in.flags = uint8_t(all[0]);
    size_t at = 4;
    for (auto [length, text] : {std::pair{uint8_t(all[1]), &in.section}, std::pair{uint8_t(all[2]), &in.key},
                                std::pair{uint8_t(all[3]), &in.value}}) {
        const size_t n = std::min(size_t(length), all.size() - at);
        *text = all.substr(at, n);
        at += n;
    }
    in.file = all.substr(at);
    return in;
}

struct Line {
    std::string text;
    int32_t type;
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(const qvxTextFile& f)
{
    std::vector<Line> lines;
    for (size_t i = 0; i < f.GetLineCount(); ++i)
        lines.push_back({f.GetLine(i), f.GetLineType(i)});
    return lines;
}

// Every (section, key) a reader can ask for: the sections of the header
// lines as stored (and the whole file, ""), the keys of the key lines.
std::vector<std::pair<std::string, std::string>> lookups(const qvxTextFile& f)
{
    std::vector<std::string> sections = {""}, keys;
    for (size_t i = 0; i < f.GetLineCount() && sections.size() < 24 && keys.size() < 24; ++i) {
        const std::string& line = f.GetLine(i);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            sections.push_back(line.substr(1, line.size() - 2));
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0 && !qvxTrim(line.substr(0, eq)).empty())
            keys.push_back(qvxTrim(line.substr(0, eq)));
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& s : sections)
        for (const std::string& k : keys)
            pairs.emplace_back(s, k);
    return pairs;
}

std::pair<bool, std::string> lookUp(const qvxTextFile& f, const std::string& section, const std::string& key)
{
    std::string value;
    const bool found = f.getValueInSection(section, key, false, value);
    return {found, value};
}

void textFileThroughReader(const TextInput& in)
{
    // Decoded, re-encoded, decoded again: the same lines in the same encoding.
    qvxTextFile a;
    a.readFromBytes(in.file);
    qvxTextFile b;
    b.readFromBytes(a.toBytes(qvxTextFileType_None));
    FUZZ_CHECK(b.getEncoding() == a.getEncoding());
    FUZZ_CHECK(linesOf(b) == linesOf(a));

    // Looked up anywhere, the two readers agree.
    std::string value;
    if (a.getValueInSection("", in.key, false, value))
        FUZZ_CHECK(a.getValue(in.key, "x") == value);
    else
        FUZZ_CHECK(a.getValue(in.key, "x") == "x" && a.getValue(in.key, "y") == "y");
    a.getValueInSection(in.section, in.key, (in.flags & 2) != 0, value);

    // The one-pass reader answers every key as the lookup does.
    const auto values = a.getValues();
    const auto found = values.find(in.key);
    FUZZ_CHECK(a.getValue(in.key, "x") == (found == values.end() ? std::string("x") : found->second));
    for (const auto& [key, v] : values)
        FUZZ_CHECK(a.getValue(key, "x") == v);
}

void setValueOnDisk(const TextInput& in)
{
    World& w = World::world();
    const std::string path = w.root + "/text.ini";
    writeFile(path, in.file);
    qvxTextFile before;
    before.readFromBytes(in.file);
    qvxTextFile file(path);
    FUZZ_CHECK(file.Open());
    const bool remove = (in.flags & 1) != 0;
    const bool done = file.setValue(in.section, in.key, in.value, remove);
    qvxFuzzNote(done);
    const Bytes written = readFile(path);
    if (!done) {
        // Refused or not written: the file is as it was.
        FUZZ_CHECK(written == in.file);
        return;
    }
    qvxTextFile after;
    after.readFromBytes(written);
    FUZZ_CHECK(after.getEncoding() == before.getEncoding());
    // The value written is the value read (the reader trims, and an empty
    // value reads as none).
    if (!remove && !qvxTrim(in.value).empty())
        FUZZ_CHECK(lookUp(after, in.section, in.key) == std::make_pair(true, qvxTrim(in.value)));
    // No other key changed.
    for (const auto& [section, key] : lookups(before)) {
        if (key == in.key && (in.section.empty() || section.empty() || qvxEqualNoCase(section, in.section)))
            continue;
        FUZZ_CHECK(lookUp(after, section, key) == lookUp(before, section, key));
    }
}

void optionsReadAndWritten(const TextInput& in)
{
    const std::string path = qvxOptions::path();
    FUZZ_CHECK(!path.empty());
    writeFile(path, in.file);
    qvxTextFile* file = qvxOptions::openOptions(true);
    const char* key = in.key.c_str();   // the options take C texts: up to the first NUL
    qvxOptions::readOptionBool(file, key, false);
    qvxOptions::readOptionInt(file, key, 7);
    qvxOptions::readOptionString(file, key, "a");
    int32_t number = 0;
    std::memcpy(&number, (in.value + Bytes(4, '\0')).data(), 4);
    const std::string text = in.value.c_str();
    const int kind = (in.flags >> 2) & 3;
    bool answered = true;   // the bool and int writes answer nothing
    switch (kind) {
    case 0: qvxOptions::writeOptionBool(file, key, (in.flags & 16) != 0); break;
    case 1: qvxOptions::writeOptionInt(file, key, number); break;
    default: answered = qvxOptions::writeOptionString(file, key, text.c_str()); break;
    }
    qvxOptions::closeOptions(file);
    const Bytes written = readFile(path);
    if (!answered)
        FUZZ_CHECK(written == in.file);   // refused: the file as it was

    // Read back through a new object, as the program does: whatever the file
    // held before (the key in another section, above every section, twice),
    // the value written is the value read. A write that left the file as it
    // was either stored what was there already or was refused.
    file = qvxOptions::openOptions(false);
    const bool stored = kind == 2 ? answered : written != in.file;
    if (stored) {
        switch (kind) {
        case 0:
            FUZZ_CHECK(qvxOptions::readOptionBool(file, key, (in.flags & 16) == 0) == ((in.flags & 16) != 0));
            break;
        case 1: FUZZ_CHECK(qvxOptions::readOptionInt(file, key, -1) == std::max(number, 0)); break;
        default:
            // An empty value stores the option as missing.
            if (qvxTrim(text).empty())
                FUZZ_CHECK(qvxOptions::readOptionString(file, key, "a") == "a" &&
                           qvxOptions::readOptionString(file, key, "b") == "b");
            else
                FUZZ_CHECK(qvxOptions::readOptionString(file, key, "") == qvxTrim(text));
            break;
        }
    }
    qvxOptions::closeOptions(file);
    std::filesystem::remove(path);
}

void registryRead(const TextInput& in)
{
    World& w = World::world();
    const std::string path = w.root + "/fuzz-registry.ini";
    writeFile(path, in.file);
    std::string value;
    if (qvxRegistry::readValueFromFile(path, in.section, in.key, value)) {
        FUZZ_CHECK(value == qvxTrim(value));
        FUZZ_CHECK(value.find_first_of(Bytes("\n\0", 2)) == std::string::npos);
    }
    // The same file named by QVX_REGISTRY takes precedence over every other.
    if (in.flags & 32) {
        const std::string previous = std::getenv("QVX_REGISTRY");
        setenv("QVX_REGISTRY", path.c_str(), 1);
        std::string fromSearch;
        const bool found = qvxRegistry::readValue(in.section, in.key, fromSearch);
        setenv("QVX_REGISTRY", previous.c_str(), 1);
        if (qvxRegistry::readValueFromFile(path, in.section, in.key, value))
            FUZZ_CHECK(found && fromSearch == value);
    }
}

// ------------------------------------------------------------------ stored paths

bool windowsAbsolute(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return true;
    return name.rfind("//", 0) == 0;
}

// ------------------------------------------------------------------ module presets

template <typename T, int Q>
Bytes blobOf(qvxcModuleCore<T, Q>* m, int32_t type)
{
    std::unique_ptr<uint8_t[]> b(m->getPresetBlob(type));
    FUZZ_CHECK(b);
    return Bytes(reinterpret_cast<const char*>(b.get()), size_t(m->getPresetBlobSize(type)));
}

template <typename T, int Q>
bool load(qvxcModuleCore<T, Q>* m, const Bytes& blob, int32_t type)
{
    return m->setPreset(reinterpret_cast<const uint8_t*>(blob.data()), int32_t(blob.size()), type) != 0;
}

// One block of a sine at full scale through the prepared module, as every
// caller runs one (under the NaN rule); every sample that leaves it is finite.
template <typename T, int Q>
void blockStaysFinite(qvxcModuleCore<T, Q>* m)
{
    constexpr int32_t n = 256;
    qvxcSampleBuffer<T> in[2], other[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].allocate(n);
        other[c].allocate(n);
        out[c].allocate(n);
        for (int32_t k = 0; k < n; ++k) {
            in[c].data()[k] = T(std::sin(0.07 * k + c));
            other[c].data()[k] = T(std::cos(0.05 * k));
        }
    }
    m->prepare();
    const int32_t channels = std::clamp(m->getProcessChannels(), int32_t(1), int32_t(2));
    qvxcSampleBuffer<T>* result = in;
    if (m->getSplitterRole() == QVX_SPLITTER_MERGE) {
        m->processMerge(in, other, out, n, channels);
        result = out;
    } else {
        m->processChecked(in, n, channels);
    }
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t k = 0; k < n; ++k)
            FUZZ_CHECK(std::isfinite(double(result[c].data()[k])));
    m->unprepare();
}

template <typename T, int Q>
void presetThroughKind(qvxcGenericNative<T, Q>& engine, qvxModuleAllocator alloc, bool product, const Bytes& blob,
                       int32_t type)
{
    using Module = qvxcModuleCore<T, Q>;
    std::unique_ptr<Module> m(static_cast<Module*>(alloc(&engine)));
    FUZZ_CHECK(m);
    m->resetProcessChannels();
    const Bytes short0 = blobOf(m.get(), QVX_BLOB_SHORT), long0 = blobOf(m.get(), QVX_BLOB_LONG);
    const bool accepted = load(m.get(), blob, type);
    qvxFuzzNote(accepted);
    if (!accepted) {
        // Refused: the module is as it was.
        FUZZ_CHECK(blobOf(m.get(), QVX_BLOB_SHORT) == short0);
        FUZZ_CHECK(blobOf(m.get(), QVX_BLOB_LONG) == long0);
        return;
    }
    // Accepted: what it answers now loads into it and into a new module of
    // its kind and is answered again unchanged.
    const Bytes again = blobOf(m.get(), type);
    FUZZ_CHECK(load(m.get(), again, type));
    FUZZ_CHECK(blobOf(m.get(), type) == again);
    std::unique_ptr<Module> fresh(static_cast<Module*>(alloc(&engine)));
    fresh->resetProcessChannels();
    FUZZ_CHECK(load(fresh.get(), again, type));
    FUZZ_CHECK(blobOf(fresh.get(), type) == again);
    if (product)
        blockStaysFinite(m.get());
}

// ------------------------------------------------------------------ product chunks

template <typename E>
void chunkThroughProduct(E& engine, const uint8_t* data, size_t size, const Bytes& rack)
{
    const int32_t program = engine.getCurrentProgramID();
    const int32_t skip = engine.getSkipCounter();
    const bool accepted = engine.load(data, size);
    qvxFuzzNote(accepted);
    if (!accepted) {
        FUZZ_CHECK(engine.chunk() == rack);
        FUZZ_CHECK(engine.getCurrentProgramID() == program);
        FUZZ_CHECK(engine.getSkipCounter() == skip);
        return;
    }
    const Bytes again = engine.chunk();
    FUZZ_CHECK(engine.load(again));
    FUZZ_CHECK(engine.chunk() == again);

    // Every entry of the loaded MIDI map is driven over its range (no
    // program changes: those load from the bank, not from the chunk). From
    // a thread of its own, as a MIDI input's: on the thread that ran blocks
    // a move that needs memory goes to the program worker and lands when it
    // likes, so the chunk below would race it.
    const std::vector<qvxMidiMapEntry> map(engine.getParamMap().begin(), engine.getParamMap().end());
    std::thread midi([&] {
        for (const qvxMidiMapEntry& e : map) {
            if (e.kind < 0 || (e.kind & 0xf0) == 0xc0)
                continue;
            for (int32_t value : {0, 64, 127, 255})
                engine.onMidiMessage((e.kind & 0xf0) | (value & 0x0f), e.data1 < 0 ? 7 : e.data1, value);
        }
    });
    midi.join();
    // A block of audio through the whole rack stays finite.
    std::vector<float> left(512), right(512);
    for (size_t k = 0; k < left.size(); ++k) {
        left[k] = float(std::sin(0.03 * double(k)));
        right[k] = -left[k];
    }
    float* io[2] = {left.data(), right.data()};
    for (int block = 0; block < 2; ++block) {
        engine.processHostBlock(io, io, int32_t(left.size()));
        for (size_t k = 0; k < left.size(); ++k)
            FUZZ_CHECK(std::isfinite(left[k]) && std::isfinite(right[k]));
    }
    // What the parameters the MIDI map drove left in the records is what a
    // load derives from them: the rack saved now reloads to the same bytes.
    const Bytes moved = engine.chunk();
    FUZZ_CHECK(engine.load(moved));
    FUZZ_CHECK(engine.chunk() == moved);
    FUZZ_CHECK(engine.load(rack));
}

// ------------------------------------------------------------------ hosted plug-in records

// The recorder plug-in, listed in the world's plug-in list so a record that
// names it loads it; it answers chunks of its own. Made on first use.
qvxRecorderState& recorder()
{
    static qvxRecorderState* state = [] {
        World::world();
        void* handle = dlopen(QVX_RECORDER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        FUZZ_CHECK(handle);
        auto get = reinterpret_cast<qvxRecorderState* (*)()>(dlsym(handle, "qvxRecorder"));
        FUZZ_CHECK(get);
        qvxRecorderState* r = get();
        r->chunks = true;
        r->chunkSize = 3000;
        qvxVstPluginList list;
        VSTpluginInfo info;
        info.name = "Recorder";
        info.path = QVX_RECORDER_PLUGIN;
        info.id = uint32_t(r->uniqueID);
        info.enabled = true;
        list.m_plugins.push_back(info);
        FUZZ_CHECK(list.savePluginList());
        return r;
    }();
    return *state;
}

size_t& handOvers()
{
    static size_t count = 0;
    return count;
}

const Kind& vsthostKind()
{
    static const Kind* kind = [] {
        for (const Kind& k : World::world().kinds)
            if (k.name == "vsthost")
                return &k;
        FUZZ_CHECK(false);
        return static_cast<const Kind*>(nullptr);
    }();
    return *kind;
}

// The record in a module of the engine: refused, the module is as it was;
// taken, the plug-in it names is loaded at the prepare and handed what the
// record holds (a plain chunk exactly), the audio stays finite, and what the
// module answers then loads into a new module and is answered again.
template <typename T, int Q>
void hostedThroughKind(qvxcGenericNative<T, Q>& engine, qvxModuleAllocator alloc, const Bytes& blob, int32_t type)
{
    using Module = qvxcModuleCore<T, Q>;
    qvxRecorderState& r = recorder();
    std::unique_ptr<Module> m(static_cast<Module*>(alloc(&engine)));
    FUZZ_CHECK(m);
    m->resetProcessChannels();
    const Bytes short0 = blobOf(m.get(), QVX_BLOB_SHORT), long0 = blobOf(m.get(), QVX_BLOB_LONG);
    const bool accepted = load(m.get(), blob, type);
    qvxFuzzNote(accepted);
    if (!accepted) {
        FUZZ_CHECK(blobOf(m.get(), QVX_BLOB_SHORT) == short0);
        FUZZ_CHECK(blobOf(m.get(), QVX_BLOB_LONG) == long0);
        return;
    }
    vsthostPreset record;
    const Bytes stored = blobOf(m.get(), QVX_BLOB_LONG);
    FUZZ_CHECK(stored.size() >= sizeof record);
    std::memcpy(&record, stored.data() + stored.size() - sizeof record, sizeof record);
    r.callCount = 0;
    r.lastSetChunkSize = -1;
    blockStaysFinite(m.get());
    const bool handedChunk = r.lastSetChunkSize >= 0;
    handOvers() += handedChunk;
    if (handedChunk && record.iCompressed == 0 && record.iParamCount < 1 && record.iDataSize > 0) {
        FUZZ_CHECK(r.lastSetChunkSize == record.iDataSize);
        FUZZ_CHECK(std::memcmp(r.lastSetChunk, record.data, size_t(record.iDataSize)) == 0);
    }
    FUZZ_CHECK(r.lastSetChunkSize <= int32_t(kVsthostMaxInflated));
    const Bytes again = blobOf(m.get(), type);
    std::unique_ptr<Module> fresh(static_cast<Module*>(alloc(&engine)));
    fresh->resetProcessChannels();
    FUZZ_CHECK(load(fresh.get(), again, type));
    FUZZ_CHECK(blobOf(fresh.get(), type) == again);
}

}  // namespace

void qvxFuzzHostedRecord(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size < 1 || size > 1 << 16)
        return;
    const int32_t type = (data[0] & 1) ? QVX_BLOB_LONG : QVX_BLOB_SHORT;
    const Bytes blob(reinterpret_cast<const char*>(data + 1), size - 1);
    hostedThroughKind(*w.single, vsthostKind().allocFloat, blob, type);
    hostedThroughKind(*w.quality, vsthostKind().allocDouble, blob, type);
}

size_t qvxFuzzHostedChunksHandedOver()
{
    return handOvers();
}

void qvxFuzzTextFile(const uint8_t* data, size_t size)
{
    World::world();
    if (size > 1 << 16)
        return;
    const TextInput in = splitTextInput(data, size);
    textFileThroughReader(in);
    setValueOnDisk(in);
    optionsReadAndWritten(in);
    registryRead(in);
}

void qvxFuzzStoredPath(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size < 1 || size > 4096)
        return;
    const bool relative = (data[0] & 1) != 0;
    // As the callers read it: a NUL-terminated field, UTF-8 or else Latin-1.
    const char* field = reinterpret_cast<const char*>(data + 1);
    const Bytes raw(field, strnlen(field, size - 1));
    wxString name = wxString::FromUTF8(raw.data(), raw.size());
    if (name.empty() && !raw.empty())
        name = wxString::From8BitData(raw.data(), raw.size());
    const wxString folder = wxString::FromUTF8(w.stored);
    const std::string resolved = qvxResolveStoredPath(folder, name, relative).utf8_string();
    if (!relative && !windowsAbsolute(name.utf8_string()))
        return;   // a path of its own: wherever it points
    qvxFuzzNote(!resolved.empty());
    if (resolved.empty())
        return;
    // Inside the folder: below it by name, with no step that climbs, and,
    // where it exists, below it on disk too.
    FUZZ_CHECK(resolved.size() > w.stored.size() && resolved.compare(0, w.stored.size(), w.stored) == 0);
    std::stringstream rest(resolved.substr(w.stored.size()));
    for (std::string part; std::getline(rest, part, '/');)
        FUZZ_CHECK(part != ".." && part != "." && !part.empty());
    char real[PATH_MAX], realFolder[PATH_MAX];
    if (realpath(resolved.c_str(), real)) {
        FUZZ_CHECK(realpath(w.stored.c_str(), realFolder));
        const std::string r = real, f = std::string(realFolder) + "/";
        FUZZ_CHECK(r.compare(0, f.size(), f) == 0);
    }
}

void qvxFuzzModulePreset(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size < 2 || size > 1 << 16)
        return;
    const Kind& kind = w.kinds[data[0] % w.kinds.size()];
    const int32_t type = (data[1] & 1) ? QVX_BLOB_LONG : QVX_BLOB_SHORT;
    const Bytes blob(reinterpret_cast<const char*>(data + 2), size - 2);
    presetThroughKind(*w.single, kind.allocFloat, kind.product, blob, type);
    presetThroughKind(*w.quality, kind.allocDouble, kind.product, blob, type);
}

void qvxFuzzProductChunk(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size > 1 << 20)
        return;
    chunkThroughProduct(*w.single, data, size, w.rackChunk);
    chunkThroughProduct(*w.quality, data, size, w.rackChunk);
}

std::string qvxFuzzTextInput(uint8_t flags, const std::string& section, const std::string& key,
                             const std::string& value, const std::string& file)
{
    auto length = [](const std::string& s) { return char(std::min(s.size(), size_t(255))); };
    return std::string{char(flags), length(section), length(key), length(value)} + section.substr(0, 255) +
           key.substr(0, 255) + value.substr(0, 255) + file;
}

std::vector<std::string> qvxFuzzStoredSeeds(const std::string& which)
{
    World& w = World::world();
    std::vector<std::string> seeds;
    if (which == "text") {
        const Bytes options = "[options]\r\nqualitymode = on\r\nmoduleheight = 6\r\nlastBank = \"0\"\r\n";
        const Bytes utf16(
            "\xff\xfe[\0o\0p\0t\0i\0o\0n\0s\0]\0\r\0\n\0l\0o\0g\0 \0=\0 \0t\0r\0u\0e\0", 44);
        const Bytes registry = "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir = /opt/x\n";
        seeds.push_back(qvxFuzzTextInput(0, "options", "other", "true", options));
        seeds.push_back(qvxFuzzTextInput(4, "options", "moduleheight", "8", "qualitymode = on"));
        seeds.push_back(qvxFuzzTextInput(9, "options", "log", "", utf16));
        seeds.push_back(qvxFuzzTextInput(2, "", "lastBank", "1", "\xef\xbb\xbf" "a = 1\n[s]\rlastBank=2\r"));
        seeds.push_back(qvxFuzzTextInput(32, "SOFTWARE/Tolvik Electronics/Corvane Trion", "InstallationDir", "",
                                         registry));
        seeds.push_back(qvxFuzzTextInput(0, "s", "k", "v", Bytes("\0[\0", 3)));
    } else if (which == "path") {
        for (const char* name : {"Impulses\\Cab A.wav", "impulses\\sub\\X.wav", "..\\..\\secret.wav",
                                 "C:\\Program Files\\Impulses\\top.wav", "//server/share/y.wav", "./a/../top.wav",
                                 "IMPULSES2/Y.WAV"})
            for (char flag : {char(1), char(0)})
                seeds.push_back(std::string(1, flag) + name);
    } else if (which == "preset") {
        // The factory blob of every kind in both types.
        for (size_t k = 0; k < w.kinds.size(); ++k) {
            using Module = qvxcModuleCore<float, 0>;
            std::unique_ptr<Module> m(static_cast<Module*>(w.kinds[k].allocFloat(w.single.get())));
            m->resetProcessChannels();
            for (int32_t type : {QVX_BLOB_SHORT, QVX_BLOB_LONG})
                seeds.push_back(std::string{char(k), char(type == QVX_BLOB_LONG)} + blobOf(m.get(), type));
        }
    } else if (which == "hosted") {
        // A record naming no plug-in, then the recorder with a plain chunk,
        // a zlib chunk, parameter values and levels, in both blob types.
        using Module = qvxcModuleCore<float, 0>;
        std::unique_ptr<Module> m(static_cast<Module*>(vsthostKind().allocFloat(w.single.get())));
        m->resetProcessChannels();
        const Bytes plain = blobOf(m.get(), QVX_BLOB_LONG);
        const size_t at = plain.size() - sizeof(vsthostPreset);
        auto with = [&](int32_t id, const Bytes& bytes, int32_t params, int32_t compressed) {
            vsthostPreset r{};
            std::memcpy(&r, plain.data() + at, sizeof r);
            r.iUniqueID = id;
            std::snprintf(r.szName, sizeof r.szName, "Recorder");
            r.iDataSize = int32_t(bytes.size());
            r.iParamCount = params;
            std::memcpy(r.data, bytes.data(), std::min(bytes.size(), sizeof r.data));
            r.fInputLevel = -3.0f;
            r.fOutputLevel = 2.0f;
            r.iCompressed = compressed;
            return plain.substr(0, at) + Bytes(reinterpret_cast<const char*>(&r), sizeof r);
        };
        const int32_t id = recorder().uniqueID;
        Bytes chunk;
        for (int k = 0; k < 6000; ++k)
            chunk += char(k % 7 + (k / 600));
        uLongf packedSize = compressBound(uLong(chunk.size()));
        Bytes packed(packedSize, '\0');
        FUZZ_CHECK(compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                             reinterpret_cast<const Bytef*>(chunk.data()), uLong(chunk.size()), 9) == Z_OK);
        packed.resize(packedSize);
        const float values[3] = {0.25f, 0.5f, 1.0f};
        const Bytes longBlobs[] = {plain, with(id, chunk.substr(0, 100), 0, 0), with(id, packed, 0, 1),
                                   with(id, Bytes(reinterpret_cast<const char*>(values), sizeof values), 3, 0)};
        for (const Bytes& b : longBlobs) {
            std::unique_ptr<Module> holder(static_cast<Module*>(vsthostKind().allocFloat(w.single.get())));
            holder->resetProcessChannels();
            FUZZ_CHECK(load(holder.get(), b, QVX_BLOB_LONG));
            seeds.push_back(char(1) + b);
            seeds.push_back(char(0) + blobOf(holder.get(), QVX_BLOB_SHORT));
        }
    } else {
        seeds.push_back(w.rackChunk);
        for (const Bytes& rack : World::kindRacks(*w.single, w.rackChunk))
            seeds.push_back(rack);
    }
    return seeds;
}

size_t qvxFuzzPresetSeedCount()
{
    // As World counts its kinds, without making the world: two blob types each.
    std::vector<MODULE_CORE_INFO> cores;
    CvxLoadModuleCores(cores);
    qvxTestModules::registerTestModules(cores);
    size_t kinds = 0;
    for (const MODULE_CORE_INFO& c : cores)
        kinds += c.allocFloat && c.allocDouble;
    return 2 * kinds;
}

size_t qvxFuzzChunkSeedCount()
{
    std::vector<MODULE_CORE_INFO> cores;
    CvxLoadModuleCores(cores);
    size_t kinds = 0;
    for (const MODULE_CORE_INFO& c : cores)
        kinds += c.allocFloat && c.allocDouble && c.bShowInChooser;
    return 1 + kinds;
}

void qvxFuzzWriteStoredSeeds(const std::string& folder, const std::string& which)
{
    const std::vector<std::string> seeds = qvxFuzzStoredSeeds(which);
    for (size_t k = 0; k < seeds.size(); ++k)
        writeFile(folder + "/seed-" + which + "-" + std::to_string(k), seeds[k]);
}
