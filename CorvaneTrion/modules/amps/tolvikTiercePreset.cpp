/*
 * Fills the preset record of a three-channel amplifier with its starting values, tube stages
 * first, then tone stacks, controls and circuit blocks. Helpers and loaders write a block before
 * the single words that differ are set on it, so that order has to be kept.
 */
#include "CorvaneTrion/modules/amps/tolvikTiercePreset.h"

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

void tolvikTierceWriteDefaults(tolvikTiercePreset& s)
{
    s.reservedWord = QVX_SWITCH_ON;
    constexpr int ecc83Syl = 1;
    // (stage, coupling Hz, Rp, Rk, Ck, Rg)
    tolvikTriode(s.stageV1A, ecc83Syl, 17.0f, 340.0f, 1.5f, 1.25f, 100.0f, 1.0f).cathodeTrebleBoost = 1.4f;
    // A stage whose returned reference is dropped keeps exactly what tolvikTriode wrote for it.
    tolvikTriode(s.stageV1B, ecc83Syl, 15.0f, 340.0f, 1.5f, 22.0f, 150.0f, 1.0f);
    tolvikTriode(s.stageV2A, ecc83Syl, 78.0f, 340.0f, 1.5f, 22.0f, 100.0f, 500.0f);
    tolvikTriode(s.stageV2B, ecc83Syl, 10.0f, 340.0f, 1.5f, 22.0f, 150.0f, 1.0f);
    tolvikTriode(s.stageV3A, ecc83Syl, 30.0f, 340.0f, 1.5f, 0.022f, 100.0f, 1.0f);
    tolvikTriode(s.stageV3B, ecc83Syl, 5.0f, 340.0f, 1.5f, 22.0f, 100.0f, 1.0f);
    qvxcTubeParams& pos = tolvikTriode(s.stageLtpPositive, ecc83Syl, 19.5f, 380.0f, 1.0f, -1.0f, 82.0f, 27.0f);
    pos.cathodeUnbypassed = QVX_SWITCH_ON;
    // The positive half zeroes its bias amount while the negative half keeps the value from
    // tolvikTriode, so the two cannot share one set of overrides.
    pos.dynamicBiasAmount = 0.0f;
    pos.attenuationDb = -6.0f;
    qvxcTubeParams& neg = tolvikTriode(s.stageLtpNegative, ecc83Syl, 10.5f, 380.0f, 1.0f, -1.0f, 100.0f, 27.0f);
    neg.cathodeUnbypassed = QVX_SWITCH_ON;
    neg.attenuationDb = -6.0f;
    constexpr int el34 = 15;
    tolvikPushPull(s.stageOutput, el34, 480.0f, 0.99f, 0.0f, 0.01f, 1.0f);

    // Pairs each tone stack in the record with its settings; the loop writes through the pointer.
    // The ultra stack, for example, gets 5.5, 4 and 7 with model 20, the model the crunch stack
    // also uses.
    struct Stack {
        qvxcTonestackParams* record;
        float bass, mid, treble;
        int32_t model;
    } stacks[] = {
        {&s.cleanTonestack, 5, 5, 5, 22}, {&s.crunchTonestack, 5, 5, 5, 20}, {&s.ultraTonestack, 5.5f, 4, 7, 20}};
    for (const Stack& t : stacks) {
        t.record->bass = t.bass;
        t.record->mid = t.mid;
        t.record->treble = t.treble;
        t.record->modelId = t.model;
    }
    s.cleanVolume = 10.0f;
    s.crunchGain = 5.0f;
    s.ultraGain = 10.0f;
    s.ultraVolume = 7.0f;
    s.crunchVolume = 9.0f;
    s.master = 5.0f;
    s.reservedA = 5.0f;
    s.reservedB = 5.0f;

    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    s.feedback = 1.0f;
    s.outputLevel = 0.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    // Of the three channel words exactly one starts switched on, the crunch one.
    s.ultraChannel = 0;
    s.crunchChannel = QVX_SWITCH_ON;
    s.cleanChannel = 0;
    qvxcDiodeGate<float, 0>::loadDefaults(&s.diodeGate);
    // Set after loadDefaults, which receives the whole gate block, so that 3 is the value that
    // remains.
    s.diodeGate.potSetting = 3.0f;
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    s.signalIO.nominalInputLevel = 0.3f;
}
