/*
 * Fills a state record with the starting sound of an amplifier that has a lead and a rhythm
 * channel, lead selected. Loaders and tube helpers lay down a base for each part, and single words
 * are then corrected on top, so the corrections have to stay behind the calls they correct. Knob
 * values for both channels are stored whichever one plays.
 */
#include "CorvaneTrion/modules/parts/tolvikHexanPreset.h"

#include <cstring>

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

void tolvikHexanWriteDefaults(tolvikHexanPreset& s)
{
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    s.signalIO.nominalInputLevel = 1.0f;
    // A reference into the record, so the five assignments replace the loaded band in place.
    qvxcGenfilterSettings& lowShelf = s.signalIO.outputShaping[0];
    lowShelf.frequency = 200.0f;
    lowShelf.bandGainDb = 4.0f;
    lowShelf.q = 0.5f;
    lowShelf.gainDb = 0.0f;
    lowShelf.type = 2;

    s.lowInput = QVX_SWITCH_ON;
    s.outputLevel = 0.0f;

    constexpr int ecc83Syl = 1;
    tolvikTriode(s.tube1, ecc83Syl, 13.0f, 340.0f, 1.82f, 1.0f, 220.0f, 68.0f);
    // The bias amount is zeroed before the copy below, which passes it on to tube3; set after the
    // copy, it would reach tube2 alone.
    tolvikTriode(s.tube2, ecc83Syl, 7.0f, 340.0f, 1.82f, 1.5f, 100.0f, 470.0f).dynamicBiasAmount = 0.0f;
    // The rhythm triode is the lead triode with a larger cathode capacitor.
    s.tube3 = s.tube2;
    s.tube3.cathodeCapacitor = 23.0f;
    qvxcTubeParams& t4 = tolvikTriode(s.tube4, ecc83Syl, 10.0f, 340.0f, 39.0f, -1.0f, 100.0f, 3.0f);
    t4.dynamicBiasAmount = 3.0f;
    t4.cathodeUnbypassed = QVX_SWITCH_ON;
    t4.extraHeadroom = 0.0f;
    qvxcTubeParams& t5 = tolvikTriode(s.tube5, ecc83Syl, 6.0f, 380.0f, 1.82f, 1.0f, 220.0f, 220.0f);
    t5.dynamicBiasAmount = 0.0f;
    t5.attenuationDb = -21.0f;
    qvxcTubeParams& t6 = tolvikTriode(s.tube6, ecc83Syl, 3.0f, 380.0f, 2.2f, -1.0f, 220.0f, 80.0f);
    t6.dynamicBiasAmount = 2.0f;
    t6.attenuationDb = -6.0f;
    t6.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& t7 = tolvikTriode(s.tube7, ecc83Syl, 20.0f, 380.0f, 2.2f, -1.0f, 100.0f, 300.0f);
    t7.dynamicBiasAmount = 3.0f;
    t7.attenuationDb = 0.0f;
    t7.cathodeUnbypassed = QVX_SWITCH_ON;
    tolvikTriode(s.tube8, ecc83Syl, 4.0f, 380.0f, 3.3f, 0.0047f, 68.0f, 80.0f).attenuationDb = -4.7f;

    s.leadGain = 5.0f;
    s.leadPost = 7.0f;
    s.rhythmGain = 5.0f;
    s.rhythmPost = 10.0f;

    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.modelId = 11;
    const int32_t on = QVX_SWITCH_ON;
    const float post = 5.0f;
    // These two words are reached by byte offset within the tone-stack record, at 1992 + 20 = 2012
    // and 1992 + 24 = 2016 of the whole preset. Copying bytes avoids writing through a pointer of
    // another type.
    std::memcpy(reinterpret_cast<uint8_t*>(&s.tonestack) + HEXAN_TONESTACK_SWITCH, &on, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&s.tonestack) + HEXAN_TONESTACK_POST, &post, 4);

    for (qvxcTubeParams* ltp : {&s.tube9, &s.tube10}) {
        // The two inverter halves differ in two arguments only: tube9 gets 19.5 and 82, tube10
        // gets 10.5 and 100. The words set below are common to both.
        const bool positive = ltp == &s.tube9;
        qvxcTubeParams& t = tolvikTriode(*ltp, ecc83Syl, positive ? 19.5f : 10.5f, 480.0f, 1.0f, -1.0f,
                                         positive ? 82.0f : 100.0f, 27.0f);
        t.dynamicBiasAmount = 2.0f;
        t.clipSoftness = 1.0f;
        t.attenuationDb = -12.0f;
        t.cathodeUnbypassed = QVX_SWITCH_ON;
    }
    constexpr int sixL6 = 10;
    tolvikPushPull(s.tube11, sixL6, 480.0f, 0.25f, 0.0f, 0.01f, 4.0f);

    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
    // Only this word and the matching coefficient depart from the loaded set; the other four stay
    // as loaded.
    s.transformer.secondaryLowPass = 14000.0f;
    s.transformer.matchingCoefficient = 0.5f;

    s.rhythmChannel = 0;
    s.crunch = 0;
    s.bright = 0;
    s.presence = 5.0f;
    s.resonance = 10.0f;
    s.feedback = 1.0f;
}
