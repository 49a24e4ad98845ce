// The stock parameters: every parameter id the modules, the panels, the MIDI
// map and the host share, with its names, range and value type, and the ids
// offered to a host as automatable parameters in the host's fixed order.
#pragma once

#include <cstdint>
#include <span>

struct CvxStockParameter {
    int32_t id;              // stock parameter id, 0..511
    const char* name;        // full name
    const char* shortName;   // at most 8 characters; null when the id has none
    float minimum;           // bounds in parameter units
    float maximum;
    int32_t type;            // bIsInt, bIsFloat or bIsBool
};

// The named ids; every other id keeps the empty default.
std::span<const CvxStockParameter> cvxStockParameters();
// Stock ids in host order: position k is host parameter k. Hosts store
// automation by this number, so the order never changes.
std::span<const int32_t> cvxAutomatableOrder();
