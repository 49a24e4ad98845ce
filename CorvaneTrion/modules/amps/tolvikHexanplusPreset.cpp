/*
 * Fills one amplifier's preset record with its starting values. The tube stages come first,
 * through tolvikTriode and tolvikPushPull; the control words and the supply, transformer and
 * signal I/O blocks follow. Where a shared loader and a local value meet on the same block, the
 * local value is written second so that it is the one that stays.
 */
#include "CorvaneTrion/modules/amps/tolvikHexanplusPreset.h"

#include <cmath>

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

void tolvikHexanplusWriteDefaults(tolvikHexanplusPreset& s)
{
    constexpr int ecc83Syl = 1;
    // tolvikTriode returns a reference to the stage it was given, so the assignments after each
    // call adjust that same stage inside the record.
    qvxcTubeParams& v1a = tolvikTriode(s.tubeV1A, ecc83Syl, 18.0f, 340.0f, 1.82f, 1.0f, 210.0f, 34.0f);
    v1a.cathodeTrebleBoost = 0.83f;
    qvxcTubeParams& v1b = tolvikTriode(s.tubeV1B, ecc83Syl, 100.0f, 340.0f, 1.82f, 2.0f, 100.0f, 470.0f);
    v1b.dynamicBiasAmount = 0.0f;
    v1b.cathodeTrebleBoost = 1.17f;
    // Turns a gain ratio into decibels through the natural logarithm: ln(2/3) is about -0.405,
    // which gives about -3.51 dB.
    v1b.attenuationDb = float(8.656 * std::log(2.0 / 3.0));
    qvxcTubeParams& v2a = tolvikTriode(s.tubeV2A, ecc83Syl, 30.0f, 340.0f, 39.0f, -1.0f, 100.0f, 0.0f);
    v2a.dynamicBiasAmount = 2.0f;
    // Each stage here that gets -1 as its sixth argument also has this switch set; change the two
    // together.
    v2a.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& v2b = tolvikTriode(s.tubeV2B, ecc83Syl, 20.0f, 380.0f, 1.82f, 1.0f, 220.0f, 220.0f);
    v2b.dynamicBiasAmount = 0.0f;
    v2b.attenuationDb = -21.0f;
    qvxcTubeParams& v5b = tolvikTriode(s.tubeV5B, ecc83Syl, 6.0f, 380.0f, 2.2f, -1.0f, 220.0f, 0.0f);
    v5b.dynamicBiasAmount = 2.0f;
    v5b.attenuationDb = -8.0f;
    v5b.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& v5a = tolvikTriode(s.tubeV5A, ecc83Syl, 5.5f, 380.0f, 2.2f, -1.0f, 100.0f, 300.0f);
    v5a.dynamicBiasAmount = 2.0f;
    v5a.attenuationDb = -6.0f;
    v5a.cathodeUnbypassed = QVX_SWITCH_ON;
    // The returned reference takes the one override directly; the ratio comes to about -9.89 dB.
    tolvikTriode(s.tubeRhythmTriode, ecc83Syl, 12.0f, 340.0f, 2.2f, 0.5f, 220.0f, 1.0f).attenuationDb =
        float(8.656 * std::log(0.3188405930995941));
    qvxcTubeParams& v6b = tolvikTriode(s.tubeV6B, ecc83Syl, 12.0f, 340.0f, 2.2f, 2.2f, 220.0f, 100.0f);
    v6b.dynamicBiasAmount = 0.0f;
    v6b.cathodeTrebleBoost = 0.55f;
    v6b.clipSoftness = 0.4f;
    v6b.attenuationDb = 0.0f;
    qvxcTubeParams& v3a = tolvikTriode(s.tubeV3A, ecc83Syl, 4.5f, 380.0f, 3.3f, 0.01f, 68.0f, 0.0f);
    v3a.cathodeTrebleBoost = 0.25f;
    v3a.attenuationDb = -8.3f;
    for (qvxcTubeParams* ltp : {&s.tubeLtpPositive, &s.tubeLtpNegative}) {
        // The address tells the halves apart: the positive one gets 19.5 and 82, the negative one
        // 10.5 and 100, and the rest is common to both.
        const bool positive = ltp == &s.tubeLtpPositive;
        qvxcTubeParams& t = tolvikTriode(*ltp, ecc83Syl, positive ? 19.5f : 10.5f, 480.0f, 1.0f, -1.0f,
                                         positive ? 82.0f : 100.0f, 27.0f);
        t.dynamicBiasAmount = 2.0f;
        t.clipSoftness = 1.0f;
        t.cathodeUnbypassed = QVX_SWITCH_ON;
    }
    constexpr int sixL6 = 10;
    tolvikPushPull(s.tubeOutput, sixL6, 480.0f, 0.99f, 0.0f, 0.01f, 6.0f);

    s.leadPre = 5.0f;
    s.rhythmPre = 5.0f;
    s.leadPost = 10.0f;
    s.rhythmPost = 10.0f;
    // Bass, mid, treble and, below, modelId are the words set in each stack; the remainder of its
    // 148 bytes keeps what the caller had.
    for (qvxcTonestackParams* stack : {&s.leadTonestack, &s.rhythmTonestack}) {
        stack->bass = 5.0f;
        stack->mid = 5.0f;
        stack->treble = 5.0f;
    }
    s.leadTonestack.modelId = 13;
    s.rhythmTonestack.modelId = 14;
    s.leadPresence = 5.0f;
    s.leadResonance = 10.0f;
    s.rhythmPresence = 5.0f;
    s.rhythmResonance = 10.0f;

    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    // Must follow loadTemplate, which is handed the whole supply block and could overwrite it.
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    s.feedback = 1.0f;
    s.outputAdjust = 0.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    s.rhythmChannel = 0;
    s.bright = 0;
    s.crunch = 0;
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    s.signalIO.nominalInputLevel = 0.25f;
}
