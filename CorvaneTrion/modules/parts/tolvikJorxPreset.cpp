/*
 * Fills a state record with the starting sound of a three-channel preamp and its power section,
 * with Ultra as the playing channel. Each channel has its own gains and tone stack, and all of
 * them get values, so switching channel later finds usable settings. Loaders and tube helpers run
 * before the words that adjust their results.
 */
#include "CorvaneTrion/modules/parts/tolvikJorxPreset.h"

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

void tolvikJorxWriteDefaults(tolvikJorxPreset& s)
{
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    s.signalIO.nominalInputLevel = 0.2f;

    s.headerSwitch = QVX_SWITCH_ON;
    s.outputAdjust = 0.0f;
    // The channel choice is spread over three separate words, so a change of default has to move
    // the one switch that is on and clear the others.
    s.ultraSelected = QVX_SWITCH_ON;
    s.crunchSelected = 0;
    s.cleanSelected = 0;
    s.ultraFat = QVX_SWITCH_ON;
    s.crunchFat = QVX_SWITCH_ON;

    s.cleanGain = 10.0f;
    s.crunchGain1 = 5.0f;
    s.ultraGain1 = 5.0f;
    s.crunchGain2 = 5.0f;
    s.ultraGain2 = 5.0f;
    s.master = 10.0f;
    s.presence = 5.0f;
    s.resonance = 10.0f;
    s.feedbackAmount = 1.0f;

    constexpr int ecc83Syl = 1;
    tolvikTriode(s.tubeV1A, ecc83Syl, 15.0f, 340.0f, 1.5f, 22.0f, 150.0f, 50.0f);
    tolvikTriode(s.tubeV1B, ecc83Syl, 140.0f, 340.0f, 1.5f, 0.47f, 100.0f, 50.0f);
    tolvikTriode(s.tubeV2A, ecc83Syl, 20.0f, 340.0f, 1.5f, 22.0f, 150.0f, 1.0f);
    tolvikTriode(s.tubeV2B, ecc83Syl, 80.0f, 340.0f, 1.5f, 22.0f, 100.0f, 260.0f).attenuationDb = -4.0f;
    tolvikTriode(s.tubeV3A, ecc83Syl, 5.0f, 340.0f, 1.5f, 22.0f, 100.0f, 1.0f);
    tolvikTriode(s.tubeV3B, ecc83Syl, 30.0f, 340.0f, 1.5f, 0.01f, 100.0f, 1.0f).attenuationDb = 0.0f;
    for (qvxcTubeParams* ltp : {&s.tubeLtpPositive, &s.tubeLtpNegative}) {
        // Tells the halves apart by address: the positive one gets 19.5 and 82, the negative one
        // 10.5 and 100, and the rest is shared.
        const bool positive = ltp == &s.tubeLtpPositive;
        qvxcTubeParams& t = tolvikTriode(*ltp, ecc83Syl, positive ? 19.5f : 10.5f, 480.0f, 1.0f, -1.0f,
                                         positive ? 82.0f : 100.0f, 27.0f);
        t.attenuationDb = -12.0f;
        t.clipSoftness = 1.0f;
        t.cathodeUnbypassed = QVX_SWITCH_ON;
    }
    // Applies to the positive half alone; the negative half keeps what the helper left. It stands
    // after the loop because the helper fills the record there.
    s.tubeLtpPositive.dynamicBiasAmount = 0.0f;
    constexpr int el34 = 15;
    tolvikPushPull(s.tubeOutput, el34, 480.0f, 0.25f, -1.0f, 0.01f, 4.0f);

    // Holds only what differs between the stacks. Crunch, for example, gets mid 6 and model 16,
    // while bass and treble are 10 for all three.
    const struct {
        qvxcTonestackParams* stack;
        float mid;
        int32_t model;
    } stacks[] = {{&s.tonestackClean, 7.0f, 17}, {&s.tonestackCrunch, 6.0f, 16}, {&s.tonestackUltra, 6.0f, 15}};
    for (const auto& t : stacks) {
        t.stack->bass = 10.0f;
        t.stack->mid = t.mid;
        t.stack->treble = 10.0f;
        t.stack->modelId = t.model;
    }

    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    // The six words as meant: the matching word is -1 (the full model with a
    // coefficient) and the coefficient 0.5.
    s.transformer.matching = -1;
    s.transformer.primaryHighPass = 10.0f;
    s.transformer.secondaryLowPass = 12000.0f;
    s.transformer.directContribution = 0.05f;
    s.transformer.matchingCoefficient = 0.5f;
    s.transformer.fluxLeakage = 0.0003f;
    qvxcDiodeGate<float, 0>::loadDefaults(&s.noiseGate);
    s.noiseGate.potSetting = 3.0f;
    // The one loaded part that is kept exactly as its loader leaves it.
    qvxcHarmonicConverger<float, 0>::loadDefaults(&s.converger);
}
