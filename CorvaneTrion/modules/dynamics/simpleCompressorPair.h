// The kernel that compressor_simple and the limiter share: one table-driven
// peak compressor per channel on a record whose first three words are the
// compressor's parameters, one output gain after the table gain, and the
// gain-reduction reading of channel 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "primitives/qvxBase/qvxRecordIO.h"
#include "primitives/qvxBase/qvxSampleUtil.h"
#include "primitives/qvxBase/qvxcSampleBuffer.h"
#include "primitives/qvxModeling/qvxcSimpleCompressor.h"

#pragma pack(push, 4)
struct simpleCompressorRecord {
    qvxcSimpleCompressorParams compressor;  // ids 111, 110, 262; read by the blocks' prepare
    uint32_t reserved12[8];                 // carried through programs unchanged
    float outputLevelDb;                    // id 113 (compressor_simple), 229 (limiter)
    uint32_t reserved48[8];                 // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(simpleCompressorRecord, 80);
static_assert(offsetof(simpleCompressorRecord, outputLevelDb) == 44);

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

    qvxcSimpleCompressor<T, Q> blocks[2];  // block c serves channel c
};
