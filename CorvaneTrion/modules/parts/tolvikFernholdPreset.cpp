/*
 * Fills a state record with the starting sound of a two-channel tube amplifier: clean channel on,
 * both boosts off, reverb at zero mix. Parts with a loader are loaded first and then adjusted, the
 * tube stages go through the shared triode and push-pull helpers, and the remaining words are
 * assigned directly.
 */
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"

#include <cstring>

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

// The record is changed in place; transformerTail and reserved are not touched, so they hold
// whatever the caller had there.
void tolvikFernholdWriteDefaults(tolvikFernholdPreset& s)
{
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    // Set after the loader, so nothing the loader writes can replace this level.
    s.signalIO.nominalInputLevel = 0.02f;

    s.cleanChannel = QVX_SWITCH_ON;
    s.gainBoost = 0;
    s.volumeBoost = 0;
    s.masterVolume = 1.0f;
    s.cleanTonestack.bass = 6.0f;
    s.cleanTonestack.mid = 4.0f;
    s.cleanTonestack.treble = 10.0f;
    s.cleanTonestack.modelId = 18;
    s.leadTonestack.bass = 6.0f;
    s.leadTonestack.mid = 4.0f;
    s.leadTonestack.treble = 7.0f;
    s.leadTonestack.modelId = 19;
    s.bright = QVX_SWITCH_ON;
    s.cleanGain = 10.0f;
    s.leadGain = 5.0f;
    s.leadVolume = 5.0f;
    s.outputLevel = 0.0f;

    constexpr int ecc83Syl = 1;
    qvxcTubeParams* t = s.tubeStage;
    tolvikTriode(t[0], ecc83Syl, 17.0f, 340.0f, 1.5f, 22.0f, 150.0f, 50.0f);
    tolvikTriode(t[1], ecc83Syl, 12.0f, 340.0f, 2.2f, -1.0f, 150.0f, 1.0f).cathodeUnbypassed = QVX_SWITCH_ON;
    // V1B in its bypassed version: the same stage with its cathode capacitor.
    t[2] = t[1];
    // The copy is taken once t[1] is complete, so both stages share 12, 340 and 2.2 and differ
    // only in these two words. A later change to t[1] would not reach t[2].
    t[2].cathodeCapacitor = 0.47f;
    t[2].cathodeUnbypassed = 0;
    tolvikTriode(t[3], ecc83Syl, 5.0f, 340.0f, 1.5f, -1.0f, 150.0f, 1.0f).cathodeUnbypassed = QVX_SWITCH_ON;
    tolvikTriode(t[4], ecc83Syl, 25.0f, 380.0f, 1.5f, 22.0f, 100.0f, 260.0f);
    tolvikTriode(t[5], ecc83Syl, 2.0f, 380.0f, 1.5f, 22.0f, 400.0f, 1.0f);
    tolvikTriode(t[6], ecc83Syl, 2.0f, 380.0f, 1.5f, -1.0f, 100.0f, 1.0f).cathodeUnbypassed = QVX_SWITCH_ON;
    t[6].normalizeGain = QVX_SWITCH_ON;
    constexpr int sixL6 = 10;
    tolvikPushPull(t[7], sixL6, 480.0f, 0.25f, 0.0f, 0.01f, 4.0f);

    qvxcDiodeGate<float, 0>::loadDefaults(&s.diodeGate);
    s.diodeGate.potSetting = 5.0f;
    s.diodeGate.inputGainDb = 0.0f;
    s.diodeGate.dividerGainDb = -3.5f;
    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    // No loader runs for the transformer, so each of its six words needs a value here.
    s.transformer.matching = 5;
    s.transformer.primaryHighPass = 10.0f;
    s.transformer.secondaryLowPass = 10000.0f;
    s.transformer.directContribution = 0.05f;
    s.transformer.matchingCoefficient = 0.31f;
    s.transformer.fluxLeakage = 0.0003f;
    s.presence = 5.0f;
    s.resonance = 5.0f;
    s.feedback = 1.0f;

    // The name and its terminator only: bytes behind it are not the defaults'.
    std::strcpy(s.reverb.impulseFile, "Amps/Fernhold.ewav");
    s.reverb.relativePath = QVX_SWITCH_ON;
    s.reverb.halfRate = QVX_SWITCH_ON;
    s.reverb.mix = 0.0f;
    std::memset(s.reverb.reserved, 0, 4);
}
