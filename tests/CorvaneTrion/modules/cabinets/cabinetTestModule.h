// What the cabinet module tests share: one module of a kind, made by the
// product engine on the module bench with the shipped cabinet data settled,
// and a seeded white-noise signal.
#pragma once

#include <random>
#include <vector>

#include "tests/support/qvxCabinetData.h"
#include "tests/support/qvxModuleHarness.h"

namespace cabinetTest {

inline std::vector<double> noise(size_t n, unsigned seed, double scale)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(-scale, scale);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(g);
    return v;
}

// m is null when the engine made no module of the kind.
template <template <typename, int> class Kind, typename T, int Q>
struct KindModule {
    qvxModuleHarness::Bench<T, Q> bench;
    typename qvxModuleHarness::Bench<T, Q>::Owned owned;
    Kind<T, Q>* m = nullptr;

    KindModule(const char* kindName, float hostRate)
    {
        qvxCabinetData::settle();
        bench.setRate(hostRate);
        owned = bench.create(kindName);
        m = dynamic_cast<Kind<T, Q>*>(owned.get());
    }
};

}  // namespace cabinetTest
