// fx_01: a three-band parametric equaliser. Each band is one filter with its
// own on/off and first/second-order switches; bands run in series and a band
// that is off is skipped, so a new module (all off) passes every sample as is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/effects/bandEqualiser.h"
#include "engine/core/qvxEngineTypes.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/ids/fx_01Ids.h"

#pragma pack(push, 4)
struct fx_01Preset {
    int32_t bandOn[3];              // 2006 on
    int32_t secondOrder[3];         // 2006 second order
    qvxcGenfilterSettings band[3];  // type as the user chose it (2, 3 run as 8, 9)
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_01Preset, 196);
static_assert(offsetof(fx_01Preset, band) == 24 && offsetof(fx_01Preset, reserved) == 132);

// The panel's type 2 and 3 run as the shelf variants 8 and 9.
inline int32_t fx_01FilterCode(int32_t type)
{
    return type == 2 ? 8 : type == 3 ? 9 : type;
}

template <typename T, int Q>
class fx_01 : public bandEqualiser<T, Q, fx_01Preset, 3> {
public:
    explicit fx_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_01"; }
    // The stored bands, then their types as they run (fx_01FilterCode).
    void OnPrepare() override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

protected:
    void writeDefaults() override;
    int32_t filterType(int32_t stored) const override { return fx_01FilterCode(stored); }

private:
    static const std::array<qvxBinding<fx_01, fx_01Preset>, 6 * 3> kBindings;
};

void fx_01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_01<float, 0>;
extern template class fx_01<double, 1>;
