// compressor_simple: a compact peak compressor per channel. The make-up gain
// brings a settled level of 0.125 out at the chosen output level, so the
// compression knobs hardly change the loudness of a typical guitar signal.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/dynamics/simpleCompressorModule.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/compressor_simpleIds.h"
#include "engine/core/qvxEngineTypes.h"

using compressor_simplePreset = simpleCompressorRecord;

template <typename T, int Q>
class compressor_simple : public simpleCompressorModule<T, Q> {
public:
    explicit compressor_simple(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "compressor_simple"; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

protected:
    void writeDefaults() override;
    void followCurves() override { updateMakeUpGain(0); }

private:
    // The output gain: the level's, over the table gain at 0.125.
    void updateMakeUpGain(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void compressor_simple_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class compressor_simple<float, 0>;
extern template class compressor_simple<double, 1>;
