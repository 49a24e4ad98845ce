/*
 * Feeds arbitrary bytes to the speaker-model, image and module-parameter readers and checks what
 * they leave behind. An entry writes the input to a fixed file name in a scratch folder, loads it
 * with the product's reader and notes whether it was accepted. A refused input must leave the
 * model's settings or the module's record alone, or give a 0 by 0 bitmap; an accepted one is read
 * back from storage and compared. The entries and seed makers start with World::world(), which
 * sets up paths and engine before a reader runs. The shared file names mean that calls must not
 * overlap.
 */
#include "tests/fuzz/readers_fuzz.h"
#include "tests/fuzz/fuzzCheck.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxRecordIO.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxPngToAegStreamer.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "dsp/cabinet/speaker_model.h"
#include "gui/modulepanel/qvxModuleParamsFile.h"
#include "tests/support/qvxReadCalls.h"


namespace {

using Bytes = std::string;

// Answers a message with the default for its flags and shows nothing, so a reader that reports a
// damaged file cannot stall an unattended run on a dialog.
int32_t silent(int32_t flags, const char*, const char*, bool, wxWindow*)
{
    return qvxMessageDefaultAnswer(flags);
}

// Reads in binary, so the bytes compare exactly with what was written. A file that cannot be
// opened comes back as an empty string.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates first, so a short input leaves no tail of a longer earlier one. The stream closes on
// return, which puts the bytes in place before a reader opens the path.
void writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

void writeFile(const std::string& path, const Bytes& b)
{
    writeFile(path, b.data(), b.size());
}

// One data folder per process (speakers/, moduleparams/, images), the image
// handlers, the product's module kinds and an engine to hold the lock, made
// once.
struct World {
    // Holds speakers/, moduleparams/ and images/; the entries build their paths from it or through
    // the path functions set up below.
    std::string root;
    std::vector<MODULE_CORE_INFO> kinds;   // product kinds both engines can create
    std::unique_ptr<CvxNative_regular<float, 0>> engine;

    World()
    {
        // Prefers the memory-backed folder, as several files are written per input.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qvxreaders-fuzz.XXXXXX";
        // mkdtemp replaces the X's inside pattern, so it needs a writable buffer of our own; the
        // process id is not needed to keep parallel processes apart.
        root = mkdtemp(pattern.data());
        for (const char* folder : {"/speakers", "/moduleparams", "/images"})
            mkdir((root + folder).c_str(), 0777);
        const std::string ini = "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + root + "\n";
        writeFile(root + "/registry.ini", ini);
        // The ini file and the variable that points to it must be in place before the path calls
        // below, or these would not look in the scratch folder.
        setenv("QVX_REGISTRY", (root + "/registry.ini").c_str(), 1);
        qvxMessageSetPresenter(&silent);
        qvxInitModulePaths();
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        FUZZ_CHECK(wxInitialize());
        wxInitAllImageHandlers();

        std::vector<MODULE_CORE_INFO> cores;
        CvxLoadModuleCores(cores);
        for (const MODULE_CORE_INFO& c : cores)
            if (c.allocFloat && c.allocDouble)
                kinds.push_back(c);
        // qvxFuzzModuleParams takes a remainder by kinds.size(), so an empty list would divide by
        // zero there.
        FUZZ_CHECK(!kinds.empty());
        engine = std::make_unique<CvxNative_regular<float, 0>>(nullptr);
        engine->postCtor(-1, -1);
        // World is never deleted, so the folder is removed by an exit handler. The lambda may call
        // world() because it runs after construction; a call from the constructor itself would
        // re-enter the initialisation of the static. An abort skips exit handlers and leaves the
        // folder.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(world().root, ec);
        });
    }

    static World& world()
    {
        // Made on first use and kept as a plain pointer, so no destructor runs at exit and the
        // engine outlives the modules created on it.
        static World* w = new World;
        return *w;
    }
};

// ------------------------------------------------------------------ speaker models

constexpr int kModel = 7;

// What a model file sets: the band switches and each band's settings as stored.
struct BandState {
    bool on[8];
    bool second[8];
    double frequency[8], gain[8], q[8];
    int32_t type[8];

    bool same(const BandState& o) const
    {
        for (int i = 0; i < 8; ++i) {
            if (on[i] != o.on[i] || second[i] != o.second[i] || type[i] != o.type[i])
                return false;
            // NaN settings read back as NaN.
            for (auto [a, b] : {std::pair{frequency[i], o.frequency[i]}, std::pair{gain[i], o.gain[i]},
                                std::pair{q[i], o.q[i]}})
                if (!(a == b || (std::isnan(a) && std::isnan(b))))
                    return false;
        }
        return true;
    }
};

// Widening to double is exact, so one BandState serves float and double models without hiding a
// difference.
template <typename T, int Q>
BandState bandState(const speaker_model<T, Q>& m)
{
    BandState s{};
    for (int i = 0; i < 8; ++i) {
        s.on[i] = m.m_bandOn[i];
        s.second[i] = m.m_secondOrder[i];
        s.frequency[i] = double(m.m_bands[i].m_frequency);
        s.gain[i] = double(m.m_bands[i].m_bandGainDb);
        s.q[i] = double(m.m_bands[i].m_q);
        s.type[i] = m.m_bands[i].m_type;
    }
    return s;
}

// A file of the current layout: every band on, alternating order, settings
// spread over the range.
Bytes speakerFile()
{
    // The buffer starts zeroed. Two head words fill bytes 0 to 7, the band switches 8 to 39, the
    // order switches 40 to 71, and the band records follow from 72, 36 bytes apart. Band 7 thus
    // starts at 72 + 252 = 324. Only the first 20 bytes of a record are set.
    std::vector<uint8_t> b(kSpeakerModelFileSize, 0);
    qvxPutLEInt32(b.data(), 2006);
    qvxPutLEInt32(b.data() + 4, 2006);
    for (int i = 0; i < 8; ++i) {
        qvxPutLEInt32(b.data() + 8 + 4 * i, 2006);
        qvxPutLEInt32(b.data() + 40 + 4 * i, i % 2 ? 2006 : 0);
        uint8_t* r = b.data() + 72 + 36 * i;
        // Runs from 80 for band 0 to 80 * 8 * 8 = 5120 for band 7, while the next field goes from
        // -4 to 3.
        qvxPutLEFloat(r, 80.0f * float(i + 1) * float(i + 1));
        qvxPutLEFloat(r + 4, float(i) - 4.0f);
        qvxPutLEFloat(r + 8, 0.7f + 0.1f * float(i));
        qvxPutLEFloat(r + 12, 0.0f);
        qvxPutLEInt32(r + 16, i % 4);
    }
    return Bytes(b.begin(), b.end());
}

// The same in the old layout.
Bytes oldSpeakerFile()
{
    const Bytes current = speakerFile();
    Bytes old(kSpeakerModelOldFileSize, '\0');
    // Only one head word is kept, so the 64 switch bytes move from offset 8 to 4. The records
    // shrink from 36 to 20 bytes and start at 68; band 7 goes from 324 to 68 + 140 = 208.
    std::memcpy(old.data(), current.data(), 4);
    std::memcpy(old.data() + 4, current.data() + 8, 64);
    for (int i = 0; i < 8; ++i)
        std::memcpy(old.data() + 68 + 20 * i, current.data() + 72 + 36 * i, 20);
    return old;
}

// Loads a valid file and then the input into the same model, so a refusal is tested against
// settings that a half-finished load would have disturbed.
template <typename T, int Q>
void speakerThroughModel(const Bytes& file)
{
    const std::string path = qvxSpeakerModelPath(kModel);
    // A model that has read a valid file first.
    writeFile(path, speakerFile());
    speaker_model<T, Q> m;
    FUZZ_CHECK(m.load(44100.0f, kModel) == 1);
    const BandState before = bandState(m);

    writeFile(path, file);
    const bool accepted = m.load(48000.0f, kModel) == 1;
    qvxFuzzNote(accepted);
    if (!accepted) {
        // Refused: the bands as they were, bypassed; the file untouched.
        BandState expected = before;
        std::fill(std::begin(expected.on), std::end(expected.on), false);
        FUZZ_CHECK(bandState(m).same(expected));
        FUZZ_CHECK(readFile(path) == file);
        return;
    }
    // Accepted: the file is in the current layout now and reads back the same.
    const BandState loaded = bandState(m);
    const Bytes stored = readFile(path);
    FUZZ_CHECK(stored.size() == size_t(kSpeakerModelFileSize));
    // An input already of the current size must not be altered by the load. One of another size
    // was rewritten in the new layout, so only its settings can be compared, through a second
    // model.
    if (file.size() == size_t(kSpeakerModelFileSize))
        FUZZ_CHECK(stored == file);
    speaker_model<T, Q> again;
    FUZZ_CHECK(again.load(48000.0f, kModel) == 1);
    FUZZ_CHECK(bandState(again).same(loaded));
    FUZZ_CHECK(readFile(path) == stored);
}

// ------------------------------------------------------------------ images

void imageUsableOrEmpty(const qvxBitmap& b)
{
    if (!b.isUsable()) {
        FUZZ_CHECK(b.getWidth() == 0 && b.getHeight() == 0);
        return;
    }
    FUZZ_CHECK(b.getWidth() > 0 && b.getHeight() > 0);
    FUZZ_CHECK(b.getWidth() <= qvxBitmap::kMaxSide && b.getHeight() <= qvxBitmap::kMaxSide);
    // Widened before multiplying, so the product cannot overflow int.
    FUZZ_CHECK(int64_t(b.getWidth()) * b.getHeight() <= qvxBitmap::kMaxPixels);
    // The corners are readable.
    (void)b.pixel(0, 0)[0];
    (void)b.pixel(b.getWidth() - 1, b.getHeight() - 1)[3];
}

// The sizes are compared first, which keeps the coordinates inside both bitmaps.
bool samePixels(const qvxBitmap& a, const qvxBitmap& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int32_t y = 0; y < a.getHeight(); ++y)
        for (int32_t x = 0; x < a.getWidth(); ++x)
            if (std::memcmp(a.pixel(x, y), b.pixel(x, y), 4) != 0)
                return false;
    return true;
}

Bytes aegOf(const qvxBitmap& b)
{
    World& w = World::world();
    const std::string path = w.root + "/images/seed.aeg";
    FUZZ_CHECK(qvxWriteAeg(b, wxString::FromUTF8(path)));
    return readFile(path);
}

// ------------------------------------------------------------------ module parameter files

Bytes blobOf(Xi_miscCoreAccess* m)
{
    // The caller owns the returned array; the bytes are copied out before it is freed.
    std::unique_ptr<uint8_t[]> b(m->getPresetBlob(QVX_BLOB_SHORT));
    FUZZ_CHECK(b);
    return Bytes(reinterpret_cast<const char*>(b.get()), size_t(m->getPresetBlobSize(QVX_BLOB_SHORT)));
}

}  // namespace

void qvxFuzzSpeakerModel(const uint8_t* data, size_t size)
{
    World::world();
    if (size > 4096)
        return;
    const Bytes file(reinterpret_cast<const char*>(data), size);
    // Each call writes the input again, so a conversion made by the float model does not reach the
    // double one.
    speakerThroughModel<float, 0>(file);
    speakerThroughModel<double, 1>(file);
}

void qvxFuzzAegImage(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size > 1 << 16)
        return;
    const std::string path = w.root + "/images/in.aeg";
    writeFile(path, data, size);
    // Taken just before the load so that the difference covers this file alone. A 1200-byte input
    // may use 64 + 300 = 364 reads.
    const uint64_t readsBefore = qvxTest::readCalls();
    const qvxBitmap fromFile(wxString::FromUTF8(path), qvxBitmap::kAnyType);
    // The decoder reads each chunk's header, data and CRC, at least 12 bytes
    // in three reads: more reads than that mean it read on past the data.
    FUZZ_CHECK(qvxTest::readCalls() - readsBefore <= 64 + size / 4);
    imageUsableOrEmpty(fromFile);
    qvxFuzzNote(fromFile.isUsable());
    if (fromFile.isUsable()) {
        // Written again and read back: the same pixels.
        const std::string out = w.root + "/images/out.aeg";
        FUZZ_CHECK(qvxWriteAeg(fromFile, wxString::FromUTF8(out)));
        const qvxBitmap back(wxString::FromUTF8(out), qvxBitmap::kAnyType);
        FUZZ_CHECK(back.isUsable());
        FUZZ_CHECK(samePixels(back, fromFile));
    }
    // The same bytes as a PNG stream from memory (the signature letters as
    // they came).
    wxMemoryInputStream stream(data, size);
    const qvxBitmap fromMemory(stream, wxBITMAP_TYPE_PNG);
    imageUsableOrEmpty(fromMemory);
    // Under its own signature the file is a PNG: it decodes to the same
    // picture before the pixel transform (to none when the file did not).
    if (size >= 4 && std::memcmp(data + 1, "PNG", 3) == 0) {
        FUZZ_CHECK(fromMemory.isUsable() == fromFile.isUsable());
        if (fromFile.isUsable()) {
            // The transform changes its argument, so it gets a bitmap of its own.
            qvxBitmap transformed(fromMemory);
            qvxAegReadTransform(transformed);
            FUZZ_CHECK(samePixels(transformed, fromFile));
        }
    }
}

void qvxFuzzModuleParams(const uint8_t* data, size_t size)
{
    World& w = World::world();
    if (size < 1 || size > 1 << 16)
        return;
    // The remainder makes any first byte valid: with 10 kinds, 23 picks index 3.
    const MODULE_CORE_INFO& kind = w.kinds[data[0] % w.kinds.size()];
    std::unique_ptr<Xi_miscCoreAccess> m(static_cast<Xi_miscCoreAccess*>(kind.allocFloat(w.engine.get())));
    FUZZ_CHECK(m);
    const std::string path = w.root + "/moduleparams/in.x";
    writeFile(path, data + 1, size - 1);
    const Bytes before = blobOf(m.get());
    const bool accepted = qvxLoadModuleParams(w.engine.get(), m.get(), path);
    qvxFuzzNote(accepted);
    if (!accepted) {
        FUZZ_CHECK(blobOf(m.get()) == before);
        return;
    }
    // Without the leading kind byte, an accepted file is exactly as long as the module's own
    // record.
    FUZZ_CHECK(size - 1 == before.size());
    // Accepted: saved and loaded again into a new module of the kind, it
    // answers the same record.
    const Bytes loaded = blobOf(m.get());
    FUZZ_CHECK(qvxSaveModuleParams(m.get(), path));
    const std::string saved = qvxModuleParamsPath(path, m->getModuleName());
    // Compared with the module's answer, not with the input, so a value the module adjusts on
    // loading is no failure.
    FUZZ_CHECK(readFile(saved) == loaded);
    std::unique_ptr<Xi_miscCoreAccess> fresh(static_cast<Xi_miscCoreAccess*>(kind.allocFloat(w.engine.get())));
    FUZZ_CHECK(qvxLoadModuleParams(w.engine.get(), fresh.get(), saved));
    FUZZ_CHECK(blobOf(fresh.get()) == loaded);
    std::filesystem::remove(saved);
}

std::vector<std::string> qvxFuzzReaderSeeds(const std::string& which)
{
    World& w = World::world();
    std::vector<std::string> seeds;
    if (which == "speaker") {
        seeds.push_back(speakerFile());
        seeds.push_back(oldSpeakerFile());
    } else if (which == "aeg") {
        // A small image with every alpha class, and a one-pixel one.
        qvxBitmap b(5, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
            {
                uint8_t* p = b.pixel(x, y);
                p[0] = uint8_t(40 * x);
                p[1] = uint8_t(80 * y);
                p[2] = uint8_t(x * y * 17);
                p[3] = uint8_t(x * 63);
            }
        seeds.push_back(aegOf(b));
        seeds.push_back(aegOf(qvxBitmap(1, 1)));
    } else {
        // Any other name lands here and gives one seed per kind. The leading byte k selects the
        // same kind again in qvxFuzzModuleParams, for indexes up to 255.
        for (size_t k = 0; k < w.kinds.size(); ++k) {
            std::unique_ptr<Xi_miscCoreAccess> m(
                static_cast<Xi_miscCoreAccess*>(w.kinds[k].allocFloat(w.engine.get())));
            seeds.push_back(std::string(1, char(k)) + blobOf(m.get()));
        }
    }
    return seeds;
}

void qvxFuzzWriteReaderSeeds(const std::string& folder, const std::string& which)
{
    // The files are named like seed-aeg-0 and seed-aeg-1. The folder must exist, as opening a
    // stream does not create it.
    const std::vector<std::string> seeds = qvxFuzzReaderSeeds(which);
    for (size_t k = 0; k < seeds.size(); ++k)
        writeFile(folder + "/seed-" + which + "-" + std::to_string(k), seeds[k]);
}
