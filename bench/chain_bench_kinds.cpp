/*
 * Builds a table of module kinds in which each row pairs a name and category with two factories,
 * one for float and one for double, that construct the module on an engine of the same sample
 * type.
 */
#include "bench/chain_bench_kinds.h"

#include "engine/core/qvxcGenericNative.h"
#include "engine/core/utl_splitter.h"

namespace {

template <template <typename, int> class Kind, typename T, int Q>
Xi_miscCoreAccess* make(Xi_miscNativeAccess* engine)
{
    // The cast is unchecked, so the engine passed in must really be a qvxcGenericNative of this
    // same T and Q.
    return new Kind<T, Q>(static_cast<qvxcGenericNative<T, Q>*>(engine));
}

template <template <typename, int> class Kind>
MODULE_CORE_INFO kind(const char* name, int32_t category)
{
    return MODULE_CORE_INFO(name, category, &make<Kind, float, 0>, &make<Kind, double, 1>);
}

}

const std::vector<MODULE_CORE_INFO>& chainBenchKinds()
{
    static const std::vector<MODULE_CORE_INFO> kinds = {
        kind<utl_splitter_a>("utl_splitter_a", 6),
        kind<utl_splitter_b>("utl_splitter_b", 6),
        kind<utl_splitter_merge>("utl_splitter_merge", 6),
    };
    return kinds;
}
