// What each module kind takes from the heap once prepared, as the C library
// counts it (CvxModuleMemory_test measures every kind against these
// figures): a fixed part and a part per hertz of the internal rate, for
// samples of four and of eight bytes, and for the kinds that convolve, what
// the impulse their record names takes at the rate. The engine adds them up
// for its memory budget before it prepares a rack.
#pragma once

#include <cstdint>

class Xi_miscCoreAccess;

// Bytes a module of kind would take prepared at internalRate with samples of
// sampleBytes (4 or 8), with no impulse loaded; a kind the table does not
// list takes little and answers a small figure common to them.
int64_t cvxEstimateKindBytes(const char* kind, double internalRate, int32_t sampleBytes);

// Bytes module would take prepared at internalRate with samples of
// sampleBytes: its kind's figure, and the impulse its record names as the
// convolver will take it (its length read from the file's header). blockFrames
// is the longest block the module will be sent at the internal rate, which
// decides whether a reverb keeps a second plan for shorter ones. The module
// may be prepared or not; its record is read, nothing else of it is touched.
int64_t cvxEstimateModuleBytes(Xi_miscCoreAccess* module, double internalRate, int32_t sampleBytes,
                               int32_t blockFrames);
