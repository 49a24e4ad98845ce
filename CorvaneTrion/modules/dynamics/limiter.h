// limiter: the simple compressor's kernel at a ratio of 5000, so the level
// above the threshold barely grows; the ratio is reached only through the
// stock "Compression" parameter, the panel offers threshold, attack and level.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/dynamics/simpleCompressorModule.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/limiterIds.h"
#include "engine/core/qvxEngineTypes.h"

using limiterPreset = simpleCompressorRecord;

template <typename T, int Q>
class limiter : public simpleCompressorModule<T, Q> {
public:
    explicit limiter(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "limiter"; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

protected:
    void writeDefaults() override;
    // New curves send the stored level to the limiter's own setter again,
    // which keeps it sanitised.
    void followCurves() override;

private:
    // The output gain: the level's alone.
    void levelChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void limiter_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class limiter<float, 0>;
extern template class limiter<double, 1>;
