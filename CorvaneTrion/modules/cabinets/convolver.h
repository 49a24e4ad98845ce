// convolver: a cabinet as a measured impulse, then the speaker's own
// distortion and two tone shelves. The impulse is named relative to the
// impulses folder (or by an absolute path) and may run at half the rate,
// between the module base's half-band pairs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/convolverIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/convolver/qvxcConvolver.h"
#include "dsp/cabinet/speaker_dist.h"
#include "dsp/cabinet/speaker_distStaging.h"
#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct convolverPreset {
    uint8_t impulseFile[1024];      // UTF-32BE name
    int32_t relativeToImpulses;     // 2006: impulseFile lies in the impulses folder
    int32_t forceDownsampling;      // 2006: convolve at half the rate
    int32_t hiRes;                  // 2006: trim at -48 dB, else -32 dB
    float bassAdjustDb;             // bass shelf gain
    float trebleAdjustDb;           // treble shelf gain
    speaker_distParams distortion;  // the two stress amounts
    uint8_t reserved1052[16];       // kept through a reset
    int32_t reserved1068;           // zeroed by a reset
    int32_t reserved1072;
    float bassHz;    // bass shelf corner
    float trebleHz;  // treble shelf corner
    float extraHz1;  // checked like the corners, drives nothing
    float extraHz2;
    uint8_t reserved1092[40];  // kept through a reset
};
#pragma pack(pop)
QVX_RECORD_SIZE(convolverPreset, 1132);
static_assert(offsetof(convolverPreset, relativeToImpulses) == 1024 &&
              offsetof(convolverPreset, bassAdjustDb) == 1036 && offsetof(convolverPreset, distortion) == 1044 &&
              offsetof(convolverPreset, reserved1068) == 1068 && offsetof(convolverPreset, bassHz) == 1076 &&
              offsetof(convolverPreset, extraHz2) == 1088);

// Microphone names of older impulse collections and the names the files carry now.
struct convolverRename {
    const char* from;
    const char* to;
};
inline constexpr convolverRename microphoneRenames[12] = {
    {"sm57", "sx57"},      {"SM57", "sx57"},    {"md441", "mdx441"}, {"m160", "mx160"},
    {"at4050", "atx4050"}, {"sm7", "sx7"},      {"c414", "cx414"},   {"u87", "ux87"},
    {"bm3", "bmx3"},       {"md421", "mdx421"}, {"NT2A", "nt2ax"},   {"nt2a", "nt2ax"},
};

template <typename T, int Q>
class convolver : public qvxcModuleFrame<T, Q, convolverPreset> {
public:
    explicit convolver(qvxcGenericNative<T, Q>* engine);
    ~convolver() override;

    const char* getModuleName() override { return "convolver"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        if (m_pConvolver)
            m_pConvolver->rest();
        qvxRest(m_bassFilter, m_trebleFilter, m_speakerDist);
        for (int c = 0; c < 2; ++c) {
            m_downCarry[c] = true;
            m_downCarried[c] = 0;
            m_upCarry[c] = false;
            m_upCarried[c] = 0;
        }
    }
    int32_t getCategory() override { return QVX_CATEGORY_SPEAKERS; }
    bool acceptsDefaultCabinet() override { return true; }
    void loadDefaultCabinet(const std::string& name) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameterText(int32_t id, const std::string& text) override;
    bool getParameterText(int32_t id, std::string* text) override;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // The switches build the impulse again from its file; a stress amount's
    // table may take its storage the first time it is filled.
    bool needsMemoryToSet(int32_t id) override
    {
        return id == convolverIds::kForceDownsampling || id == convolverIds::kHiRes ||
            id == convolverIds::kStressTypeA || id == convolverIds::kStressTypeB;
    }

    // The file the stored name leads to, after the rename search (which may
    // rewrite the stored name).
    std::string resolveImpulsePath();
    // The same for a record of the caller's (a setter's copy).
    static std::string resolveImpulsePath(convolverPreset& s);
    // Deletes the impulse convolver and builds the next one from the record,
    // or takes over the one a setter built off the lock for it.
    void reloadImpulse();
    // A convolver for the new half-rate or resolution switch, or the stress
    // curve's table for a new amount, off the lock. It reads the record
    // under the module's own lock, never the engine's: beside the rack the
    // module's lock is held already, and the swap takes it while it holds
    // the engine's.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;
    // Decimates count samples of one channel 2:1 in place; answers how many it made.
    int halfBandFilter(T* buffer, int count, int channel);
    // Interpolates short samples of one channel back to count in place.
    void interpolate(T* buffer, int shortCount, int count, int channel);
    // The count the impulse convolver will be called with, for its
    // partitions: the longest block since the last load (the host period in
    // engine samples), else the count the last load took, halved at half the
    // rate. Before any block, a period of 128 at the host rate: a guess too
    // short costs less than one too long.
    int blockLength() const;
    // The shortest block the partitions serve, in engine samples (the host's
    // shortest at the engine's rate): the convolver plans for it too when
    // blockLength is longer and plays the plan that fits the blocks, so that
    // a guess too long costs nothing once the blocks come.
    int shortestBlock() const;
    static int convolverPeriod(int block, bool halfRate) { return halfRate ? std::max(1, block / 2) : block; }

    std::unique_ptr<qvxcConvolver<T, Q>> m_pConvolver;  // null until the first load and after OnUnprepare
    std::unique_ptr<qvxcConvolver<T, Q>> m_pStaged;     // built by a setter off the lock; after a take-over the old one
    // What the staged convolver was built from: the record's name and switch
    // as they stood, and the name as the rename search left it. The take-over
    // compares these rather than searching again: the search reads the disk.
    uint8_t m_stagedFile[sizeof convolverPreset::impulseFile] = {};
    uint8_t m_stagedRenamed[sizeof convolverPreset::impulseFile] = {};
    int32_t m_stagedRelative = 0;
    float m_stagedThreshold = 0.0f;
    float m_stagedRate = 0.0f;
    int m_stagedPeriod = 0;
    bool m_bStaged = false;              // m_pStaged waits to be taken over
    qvxcGenfilter<T, Q> m_bassFilter;    // low shelf, run in its first-order form
    qvxcGenfilter<T, Q> m_trebleFilter;  // high shelf, run in its first-order form
    speaker_dist<T, Q> m_speakerDist;
    speaker_distStaging<T, Q> m_stressStaging;  // stress stages set up off the lock
    bool m_halfRate = false;                    // forceDownsampling == 2006
    int32_t m_blockLongest = 0;                 // the longest block since the last load; 0 before any
    int32_t m_blockLoaded = 0;                  // the block length the last load took; 0 before any
    // Per channel, the half-rate carries: a decimator input waiting for its
    // pair, an interpolator output owed to the next block. A block of odd
    // length swaps both, so each block's short samples are what it needs.
    bool m_downCarry[2] = {true, true};
    T m_downCarried[2] = {0, 0};
    bool m_upCarry[2] = {false, false};
    T m_upCarried[2] = {0, 0};

protected:
    void writeDefaults() override;

private:
    void applyFilters();
    // A row's part: 0 for stress type A (the log stage), 1 for type B (the atan one).
    static float& stressWord(convolverPreset& r, int32_t part)
    {
        return part ? r.distortion.atanAmount : r.distortion.logAmount;
    }
    void halfRateChanged(int32_t)
    {
        m_halfRate = this->m_state.forceDownsampling == QVX_SWITCH_ON;
        reloadImpulse();
    }
    void impulseFormChanged(int32_t) { reloadImpulse(); }
    void bassChanged(int32_t) { m_bassFilter.setBandGainDB(T(qvxSanitizedFloat(this->m_state.bassAdjustDb))); }
    void trebleChanged(int32_t) { m_trebleFilter.setBandGainDB(T(qvxSanitizedFloat(this->m_state.trebleAdjustDb))); }
    void stressChanged(int32_t part);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void convolver_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class convolver<float, 0>;
extern template class convolver<double, 1>;
