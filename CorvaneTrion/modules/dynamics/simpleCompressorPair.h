// The kernel that compressor_simple and the limiter share: one table-driven
// peak compressor per channel on a record whose first three words are the
// compressor's parameters, one output gain after the table gain, and the
// gain-reduction reading of channel 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/simpleCompressorIds.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxcSampleBuffer.h"
#include "dsp/dynamics/qvxcSimpleCompressor.h"

#pragma pack(push, 4)
struct simpleCompressorRecord {
    qvxcSimpleCompressorParams compressor;  // kThreshold, kCompression, kAttack; read by the blocks' prepare
    uint32_t reserved12[8];                 // carried through programs unchanged
    float outputLevelDb;                    // each kind's kOutputLevel
    uint32_t reserved48[8];                 // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(simpleCompressorRecord, 80);
static_assert(offsetof(simpleCompressorRecord, outputLevelDb) == 44);

// The kernel's steepness for the "Compression" knob, and back: the record
// holds 100 times the knob, at least 1.
inline float simpleCompressorSteepness(float knob)
{
    return std::max(100.0f * knob, 1.0f);
}
inline float simpleCompressorKnob(float steepness)
{
    return steepness / 100.0f;
}

template <typename T, int Q>
struct simpleCompressorPair {
    // Reset false keeps the envelopes running: knob moves rebuild the tables
    // without a jump in the gain.
    void prepare(T sampleRate, const simpleCompressorRecord& r, bool reset)
    {
        for (qvxcSimpleCompressor<T, Q>& b : blocks)
            b.prepare(sampleRate, &r.compressor, reset);
    }
    void update(float attackMs)
    {
        for (qvxcSimpleCompressor<T, Q>& b : blocks)
            b.update(T(attackMs));
    }

    // Channels beyond the two blocks are left alone.
    void run(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount, T outputGain)
    {
        for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
            qvxcSimpleCompressor<T, Q>& b = blocks[c];
            T* x = buffers[c].data();
            for (int32_t i = 0; i < count; ++i)
                x[i] = b.processSample(x[i]) * outputGain;
        }
    }

    // Channel 0's table gain in dB (0 or less), without the output gain; 0
    // before the first preparation.
    float meterDb() const
    {
        if (!blocks[0].isPrepared())
            return 0.0f;
        const T g = blocks[0].gainAt(blocks[0].getLevel());
        return g > T(0) ? float(T(8.656f) * std::log(g)) : qvxSilenceDb;
    }

    // Trades curves with other, block by block; envelopes stay.
    void swapCurves(simpleCompressorPair& other)
    {
        for (int c = 0; c < 2; ++c)
            blocks[c].swapCurve(other.blocks[c]);
    }
    qvxcSimpleCompressor<T, Q> blocks[2];  // block c serves channel c
};

// Curves a setter derived off the engine lock (the module's
// deriveParameter), for the owner's setParameter to take over under it when
// they still fit the record and rate.
template <typename T, int Q>
struct simpleCompressorStage {
    // Off the lock: the curves of record r at rate.
    void derive(T rate, const simpleCompressorRecord& r)
    {
        pair.prepare(rate, r, false);
        params = r.compressor;
        preparedRate = rate;
        staged = true;
    }
    // Under the lock, by the thread that derived: the curves go into target
    // when they were made for its compressor settings now and its rate.
    bool takeInto(simpleCompressorPair<T, Q>& target, T rate, const qvxcSimpleCompressorParams& now)
    {
        if (!staged || !(rate == preparedRate) || !target.blocks[0].isPrepared() ||
            std::memcmp(&params, &now, sizeof now) != 0)
            return false;
        target.swapCurves(pair);
        staged = false;
        return true;
    }
    // Off the lock: the curves of a copy of r with its steepness
    // (kCompression) or threshold (kThreshold) set from the control's value f.
    void deriveSetting(T rate, simpleCompressorRecord r, int32_t id, float f)
    {
        if (id == simpleCompressorIds::kCompression)
            r.compressor.steepness = simpleCompressorSteepness(f);
        else
            r.compressor.thresholdDb = f;
        derive(rate, r);
    }
    // Under the lock: the curves derived for r go into target; when there
    // are none for it (or the caller did not derive them) target prepares.
    void takeOrPrepare(simpleCompressorPair<T, Q>& target, bool derived, T rate, const simpleCompressorRecord& r)
    {
        if (!derived || !takeInto(target, rate, r.compressor))
            target.prepare(rate, r, false);
    }
    simpleCompressorPair<T, Q> pair;      // holds the derived curves
    qvxcSimpleCompressorParams params{};  // what they were derived for
    T preparedRate = T(0);
    bool staged = false;
};
