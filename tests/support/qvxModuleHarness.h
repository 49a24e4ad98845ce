// A bench for testing one product module kind outside a chain, in either
// engine:
//
//   qvxModuleHarness::Bench<float, 0> bench;          // the float product engine
//   auto module = bench.create("pre_tolvikRostan");   // by kind name, as a program names it
//   bench.setRate(48000);  bench.prepare(*module);    // top-cut draw seeded first
//   bench.setFloat(*module, 106, 7.5f);               // through the locked setters
//   std::vector<double> out = bench.render(*module, in, 64);   // any block size
//
// The engine is the real product engine with the product's registry. Its
// data folder is the process's own temporary folder, holding a copy of the
// shipped data/reverbs, so modules find their impulses and nothing is written
// into the build's folder. Message boxes are recorded, never shown.
//
// Golden images: Image starts as a zeroed record of the module's size; a test
// writes the words its tables name at their offsets (and whole component
// records made by their own loaders), then compares the module's state with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/qvxTweakBoard.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxAppPaths.h"
#include "base/core/qvxRecordIO.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "dsp/circuit/qvxcTube3.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestSupport.h"

namespace qvxModuleHarness {

// The process's data folder, holding a copy of reverbs/ from the source
// tree beside what every test process has there.
inline const std::string& dataFolder()
{
    static const std::string& path = []() -> const std::string& {
        const std::string& d = qvxTest::dataFolder();
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/reverbs", d + "/reverbs",
                              std::filesystem::copy_options::recursive);
        return d;
    }();
    return path;
}

using qvxTest::Messages;

// The product engine with its registry loaded and no program: nothing else
// runs in it.
template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    Engine() : CvxNative_regular<T, Q>(nullptr)
    {
        this->LoadModuleCoreCategories();
        this->LoadModuleCoreList();
    }
};

template <typename T, int Q>
class Bench {
public:
    using Module = qvxcModuleCore<T, Q>;
    struct Deleter {
        void operator()(Xi_miscCoreAccess* m) const { delete m; }
    };
    using Owned = std::unique_ptr<Module, Deleter>;

    // A new module of the kind, as the engine creates it; null when the kind
    // is unknown or not built.
    Owned create(const char* kind)
    {
        Xi_miscCoreAccess* made = m_engine.createNewModule(kind);
        auto* typed = dynamic_cast<Module*>(made);
        if (made && !typed)
            delete made;
        return Owned(typed);
    }

    // The host rate; modules prepare for the engine's internal rate (four
    // times this in the 64-bit engine).
    void setRate(float hostRate) { m_engine.setExternalSampleRate(hostRate); }
    float internalRate() { return m_engine.getInternalSampleRate(); }

    // Seeds the tubes' top-cut draw, so two preparations of the same record
    // give the same circuit, then prepares afresh.
    void prepare(Module& m, uint32_t seed = 1)
    {
        m.unprepare();
        qvxSeedTubeTopCut(seed);
        m.prepare();
    }

    bool setFloat(Module& m, int32_t id, float v) { return m.setParameterFloat(id, v); }
    bool setBool(Module& m, int32_t id, bool v) { return m.setParameterBool(id, v); }
    float getFloat(Module& m, int32_t id, bool* answered = nullptr)
    {
        float v = -12345.0f;
        const bool a = m.getParameterFloat(id, &v);
        if (answered)
            *answered = a;
        return v;
    }
    bool getBool(Module& m, int32_t id, bool* answered = nullptr)
    {
        bool v = false;
        const bool a = m.getParameterBool(id, &v);
        if (answered)
            *answered = a;
        return v;
    }

    // Runs one channel through the module in blocks of `block` samples (the
    // last one shorter) and returns what came out.
    std::vector<double> render(Module& m, std::vector<double> x, int32_t block)
    {
        for (size_t at = 0; at < x.size(); at += size_t(block)) {
            double* ch[1] = {x.data() + at};
            m.processDoubleBuffers(ch, int32_t(std::min(x.size() - at, size_t(block))), 1);
        }
        return x;
    }
    // Two channels in one call per block.
    void renderStereo(Module& m, std::vector<double>& left, std::vector<double>& right, int32_t block)
    {
        for (size_t at = 0; at < left.size(); at += size_t(block)) {
            double* ch[2] = {left.data() + at, right.data() + at};
            m.processDoubleBuffers(ch, int32_t(std::min(left.size() - at, size_t(block))), 2);
        }
    }

    // The module's state as a type-10 blob (8-byte header, then the record).
    std::vector<uint8_t> blob(Module& m)
    {
        std::unique_ptr<uint8_t[]> b(m.getPresetBlob(QVX_BLOB_SHORT));
        return std::vector<uint8_t>(b.get(), b.get() + m.getPresetBlobSize(QVX_BLOB_SHORT));
    }
    // The record alone.
    std::vector<uint8_t> record(Module& m)
    {
        std::vector<uint8_t> b = blob(m);
        return std::vector<uint8_t>(b.begin() + 8, b.end());
    }
    // A record behind a type-10 header (enabled, mono), handed to setPreset.
    int32_t load(Module& m, const std::vector<uint8_t>& record)
    {
        std::vector<uint8_t> b(8 + record.size());
        qvxPutLEInt32(b.data(), QVX_SWITCH_ON);
        qvxPutLEInt32(b.data() + 4, QVX_SWITCH_ON);
        std::memcpy(b.data() + 8, record.data(), record.size());
        return m.setPreset(b.data(), int32_t(b.size()), QVX_BLOB_SHORT);
    }

    Engine<T, Q>& engine() { return m_engine; }

private:
    // Settled before the engine is made: it reads the folder when it starts.
    bool m_settled = (dataFolder(), Messages::record(), true);
    Engine<T, Q> m_engine;
};

// A golden record image, composed in the test.
struct Image {
    explicit Image(size_t size, uint8_t fill = 0) : bytes(size, fill) {}
    Image& putInt(size_t at, int32_t v)
    {
        qvxPutLEInt32(&bytes.at(at + 3) - 3, v);
        return *this;
    }
    Image& putFloat(size_t at, float v)
    {
        qvxPutLEFloat(&bytes.at(at + 3) - 3, v);
        return *this;
    }
    Image& putText(size_t at, const char* text)
    {
        for (size_t k = 0; text[k]; ++k)
            bytes.at(at + k) = uint8_t(text[k]);
        bytes.at(at + std::strlen(text)) = 0;
        return *this;
    }
    // A whole component record, as its own loader wrote it.
    template <typename R>
    Image& putRecord(size_t at, const R& r)
    {
        (void)bytes.at(at + sizeof(R) - 1);
        std::memcpy(bytes.data() + at, &r, sizeof(R));
        return *this;
    }
    int32_t intAt(size_t at) const { return qvxGetLEInt32(&bytes.at(at + 3) - 3); }
    float floatAt(size_t at) const { return qvxGetLEFloat(&bytes.at(at + 3) - 3); }

    std::vector<uint8_t> bytes;
};

// A fresh module of the kind, prepared, whose stored record `edit` changed,
// loaded and prepared again: the module a test of its stored or fixed
// filters measures. Null, with a failure, when the kind is unknown.
template <typename T, int Q>
typename Bench<T, Q>::Owned editedModule(Bench<T, Q>& bench, const char* kind,
                                         const std::function<void(Image&)>& edit)
{
    auto m = bench.create(kind);
    EXPECT_TRUE(m) << kind;
    if (!m)
        return m;
    bench.prepare(*m);
    Image im(0);
    im.bytes = bench.record(*m);
    edit(im);
    EXPECT_EQ(bench.load(*m, im.bytes), 1) << kind;
    bench.prepare(*m);
    return m;
}

// The first offset where two records differ, or -1; a readable failure.
inline long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return long(std::min(a.size(), b.size()));
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            return long(k);
    return -1;
}

// The board a module fills, with its entries in a form tests compare.
struct RecordingBoard : qvxTweakBoard {
    // "kind:label@column" per entry.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const qvxTweakEntry& e : m_entries)
            out.push_back(std::to_string(e.kind) + ":" + e.label + "@" + std::to_string(e.column));
        return out;
    }
    // Distinct columns used by entries placed in columns.
    int32_t columns() const
    {
        std::vector<int32_t> seen;
        for (const qvxTweakEntry& e : m_entries)
            if (!e.topRow && std::find(seen.begin(), seen.end(), e.column) == seen.end())
                seen.push_back(e.column);
        return int32_t(seen.size());
    }
};

// Whether every sample is finite.
inline bool allFinite(const std::vector<double>& x)
{
    for (double v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A typed suite's fixture: one bench of engine E (qvxBothEngines.h) at
// 48 kHz, for the suites that measure a module's stages.
template <typename E>
class BenchAt48k : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    BenchAt48k() { bench.setRate(48000.0f); }
    Bench<T, Q> bench;
};

}  // namespace qvxModuleHarness
