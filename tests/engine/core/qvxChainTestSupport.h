// For the rack's tests: a test engine whose stock types for the test kinds'
// ids match the product's (0 and 1 float, 14 int, 19 bool; 114 stays float
// so that the module switch is not mapped), with the test kinds and the
// splitter kinds registered, and a look at its levels.
#pragma once

#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"

namespace qvxChainTest {

template <typename T, int Q>
class ChainEngine : public qvxEngineTest::TestEngine<T, Q> {
public:
    explicit ChainEngine(qvxFormatWrapper* host = nullptr) : qvxEngineTest::TestEngine<T, Q>(host)
    {
        automatable(qvxTestModules::PARAM_FACTOR).type = bIsInt;
        automatable(qvxTestModules::PARAM_INVERT).type = bIsBool;
        qvxTestModules::registerTestModules(this->m_moduleCores);
        qvxTestModules::registerSplitterModules(this->m_moduleCores);
    }

    AutomatableParameter& automatable(int32_t id) { return this->m_automatable[size_t(id)]; }
    T inputGain() const { return this->m_inputGain; }
    T outputGain() const { return this->m_outputGain; }
    // Registry index of a kind; fails the test when it is not registered.
    int32_t kind(const char* name)
    {
        const int32_t k = this->findModuleCore(name);
        EXPECT_GE(k, 0) << name;
        return k;
    }
};

template <typename T, int Q>
struct ChainType {
    using Sample = T;
    static constexpr int Quality = Q;
    using Engine = ChainEngine<T, Q>;
};
using ChainTypes = ::testing::Types<ChainType<float, 0>, ChainType<double, 1>>;

}  // namespace qvxChainTest
