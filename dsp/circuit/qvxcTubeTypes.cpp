/*
 * Holds the model constants of the 18 tube types and builds a fresh tube record from them. A
 * record is filled in two layers: first the stage defaults, which depend only on whether the type
 * is a triode, then the constants copied from the type's table row. The triode test does its own
 * range check, so the first layer also works for an index that has no row.
 */
#include "dsp/circuit/qvxcTubeTypes.h"

// A row's position is its type index, the number loadTubeType stores in tubeType, so moving or
// inserting a row changes which tube a stored record names. New rows belong at the end, with count
// raised to match: a surplus row does not compile, while a missing one leaves a zeroed entry with
// a null name.
const qvxcTubeType qvxcTubeTypes::table[qvxcTubeTypes::count] = {
    {"6DJ8 Triode",                   true,  28.0f,   1.3f,    330.0f,  320.0f,  300.0f, 5.0f,  2.3e-12f,  2.4e-12f},
    {"12AX7 / ECC83 Triode (Syl)",    true,  100.0f,  1.325f,  1613.1f, 774.41f, 322.5f, 62.5f, 2.3e-12f,  2.4e-12f},
    {"12AU7 Triode",                  true,  19.82f,  1.191f,  1044.6f, 89.34f,  514.8f, 7.0f,  2.1e-12f,  2.1e-12f},
    {"6550 Pentode",                  false, 7.9f,    1.35f,   890.0f,  60.0f,   24.0f,  1.5f,  15e-12f,   1.5e-12f},
    {"7025 Triode",                   true,  103.44f, 1.1245f, 1515.0f, 903.0f,  99.2f,  62.5f, 2.3e-12f,  2.4e-12f},
    {"12AT7 Triode",                  true,  67.49f,  1.234f,  419.1f,  213.96f, 300.0f, 12.0f, 2.3e-12f,  2.9e-12f},
    {"12AU7A Triode",                 true,  19.3f,   1.247f,  1263.8f, 112.98f, 300.0f, 7.0f,  2.3e-12f,  2.3e-12f},
    {"KT88 Pentode",                  false, 9.11f,   1.067f,  290.9f,  41.51f,  33.5f,  1.2f,  16.5e-12f, 1.9e-12f},
    {"EL84 Pentode",                  false, 19.21f,  1.35f,   570.0f,  50.17f,  46.6f,  3.0f,  6.5e-12f,  1.4e-12f},
    {"6L6GB Pentode",                 false, 8.77f,   1.265f,  1210.3f, 47.5f,   11.6f,  2.0f,  12.5e-12f, 1.6e-12f},
    {"6L6GC / 5881 Pentode",          false, 9.32f,   1.019f,  518.0f,  48.57f,  24.2f,  2.0f,  11.5e-12f, 1.6e-12f},
    {"6J5 / 6C5 Triode",              true,  20.9f,   1.108f,  1044.6f, 192.86f, 300.0f, 7.0f,  4.1e-12f,  4.1e-12f},
    {"KT66 Triode mode",              true,  8.49f,   1.463f,  1585.3f, 69.37f,  540.4f, 2.0f,  8e-12f,    9e-12f},
    {"KT66 Pentode mode",             false, 14.9f,   1.35f,   754.4f,  27.32f,  33.5f,  2.2f,  16e-12f,   2e-12f},
    {"6V6GT Pentode",                 false, 19.53f,  1.336f,  773.6f,  97.11f,  15.4f,  3.0f,  11.5e-12f, 1.6e-12f},
    {"EL34 Pentode",                  false, 11.0f,   1.336f,  773.6f,  97.11f,  15.4f,  1.7f,  11.5e-12f, 1.6e-12f},
    {"12AX7 / ECC83 Triode (Sov)",    true,  100.0f,  1.4f,    1060.0f, 600.0f,  300.0f, 62.5f, 2.3e-12f,  2.4e-12f},
    {"12AX7 / ECC83 Triode (Custom)", true,  90.0f,   1.325f,  1613.1f, 774.41f, 322.5f, 62.5f, 2.3e-12f,  2.4e-12f},
};

bool qvxcTubeTypes::isTriode(int type)
{
    // The range tests must come first, since && stops there and table[type] is never read for an
    // index such as -1 or 18.
    return type >= 0 && type < count && table[type].triode;
}

void qvxcTubeTypes::loadTubeType(int type, qvxcTubeParams* params)
{
    *params = qvxcTubeParams(); // every byte zero
    const bool triode = isTriode(type);

    params->character = 5;
    params->saggedSupplyFactor = 0.85f;
    params->supplyVolt = 250.0f;
    // Stored as passed, even when out of range: -1 stays -1 in the record.
    params->tubeType = type;
    params->couplingHz = 10.0f;
    params->configuration = triode ? 0 : 2;
    // Here the same as not being a triode, as configuration was just set to 0 or 2. A pentode thus
    // gets a plate load of 4 * 0.25 = 1 kOhm, a triode 100 * 1 = 100 kOhm.
    const bool pushPull = params->configuration == 2;

    params->biasClass = 0.5f;
    params->clipLimit = 1.0f;
    params->clipSoftness = pushPull ? 1.0f : 0.0f;
    params->biasShiftDecay = 0.99f;
    params->biasShiftScale = 0.02f;
    params->dynamicBiasAmount = 1.0f;
    params->cathodeTrebleBoost = 1.0f;
    params->plateGridFeedbackDb = -6.0f;
    params->cathodeResistor = pushPull ? 0.0f : 1.0f;
    params->cathodeCapacitor = 1.0f;
    params->gridResistor = triode ? 68.0f : 2.0f;
    params->reserved136 = 22.0f;
    params->biasShiftTime = 25.0f;
    // Pentodes start at a quarter of their plate load because they run push-pull.
    params->plateLoad = (triode ? 100.0f : 4.0f) * (pushPull ? 0.25f : 1.0f);

    // Has to stay ahead of the row access below. Plate resistance and both capacitances also
    // remain zero on this path.
    if (type < 0 || type >= count)
        return;
    const qvxcTubeType& t = table[type];
    params->mu = t.mu;
    params->ex = t.ex;
    params->kg1 = t.kg1;
    params->kp = t.kp;
    params->kvb = t.kvb;
    params->plateResistance = t.plateResistance;
    params->gridCathodeCap = t.gridCathodeCap;
    params->gridPlateCap = t.gridPlateCap;
}
