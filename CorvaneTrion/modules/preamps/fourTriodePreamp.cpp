/*
 * Holds the fixed values of a four-triode preamp and writes them into objects the caller owns:
 * tube and signal records on one side, two pots and a row of voicing filters on the other. No
 * audio is processed and no state is kept here, so a call has no effect beyond the objects passed
 * in.
 */
#include "CorvaneTrion/modules/preamps/fourTriodePreamp.h"

#include "CorvaneTrion/modules/parts/genfilterRecord.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The rows below fill this by position, so swapping two float fields would still compile and put
// values in the wrong place.
struct StageWords {
    float coupling, supply, dynamicBias, trebleBoost, rk, ck, rp, rg;
    int32_t unbypassed;
};

void writeStage(qvxcTubeParams& p, const StageWords& w)
{
    // Loaded first: the nine fields below replace the type's values, and those not listed keep
    // them.
    qvxcTubeTypes::loadTubeType(1, &p);
    p.couplingHz = w.coupling;
    p.supplyVolt = w.supply;
    p.dynamicBiasAmount = w.dynamicBias;
    p.cathodeTrebleBoost = w.trebleBoost;
    p.cathodeResistor = w.rk;
    p.cathodeCapacitor = w.ck;
    p.plateLoad = w.rp;
    p.gridResistor = w.rg;
    p.cathodeUnbypassed = w.unbypassed;
}

}  // namespace

void fourTriodeWriteStages(qvxcTubeParams& input, qvxcTubeParams& triode1, qvxcTubeParams& triode2,
                           qvxcTubeParams& triode3)
{
    // Dynamic bias 1, treble boost 1, Ck 1 and the bypassed cathode are the
    // tube type's own values where they repeat here.
    writeStage(input, {6.0f, 402.0f, 1.0f, 1.1f, 1.8f, 1.0f, 220.0f, 1.0f, 0});
    writeStage(triode1, {45.0f, 406.0f, 1.0f, 1.2f, 1.8f, 1.65f, 100.0f, 555.0f, 0});
    // The one stage with an unbypassed cathode, and with 39 where the others have 1.8; in a real
    // triode this means a cold bias and strong local feedback.
    writeStage(triode2, {25.0f, 406.0f, 3.0f, 1.0f, 39.0f, 1.0f, 100.0f, 320.0f, QVX_SWITCH_ON});
    writeStage(triode3, {10.0f, 422.0f, 1.0f, 1.0f, 1.8f, 1.0f, 220.0f, 220.0f, 0});
}

void fourTriodeWriteSignalIO(qvxcSignalIOParams& io)
{
    io.nominalInputLevel = 0.2f;
    writeGenfilterRecord(io.inputShaping[0], 160.0f, 0.0f, 0.5f, 0.0f, 2);
    writeGenfilterRecord(io.inputShaping[1], 550.0f, 0.0f, 0.4f, 0.0f, 1);
    writeGenfilterRecord(io.inputShaping[2], 4250.0f, 0.0f, 0.5f, 0.0f, 3);
    writeGenfilterRecord(io.outputShaping[0], 50.0f, 0.0f, 0.5f, 0.0f, 2);
    writeGenfilterRecord(io.outputShaping[1], 750.0f, 0.0f, 0.4f, 0.0f, 1);
    writeGenfilterRecord(io.outputShaping[2], 4250.0f, 0.0f, 0.5f, 0.0f, 3);
    // The six filters above hold values but start switched off.
    for (int k = 0; k < 3; ++k) {
        io.inputShapingOn[k] = 0;
        io.outputShapingOn[k] = 0;
    }
}

template <typename T, int Q>
void fourTriodeSetupPots(qvxcSignalSplit<T, Q>& master, qvxcSignalSplit<T, Q>& gainPot, T rate, float gain)
{
    master.setup(rate, T(1000000), T(1e-9f), T(1), T(-1), true, 0);
    master.setPosition(T(1));
    // A gain of 7 becomes position 0.7. The value is not sanitized here, so the caller must pass a
    // finite one.
    gainPot.setup(rate, T(1000000), T(1e-9f), T(gain) * T(0.1f), T(-1), true, 0);
}

// f must point to at least seven filters, as f[0] to f[6] are written.
template <typename T, int Q>
void fourTriodeVoicing1to8(qvxcGenfilter<T, Q>* f, T rate)
{
    f[0].setupFlat(false);
    f[1].setupFlat(false);
    f[2].setupLSm(rate, T(90), T(-2.2), T(0.5));
    // Where a filter has a setGainDB call, it follows the setup; f[5] has none and keeps what its
    // setup gives.
    f[2].setGainDB(T(-0.75));
    f[3].setupLSm(rate, T(25), T(0.6), T(0.5));
    f[3].setGainDB(T(-3.15));
    f[4].setupHSm(rate, T(6000), T(-20.5), T(0.5));
    f[4].setGainDB(T(-4.4));
    f[5].setupHSm(rate, T(18000), T(-4.0), T(0.5));
    f[6].setupLSm(rate, T(60), T(0.5), T(0.5));
    f[6].setGainDB(T(0.6));
}

// The bodies are in this source file, so other sources can link only against the float and double
// forms named here.
template void fourTriodeSetupPots(qvxcSignalSplit<float, 0>&, qvxcSignalSplit<float, 0>&, float, float);
template void fourTriodeSetupPots(qvxcSignalSplit<double, 1>&, qvxcSignalSplit<double, 1>&, double, float);
template void fourTriodeVoicing1to8(qvxcGenfilter<float, 0>*, float);
template void fourTriodeVoicing1to8(qvxcGenfilter<double, 1>*, double);
