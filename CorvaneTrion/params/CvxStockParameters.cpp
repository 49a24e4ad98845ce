/*
 * Holds two constant tables and hands each out as a read-only span: the stock parameters with
 * their names, range and value type, and the ids a host may automate, in the order it sees them.
 * The second table stores bare ids, so a reader takes an id from it and finds the names and range
 * in the first. Nothing here is built or changed at run time. The order of the rows, the size of
 * both tables and the ids shared with the engine are checked while compiling, so a slip in one of
 * these stops the build.
 */
#include "CorvaneTrion/params/CvxStockParameters.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcGenericNative.h"

namespace {

using namespace CvxStockIds;

// A row is found by its id, not by its name: "Delay" stands three times, with the ranges 0 to 100,
// 0 to 10 and 1 to 1000. Short names have at most eight characters, and nullptr marks a row
// without one; every id in g_automatable has one. The "Amp ..." and "Preamp ..." rows that
// CvxIdAliases.h maps to a base row have the same range as that base, so a value needs no
// rescaling when it is sent under the other id. Change such ranges together.
constexpr CvxStockParameter g_stock[] = {
    {kPreampGain, "Preamp Gain", "Pre Gain", 0.0f, 10.0f, bIsFloat},
    {kBass, "Bass (tone control)", "Bass", 0.0f, 10.0f, bIsFloat},
    {kMid, "Mid (tone control)", "Mid", 0.0f, 10.0f, bIsFloat},
    {kTreble, "Treble (tone control)", "Treble", 0.0f, 10.0f, bIsFloat},
    {kClean, "Clean", "CleanDrt", 0.0f, 1.0f, bIsBool},
    {kFrequency1, "Frequency (1st)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb1, "Db (1st)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ1, "Q-value, sharpness (1st)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType1, "Type (1st)", nullptr, 0.0f, 10.0f, bIsInt},
    {kFrequency2, "Frequency (2nd)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb2, "Db (2nd)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ2, "Q-value, sharpness (2nd)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType2, "Type (2nd)", nullptr, 0.0f, 10.0f, bIsInt},
    {kEnableFeature1, "Enable or disable feature 1", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFeature2, "Enable or disable feature 2", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFeature3, "Enable or disable feature 3", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFeature4, "Enable or disable feature 4", nullptr, 0.0f, 1.0f, bIsBool},
    {kPowerAmpDrive, "Power amp drive", "Drive", 0.0f, 10.0f, bIsFloat},
    {kReverbLength, "Reverb length", "RevrbLen", 0.0f, 3000.0f, bIsFloat},
    {kOutputLevel, "Output level", "Out Vol", -32.0f, 32.0f, bIsFloat},
    {kFromFrequency, "From frequency", nullptr, 100.0f, 500.0f, bIsFloat},
    {kToFrequency, "To frequency", nullptr, 200.0f, 2000.0f, bIsFloat},
    {kLfoRate, "LFO rate", nullptr, 0.0f, 10.0f, bIsFloat},
    {kEnableFilter1, "Enable or disable filter (1st)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter2, "Enable or disable filter (2nd)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter3, "Enable or disable filter (3rd)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency3, "Frequency (3rd)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb3, "Db (3rd)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ3, "Q-value, sharpness (3rd)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType3, "Type (3rd)", nullptr, 0.0f, 10.0f, bIsInt},
    {kEchoAmount, "Echo amount", nullptr, -24.0f, 0.0f, bIsFloat},
    {kSecondOrder1, "Second order filter (1st)", nullptr, 0.0f, 1.0f, bIsBool},
    {kSecondOrder2, "Second order filter (2nd)", nullptr, 0.0f, 1.0f, bIsBool},
    {kSecondOrder3, "Second order filter (3rd)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter4, "Enable or disable filter (4th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency4, "Frequency (4th)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb4, "Db (4th)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ4, "Q-value, sharpness (4th)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType4, "Type (4th)", nullptr, 0.0f, 10.0f, bIsInt},
    {kSecondOrder4, "Second order filter (4th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter5, "Enable or disable filter (5th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency5, "Frequency (5th)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb5, "Db (5th)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ5, "Q-value, sharpness (5th)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType5, "Type (5th)", nullptr, 0.0f, 10.0f, bIsInt},
    {kSecondOrder5, "Second order filter (5th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter6, "Enable or disable filter (6th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency6, "Frequency (6th)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb6, "Db (6th)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ6, "Q-value, sharpness (6th)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType6, "Type (6th)", nullptr, 0.0f, 10.0f, bIsInt},
    {kSecondOrder6, "Second order filter (6th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter7, "Enable or disable filter (7th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency7, "Frequency (7th)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb7, "Db (7th)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ7, "Q-value, sharpness (7th)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType7, "Type (7th)", nullptr, 0.0f, 10.0f, bIsInt},
    {kSecondOrder7, "Second order filter (7th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kEnableFilter8, "Enable or disable filter (8th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kFrequency8, "Frequency (8th)", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kDb8, "Db (8th)", nullptr, -24.0f, 24.0f, bIsFloat},
    {kQ8, "Q-value, sharpness (8th)", nullptr, 0.0f, 10.0f, bIsFloat},
    {kType8, "Type (8th)", nullptr, 0.0f, 10.0f, bIsInt},
    {kSecondOrder8, "Second order filter (8th)", nullptr, 0.0f, 1.0f, bIsBool},
    {kGainType1, "Gain type 1", "Pre 1", 0.0f, 10.0f, bIsFloat},
    {kGainType2, "Gain type 2", "Pre 2", 0.0f, 10.0f, bIsFloat},
    {kGainType3, "Gain type 3", "Pre 3", 0.0f, 10.0f, bIsFloat},
    {kCompression, "Compression", nullptr, 0.0f, 10.0f, bIsFloat},
    {kThreshold, "Threshold", nullptr, -48.0f, 0.0f, bIsFloat},
    {kAttack, "Attack", nullptr, 0.0f, 10.0f, bIsFloat},
    {kCompressorOutputLevel, "Output level", nullptr, -16.0f, 16.0f, bIsFloat},
    {kEnableModule, "Enable or disable module", nullptr, 0.0f, 1.0f, bIsBool},
    {kBlendType1, "Blend type 1", nullptr, 0.0f, 10.0f, bIsFloat},
    {kBlendType2, "Blend type 2", nullptr, 0.0f, 10.0f, bIsFloat},
    {kBlendType3, "Blend type 3", nullptr, 0.0f, 10.0f, bIsFloat},
    {kEnhancerFrequency, "Enhancer frequency", nullptr, 1000.0f, 3000.0f, bIsFloat},
    {kEnhancerDelay, "Enhancer delay", nullptr, 0.0f, 20.0f, bIsFloat},
    {kDelay, "Delay", nullptr, 0.0f, 100.0f, bIsFloat},
    {kDryWetMix, "Dry/wet mix", nullptr, 0.0f, 100.0f, bIsFloat},
    {kFeedback, "Feedback", nullptr, 0.0f, 10.0f, bIsFloat},
    {kSpeed, "Speed", nullptr, 0.0f, 10.0f, bIsFloat},
    {kDepth, "Depth", nullptr, 0.0f, 10.0f, bIsFloat},
    {kStereoWidth, "Stereo width", nullptr, 0.0f, 10.0f, bIsFloat},
    {kFilterColoring, "Filter coloring", nullptr, 0.0f, 10.0f, bIsFloat},
    {kBassAdjust, "Bass adjust", nullptr, -16.0f, 16.0f, bIsFloat},
    {kMidAdjust, "Mid adjust", nullptr, -16.0f, 16.0f, bIsFloat},
    {kTrebleAdjust, "Treble adjust", nullptr, -16.0f, 16.0f, bIsFloat},
    {kBlendType, "Blend type", nullptr, 0.0f, 100.0f, bIsFloat},
    {kTriggerDelay, "Trigger delay", nullptr, -20.0f, 20.0f, bIsFloat},
    {kSensitivity, "Sensitivity", nullptr, 0.0f, 10.0f, bIsFloat},
    {kFilterColoringDb, "Filter coloring", nullptr, -32.0f, 32.0f, bIsFloat},
    {kReverbAmount, "Reverb amount", "RevrbMix", 0.0f, 100.0f, bIsFloat},
    {kFilterAmount, "Filter amount", nullptr, -16.0f, 16.0f, bIsFloat},
    {kFilter2Amount, "Filter 2 amount", nullptr, -16.0f, 16.0f, bIsFloat},
    {kDepth2, "Depth 2", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTremoloDepth, "Tremolo depth", "TremDpt", 0.0f, 10.0f, bIsFloat},
    {kTremoloSpeed, "Tremolo speed", "TremSpd", 0.0f, 10.0f, bIsFloat},
    {kThreshold1, "Threshold 1", nullptr, 0.0f, 10.0f, bIsFloat},
    {kThreshold2, "Threshold 2", nullptr, 0.0f, 10.0f, bIsFloat},
    {kThreshold3, "Threshold 3", nullptr, 0.0f, 10.0f, bIsFloat},
    {kThreshold4, "Threshold 4", nullptr, 0.0f, 10.0f, bIsFloat},
    {kCustomGateFrequency, "Custom gate frequency", nullptr, 10.0f, 22000.0f, bIsFloat},
    {kStressTypeA, "Stress, Type A", nullptr, 0.0f, 10.0f, bIsFloat},
    {kStressTypeB, "Stress, Type B", nullptr, 0.0f, 10.0f, bIsFloat},
    {kOvertones, "Overtones", nullptr, 0.0f, 10.0f, bIsFloat},
    {kPedalControl, "Pedal control", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTypeA, "Type A", "Type A", 0.0f, 1.0f, bIsBool},
    {kTypeB, "Type B", "Type B", 0.0f, 1.0f, bIsBool},
    {kTypeC, "Type C", "Type C", 0.0f, 1.0f, bIsBool},
    {kTypeD, "Type D", "Type D", 0.0f, 1.0f, bIsBool},
    {kPhase, "Phase", nullptr, 0.0f, 10.0f, bIsFloat},
    {kAmount, "Amount", nullptr, 0.0f, 10.0f, bIsFloat},
    {kSpeedUp, "Speed up", nullptr, 0.0f, 10.0f, bIsFloat},
    {kSpeedDown, "Speed down", nullptr, 0.0f, 10.0f, bIsFloat},
    {kVibratoDelay, "Delay", nullptr, 0.0f, 10.0f, bIsFloat},
    {kDelayTime, "Delay", nullptr, 1.0f, 1000.0f, bIsFloat},
    {kDirectTap, "Direct tap", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTap1, "Tap 1", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTap2, "Tap 2", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTap3, "Tap 3", nullptr, 0.0f, 10.0f, bIsFloat},
    {kTap4, "Tap 4", nullptr, 0.0f, 10.0f, bIsFloat},
    {kMonoStereo, "Mono / stereo", nullptr, 0.0f, 1.0f, bIsBool},
    {kTapTempo, "Tap tempo", nullptr, 0.0f, 1.0f, bIsBool},
    {kTypeE, "Type E", "Type E", 0.0f, 1.0f, bIsBool},
    {kPresence, "Presence", "Presence", 0.0f, 10.0f, bIsFloat},
    {kNormalizeInput, "Normalize input", nullptr, 0.0f, 1.0f, bIsBool},
    {kNormalizeInput2, "Normalize input", nullptr, 0.0f, 1.0f, bIsBool},
    {kInputLevel, "Input level", nullptr, -32.0f, 32.0f, bIsFloat},
    {kDryWetMix2, "Dry/wet mix (No 2)", nullptr, 0.0f, 100.0f, bIsFloat},
    {kNoiseControl, "Noise Control", nullptr, 0.0f, 10.0f, bIsFloat},
    {kAttackTime, "Attack", nullptr, 1.0f, 100.0f, bIsFloat},
    {kRelease, "Release", nullptr, 1.0f, 1000.0f, bIsFloat},
    {kSaturation, "Saturation", nullptr, 0.0f, 10.0f, bIsFloat},
    {kOutputLevel2, "Output level 2", nullptr, -32.0f, 32.0f, bIsFloat},
    {kPanChainA, "Pan chain A", nullptr, 0.0f, 100.0f, bIsFloat},
    {kPanChainB, "Pan chain B", nullptr, 0.0f, 100.0f, bIsFloat},
    {kDelay2, "Delay 2", nullptr, 0.0f, 100.0f, bIsFloat},
    {kSignedFeedback, "Feedback", nullptr, -1.0f, 1.0f, bIsFloat},
    {kDistpedalGain, "Distpedal Gain", "Ped Gain", 0.0f, 10.0f, bIsFloat},
    {kDistpedalGain2, "Distpedal Gain2", "Ped Gai2", 0.0f, 10.0f, bIsFloat},
    {kDistpedalOutputVolume, "Distpedal Output volume", "Ped Out", -32.0f, 32.0f, bIsFloat},
    {kDistpedalBass, "Distpedal Bass", "Ped Bass", 0.0f, 10.0f, bIsFloat},
    {kDistpedalMid, "Distpedal Mid", "Ped Mid", 0.0f, 10.0f, bIsFloat},
    {kDistpedalTreble, "Distpedal Treble", "Ped Treb", 0.0f, 10.0f, bIsFloat},
    {kDistpedalTone, "Distpedal Tone", "Ped Tone", 0.0f, 10.0f, bIsFloat},
    {kDistpedalMix, "Distpedal Mix", "Ped Mix", 0.0f, 100.0f, bIsFloat},
    {kWowWahPosition, "Wow-Wah Amount/Position", "Wah Pos", 0.0f, 10.0f, bIsFloat},
    {kWowWahMix, "Wow-Wah Mix", "Wah Mix", 0.0f, 100.0f, bIsFloat},
    {kAmpBass, "Amp Bass (tone control)", "AmpBass", 0.0f, 10.0f, bIsFloat},
    {kAmpMid, "Amp Mid (tone control)", "AmpMid", 0.0f, 10.0f, bIsFloat},
    {kAmpTreble, "Amp Treble (tone control)", "AmpTreb", 0.0f, 10.0f, bIsFloat},
    {kAmpPresence, "Amp Presence", "AmpPres", 0.0f, 10.0f, bIsFloat},
    {kPowerampOutputLevel, "Poweramp Output level", "Amp Out", -32.0f, 32.0f, bIsFloat},
    {kPreampOutputLevel, "Preamp Output level", "Pre Out", -32.0f, 32.0f, bIsFloat},
    {kPowerAmpDrive2, "Power amp drive 2", "Drive", 0.0f, 10.0f, bIsFloat},
    {kAmpResonance, "Amp Resonance", "AmpRes", 0.0f, 10.0f, bIsFloat},
    {kAttackSpeed, "Attack speed (ms)", "Attack", 1.0f, 500.0f, bIsFloat},
};

// The ids a host is offered, in its fixed order, four to a line so that an
// index is easy to count.
// clang-format off
const int32_t g_automatable[] = {
    kDistpedalGain, kDistpedalGain2, kDistpedalOutputVolume, kDistpedalBass,
    kDistpedalMid, kDistpedalTreble, kDistpedalTone, kDistpedalMix,
    kPreampGain, kGainType1, kGainType2, kGainType3,
    kAmpBass, kAmpMid, kAmpTreble, kAmpPresence,
    kClean, kPowerAmpDrive, kOutputLevel, kTremoloDepth,
    kTremoloSpeed, kTypeA, kTypeB, kTypeC,
    kTypeD, kTypeE, kReverbAmount, kReverbLength,
    kWowWahPosition, kWowWahMix, kPowerampOutputLevel, kPreampOutputLevel,
    kPowerAmpDrive2,
};
// clang-format on

// Rows stand in ascending id order, so a name numbered twice, or numbered
// past its neighbours, fails to build.
constexpr bool ascendingIds()
{
    // One below the lowest id allowed: a first row numbered 0 passes, and a negative one fails.
    int32_t last = -1;
    // Comparing neighbours is enough for the whole table. If each id is greater than the one
    // before it, no two rows can share an id, however far apart they stand.
    for (const CvxStockParameter& s : g_stock) {
        // Equal ids fail as well as falling ones: after 7, both 7 and 6 return false, while 9
        // passes and leaves 8 unused. The upper bound is exclusive, so the highest id a row may
        // carry is QVX_STOCK_PARAMETERS - 1. Since gaps are allowed, a row's position in the table
        // can differ from its id, and a reader has to search for the id instead of using it as an
        // index.
        if (s.id <= last || s.id >= QVX_STOCK_PARAMETERS)
            return false;
        // Must follow the test. Set before it, last would equal s.id and the first row would
        // already fail.
        last = s.id;
    }
    return true;
}

// Adding or removing a row means changing this number too, which makes a row lost in an edit show
// up at once. The order check can't notice that, because a missing row only leaves a gap.
static_assert(sizeof(g_stock) / sizeof(g_stock[0]) == 157);
// The compiler itself runs the function, which works because both it and g_stock are constexpr. A
// table filled at start-up could not be checked this way.
static_assert(ascendingIds());
static_assert(sizeof(g_automatable) / sizeof(g_automatable[0]) == 33);
// The engine and the module base answer these ids themselves, under names of their own.
static_assert(kInputLevel == QVX_PARAM_INPUT_LEVEL && kOutputLevel == QVX_PARAM_OUTPUT_LEVEL);
// Renumbering only one of the two names stops the build here. Otherwise the table would describe
// one parameter under this id while the module base answered it as the enable switch.
static_assert(kEnableModule == QVX_PARAM_MODULE_ENABLE);

}

// The rows come in ascending id order, so a caller may use a binary search on the id.
std::span<const CvxStockParameter> cvxStockParameters()
{
    // The span only points at the table and takes its length of 157 from the array type. The array
    // has static storage, so the span stays valid after the return and may be kept; no caller has
    // to free or copy anything.
    return g_stock;
}

// Position is the meaning here: element n is the id behind the host's index n, so element 8 is
// kPreampGain. Unlike the stock rows, these ids are not sorted, and a search by id has to go
// through them one by one.
std::span<const int32_t> cvxAutomatableOrder()
{
    // Valid for the whole run, like the span of the stock rows. Its size of 33 is the number of
    // indices a host can use, and a caller must check an index against it, since the span's
    // operator[] is not required to do so.
    return g_automatable;
}
