// The recipes of the tone-stack models: which paths each model appends, from
// which component values, and the model's output level.
#include <cmath>

#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/filters/qvxParallel.h"
#include "dsp/filters/qvxcTaper.h"

namespace
{
// getLogTaper03 turned end for end: its value at 1 sets the result at 0, and its value at 0 the
// result at 1.
template <typename T>
T reverseLogTaper(T x)
{
    return T(1) - T(getLogTaper03(static_cast<float>(T(1) - x)));
}

// Point tables of the measured curves.
const iARRAY kSherTB[] = {{1, -11.5f}, {0.7f, -14}, {0.5f, -17.4f}, {0.2f, -22.4f}, {0.1f, -26.2f}, {0, -31.2f}};
// These run upwards in x while kSherTB runs downwards, so interpolateTable has to take both
// orders. Model 2 passes the lengths as plain numbers (6, 7, 7, 7 and 2); adding a point means
// changing the number there too.
const iARRAY kSherFL[] = {{0, 1600}, {0.1f, 1500}, {0.2f, 1400}, {0.3f, 1300}, {0.4f, 1200}, {0.7f, 1100}, {1, 980}};
const iARRAY kSherFH[] = {{0, 380}, {0.1f, 340}, {0.2f, 330}, {0.3f, 320}, {0.4f, 300}, {0.7f, 270}, {1, 260}};
const iARRAY kSherTM[] = {{0, -50}, {0.1f, -35.7f}, {0.2f, -25.2f}, {0.3f, -23.6f}, {0.4f, -21.6f}, {0.7f, -19.3f}, {1, -13.8f}};
const iARRAY kSherTT[] = {{0, -50}, {1, -20}};

// Band-split sets: band corners F0..F3 and band gains G0..G4 over the
// control position 0..250.
struct BandTable
{
    const iARRAY* points;
    int count;
};
// Entry k of f and g belongs to section k, highest corner first; g[4] weights what the four
// sections leave over. Gains are in dB and used only as differences from the value at 250, so
// shifting a whole gain table changes nothing.
struct BandSet
{
    BandTable f[4];
    BandTable g[5];
};

#define QVX_TABLE(a) {a, int(sizeof(a) / sizeof(a[0]))}

const iARRAY kA_F0[] = {{250, 20000}, {200, 11000}, {150, 8300}, {100, 7350}, {50, 7000}};
const iARRAY kA_F1[] = {{250, 17500}, {200, 7000}, {150, 5000}, {100, 4300}, {50, 3886}};
const iARRAY kA_F2[] = {{250, 655}, {200, 480}, {150, 420}, {100, 390}, {50, 370}};
const iARRAY kA_F3[] = {{250, 610}, {200, 425}, {150, 375}, {100, 355}, {50, 350}};
const iARRAY kA_G0[] = {{250, 10}, {200, -0.5f}, {150, -6.1f}, {100, -10.6f}, {50, -16}, {25, -20.5f}, {5, -28}};
const iARRAY kA_G1[] = {{250, 12.5f}, {200, 1.36f}, {150, -4.3f}, {100, -9}, {50, -14.7f}, {25, -19.4f}, {5, -27}};
const iARRAY kA_G2[] = {{250, 1.1f}, {200, -7.2f}, {150, -12}, {100, -16}, {50, -21}, {25, -25}, {5, -35}};
const iARRAY kA_G3[] = {{250, -0.2f}, {200, -9}, {150, -14}, {100, -18}, {50, -22}, {25, -26}, {5, -35}};
const iARRAY kA_G4[] = {{250, 16}, {200, 7}, {150, 0.5f}, {100, -5.5f}, {50, -13}, {25, -20}, {5, -35}};

const iARRAY kB_F0[] = {{250, 22000}, {200, 11200}, {150, 8200}, {100, 7000}, {50, 6500}};
const iARRAY kB_F1[] = {{250, 19000}, {200, 8000}, {150, 5300}, {100, 4300}, {50, 3750}, {25, 3600}, {5, 3425}};
const iARRAY kB_F2[] = {{250, 660}, {200, 490}, {150, 425}, {100, 390}, {50, 370}, {25, 350}};
const iARRAY kB_F3[] = {{250, 610}, {200, 420}, {150, 360}, {100, 337}};
const iARRAY kB_G0[] = {{250, 11.9f}, {200, 2}, {150, -3.6f}, {100, -8.5f}, {50, -15}, {25, -20}, {5, -28}};
const iARRAY kB_G1[] = {{250, 14}, {200, 4.4f}, {150, -1.5f}, {100, -6.9f}, {50, -13.5f}, {25, -18.8f}, {5, -27}};
const iARRAY kB_G2[] = {{250, 2}, {200, -5}, {150, -9.6f}, {100, -14}, {50, -19.5f}, {25, -25}, {5, -35}};
const iARRAY kB_G3[] = {{250, 0.5f}, {200, -7.2f}, {150, -12}, {100, -16}, {50, -21}, {25, -25}, {5, -33}};
const iARRAY kB_G4[] = {{250, 16}, {200, 7}, {150, 0.6f}, {100, -5.5f}, {50, -13.4f}, {25, -19}, {5, -24}};

const BandSet kBandSetA = {
    {QVX_TABLE(kA_F0), QVX_TABLE(kA_F1), QVX_TABLE(kA_F2), QVX_TABLE(kA_F3)},
    {QVX_TABLE(kA_G0), QVX_TABLE(kA_G1), QVX_TABLE(kA_G2), QVX_TABLE(kA_G3), QVX_TABLE(kA_G4)}};
// Shared by models 15 and 20, whose sets are equal.
const BandSet kBandSetB = {
    {QVX_TABLE(kB_F0), QVX_TABLE(kB_F1), QVX_TABLE(kB_F2), QVX_TABLE(kB_F3)},
    {QVX_TABLE(kB_G0), QVX_TABLE(kB_G1), QVX_TABLE(kB_G2), QVX_TABLE(kB_G3), QVX_TABLE(kB_G4)}};

#undef QVX_TABLE

float lookup(const iARRAY* table, int count, float x)
{
    return interpolateTable(table, count, x);
}

float lookup(const BandTable& table, float x)
{
    return interpolateTable(table.points, table.count, x);
}

// Tapers of the models: getTaperValue with the model's base, in float.
float logTaper(float x, float base)
{
    return static_cast<float>(getTaperValue(x, base));
}
} // namespace

// Appends three parallel paths. B, M and Tr are positions already tapered by the caller. The bass
// low pass and the middle high pass share Rs and Cm, so the middle path takes over where the bass
// ends: 47 kOhm and 22 nF put that at about 154 Hz.
template <typename T, int Q>
void qvxcTonestack<T, Q>::addTmbSections(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T Rload, T B, T M, T Tr)
{
    // A load below 500 kOhm pulls the bass and middle paths down.
    const T corr = Rload <= T(500000) ? (Rload - T(500000)) * T(4) / T(350000) : T(0);
    // For the alternate load of model 12, (152777.78 - 500000) x 4 / 350000 is about -3.97 dB, a
    // factor of 0.63. From 500 kOhm upwards the correction is 0 dB.
    const T corrGain = qvxDbToLin(corr);

    qvxcTonestackSectionParams* treble = appendSection();
    treble->r1 = float(qvxParallel(Rt, Rload));
    treble->c1 = float(Ct);
    treble->level = float(Tr);

    qvxcTonestackSectionParams* bass = appendSection();
    // Turning the bass up lowers this corner and raises the level. At B = 0 the resistance is 0,
    // which configure lifts to 1e-12 ohm, and the path is silent.
    bass->r1 = float(Rb * B);
    bass->c1 = float(Cb);
    bass->r2 = float(Rs);
    bass->c2 = float(Cm);
    // exp(-3 / 8.656) is about 0.707: full treble takes some 3 dB off the bass, zero treble
    // nothing.
    bass->level = float(std::exp(T(-3) * Tr / T(8.656f)) * B * corrGain);

    qvxcTonestackSectionParams* middle = appendSection();
    middle->r1 = float(Rs);
    middle->c1 = float(Cm);
    middle->level = float(corrGain * (Rm * M) / (Rm * M + Rs));
}

// Like addTmbSections, but without a load, with Cm halved, and with a second RC pair that gives
// the middle path a low pass as well.
template <typename T, int Q>
void qvxcTonestack<T, Q>::addTmbSectionsMidLowpass(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T B, T M, T Tr)
{
    qvxcTonestackSectionParams* treble = appendSection();
    treble->r1 = float(Rt);
    treble->c1 = float(Ct);
    treble->level = float(Tr);

    qvxcTonestackSectionParams* bass = appendSection();
    bass->r1 = float(Rb * B);
    bass->c1 = float(Cb);
    bass->r2 = float(Rs);
    bass->c2 = float(Cm / T(2));
    bass->level = float(std::exp(T(-3) * Tr / T(8.656f)) * B);

    // With the 50 kOhm of model 22, full middle gives Rw = 25 kOhm, a low pass at about 424 Hz and
    // a level of 25 / 93 = 0.27. Half travel doubles that corner; at 0 the level is 0.
    const T Rw = Rm * M / T(2);
    qvxcTonestackSectionParams* middle = appendSection();
    middle->r1 = float(Rs);
    middle->c1 = float(Cm / T(2));
    middle->r2 = float(Rw);
    middle->c2 = 1.5e-8f;
    middle->level = float(Rw / (Rs + Rw));
}

// Inverse of the corner formula in configure: with 1 ohm, C = 1 / (2 pi f) leads back to f, so 350
// Hz is stored as about 4.55e-4 F. A corner below 1 Hz, such as the 0 or -1 the recipes pass,
// switches that filter off. Shelf, q and direct frequency are not touched, so the record must come
// in zeroed.
template <typename T, int Q>
void qvxcTonestack<T, Q>::setCornerSection(T highCorner, T lowCorner, T level, qvxcTonestackSectionParams* record)
{
    record->level = float(level);
    if (highCorner >= T(1))
    {
        record->r1 = 1.0f;
        record->c1 = float(T(1) / (T(6.283185f) * highCorner));
    }
    else
        record->c1 = 0.0f;
    if (lowCorner >= T(1))
    {
        record->r2 = 1.0f;
        record->c2 = float(T(1) / (T(6.283185f) * lowCorner));
    }
    else
        record->c2 = 0.0f;
}

// Expects positions within 0..1 and, from update, cleared records, sectionCount 0 and
// parallelPaths true. update applies the returned dB to each record's level, so a recipe sets only
// the balance between its paths.
template <typename T, int Q>
T qvxcTonestack<T, Q>::runModel(T b, T m, T t)
{
    // British family: the bass pot and the middle pot share the bass path.
    auto british = [&](T Rt, T Ct, T Rm, T C, T Rs) {
        qvxcTonestackSectionParams* treble = appendSection();
        treble->r1 = float(Rt);
        treble->c1 = float(Ct);
        treble->level = float(t);
        qvxcTonestackSectionParams* bass = appendSection();
        // The bass knob acts through this corner alone, as the path's level is fixed at 1. Raising
        // the middle takes up to Rm out of the resistance and so moves the corner up.
        bass->r1 = float(Rm * (T(1) - m) + T(1e6f) * getLogTaper1000(b));
        bass->c1 = float(C);
        bass->r2 = float(Rs);
        bass->c2 = float(C);
        bass->level = 1.0f;
        qvxcTonestackSectionParams* middle = appendSection();
        middle->r1 = float(Rs);
        middle->c1 = float(C);
        // The divisor holds the whole Rm, so the level is linear in m: 25 / 58 = 0.431 at full
        // travel for model 0, half that at the middle.
        middle->level = float(Rm * m / (Rs + Rm));
    };
    // Tweed family: fixed 250 kOhm treble and bass pots, middle resistance Rx.
    auto tweed = [&](T Ct, T Rs, T C, T Rx) {
        qvxcTonestackSectionParams* treble = appendSection();
        treble->r1 = 250000.0f;
        treble->c1 = float(Ct);
        treble->level = float(getLogTaper5(t));
        qvxcTonestackSectionParams* bass = appendSection();
        bass->r1 = float(T(250000) * getLogTaper1000(b));
        bass->c1 = 1e-7f;
        bass->r2 = float(Rs);
        bass->c2 = float(C);
        bass->level = 1.0f;
        qvxcTonestackSectionParams* middle = appendSection();
        middle->r1 = float(Rs);
        middle->c1 = float(C);
        middle->level = float(Rx / (Rx + Rs));
    };
    // Band split: treble moves the two upper bands, middle the two middle
    // bands, bass the remainder; gains relative to the table at full travel.
    auto bandSplit = [&](const BandSet& set) {
        const float pT = float(T(250) * reverseLogTaper(t));
        const float pM = float(T(250) * reverseLogTaper(m));
        const float pB = float(T(250) * reverseLogTaper(b));
        parallelPaths = false;
        const float position[5] = {pT, pT, pM, pM, pB};
        // With all positions at 250 each weight is 1 and the bands and the remainder add up to the
        // input. kA_G0 at 200 gives -0.5 - 10 = -10.5 dB, a weight of 0.30.
        for (int k = 0; k < 5; ++k)
            bandGain[k] = qvxDbToLin(T(lookup(set.g[k], position[k]) - lookup(set.g[k], 250.0f)));
        // High passes only, at level 1. That level and the 0 dB returned below have to stay,
        // because each section's output is also subtracted from the rest; a gain there would upset
        // the split.
        for (int k = 0; k < 4; ++k)
            setCornerSection(T(lookup(set.f[k], position[k])), T(-1), T(1), appendSection());
        return T(0);
    };
    const T B03 = T(getLogTaper03(float(b)));

    switch (params.modelId)
    {
    case 9: // "No tonestack": the coupling high pass alone, about 7.23 Hz
    {
        qvxcTonestackSectionParams* path = appendSection();
        path->r1 = 1e6f;
        path->c1 = 2.2e-8f;
        path->level = 1.0f;
        return T(0);
    }
    case 0:
        british(T(220000), T(4.7e-10f), T(25000), T(2.2e-8f), T(33000));
        return T(-5);
    case 10:
        british(T(220000), T(2.5e-10f), T(25000), T(2.2e-8f), T(33000));
        return T(-5);
    case 6:
        british(T(220000), T(6.8e-10f), T(25000), T(2e-8f), T(47000));
        return T(-5);
    case 1:
        tweed(T(2.5e-10f), T(100000), T(4.7e-8f), T(10000) * m);
        return T(-1);
    case 7: // the middle knob has no part in this circuit
        // The alternate circuit doubles the capacitance and lowers the middle resistance: the
        // middle path's corner goes from about 34 to 17 Hz, its level from 0.076 to 0.020.
        tweed(T(5e-10f), T(100000), alternateCircuit ? T(9.4e-8f) : T(4.7e-8f), alternateCircuit ? T(2000) : T(8200));
        return T(-1);
    case 3:
        tweed(T(1.5e-10f), T(75000), T(4.7e-8f), T(30000) * m);
        return T(-2);
    case 2: // measured curves instead of components
    {
        const float b5 = getLogTaper5(float(b));
        const float m5 = getLogTaper5(float(m));
        setCornerSection(T(0), T(350), qvxDbToLin(T(lookup(kSherTB, 6, b5))), appendSection());
        // A band whose corners fall as the knob rises: at table position 0 a high pass at 380 Hz
        // and a low pass at 0.2 x 1600 = 320 Hz, at position 1 260 and 196 Hz. The top level is
        // -13.8 + 12 dB, plus the 6 dB returned below.
        setCornerSection(T(lookup(kSherFH, 7, m5)), T(0.2f) * T(lookup(kSherFL, 7, m5)),
                         qvxDbToLin(T(lookup(kSherTM, 7, m5)) + T(12)), appendSection());
        setCornerSection(T(5000), T(0), qvxDbToLin(T(lookup(kSherTT, 2, float(t)))), appendSection());
        setCornerSection(T(2300), T(2300), qvxDbToLin(T(-30)), appendSection());
        return T(6);
    }
    case 4:
        addTmbSections(T(56000), T(220000), T(1e6f), T(22000), T(2.2e-10f), T(2.2e-8f), T(2.2e-8f), T(1e6f), B03, m, t);
        return T(-3);
    case 5:
        addTmbSections(T(47000), T(220000), T(1e6f), T(25000), T(5e-10f), T(2e-8f), T(2e-8f), T(1e6f), B03, m, t);
        return T(0);
    case 8: // "Fox": no middle control
    {
        const T Rt = T(1e6f) * getLogTaper5(t);
        const T Rb = T(1e6f) * getLogTaper5(b);
        const T Rx = qvxParallel(T(1e6f) - Rb, T(10000));
        qvxcTonestackSectionParams* treble = appendSection();
        // With the treble taper at 0 this is 1 MOhm, a corner of about 3.4 kHz; at 1 it is 375
        // kOhm and about 9 kHz.
        treble->r1 = float((T(1e6f) - Rt) + qvxParallel(Rt, T(600000)));
        treble->c1 = 4.7e-11f;
        treble->level = float(T(0.6410256410256411) * getLogTaper5(t));
        qvxcTonestackSectionParams* second = appendSection();
        second->r1 = 156000.0f;
        second->c1 = 4.4e-8f;
        second->level = float(T(0.060240963855421686) * T(600000) / (Rt + T(600000)));
        qvxcTonestackSectionParams* bass = appendSection();
        bass->r1 = float(T(156000) + Rx);
        bass->c1 = 2.2e-8f;
        // 8.076923e-6 equals 1/600000 + 1/156000, so this is three resistances in parallel; Rx = 0
        // gives about 110 kOhm and a 66 Hz low pass. The 1 ohm branch avoids a division by zero.
        bass->r2 = float(T(1e6f) - Rx > T(0) ? T(1) / (T(1) / (T(1e6f) - Rx) + T(8.076923e-6f)) : T(1));
        bass->c2 = 2.2e-8f;
        // The treble setting also loads the bass: at full bass the level is 0.865 with Rt at 0 and
        // 0.324 with Rt at 1 MOhm.
        bass->level = float(T(600000) / (Rt + T(600000) + Rx) * Rb / (Rb + T(156000)));
        return T(0);
    }
    case 11:
        addTmbSections(T(47000), T(250000), T(1e6f), T(25000), T(5.7e-10f), T(2.2e-8f), T(2.2e-8f), T(500000), B03, m, t);
        return T(-2.6f);
    case 13:
        addTmbSections(T(47000), T(250000), T(1e6f), T(25000), T(4.7e-10f), T(2.2e-8f), T(2.2e-8f), T(1e6f), B03, m, t);
        return T(-5);
    case 14:
        addTmbSections(T(33000), T(250000), T(1e6f), T(25000), T(5.7e-10f), T(2.2e-8f), T(2.2e-8f), T(1e6f), B03, m, t);
        return T(-5);
    case 12:
        // The alternate load brings in the bass and middle cut of about 4 dB, and the treble
        // corner moves from about 3.5 kHz to 36 Hz.
        addTmbSections(T(68000), T(250000), T(1e6f), T(25000), alternateCircuit ? T(4.7e-8f) : T(2.7e-10f),
                       T(2.2e-8f), T(2.2e-8f), alternateCircuit ? T(152777.78125f) : T(500000), B03, m, t);
        return T(-2.6f);
    case 16:
        return bandSplit(kBandSetA);
    case 15:
    case 20:
        return bandSplit(kBandSetB);
    case 17:
        addTmbSections(T(100000), T(250000), T(250000), T(10000), T(2.7e-10f), T(1e-7f), T(2.2e-8f), T(1.5e6f), B03,
                       T(getLogTaper03(float(m))), T(logTaper(float(t), 0.2f)));
        return T(-3.7f);
    case 22:
        addTmbSectionsMidLowpass(T(68000), T(250000), T(250000), T(50000), T(2.7e-10f), T(1e-7f), T(4.7e-8f),
                                 T(getLogTaper01(float(b))), m, t);
        return T(-2.9f);
    case 18:
        addTmbSections(T(100000), T(250000), T(1e6f), T(20000), T(2.7e-10f), T(1e-7f), T(3.3e-8f), T(750000),
                       T(logTaper(float(b), 0.05f)), T(getLogTaper03(float(m))), T(getLogTaper03(float(t))));
        return T(0);
    case 19:
        // The default load gives no correction; an owner's 250 kOhm takes about 2.86 dB off bass
        // and middle.
        addTmbSections(T(56000), T(250000), T(1e6f), T(25000), T(2.7e-10f), T(2.2e-8f), T(2.2e-8f),
                       loadResistance > T(0) ? loadResistance : T(500000), B03, T(getLogTaper03(float(m))),
                       T(getLogTaper03(float(t))));
        return T(0);
    default: // 21 and every unknown id: no paths, silence
        return T(0);
    }
}

// The bodies stand in this file while qvxcTonestack.cpp calls runModel, so the members are
// instantiated here for both sample types; a new builder called from elsewhere needs its own line.
#define QVX_INSTANTIATE(T, Q)                                                                                 \
    template void qvxcTonestack<T, Q>::addTmbSections(T, T, T, T, T, T, T, T, T, T, T);                       \
    template void qvxcTonestack<T, Q>::addTmbSectionsMidLowpass(T, T, T, T, T, T, T, T, T, T);                \
    template void qvxcTonestack<T, Q>::setCornerSection(T, T, T, qvxcTonestackSectionParams*);                \
    template T qvxcTonestack<T, Q>::runModel(T, T, T);
QVX_INSTANTIATE(float, 0)
QVX_INSTANTIATE(double, 1)
#undef QVX_INSTANTIATE
