// Program tests: an engine that reads and writes program chunks ("KZ2a"
// written, "KZ2a" and "KZ3a" read) with the test module kinds registered,
// and program chunks put together byte by byte from the layout, not through
// the code under test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/core/bankTestSupport.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"

namespace qvxProgramTest {

using qvxBankTest::Bytes;
using qvxBankTest::getLE32;
using qvxBankTest::putLE32;

// Opens inherited engine state to tests: add builds the chain by kind name, chunk and load save
// and restore it. The base class depends on T and Q, so its members are reached through this->.
template <typename T, int Q>
class ProgramEngine : public qvxEngineTest::TestEngine<T, Q> {
public:
    explicit ProgramEngine(qvxFormatWrapper* host = nullptr) : qvxEngineTest::TestEngine<T, Q>(host)
    {
        // add looks kinds up by name, so they are registered before a test can call it.
        qvxTestModules::registerTestModules(this->getModuleCores());
    }
    const char* getChunkMagic() override { return "KZ2a"; }
    bool isKnownChunkMagic(const uint8_t* data) override
    {
        // Compares four bytes, so data needs no terminator but must hold at least four.
        return std::memcmp(data, "KZ2a", 4) == 0 || std::memcmp(data, "KZ3a", 4) == 0;
    }
    std::string getProgramTypeName() override { return "Tvqprogram"; }

    // A module of the named test kind at the end of the chain.
    qvxTestModules::testModuleBase<T, Q>* add(const char* kind)
    {
        this->insertModuleLast(this->findModuleCore(kind));
        // The count is read after the insertion, so the last position is the new module.
        return module(this->getModuleCount() - 1);
    }
    qvxTestModules::testModuleBase<T, Q>* module(int32_t position)
    {
        return qvxTestModules::asTestModule<T, Q>(this->getChain().at(size_t(position)));
    }
    std::vector<std::string> kinds()
    {
        std::vector<std::string> names;
        for (Xi_miscCoreAccess* m : this->getChain())
            names.push_back(m->getModuleName());
        return names;
    }
    // The rack as a chunk.
    Bytes chunk()
    {
        uint8_t* data = nullptr;
        int32_t length = 0;
        EXPECT_TRUE(this->getPreset(&data, &length));
        Bytes out(reinterpret_cast<const char*>(data), size_t(length));
        // getPreset hands over an array that the caller must release; out holds its own copy by
        // now.
        delete[] data;
        return out;
    }
    bool load(const Bytes& chunk, bool fromBank = false)
    {
        return this->setPreset(reinterpret_cast<const uint8_t*>(chunk.data()), int32_t(chunk.size()), fromBank);
    }
    T inputGain() const { return this->m_inputGain; }
    T outputGain() const { return this->m_outputGain; }
    T inputLevel() const { return this->m_inputLevelDb; }
    T outputLevel() const { return this->m_outputLevelDb; }
    void setCurrent(int32_t bank, int32_t program)
    {
        this->m_programBank.iCurrentBank = bank;
        this->m_programBank.iCurrentProgram = program;
    }
    std::vector<CpuFigure>& cpuFigures() { return this->m_cpuFigures; }

    void doSkipProcessing(bool fast, bool noDelay) override
    {
        ++skips;
        qvxEngineTest::TestEngine<T, Q>::doSkipProcessing(fast, noDelay);
    }
    // Atomic, so it can be read while another thread calls doSkipProcessing.
    std::atomic<int> skips{0};   // doSkipProcessing calls
};

// A typed test takes a single type parameter, so sample type and quality travel together in one
// struct.
template <typename T, int Q>
struct ProgramEngineType {
    using Sample = T;
    static constexpr int Quality = Q;
    using Engine = ProgramEngine<T, Q>;
};
using ProgramEngineTypes = ::testing::Types<ProgramEngineType<float, 0>, ProgramEngineType<double, 1>>;

inline void putFloat(Bytes& b, float v)
{
    uint32_t u;
    // Copies the bit pattern without conversion: 1.0f is 0x3F800000, stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    putLE32(b, int32_t(u));
}

inline float getFloat(const Bytes& b, size_t at)
{
    const uint32_t u = uint32_t(getLE32(b, at));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

struct MapEntry {
    int32_t module, parameter, kind, data1;
};

// One module entry: kind name, plain size, stored size and the data.
struct ModuleEntry {
    std::string name;
    // Both sizes are written as given, not taken from data, so a test can state sizes that
    // disagree with it.
    int32_t plain;
    int32_t stored;
    Bytes data;
};

// A preset blob of type 10 (8-byte header) or 11 (44 bytes) around a test
// module state.
inline Bytes testBlob(int type, float gain, float bass = 5.0f, int32_t factor = 1, bool invert = false,
                      bool enabled = true, bool mono = false)
{
    // The state after the header is six 4-byte words, the same marker first and last: 8 + 24 = 32
    // bytes for the short type, 44 + 24 = 68 for the long one.
    Bytes b;
    putLE32(b, enabled ? 2006 : 0);
    putLE32(b, mono ? 2006 : 0);
    if (type == QVX_BLOB_LONG)
        b += Bytes(QVX_BLOB_LONG_HEADER_SIZE - QVX_BLOB_SHORT_HEADER_SIZE, '\0');   // float 0.0, reserved words
    putLE32(b, int32_t(0xccfdfefa));
    putFloat(b, gain);
    putFloat(b, bass);
    putLE32(b, factor);
    putLE32(b, invert ? 2006 : 0);
    putLE32(b, int32_t(0xccfdfefa));
    return b;
}

inline ModuleEntry entry(const std::string& name, const Bytes& blob)
{
    return ModuleEntry{name, int32_t(blob.size()), int32_t(blob.size()), blob};
}

// A chunk from its parts; reserved words zero.
inline Bytes chunkBytes(const char* magic, int32_t type, float inputDb, float outputDb, int32_t mono,
                        const std::vector<MapEntry>& map, const std::vector<ModuleEntry>& modules)
{
    // The fixed part takes 76 bytes, with the map count at offset 72. Each map entry adds 16 bytes
    // and each module 40 plus its data, so with one map entry the first module starts at 92.
    Bytes b(magic, 4);
    putLE32(b, type);
    putLE32(b, 1);
    putFloat(b, inputDb);
    putFloat(b, outputDb);
    putLE32(b, mono);
    b += Bytes(32, '\0');
    putLE32(b, 1);
    b += Bytes(12, '\0');
    putLE32(b, int32_t(map.size()));
    for (const MapEntry& e : map) {
        putLE32(b, e.module);
        putLE32(b, e.parameter);
        putLE32(b, e.kind);
        putLE32(b, e.data1);
    }
    for (const ModuleEntry& m : modules) {
        Bytes name(32, '\0');
        // Replaces as many bytes as it inserts, so the field stays 32 long. Longer names are cut,
        // and a name of 32 bytes leaves no terminating zero.
        name.replace(0, std::min<size_t>(m.name.size(), 32), m.name.substr(0, 32));
        b += name;
        putLE32(b, m.plain);
        putLE32(b, m.stored);
        b += m.data;
    }
    return b;
}

}  // namespace qvxProgramTest
