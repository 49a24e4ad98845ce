// fx_noisegate: four dynamic filters in series per channel. Each stage
// measures what its detector filter leaves out and, while that stays below
// the stage's threshold, moves its reduction filter from neutral towards
// closed: a falling low pass, a cut at 750 Hz, a low shelf at 200 Hz and a
// cut at a frequency of the user's. The filter settings are tabulated for
// 1000 gate positions, so moving a gate costs one lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_noisegateIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct fx_noisegatePreset {
    float range;            // kRange: depth of stage 1, knob 0..10
    float reserved4;        // 1.0, not read
    float reserved8;        // 1.0, not read
    float customHz;         // kFrequency: stage 4's frequency
    float threshold[4];     // kThreshold: knobs 0..10
    float reserved32;       // -16.0, the depth slot stage 1 has no use for
    float depthDb[3];       // kDepth: stages 2..4
    uint32_t reserved[32];  // carried through programs unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_noisegatePreset, 176);

template <typename T, int Q>
class fx_noisegate : public qvxcModuleFrame<T, Q, fx_noisegatePreset> {
public:
    static constexpr int kStages = 4;
    static constexpr int kPositions = 1000;  // gate positions: 0 closed .. 999 open

    explicit fx_noisegate(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_noisegate"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_detector);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < kStages; ++j) {
                m_gateState[c][j] = History{};
                m_gain[c][j] = T(1);
                m_envelope[c][j] = T(0);
            }
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    // Rebuilds the coefficient tables: -1 every stage, 0 stage 1, 3 stage 4
    // (which also retunes stage 4's detectors to the custom frequency); takes
    // over the stages a setter derived off the lock when they fit.
    void updateGateTables(int which);
    // The gate tables off the lock, for a new range, depth or custom band.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    // One second-order history of a reduction filter.
    struct History {
        T x1 = T(0), x2 = T(0), y1 = T(0), y2 = T(0);
    };

    T m_smoothing[kStages] = {};                 // envelope coefficient per stage, C^(44100 / fs)
    History m_gateState[2][kStages];             // reduction filters' histories, per channel
    qvxcGenfilter<T, Q> m_detector[2][kStages];  // whose output is subtracted to form the residue
    T m_gain[2][kStages] = {};                   // gate value 0 closed .. 1 open; meters show channel 0's
    T m_envelope[2][kStages] = {};               // smoothed residue magnitude
    T m_thresholdLevel[kStages] = {};            // linear level below which the gate closes
    T m_thresholdReciprocal[kStages] = {};       // 1 / level, or 1 when the level is 0 or below
    using Table = T[kPositions][5];
    T m_table[kStages][kPositions][5] = {};                   // b0 b1 b2 a1 a2 per position, output gain included
    std::unique_ptr<Table[]> m_staged{new Table[kStages]()};  // stages a setter derived off the lock
    fx_noisegatePreset m_stagedFor{};                         // the state they were derived for
    T m_stagedRate = T(0);                                    // and the rate
    int m_stagedWhich = -2;                                   // which stages, as updateGateTables counts them
    bool m_bStaged = false;                                   // staged stages wait to be taken over
    int32_t m_audition = -1;                                  // samples left of the custom band's audition; -1 idle

protected:
    // The stages `which` of a state's tables at rate fs into table.
    void designGateTables(int which, const fx_noisegatePreset& s, T fs, Table* table);

    void writeDefaults() override;

private:
    void learn();
    // Derive steps of the rows: the gate tables a range, depth or custom
    // band needs (updateGateTables), a stage's threshold level.
    void rangeChanged(int32_t);
    void depthChanged(int32_t);
    void customBandChanged(int32_t);
    void thresholdChanged(int32_t stage);

    static float& rangeWord(fx_noisegatePreset& s, int32_t) { return s.range; }
    static float& depthWord(fx_noisegatePreset& s, int32_t slot) { return s.depthDb[slot]; }
    static float& thresholdWord(fx_noisegatePreset& s, int32_t stage) { return s.threshold[stage]; }
    static float& customHzWord(fx_noisegatePreset& s, int32_t) { return s.customHz; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_noisegate_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_noisegate<float, 0>;
extern template class fx_noisegate<double, 1>;
