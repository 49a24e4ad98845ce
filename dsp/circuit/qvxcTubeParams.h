#pragma once
// The stored parameter record of one tube stage. It lives inside module state
// records and so travels in program chunks, bank files and module parameter
// files: 45 little-endian 32-bit words, the same for the float and the double
// engine. Switch words hold 2006 for on and 0 for off. Resistances are in
// kilo-ohms, the cathode capacitor in microfarads, tube capacitances in farads,
// frequencies in hertz, gains in decibels.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/core/qvxRecordIO.h"

#pragma pack(push, 4)
struct qvxcTubeParams
{
    int32_t tubeType;            // index into the tube-type table, 0 to 17
    float mu;                    // amplification factor of the tube model
    float ex;                    // exponent of the tube model
    float kg1;                   // first-grid current constant
    float kp;                    // plate constant
    float kvb;                   // knee constant
    float couplingHz;            // output coupling high pass; unused single ended
    int32_t character;           // tonal character, 0 to 15
    float biasVolt;              // forced grid bias of a pentode, V
    float saggedSupplyFactor;    // supply factor of the second transfer table
    float supplyVolt;            // supply voltage, V
    int32_t forceBias;           // switch: a pentode uses biasVolt
    int32_t disabled;            // switch: the stage is bypassed
    float biasAdjust;            // volts added to the bias point
    float biasClass;             // 0 class A .. 1 class B (push-pull idle current)
    int32_t configuration;       // 0 plate follower, 2 push-pull, 3 single ended
    float biasShiftDecay;        // decay per sample at 44100 Hz
    float biasShiftScale;        // divided by mu when prepared
    float dynamicBiasAmount;     // amount of the dynamic bias offset
    float cathodeTrebleBoost;    // amount of the cathode-bias treble boost
    float clipLimit;             // clip limit
    float clipSoftness;          // 0 hard .. 1 soft
    float cathodeResistor;       // Rk, kOhm
    float cathodeCapacitor;      // Ck, uF
    float plateLoad;             // Rp, kOhm (transformer impedance for pentodes)
    float plateResistance;       // internal plate resistance, kOhm
    float gridCathodeCap;        // F
    float gridPlateCap;          // F
    float gridResistor;          // Rg, kOhm
    float attenuationDb;         // gain correction of the stage, dB
    int32_t reserved120;         // always 0
    int32_t cathodeUnbypassed;   // switch: no cathode bypass capacitor
    float extraHeadroom;         // extra input headroom, dB
    float plateGridFeedbackDb;   // normalised plate-to-grid feedback, dB
    float reserved136;           // 22 after loadTubeType; not read
    float biasShiftTime;         // corner of the dynamic-bias filters, Hz
    int32_t normalizeGain;       // switch: scale by 1 / largest gain
    float auxHighPassHz;         // corner of filter 16; 0 or less means 125 Hz
    int32_t reserved152[7];      // zero

    qvxcTubeParams() { std::memset(this, 0, sizeof(*this)); }
};
#pragma pack(pop)

QVX_RECORD_SIZE(qvxcTubeParams, 180);
static_assert(offsetof(qvxcTubeParams, couplingHz) == 24);
static_assert(offsetof(qvxcTubeParams, configuration) == 60);
static_assert(offsetof(qvxcTubeParams, cathodeResistor) == 88);
static_assert(offsetof(qvxcTubeParams, attenuationDb) == 116);
static_assert(offsetof(qvxcTubeParams, biasShiftTime) == 140);
static_assert(offsetof(qvxcTubeParams, auxHighPassHz) == 148);
static_assert(offsetof(qvxcTubeParams, reserved152) == 152);

// Clears the 244-byte signal input/output record that module state records keep
// beside their tube records; its layout belongs to that component.
inline void zeroRecord244(void* record) { std::memset(record, 0, 244); }
