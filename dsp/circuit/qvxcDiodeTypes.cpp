// The diode presets that stomp-box, preamp and amplifier modules load into a
// diode's settings record.
#include "dsp/circuit/qvxcDiode.h"

namespace
{
struct DiodePreset
{
    float knee;
    float steepness;
};

// Types 1..11. 8 and 11 are the same diode; 3 and 5 are kept for stored programs.
constexpr DiodePreset diodePresets[] = {
    {0.48f, 25.0f}, {0.07f, 25.0f}, {2.8f, 10.0f}, {0.1f, 2.5f}, {0.8f, 0.1f},   {0.4f, 0.02f},
    {0.8f, 0.4f},   {1.6f, 25.0f},  {0.5f, 2.5f},  {0.5f, 10.0f}, {1.6f, 25.0f},
};
constexpr int kPresetCount = sizeof(diodePresets) / sizeof(diodePresets[0]);
} // namespace

template <typename T, int Q>
int qvxcDiode<T, Q>::loadDiodeType(int type, qvxcDiodeParams* params)
{
    params->normalize = 0;
    params->type = type;
    if (type >= 1 && type <= kPresetCount)
    {
        params->knee = diodePresets[type - 1].knee;
        params->steepness = diodePresets[type - 1].steepness;
    }
    return type;
}

template int qvxcDiode<float, 0>::loadDiodeType(int, qvxcDiodeParams*);
template int qvxcDiode<double, 1>::loadDiodeType(int, qvxcDiodeParams*);
