#include "dsp/circuit/qvxcTubeTables.h"

#include <bit>
#include <utility>

#include "dsp/circuit/qvxcSharedTables.h"

namespace {

// A step table with the tables it was made from.
template <typename T, int Q>
struct StepTable
{
    typename qvxcTubeTables<T, Q>::Shared base;
    std::unique_ptr<T[]> entries;
};

// The base by address (it cannot move or be reused while a step table
// holds it) and the shift by its bits: -0 and +0 give other entries.
template <typename T>
using StepKey = std::pair<const void*, uint64_t>;

template <typename T, int Q>
qvxcSharedTables<typename qvxcTubeTables<T, Q>::Key, qvxcTubeTables<T, Q>>& tablesOf()
{
    static qvxcSharedTables<typename qvxcTubeTables<T, Q>::Key, qvxcTubeTables<T, Q>> tables;
    return tables;
}

template <typename T, int Q>
qvxcSharedTables<StepKey<T>, StepTable<T, Q>>& stepTablesOf()
{
    static qvxcSharedTables<StepKey<T>, StepTable<T, Q>> tables;
    return tables;
}

template <typename T>
uint64_t bitsOf(T v)
{
    if constexpr (sizeof(T) == 4)
        return std::bit_cast<uint32_t>(v);
    else
        return std::bit_cast<uint64_t>(v);
}

} // namespace

template <typename T, int Q>
typename qvxcTubeTables<T, Q>::Shared qvxcTubeTables<T, Q>::find(const Key& key)
{
    return tablesOf<T, Q>().find(key);
}

template <typename T, int Q>
typename qvxcTubeTables<T, Q>::Shared qvxcTubeTables<T, Q>::publish(const Key& key,
                                                                     std::unique_ptr<qvxcTubeTables> built)
{
    return tablesOf<T, Q>().publish(key, Shared(std::move(built)));
}

template <typename T, int Q>
std::shared_ptr<const T[]> qvxcTubeTables<T, Q>::stepTable(const Shared& base, T shift)
{
    const StepKey<T> key{base.get(), bitsOf(shift)};
    auto steps = stepTablesOf<T, Q>().find(key);
    if (!steps) {
        auto built = std::make_unique<StepTable<T, Q>>();
        built->base = base;
        built->entries.reset(new T[2 * stepRowSize]);
        const bool unshifted = bitsOf(shift) == 0;
        for (int row = 0; row < 2; ++row) {
            // the guard entry past the last gives the last entry's rise
            const T* t = base->lut.tables[row];
            T* e = built->entries.get() + row * stepRowSize;
            for (int i = 0; i < tableSize; ++i) {
                e[2 * i] = unshifted ? t[i] : t[i] - shift;
                e[2 * i + 1] = t[i + 1] - t[i];
            }
        }
        steps = stepTablesOf<T, Q>().publish(key, std::shared_ptr<const StepTable<T, Q>>(std::move(built)));
    }
    // shares the step table's ownership, pointing at its entries
    return std::shared_ptr<const T[]>(steps, steps->entries.get());
}

template <typename T, int Q>
size_t qvxcTubeTables<T, Q>::liveTables()
{
    return tablesOf<T, Q>().live();
}

template <typename T, int Q>
size_t qvxcTubeTables<T, Q>::liveStepTables()
{
    return stepTablesOf<T, Q>().live();
}

template struct qvxcTubeTables<float, 0>;
template struct qvxcTubeTables<double, 1>;
