// The stock parameters: every parameter id the modules, the panels, the MIDI
// map and the host share, with its names, range and value type, and the ids
// offered to a host as automatable parameters in the host's fixed order.
#pragma once

#include <cstdint>
#include <span>

// The named stock ids, called after their texts in the table; where two ids
// share a text, the second name says what sets it apart.
namespace CvxStockIds {
inline constexpr int32_t kPreampGain = 0;
inline constexpr int32_t kBass = 1;
inline constexpr int32_t kMid = 2;
inline constexpr int32_t kTreble = 3;
inline constexpr int32_t kClean = 4;
inline constexpr int32_t kFrequency1 = 11;
inline constexpr int32_t kDb1 = 12;
inline constexpr int32_t kQ1 = 13;
inline constexpr int32_t kType1 = 14;
inline constexpr int32_t kFrequency2 = 15;
inline constexpr int32_t kDb2 = 16;
inline constexpr int32_t kQ2 = 17;
inline constexpr int32_t kType2 = 18;
inline constexpr int32_t kEnableFeature1 = 19;
inline constexpr int32_t kEnableFeature2 = 20;
inline constexpr int32_t kEnableFeature3 = 21;
inline constexpr int32_t kEnableFeature4 = 22;
inline constexpr int32_t kPowerAmpDrive = 23;
inline constexpr int32_t kReverbLength = 24;
inline constexpr int32_t kOutputLevel = 28;
inline constexpr int32_t kFromFrequency = 29;
inline constexpr int32_t kToFrequency = 30;
inline constexpr int32_t kLfoRate = 31;
inline constexpr int32_t kEnableFilter1 = 61;
inline constexpr int32_t kEnableFilter2 = 62;
inline constexpr int32_t kEnableFilter3 = 63;
inline constexpr int32_t kFrequency3 = 64;
inline constexpr int32_t kDb3 = 65;
inline constexpr int32_t kQ3 = 66;
inline constexpr int32_t kType3 = 67;
inline constexpr int32_t kEchoAmount = 72;
inline constexpr int32_t kSecondOrder1 = 73;
inline constexpr int32_t kSecondOrder2 = 74;
inline constexpr int32_t kSecondOrder3 = 75;
inline constexpr int32_t kEnableFilter4 = 76;
inline constexpr int32_t kFrequency4 = 77;
inline constexpr int32_t kDb4 = 78;
inline constexpr int32_t kQ4 = 79;
inline constexpr int32_t kType4 = 80;
inline constexpr int32_t kSecondOrder4 = 81;
inline constexpr int32_t kEnableFilter5 = 82;
inline constexpr int32_t kFrequency5 = 83;
inline constexpr int32_t kDb5 = 84;
inline constexpr int32_t kQ5 = 85;
inline constexpr int32_t kType5 = 86;
inline constexpr int32_t kSecondOrder5 = 87;
inline constexpr int32_t kEnableFilter6 = 88;
inline constexpr int32_t kFrequency6 = 89;
inline constexpr int32_t kDb6 = 90;
inline constexpr int32_t kQ6 = 91;
inline constexpr int32_t kType6 = 92;
inline constexpr int32_t kSecondOrder6 = 93;
inline constexpr int32_t kEnableFilter7 = 94;
inline constexpr int32_t kFrequency7 = 95;
inline constexpr int32_t kDb7 = 96;
inline constexpr int32_t kQ7 = 97;
inline constexpr int32_t kType7 = 98;
inline constexpr int32_t kSecondOrder7 = 99;
inline constexpr int32_t kEnableFilter8 = 100;
inline constexpr int32_t kFrequency8 = 101;
inline constexpr int32_t kDb8 = 102;
inline constexpr int32_t kQ8 = 103;
inline constexpr int32_t kType8 = 104;
inline constexpr int32_t kSecondOrder8 = 105;
inline constexpr int32_t kGainType1 = 106;
inline constexpr int32_t kGainType2 = 107;
inline constexpr int32_t kGainType3 = 108;
inline constexpr int32_t kCompression = 110;
inline constexpr int32_t kThreshold = 111;
inline constexpr int32_t kAttack = 112;
inline constexpr int32_t kCompressorOutputLevel = 113;  // the compressors' "Output level", -16..16 dB
inline constexpr int32_t kEnableModule = 114;
inline constexpr int32_t kBlendType1 = 122;
inline constexpr int32_t kBlendType2 = 123;
inline constexpr int32_t kBlendType3 = 124;
inline constexpr int32_t kEnhancerFrequency = 127;
inline constexpr int32_t kEnhancerDelay = 128;
inline constexpr int32_t kDelay = 140;
inline constexpr int32_t kDryWetMix = 141;
inline constexpr int32_t kFeedback = 142;
inline constexpr int32_t kSpeed = 143;
inline constexpr int32_t kDepth = 144;
inline constexpr int32_t kStereoWidth = 145;
inline constexpr int32_t kFilterColoring = 146;
inline constexpr int32_t kBassAdjust = 150;
inline constexpr int32_t kMidAdjust = 151;
inline constexpr int32_t kTrebleAdjust = 152;
inline constexpr int32_t kBlendType = 158;
inline constexpr int32_t kTriggerDelay = 159;
inline constexpr int32_t kSensitivity = 160;
inline constexpr int32_t kFilterColoringDb = 161;  // "Filter coloring" as a gain, -32..32 dB
inline constexpr int32_t kReverbAmount = 162;
inline constexpr int32_t kFilterAmount = 163;
inline constexpr int32_t kFilter2Amount = 164;
inline constexpr int32_t kDepth2 = 165;
inline constexpr int32_t kTremoloDepth = 166;
inline constexpr int32_t kTremoloSpeed = 167;
inline constexpr int32_t kThreshold1 = 168;
inline constexpr int32_t kThreshold2 = 169;
inline constexpr int32_t kThreshold3 = 170;
inline constexpr int32_t kThreshold4 = 171;
inline constexpr int32_t kCustomGateFrequency = 172;
inline constexpr int32_t kStressTypeA = 173;
inline constexpr int32_t kStressTypeB = 174;
inline constexpr int32_t kOvertones = 178;
inline constexpr int32_t kPedalControl = 179;
inline constexpr int32_t kTypeA = 180;
inline constexpr int32_t kTypeB = 181;
inline constexpr int32_t kTypeC = 182;
inline constexpr int32_t kTypeD = 183;
inline constexpr int32_t kPhase = 184;
inline constexpr int32_t kAmount = 186;
inline constexpr int32_t kSpeedUp = 187;
inline constexpr int32_t kSpeedDown = 188;
inline constexpr int32_t kVibratoDelay = 189;  // the vibrato's "Delay", 0..10
inline constexpr int32_t kDelayTime = 190;     // the delay module's "Delay", 1..1000 ms
inline constexpr int32_t kDirectTap = 191;
inline constexpr int32_t kTap1 = 192;
inline constexpr int32_t kTap2 = 193;
inline constexpr int32_t kTap3 = 194;
inline constexpr int32_t kTap4 = 195;
inline constexpr int32_t kMonoStereo = 196;
inline constexpr int32_t kTapTempo = 197;
inline constexpr int32_t kTypeE = 198;
inline constexpr int32_t kPresence = 199;
inline constexpr int32_t kNormalizeInput = 200;
inline constexpr int32_t kNormalizeInput2 = 201;  // a second "Normalize input"
inline constexpr int32_t kInputLevel = 202;
inline constexpr int32_t kDryWetMix2 = 203;
inline constexpr int32_t kNoiseControl = 205;
inline constexpr int32_t kAttackTime = 206;  // "Attack" as a time, 1..100 ms
inline constexpr int32_t kRelease = 207;
inline constexpr int32_t kSaturation = 208;
inline constexpr int32_t kOutputLevel2 = 229;
inline constexpr int32_t kPanChainA = 230;
inline constexpr int32_t kPanChainB = 231;
inline constexpr int32_t kDelay2 = 232;
inline constexpr int32_t kSignedFeedback = 233;  // "Feedback", -1..1
inline constexpr int32_t kDistpedalGain = 234;
inline constexpr int32_t kDistpedalGain2 = 235;
inline constexpr int32_t kDistpedalOutputVolume = 236;
inline constexpr int32_t kDistpedalBass = 237;
inline constexpr int32_t kDistpedalMid = 238;
inline constexpr int32_t kDistpedalTreble = 239;
inline constexpr int32_t kDistpedalTone = 240;
inline constexpr int32_t kDistpedalMix = 241;
inline constexpr int32_t kWowWahPosition = 242;
inline constexpr int32_t kWowWahMix = 243;
inline constexpr int32_t kAmpBass = 244;
inline constexpr int32_t kAmpMid = 245;
inline constexpr int32_t kAmpTreble = 246;
inline constexpr int32_t kAmpPresence = 247;
inline constexpr int32_t kPowerampOutputLevel = 248;
inline constexpr int32_t kPreampOutputLevel = 249;
inline constexpr int32_t kPowerAmpDrive2 = 250;
inline constexpr int32_t kAmpResonance = 261;
inline constexpr int32_t kAttackSpeed = 262;
}  // namespace CvxStockIds

struct CvxStockParameter {
    int32_t id;             // stock parameter id, 0..511
    const char* name;       // full name
    const char* shortName;  // at most 8 characters; null when the id has none
    float minimum;          // bounds in parameter units
    float maximum;
    int32_t type;  // bIsInt, bIsFloat or bIsBool
};

// The named ids; every other id keeps the empty default.
std::span<const CvxStockParameter> cvxStockParameters();
// Stock ids in host order: position k is host parameter k. Hosts store
// automation by this number, so the order never changes.
std::span<const int32_t> cvxAutomatableOrder();
