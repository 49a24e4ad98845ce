// How a module kind enters a module registry: its two creating functions,
// one per engine, and the record built from them.
//
//   void amp_01_register(std::vector<MODULE_CORE_INFO>& cores)
//   {
//       REGISTER_CORE("amp_01", amp_01, 4);
//   }
#pragma once

#include <new>
#include <vector>

#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcGenericNative.h"

// Creates module class M for an engine of sample type T; null when the
// engine is of the other type or memory runs out. The caller owns the module.
template <template <typename, int> class M, typename T, int Q>
Xi_miscCoreAccess* qvxAllocateModule(Xi_miscNativeAccess* engine)
{
    auto* own = dynamic_cast<qvxcGenericNative<T, Q>*>(engine);
    if (!own)
        return nullptr;
    try {
        return new M<T, Q>(own);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The two creating functions of module class name, 32-bit engine first.
#define THE_MODULE_ALLOCATORS(name) &qvxAllocateModule<name, float, 0>, &qvxAllocateModule<name, double, 1>

// Appends the record of one kind to the list `cores` in scope; the chooser
// offers it.
#define REGISTER_CORE(sname, name, category) \
    cores.push_back(MODULE_CORE_INFO((sname), (category), THE_MODULE_ALLOCATORS(name)))
