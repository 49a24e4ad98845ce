// The module kinds chain_bench can insert, by kind name: those of the
// product's registry and, beside them, the ones listed here. A module issue
// that wants its kind measured before the registry carries it adds one row to
// the table in chain_bench_kinds.cpp.
#pragma once

#include <vector>

#include "engine/core/qvxEngineTypes.h"

const std::vector<MODULE_CORE_INFO>& chainBenchKinds();
