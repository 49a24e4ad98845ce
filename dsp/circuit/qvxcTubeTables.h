#pragma once
// qvxcTubeTables<T, Q>: a tube stage's two transfer tables with the values
// their build leaves behind, shared read-only by every stage of the process
// whose tables follow from the same inputs, and the step tables the stages
// read per sample (each entry less a shift beside its rise to the next),
// shared in the same way per tables and shift.
//
// A rack of amps holds its stages' tables once instead of once per stage, so
// they stay in the caches as the rack grows. Each sample type keeps its own
// tables. Both lookups take a mutex and a miss allocates: they belong in a
// stage's preparation, never on the audio thread. What a stage holds stays
// alive and unchanged until the stage lets go of it, and the last holder
// frees it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/filters/qvxcAutoLut.h"

template <typename T, int Q>
struct qvxcTubeTables
{
    static constexpr int tableSize = 4096;
    static constexpr int stepRowSize = 2 * tableSize;
    using Lut = qvxcAutoLut<tableSize, 2, T, Q>;
    using Shared = std::shared_ptr<const qvxcTubeTables>;

    // Every input the build reads, as bits: equal keys build equal tables.
    class Key
    {
    public:
        void add(float v) { word(&v, sizeof v); }
        void add(double v) { word(&v, sizeof v); }
        void add(int32_t v) { word(&v, sizeof v); }
        void add(bool v) { add(int32_t(v)); }
        bool operator<(const Key& other) const { return m_words < other.m_words; }

    private:
        void word(const void* v, size_t size)
        {
            uint32_t w[2] = {};
            std::memcpy(w, v, size);
            m_words.insert(m_words.end(), w, w + size / sizeof(uint32_t));
        }
        std::vector<uint32_t> m_words;
    };

    // What the stage's preparation computes beside the tables and from them.
    struct Prepared
    {
        T plateVolt, plateCurrent, supplyVolt, clipCurrent; // of the sagged table, the last built
        T bias[2][2];
        T idleCurrent, idleGrid;
        T maxSlope, maxGain, invMaxGain, invMaxSlope;
        T clipInput[2];
        T lineSlope[2], lineBase[2];
    };

    Lut lut; // table 0 full supply, table 1 sagged, each with its guard entry
    Prepared prepared{};

    // The tables published for key, or null.
    static Shared find(const Key& key);
    // built, or the tables another stage published for key first.
    static Shared publish(const Key& key, std::unique_ptr<qvxcTubeTables> built);

    // Both rows of base's step table, entries less shift (as T's difference)
    // beside the rise to the next entry; for a shift of +0 the entries as
    // they stand. It keeps base alive.
    static std::shared_ptr<const T[]> stepTable(const Shared& base, T shift);

    // How many tables and step tables some stage holds (tests, benchmarks).
    static size_t liveTables();
    static size_t liveStepTables();
};

extern template struct qvxcTubeTables<float, 0>;
extern template struct qvxcTubeTables<double, 1>;
