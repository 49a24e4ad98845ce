// eq8: an eight-band parametric equaliser. Bands run in series, each on its
// own filter, switched on or off and between the filter's first- and
// second-order sections; a new module (all off) passes every sample as is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/effects/bandEqualiser.h"
#include "CorvaneTrion/modules/effects/eq8Preset.h"
#include "CorvaneTrion/params/ids/eq8Ids.h"
#include "engine/core/qvxEngineTypes.h"

template <typename T, int Q>
class eq8 : public bandEqualiser<T, Q, eq8Preset, 8> {
public:
    explicit eq8(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "eq8"; }
    void OnPrepare() override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

protected:
    void writeDefaults() override { eq8WriteDefaults(this->m_state); }

private:
    static const std::array<qvxBinding<eq8, eq8Preset>, 6 * 8> kBindings;
};

void eq8_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class eq8<float, 0>;
extern template class eq8<double, 1>;
