// compressor2: the rack's RMS compressor. Both channels feed one detector so
// they share one gain; the static curve is the textbook (1 - 1/R)(L - Th).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/compressor2Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/dynamics/qvxCompressorRMS.h"

#pragma pack(push, 4)
struct compressor2Preset {
    float attackMs;        // kAttack
    float releaseMs;       // kRelease
    float thresholdDb;     // kThreshold
    float compression;     // kCompression: R of an R:1 compressor
    float outputLevelDb;   // kOutputLevel
    uint32_t reserved[8];  // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(compressor2Preset, 52);

// The rows of the law's four knobs, for a kind whose record opens with
// compressor2's four words (attack, release, threshold, compression) and
// whose steps named here bring its law to them.
template <typename Kind, typename Record>
struct compressor2LawRows {
    using Row = qvxBinding<Kind, Record>;

    static constexpr Row ratio(int32_t id)
    {
        return {.id = id, .number = compressionWord, .derive = &Kind::ratioChanged};
    }
    static constexpr Row threshold(int32_t id)
    {
        return {.id = id, .number = thresholdWord, .derive = &Kind::thresholdChanged};
    }
    static constexpr Row attack(int32_t id) { return {.id = id, .number = attackWord, .derive = &Kind::attackChanged}; }
    static constexpr Row release(int32_t id)
    {
        return {.id = id, .number = releaseWord, .derive = &Kind::releaseChanged};
    }

    static float& attackWord(Record& r, int32_t) { return r.attackMs; }
    static float& releaseWord(Record& r, int32_t) { return r.releaseMs; }
    static float& thresholdWord(Record& r, int32_t) { return r.thresholdDb; }
    static float& compressionWord(Record& r, int32_t) { return r.compression; }
};

template <typename T, int Q>
class compressor2 : public qvxcModuleFrame<T, Q, compressor2Preset> {
public:
    explicit compressor2(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "compressor2"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { m_compressor.resetState(); }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    // Derive steps of the law's rows (compressor2LawRows), and of the
    // prepare: the law from the stored words.
    void ratioChanged(int32_t);
    void thresholdChanged(int32_t);
    void attackChanged(int32_t);
    void releaseChanged(int32_t);

    qvxCompressorRMS<T, Q> m_compressor;  // detector, curve and envelope shared by both channels
    T m_outputGain = T(0);                // linear gain of the output level; set by OnPrepare

protected:
    void writeDefaults() override;

private:
    void outputLevelChanged(int32_t);
    static float& levelWord(compressor2Preset& s, int32_t) { return s.outputLevelDb; }
    using LawRows = compressor2LawRows<compressor2, compressor2Preset>;

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

// The ratio the block takes: 1 / R, with R held at 0.01 or more so the slope
// stays finite.
inline float compressor2Slope(float compression)
{
    return 1.0f / (compression <= 0.01f ? 0.01f : compression);
}

// The threshold and output level as the compressors of this record run
// with them: their controls' -48 .. 0 dB and -16 .. +16 dB (the silence
// level stays silence). Below 1:1 the curve expands, up to a hundredfold in
// dB: a damaged record's threshold far below -48 dB, or output level of
// +33 dB on top of the steepest expansion, took the output past what any
// setting of the controls gives.
inline float compressor2Threshold(float storedDb)
{
    return qvxStoredInRange(storedDb, -48.0f, 0.0f);
}

inline float compressor2OutputLevel(float storedDb)
{
    return qvxStoredLevelInRange(storedDb, -16.0f, 16.0f);
}

void compressor2_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class compressor2<float, 0>;
extern template class compressor2<double, 1>;
