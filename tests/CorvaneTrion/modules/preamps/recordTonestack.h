// The test's own tone stack built from the one a module's record stores, so
// a test can set what the module's stack does beside what the module does.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/circuit/qvxcTonestack.h"

namespace recordTonestack {

// x through the stack whose parameters lie at `at` in the record, at rate fs,
// with the circuit switch given.
template <typename T, int Q>
std::vector<double> through(const std::vector<uint8_t>& record, size_t at, bool alternate, double fs,
                            std::vector<double> x)
{
    qvxcTonestackParams params;
    std::memcpy(&params, record.data() + at, sizeof(params));
    auto own = std::make_unique<qvxcTonestack<T, Q>>();
    own->setup(T(fs), &params);
    own->alternateCircuit = alternate;
    own->update();
    for (double& v : x)
        v = double(own->processFilterChainSample(T(v), 0));
    return x;
}

}  // namespace recordTonestack
