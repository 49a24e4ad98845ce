// What each module kind takes from the heap once prepared, as the C library
// counts it (CvxModuleMemory_test measures every kind against these
// figures): a fixed part and a part per hertz of the internal rate, for
// samples of four and of eight bytes. The engine adds them up for its
// memory budget before it prepares a rack.
#pragma once

#include <cstdint>

// Bytes a module of kind would take prepared at internalRate with samples of
// sampleBytes (4 or 8); a kind the table does not list takes little and
// answers a small figure common to them.
int64_t cvxEstimateModuleBytes(const char* kind, double internalRate, int32_t sampleBytes);
